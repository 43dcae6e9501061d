// The end of a scan and the filtering pass: the calculation job's messages, paced on the
// clock, the host's begin and end events on the main thread, the files and the mesh, and
// the codes of failed steps.

#include "test_scan3d_activity_fixture.h"

#include <QFile>
#include <QThread>

namespace {

class Scan3DJobs : public Scan3DActivityFixture {
public:
    void SetUp() override {
        Scan3DActivityFixture::SetUp();
        MainThread = QThread::currentThread();
        Manager->SetOnCalculateBegin([this](TScan3DActivityManager* Sender) {
            EXPECT_EQ(Sender, Manager.get());
            EXPECT_EQ(QThread::currentThread(), MainThread);
            Events.push_back("begin");
        });
        Manager->SetOnCalculateEnd([this](TScan3DActivityManager*) {
            EXPECT_EQ(QThread::currentThread(), MainThread);
            Events.push_back("end");
        });
        Manager->SetOnCalculateMessage([this](TScan3DActivityManager*, const QString& Msg) {
            EXPECT_EQ(QThread::currentThread(), MainThread);
            Events.push_back(Msg.toStdString());
        });
    }

    // A probe scan of the default 7 x 7 mm area from the origin: the board hands over a
    // zig-zag grid of 15 x 15 samples on a tilted plane, then goes idle.
    void ScanAGrid() {
        ASSERT_NO_FATAL_FAILURE(StartAndRun());
        int32_t number = 0;
        std::vector<TScan3DBlockData> block;
        for (int row = 0; row < 15; ++row)
            for (int k = 0; k < 15; ++k) {
                const int col = row % 2 == 0 ? k : 14 - k;
                block.push_back(Sample(500 * col, 500 * row, -1000 - 10 * col - 20 * row));
                if (block.size() == 14) {
                    Board->Publish(++number, block);
                    ASSERT_TRUE(WaitForAcks(size_t(number)));
                    block.clear();
                }
            }
        Board->Publish(++number, block);
        ASSERT_TRUE(WaitForAcks(size_t(number)));
        Board->state = smIdle;
        TickAfter(50);
        TickAfter(TScan3DActivityManager::BoardIdleDelayMs);
        ASSERT_EQ(Manager->ScanPhase(), scph_CalculatingStart);
    }

    // Runs the job to its end: each step's message, then the clock past its pacing.
    void RunJob(size_t Steps) {
        for (size_t step = 1; step <= Steps; ++step) {
            ASSERT_TRUE(ServeUntil([&] { return Messages() >= step; })) << "step " << step;
            AdvanceManualClock(TScan3DActivityManager::JobStepPacingMs);
        }
        ASSERT_TRUE(ServeUntil([&] {
            Manager->UpdateObjects();
            return Manager->ScanPhase() != scph_CalculatingInRun &&
                   Manager->ScanPhase() != scph_FilteringInRun;
        }));
    }
    size_t Messages() const {
        size_t n = 0;
        for (const std::string& e : Events)
            n += e != "begin" && e != "end";
        return n;
    }

    QThread* MainThread = nullptr;
    std::vector<std::string> Events;
};

TEST_F(Scan3DJobs, AFinishedScanGivesItsFilesAndItsMesh) {
    ASSERT_NO_FATAL_FAILURE(ScanAGrid());
    Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_CalculatingInRun);
    EXPECT_EQ(Board->WritesOf("INTFMON.StopJob"), std::vector<int32_t>{1});
    EXPECT_FALSE(Board->subscribed);
    ASSERT_NO_FATAL_FAILURE(RunJob(4));
    EXPECT_EQ(Manager->ScanPhase(), scph_CalculatingStop);
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_Done);
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_None);
    EXPECT_TRUE(Manager->ScanDone());
    EXPECT_EQ(Manager->ScanPhaseError(), 0);

    const std::vector<std::string> expected = {"begin",
                                               "Finalizing acquired data...",
                                               "Saving acquired data to file...",
                                               "Creating mesh data...",
                                               "Saving mesh to file...",
                                               "end"};
    EXPECT_EQ(Events, expected);
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/scan.txt")));
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/scan.stl")));
    ASSERT_FALSE(View.Mesh->MeshObjects().empty());
    EXPECT_EQ(View.Mesh->MeshObjects()[0].Vertices.size(), size_t(14 * 14 * 6));
    // The scan's samples moved to the filtering copy.
    EXPECT_EQ(Manager->ScanManager()->ScanData()->Count(), 0);
    EXPECT_EQ(Manager->ScanFilteringManager()->ScanData()->Count(), 225);
    Manager->UpdateObjects();
    EXPECT_TRUE(View.Mesh->Visible());
}

// The folder goes away after the start: the files cannot be written, the mesh still
// shows, and the page learns it at the end.
TEST_F(Scan3DJobs, UnwrittenFilesShow106AndTheMeshStillShows) {
    ASSERT_NO_FATAL_FAILURE(ScanAGrid());
    ASSERT_TRUE(QDir(Folder).removeRecursively());
    Manager->UpdateObjects();
    ASSERT_NO_FATAL_FAILURE(RunJob(4));
    // Not before the end of the calculation.
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_Done);
    EXPECT_EQ(Manager->ScanPhaseError(), 106);
    EXPECT_EQ(Manager->ScanPhaseErrorTimer(), MonotonicMilliseconds() + TScan3DActivityManager::ErrorShowMs);
    Manager->UpdateObjects();
    EXPECT_TRUE(View.Mesh->Visible());
    EXPECT_FALSE(View.Mesh->MeshObjects().empty());
    EXPECT_EQ(Manager->ScanPhaseError(), 106);
}

// A stop mid-scan: the board is asked once, and what was taken is saved and meshed.
TEST_F(Scan3DJobs, AStopMidScanKeepsTheSamplesSoFar) {
    ASSERT_NO_FATAL_FAILURE(StartAndRun());
    Board->Publish(1, {Sample(0, 0, -1000), Sample(500, 0, -1000), Sample(1000, 0, -1000)});
    ASSERT_TRUE(WaitForAcks(1));
    ASSERT_TRUE(Manager->ScanStop());
    Board->state = smIdle;
    TickAfter(50);
    TickAfter(TScan3DActivityManager::BoardIdleDelayMs);
    ASSERT_EQ(Manager->ScanPhase(), scph_CalculatingStart);
    Manager->UpdateObjects();
    ASSERT_NO_FATAL_FAILURE(RunJob(4));
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_Done);
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/scan.txt")));
    EXPECT_EQ(Manager->ScanFilteringManager()->ScanData()->Count(), 3);
}

TEST_F(Scan3DJobs, FilteringRunsOnlyFromIdleOrDone) {
    ASSERT_NO_FATAL_FAILURE(MakeReady());
    EXPECT_FALSE(Manager->ScanFilter(Folder + QStringLiteral("/scan.txt"), scfm_None, AllFilteringActions));
    EXPECT_EQ(Manager->ScanPhase(), scph_Ready);
    ASSERT_TRUE(Manager->ScanStop());
    EXPECT_TRUE(
        Manager->ScanFilter(Folder + QStringLiteral("/scan.stl"), scfm_SMA_Lowest, AllFilteringActions));
    EXPECT_EQ(Manager->ScanPhase(), scph_FilteringStart);
    EXPECT_EQ(Manager->FilteringFileName(), Folder + QStringLiteral("/scan.stl"));
    EXPECT_EQ(Manager->FilteringMode(), scfm_SMA_Lowest);
}

// A finished scan filtered again from its point file: a new mesh and its files.
TEST_F(Scan3DJobs, AFilteringPassRebuildsTheMeshFromThePointFile) {
    ASSERT_NO_FATAL_FAILURE(ScanAGrid());
    Manager->UpdateObjects();
    ASSERT_NO_FATAL_FAILURE(RunJob(4));
    for (int i = 0; i < 3; ++i)
        Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_None);
    ASSERT_TRUE(QFile::remove(Folder + QStringLiteral("/scan.stl")));
    View.Mesh->Clear();
    Events.clear();

    ASSERT_TRUE(
        Manager->ScanFilter(Folder + QStringLiteral("/scan.stl"), scfm_SMA_Normal, AllFilteringActions));
    Manager->UpdateObjects();
    ASSERT_EQ(Manager->ScanPhase(), scph_FilteringInRun);
    ASSERT_NO_FATAL_FAILURE(RunJob(3));
    EXPECT_EQ(Manager->ScanPhase(), scph_FilteringStop);
    Manager->UpdateObjects();
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_None);
    EXPECT_EQ(Manager->ScanPhaseError(), 0);
    const std::vector<std::string> expected = {"begin", "Loading data...", "Creating filtered mesh data...",
                                               "Saving filtered mesh data...", "end"};
    EXPECT_EQ(Events, expected);
    EXPECT_FALSE(View.Mesh->MeshObjects().empty());
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("/scan.stl")));
}

// Only the chosen steps run; a point file that cannot be read gives 104.
TEST_F(Scan3DJobs, AnUnreadablePointFileShows104) {
    ASSERT_TRUE(Manager->ScanFilter(Folder + QStringLiteral("/none.txt"), scfm_None,
                                    FilteringActionBit(flac_LoadData)));
    Manager->UpdateObjects();
    ASSERT_NO_FATAL_FAILURE(RunJob(1));
    Manager->UpdateObjects();
    EXPECT_EQ(Manager->ScanPhase(), scph_Done);
    EXPECT_EQ(Manager->ScanPhaseError(), 104);
    const std::vector<std::string> expected = {"begin", "Loading data...", "end"};
    EXPECT_EQ(Events, expected);
}

// Freeing the manager while a job waits out its pacing ends the job; nothing hangs.
TEST_F(Scan3DJobs, FreeingTheManagerEndsARunningJob) {
    ASSERT_NO_FATAL_FAILURE(ScanAGrid());
    Manager->UpdateObjects();
    ASSERT_TRUE(ServeUntil([&] { return Messages() >= 1; }));
    Manager.reset();
    EXPECT_EQ(Messages(), 1u);
}

// Taking the view back while a job waits out its pacing ends the job and the scan, and
// leaves the view empty; the manager stays, drawing nowhere, ready for a new scan.
TEST_F(Scan3DJobs, TakingTheViewBackEndsARunningJobAndTheScan) {
    ASSERT_NO_FATAL_FAILURE(ScanAGrid());
    Manager->UpdateObjects();
    ASSERT_TRUE(ServeUntil([&] { return Messages() >= 1; }));
    View.Points->AddPoint(1, 2, 3);
    Manager->SetView(nullptr);
    EXPECT_EQ(Messages(), 1u);
    EXPECT_EQ(Manager->ScanPhase(), scph_None);
    EXPECT_FALSE(Manager->HasReferences());
    EXPECT_TRUE(View.Points->Points().empty());
    EXPECT_TRUE(View.Mesh->MeshObjects().empty());
    // Ticks and the live points without a view touch nothing.
    Manager->UpdateObjects();
    Manager->UpdateScan3DBlockDataInit();
    EXPECT_TRUE(Manager->CanScanNew());
}

} // namespace

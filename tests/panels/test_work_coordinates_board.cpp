// The work coordinates page's SAVE over the started manager and the emulated board: the
// order and values of the origin writes, the parameters file, the cleared program, a write
// the board refuses, a value that cannot be sent, and an origin or another parameter set
// elsewhere while the page was open.

#include "osPageWorkCoordinatesEditFrame.h"
#include "osWorkCoordinatesFrame.h"

#include "ManagerFixture.h"
#include "ZcBoardLog.h"
#include "ZcStubDesktopManager.h"

#include "osKavroDataMonitor.h"
#include "osNGCParameters.h"
#include "osProjectManager.h"

#include <memory>
#include <vector>

namespace {

// The desktop, reduced to the views it was asked for.
class TViewsDesktop : public TStubDesktopManager {
public:
    void SetViewMode(TViewMode View) override { Views.push_back(View); }
    std::vector<TViewMode> Views;
};

const char* const kOriginSymbols[7] = {"SYS_DATR.ActiveOriginOffsetID", "SYS_DATR.ActiveOriginOffsetX",
                                       "SYS_DATR.ActiveOriginOffsetY",  "SYS_DATR.ActiveOriginOffsetZ",
                                       "SYS_DATR.ActiveOriginOffsetA",  "SYS_DATR.ActiveOriginOffsetB",
                                       "SYS_DATR.ActiveOriginOffsetC"};

bool IsOriginSymbol(const std::string& Symbol) {
    for (const char* s : kOriginSymbols)
        if (Symbol == s)
            return true;
    return false;
}

class WorkCoordinatesSaveTest : public ManagerBoardTest {
public:
    void TearDown() override {
        page.reset();
        if (manager)
            manager->DetachActivities(false);
        ManagerBoardTest::TearDown();
    }

    void ConnectIdle() {
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        board().machine().SetActiveOrigin(1, {0, 0, 0, 0, 0, 0});
        TKavroDataMonitor* monitor = manager->KavroDataMonitor();
        ASSERT_TRUE(zctest::WaitUntil([&] { return monitor->StateMachine() == smIdle; }));
        manager->UpdateTimerTick();
    }
    // The page in EDIT, as the desktop makes it.
    void OpenInEdit() {
        page = std::make_unique<TPageWorkCoordinatesEditFrame>(nullptr, *manager, desktop);
        page->ExecuteAction(wca_Edit);
        ASSERT_EQ(page->ButtonsView(), int(wcbw_Edit));
    }
    // A cell typed as the operator types it.
    void Type(int Row, int Column, const char* Text) {
        TWorkCoordinatesModel* model = page->WorkCoordinatesFrame()->Model();
        ASSERT_TRUE(model->setData(model->index(Row, Column), QLatin1String(Text), Qt::EditRole)) << Text;
    }
    // The origin writes the board saw (accepted or not), in order.
    std::vector<boardsim::LogEntry> OriginWrites() {
        std::vector<boardsim::LogEntry> out;
        for (const auto& e : Log())
            if (e.command == "W" && IsOriginSymbol(e.symbol))
                out.push_back(e);
        return out;
    }
    // The parameters file as the next start reads it.
    std::unique_ptr<TNGCParameters> SavedFile() {
        auto saved = std::make_unique<TNGCParameters>();
        EXPECT_TRUE(saved->LoadFromFile(manager->ProjectManager()->GCodeParametersFileName()));
        return saved;
    }

    TViewsDesktop desktop;
    std::unique_ptr<TPageWorkCoordinatesEditFrame> page;
};

} // namespace

TEST_F(WorkCoordinatesSaveTest, ConnectedWritesTheNumberThenXToCAndTheFileAndClearsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    ASSERT_NO_FATAL_FAILURE(OpenInEdit());
    page->WorkCoordinatesFrame()->CellPressed(3, 0); // "G55      (2)"
    Type(3, 1, "64.1");
    Type(3, 2, "-2.5");
    Type(3, 4, "90.0006"); // A, degrees
    Type(1, 1, "0.29");    // G92 X
    const uint64_t generation = manager->ProjectManager()->CompiledDataGeneration();
    board().ClearLog();

    page->ExecuteAction(wca_Save);

    const auto writes = OriginWrites();
    ASSERT_EQ(writes.size(), 7u);
    const int32_t expected[7] = {2, 64390, -2500, 0, 90001, 0, 0};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(writes[i].symbol, kOriginSymbols[i]);
        ASSERT_FALSE(writes[i].values.empty());
        EXPECT_EQ(int32_t(writes[i].values[0]), expected[i]) << kOriginSymbols[i];
        EXPECT_TRUE(writes[i].error.empty());
    }
    EXPECT_EQ(board().machine().ActiveOrigin(), 2);
    EXPECT_EQ(board().machine().ActiveOriginOffsets(),
              (std::array<int32_t, 6>{64390, -2500, 0, 90001, 0, 0}));

    const auto saved = SavedFile();
    EXPECT_EQ(saved->GetValue(5220), 2);
    EXPECT_DOUBLE_EQ(saved->GetValue(5112), 55);
    EXPECT_DOUBLE_EQ(saved->GetValue(5241), 64.1);
    EXPECT_DOUBLE_EQ(saved->GetValue(5211), 0.29);
    EXPECT_DOUBLE_EQ(manager->NGCParameters()->GetValue(5241), 64.1);
    EXPECT_GT(manager->ProjectManager()->CompiledDataGeneration(), generation);
    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
    EXPECT_TRUE(seam->Asked().empty());
}

TEST_F(WorkCoordinatesSaveTest, DisconnectedSavesTheFileOnly) {
    manager->UpdateTimerTick();
    ASSERT_NO_FATAL_FAILURE(OpenInEdit());
    page->UpdateObjects();
    ASSERT_TRUE(page->Action(wca_Save)->isEnabled());
    Type(2, 3, "-7.25"); // G54 Z
    board().ClearLog();

    page->ExecuteAction(wca_Save);

    EXPECT_TRUE(OriginWrites().empty());
    EXPECT_DOUBLE_EQ(SavedFile()->GetValue(5223), -7.25);
    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
}

TEST_F(WorkCoordinatesSaveTest, ARefusedOffsetStopsTheWritesIsNamedAndThePageStays) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    boardsim::MachineFaults f = board().machine().Faults();
    f.refuseOriginOffsetWrites = 0x02; // Y
    board().machine().SetFaults(f);
    ASSERT_NO_FATAL_FAILURE(OpenInEdit());
    Type(2, 1, "1.5");
    Type(2, 2, "2.5");
    Type(2, 3, "3.5");
    seam->Expect(0, QStringLiteral("WORK COORDINATES"));
    board().ClearLog();

    page->ExecuteAction(wca_Save);

    EXPECT_EQ(zctest::WrittenValues(Log(), kOriginSymbols[0]), std::vector<int32_t>{1});
    EXPECT_EQ(zctest::WrittenValues(Log(), kOriginSymbols[1]), std::vector<int32_t>{1500});
    EXPECT_TRUE(zctest::AcceptedWrites(Log(), kOriginSymbols[2]).empty());
    // Nothing after the refused one.
    for (int i = 3; i < 7; ++i)
        EXPECT_TRUE(zctest::AcceptedWrites(Log(), kOriginSymbols[i]).empty()) << kOriginSymbols[i];
    ASSERT_EQ(seam->Asked().size(), 1u);
    EXPECT_TRUE(seam->Asked()[0].Content.contains(QLatin1String(kOriginSymbols[2])));
    // The file was still saved; the page stays in EDIT so SAVE can be repeated.
    EXPECT_DOUBLE_EQ(SavedFile()->GetValue(5222), 2.5);
    EXPECT_TRUE(desktop.Views.empty());
    EXPECT_EQ(page->ButtonsView(), int(wcbw_Edit));

    // Once the board takes it, SAVE goes home. The refusal left the link in error until the
    // polling thread's next check, which comes and reaches the machine's status before an
    // operator has closed the message.
    f.refuseOriginOffsetWrites = 0;
    board().machine().SetFaults(f);
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() == cncs_Connected; }));
    manager->UpdateTimerTick();
    page->ExecuteAction(wca_Save);
    EXPECT_EQ(board().machine().ActiveOriginOffsets()[2], 3500);
    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
}

// A link in error (the board's checks refused) is not a board that is gone: SAVE does not
// go home on the file alone while the board keeps its old origin.
TEST_F(WorkCoordinatesSaveTest, ALinkInErrorIsToldAndThePageStays) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    board().UpdateFaults([](boardsim::Faults& f) {
        f.errorAnswer["TC"] = "?t";
        f.errorAnswer["R"] = "?r";
        f.errorAnswer["W"] = "?w";
    });
    ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() == cncs_Error; }));
    manager->UpdateTimerTick();
    ASSERT_EQ(manager->Status().ConnectionState, cncs_Error);
    ASSERT_NO_FATAL_FAILURE(OpenInEdit());
    page->UpdateObjects();
    ASSERT_TRUE(page->Action(wca_Save)->isEnabled());
    Type(2, 1, "1.5");
    seam->Expect(0, QStringLiteral("WORK COORDINATES"));

    page->ExecuteAction(wca_Save);

    EXPECT_EQ(board().machine().ActiveOriginOffsets()[0], 0);
    ASSERT_EQ(seam->Asked().size(), 1u);
    EXPECT_TRUE(seam->Asked()[0].Content.contains(QLatin1String(kOriginSymbols[0])));
    EXPECT_TRUE(desktop.Views.empty());
    EXPECT_EQ(page->ButtonsView(), int(wcbw_Edit));
    EXPECT_DOUBLE_EQ(SavedFile()->GetValue(5221), 1.5);
}

TEST_F(WorkCoordinatesSaveTest, AValueThatCannotBeSentWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    ASSERT_NO_FATAL_FAILURE(OpenInEdit());
    Type(2, 2, "nan"); // G54 Y, the active system
    Type(2, 1, "4");
    seam->Expect(0, QStringLiteral("WORK COORDINATES"));
    board().ClearLog();

    page->ExecuteAction(wca_Save);

    EXPECT_TRUE(OriginWrites().empty());
    ASSERT_EQ(seam->Asked().size(), 1u);
    EXPECT_TRUE(seam->Asked()[0].Content.contains(QStringLiteral("Y axis")));
    EXPECT_EQ(manager->NGCParameters()->GetValue(5221), 0);
    EXPECT_TRUE(desktop.Views.empty());
}

// The page writes back only its own parameters: one off the page changed elsewhere while
// the page is open (a job's booking, the parameters library) survives its SAVE, in the
// table and in the file.
TEST_F(WorkCoordinatesSaveTest, AParameterOffThePageChangedMeanwhileSurvivesTheSave) {
    manager->UpdateTimerTick();
    TNGCParameters& run = *manager->NGCParameters();
    run.SetValue(100, 1.5);
    ASSERT_NO_FATAL_FAILURE(OpenInEdit());
    run.SetValue(100, 42.0);
    page->UpdateObjects();
    Type(2, 3, "-7.25"); // G54 Z

    page->ExecuteAction(wca_Save);

    EXPECT_EQ(desktop.Views, std::vector<TViewMode>{vwmd_Home});
    EXPECT_DOUBLE_EQ(run.GetValue(100), 42.0);
    const auto saved = SavedFile();
    EXPECT_DOUBLE_EQ(saved->GetValue(100), 42.0);
    EXPECT_DOUBLE_EQ(saved->GetValue(5223), -7.25);
}

// An origin set through the read-out's dialog (the same machine control command) while
// the page is open survives a SAVE of other edits, in the table and on the board.
TEST_F(WorkCoordinatesSaveTest, AnOriginSetMeanwhileSurvivesTheSave) {
    ASSERT_NO_FATAL_FAILURE(ConnectIdle());
    board().machine().SetPositions({25000, 0, 0, 0, 0, 0});
    ASSERT_TRUE(WaitForRounds(2));
    manager->UpdateTimerTick();
    ASSERT_NO_FATAL_FAILURE(OpenInEdit());
    Type(3, 1, "64.1"); // G55 X, not the active system

    ASSERT_TRUE(manager->ProgramPositionSet(1, 10));
    const double touchedOff = manager->NGCParameters()->GetValue(5221);
    ASSERT_DOUBLE_EQ(touchedOff, 15.0);
    page->UpdateObjects();
    Type(2, 2, "5"); // G54 Y

    board().ClearLog();
    page->ExecuteAction(wca_Save);

    EXPECT_EQ(board().machine().ActiveOrigin(), 1);
    EXPECT_EQ(board().machine().ActiveOriginOffsets()[0], 15000);
    EXPECT_EQ(board().machine().ActiveOriginOffsets()[1], 5000);
    const auto saved = SavedFile();
    EXPECT_DOUBLE_EQ(saved->GetValue(5221), 15.0);
    EXPECT_DOUBLE_EQ(saved->GetValue(5222), 5.0);
    EXPECT_DOUBLE_EQ(saved->GetValue(5241), 64.1);
}

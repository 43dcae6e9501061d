// The connect-to-board window against the emulated board: refusals, the alignment of
// the parameter set, the hand-overs and the board lock while the operator is asked.

#include "FirmwareTestSupport.h"
#include "LinkTestSupport.h"
#include "osConnectView.h"
#include "osControllerSettings.h"
#include "osControllerSettingsTransfer.h"
#include "osInstallationSettings.h"
#include "osMainThread.h"
#include "osNumberFormat.h"
#include "osTargetKavroAccess.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include <QCoreApplication>
#include <QPushButton>

#include <QDir>
#include <QFile>

#include <limits>
#include <thread>

namespace {

QString Centered(const QString& html) {
    return QStringLiteral("<P align=\"center\">") + html + QStringLiteral("</P>");
}
const QString AlignedStatus = Centered(QStringLiteral("<B>Connected and aligned !</B>"));
const QString QuestionTitle = QStringLiteral("Settings Data Not Aligned");
const QString InfoTitle = QStringLiteral("Info about settings check");


bool RecomputedByAssign(const TControllerSettingsInfo& info) {
    const QString name(info.Name);
    return name == QLatin1String("AAxisOriginMode") || name == QLatin1String("BAxisOriginMode") ||
           name == QLatin1String("CAxisOriginMode");
}

// A set the board keeps as written: every row within its bounds (some table defaults
// are not, and the board would clamp them), one "L" row moved off its default.
// Answers that row's name.
QString MakeBoardSafeChangedSet(TControllerSettings& s) {
    QString changed;
    for (int i = 0; i < s.Count(); ++i) {
        TControllerSettingsInfo* info = s.GetInfo(i);
        if (RecomputedByAssign(*info))
            continue;
        const int64_t lo = ParameterBound(info->Min, info->Size, false), hi = ParameterBound(info->Max, info->Size, true);
        info->Value = int32_t(std::clamp<int64_t>(info->Value, lo, hi));
        if (changed.isEmpty() && info->Size == 'L' && hi - lo > 10) {
            info->Value = int32_t(info->Value < hi ? info->Value + 1 : info->Value - 1);
            changed = QString(info->Name);
        }
    }
    s.PublishValues();
    return changed;
}

const QString PackagePassword = QStringLiteral("cv-Pack#Word-9");

// One encrypted firmware package for the board's CPU id and version.
void WritePackage(const QString& fileName, const char* cpuId, int version, int release, bool beta) {
    const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\"?>\n<firmware_update version=\"3\">"
                                             "<info interface_level=\"12\" version=\"") +
                           QByteArray::number(version) + "\" release=\"" + QByteArray::number(release) +
                           "\" beta=\"" + (beta ? "1" : "0") + "\" cpu_id=\"" + cpuId +
                           "\" customer_id=\"0\" serial_number=\"0\" project_id=\"ZelvaneCNC-1\" "
                           "product_name=\"Board\" update_rtf=\"update.rtf\">"
                           "<hardware id=\"1\" update_bin=\"app.bin\" update_frw=\"\" update_pld=\"\" "
                           "update_ebk=\"\" update_eni=\"\"/></info></firmware_update>";
    const TZipEntries entries{
        {"update.xml", xml},
        {"app.bin", QByteArray(300, 'A')},
        {"update.rtf", QByteArrayLiteral("{\\rtf1 x}")}};
    WriteZip(fileName, entries, PackagePassword);
}

} // namespace

class ConnectViewTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        access = std::make_unique<TTargetKavroAccess>();
        TTargetKavro* t = access->Lock();
        t->SetCachePath(CacheFolder());
        access->Unlock();
        settings = std::make_unique<TControllerSettings>();
        context = TConnectContext(); // table rows start afresh
        context.TargetKavroAccess = access.get();
        context.ControllerSettings = settings.get();
        context.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        context.UserDataPath = zctest::MakeSubDir(QStringLiteral("data"));
    }
    void TearDown() override {
        view.reset();
        access.reset();
        BoardTest::TearDown();
    }

    // Shows the window (fast mode) and waits for the worker's end.
    void Run(bool fastMode = true) {
        view = std::make_unique<TConnectView>(context);
        view->SetFastMode(fastMode);
        view->show();
        ASSERT_TRUE(zctest::WaitUntil([&] { return view->WorkerFinished(); }, 30000));
        // Queued status lines and the timer's reaction to the end state.
        ASSERT_TRUE(zctest::WaitUntil(
            [&] {
                return view->OKButton()->isVisible() || !view->isVisible() || view->JobState() == jbstDone;
            },
            30000));
        QCoreApplication::processEvents();
    }
    TConnectionState LinkState() { return access->ConnectionState(); }
    int Attempts() {
        const int a = access->Lock()->Attempts();
        access->Unlock();
        return a;
    }
    int EditWrites() {
        int n = 0;
        for (const auto& e : Log())
            if (e.command == "W" && e.symbol.rfind("SYS_EDIT.", 0) == 0)
                ++n;
        return n;
    }

    std::unique_ptr<TTargetKavroAccess> access;
    std::unique_ptr<TControllerSettings> settings;
    TConnectContext context;
    std::unique_ptr<TConnectView> view;
};

// ---- refusals ----------------------------------------------------------------------

TEST_F(ConnectViewTest, EachRefusalShowsItsTextAndLeavesTheLinkDown) {
    using Setup = std::function<void(ConnectViewTest&)>;
    struct Case {
        const char* name;
        Setup setup;
        QString text;
    } cases[] = {
        {"bad address", [](ConnectViewTest& t) { t.context.ResourceIP = QStringLiteral("127.0.0.300"); },
         QStringLiteral("Invalid IP address.")},
        {"nobody listens",
         [](ConnectViewTest& t) {
             t.context.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(t.server->Port());
             t.server->Stop();
         },
         QStringLiteral("Unable to get connection with CNC Board.")},
        {"mode", [](ConnectViewTest& t) { t.board().SetMode(1); },
         QStringLiteral("CNC Board in wrong state. Reboot it and connect again.")},
        {"IB refused",
         [](ConnectViewTest& t) {
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["IB"] = "?c"; });
         },
         QStringLiteral("CNC Board info recovering error !")},
        {"MF10 refused",
         [](ConnectViewTest& t) {
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["MF10"] = "?f"; });
         },
         QStringLiteral("CNC Board info recovering error !")},
        {"MF10 short",
         [](ConnectViewTest& t) {
             t.board().UpdateFaults([](boardsim::Faults& f) { f.dataLength["MF10"] = 20; });
         },
         QStringLiteral("CNC Board info recovering error !")},
        {"CPU id",
         [](ConnectViewTest& t) {
             auto id = t.board().GetIdentity();
             id.cpuId = 0x53;
             t.board().SetIdentity(id);
         },
         QStringLiteral("Connected board is not a valid CNC Board !")},
        {"customer code",
         [](ConnectViewTest& t) {
             auto id = t.board().GetIdentity();
             id.customerCode = 0x00010001;
             t.board().SetIdentity(id);
         },
         QStringLiteral("Connected board is not a valid CNC Board !")},
        {"empty board",
         [](ConnectViewTest& t) {
             auto id = t.board().GetIdentity();
             id.projectId = "";
             t.board().SetIdentity(id);
         },
         QStringLiteral(
             "The CNC Board is empty and without Firmware.<BR>Use the Board Firmware Manager menu to "
             "download one!")},
        {"other project",
         [](ConnectViewTest& t) {
             auto id = t.board().GetIdentity();
             id.projectId = "ZelvaneCNC-2";
             t.board().SetIdentity(id);
         },
         QStringLiteral(
             "The CNC Board is empty and without Firmware.<BR>Use the Board Firmware Manager menu to "
             "download one!")},
        {"interface level", [](ConnectViewTest& t) { ASSERT_TRUE(t.board().SetInterfaceLevel(11)); },
         QStringLiteral(
             "PC Control Software do not match CNC Board protocol. Found v11 instead of v12 !<BR>Update "
             "CNC Board with a compatible Firmware.")},
        {"symbols",
         [](ConnectViewTest& t) {
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["UA"] = "?c"; });
         },
         QStringLiteral("Error during CNC Board symbols uploading !")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setup(*this);
        Run();
        EXPECT_EQ(view->JobState(), jbstError);
        EXPECT_EQ(view->StatusText(), Centered(c.text));
        EXPECT_EQ(view->AnimationStep(), TConnectView::PictureError);
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(view->OKButton()->isVisible());
        EXPECT_FALSE(view->UpdateFirmwareButton()->isVisible());
        EXPECT_EQ(LinkState(), cncs_Disconnected);
        EXPECT_FALSE(access->RefreshDataEnabled());
        EXPECT_EQ(Attempts(), 1);
        EXPECT_FALSE(view->SettingsAreChanged());
        view->OKButton()->click();
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(view->result(), QDialog::Accepted);
    }
}

TEST_F(ConnectViewTest, AcceptedIdentitiesPassAndThePortOfTheAddressIsUsed) {
    struct Case {
        uint8_t cpu;
        uint32_t customer;
        const char* project;
    } cases[] = {{0x52, 0, "ZelvaneCNC-1"}, {0x55, 0x12340000, "ZelvaneCNC-A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        TearDown();
        SetUp();
        auto id = board().GetIdentity();
        id.cpuId = c.cpu;
        id.customerCode = c.customer;
        id.projectId = c.project;
        board().SetIdentity(id);
        Run();
        EXPECT_EQ(view->JobState(), jbstDone);
        EXPECT_EQ(LinkState(), cncs_Connected);
    }
}

// Without a port in the address the board port 5001 is used: a board of this test's
// own on a loopback address of its own, port 5001.
TEST_F(ConnectViewTest, AddressWithoutPortConnectsToPort5001) {
    boardsim::ServerConfig config;
    const int pid = int(QCoreApplication::applicationPid());
    config.host = "127." + std::to_string(100 + (pid >> 16) % 100) + "." + std::to_string((pid >> 8) & 0xFF) +
                  "." + std::to_string(1 + (pid & 0xFF) % 250);
    config.port = 5001;
    boardsim::Server own(config);
    std::string error;
    if (!own.Start(&error))
        GTEST_SKIP() << "port 5001 of " << config.host << " is taken: " << error;
    context.ResourceIP = QString::fromStdString(config.host);
    Run();
    own.Stop();
    EXPECT_EQ(view->JobState(), jbstDone);
    EXPECT_FALSE(own.board().Log().empty());
    EXPECT_TRUE(Log().empty());
}

// ---- alignment -----------------------------------------------------------------------

TEST_F(ConnectViewTest, AlignedBoardConnectsWithoutTransferAndTheWindowCloses) {
    zctest::TDialogSeam seam; // no dialog expected
    Run();
    ASSERT_TRUE(zctest::WaitUntil([&] { return !view->isVisible(); }));
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_EQ(view->JobState(), jbstDone);
    EXPECT_EQ(view->StatusText(), AlignedStatus);
    EXPECT_EQ(view->AnimationStep(), TConnectView::PictureConnected);
    EXPECT_EQ(view->Title(), QStringLiteral("Connected with CNC Board"));
    EXPECT_FALSE(view->SettingsAreChanged());
    EXPECT_FALSE(view->NeedUpdateFirmware());
    EXPECT_EQ(LinkState(), cncs_Connected);
    EXPECT_TRUE(access->RefreshDataEnabled());
    EXPECT_EQ(Attempts(), 1);
    EXPECT_EQ(EditWrites(), 0);
    EXPECT_EQ(CountLog("W", "SYS_DATA.Command"), 0);
}

TEST_F(ConnectViewTest, NotAlignedAsksAndCarriesOutTheAnswer) {
    struct Case {
        const char* name;
        int answer;
        TJobState state;
    } cases[] = {
        {"upload", TaskDialogFirstButtonResult, jbstDone},
        {"download", TaskDialogFirstButtonResult + 1, jbstDone},
        {"abort", TaskDialogFirstButtonResult + 2, jbstAbort},
        {"closed", TaskDialogCancelled, jbstAbort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const QString row = MakeBoardSafeChangedSet(*settings);
        ASSERT_FALSE(row.isEmpty());
        const int32_t ours = settings->GetValueByName(row);
        const int32_t boards = *board().ParamValue(row.toStdString());
        ASSERT_NE(ours, boards);
        const uint32_t boardCrc = board().ParamCrc();
        zctest::TDialogSeam seam;
        seam.Expect(c.answer, QuestionTitle);
        Run();
        EXPECT_EQ(view->JobState(), c.state);
        ASSERT_EQ(seam.Asked().size(), 1u);
        const TDialogRequest q = seam.Asked()[0];
        EXPECT_EQ(q.Instruction, QStringLiteral("Select Desired Option:"));
        EXPECT_EQ(q.Content, QStringLiteral("CNC Board and PC Settings are different."));
        EXPECT_EQ(q.Buttons, (QStringList{QStringLiteral("Upload"), QStringLiteral("Download"),
                                          QStringLiteral("Abort")}));
        EXPECT_EQ(q.Icon, int(tiQuestion));
        EXPECT_TRUE(
            q.Details.startsWith(QStringLiteral("The settings stored in PC's recipe are differents than the "
                                                "settings stored in CNC Board.\n\nUpload:")));
        switch (c.answer) {
        case TaskDialogFirstButtonResult: // the board's set comes over
            EXPECT_TRUE(view->SettingsAreChanged());
            EXPECT_EQ(settings->GetValueByName(row), boards);
            EXPECT_EQ(settings->CRC32(), boardCrc);
            EXPECT_EQ(EditWrites(), 0);
            break;
        case TaskDialogFirstButtonResult + 1: // ours goes to the board, read back unchanged
            EXPECT_FALSE(view->SettingsAreChanged());
            EXPECT_EQ(*board().ParamValue(row.toStdString()), ours);
            EXPECT_EQ(board().ParamCrc(), settings->CRC32());
            break;
        default:
            EXPECT_EQ(view->StatusText(), Centered(QStringLiteral("<B>Connection aborted !</B>")));
            EXPECT_EQ(view->AnimationStep(), TConnectView::PictureAborted);
            EXPECT_TRUE(view->OKButton()->isVisible());
            EXPECT_EQ(LinkState(), cncs_Disconnected);
            EXPECT_FALSE(access->RefreshDataEnabled());
            EXPECT_EQ(settings->GetValueByName(row), ours);
            EXPECT_EQ(board().ParamCrc(), boardCrc);
            EXPECT_FALSE(view->SettingsAreChanged());
            break;
        }
        if (c.state == jbstDone) {
            EXPECT_EQ(view->StatusText(), AlignedStatus);
            EXPECT_EQ(LinkState(), cncs_Connected);
            EXPECT_TRUE(access->RefreshDataEnabled());
        }
        EXPECT_EQ(Attempts(), 1);
    }
}

TEST_F(ConnectViewTest, OverwriteSettingDownloadsWithoutAsking) {
    context.EnableOverwriteCNCBoardSettingsAtConnection = true;
    const QString row = MakeBoardSafeChangedSet(*settings);
    zctest::TDialogSeam seam; // no question
    Run();
    EXPECT_EQ(view->JobState(), jbstDone);
    EXPECT_TRUE(seam.Asked().empty());
    EXPECT_EQ(*board().ParamValue(row.toStdString()), settings->GetValueByName(row));
    EXPECT_EQ(board().ParamCrc(), settings->CRC32());
    EXPECT_FALSE(view->SettingsAreChanged());
    EXPECT_GT(EditWrites(), 0);
}

TEST_F(ConnectViewTest, BoardThatCorrectsValuesIsReportedOnceAndItsValuesTaken) {
    const QString row = MakeBoardSafeChangedSet(*settings);
    const int32_t corrected = settings->GetValueByName(row) + 1;
    board().UpdateFaults([&](boardsim::Faults& f) {
        f.correctOnCommit = true;
        f.corrections[row.toStdString()] = corrected;
    });
    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult + 1, QuestionTitle);
    seam.Expect(TaskDialogFirstButtonResult, InfoTitle);
    Run();
    EXPECT_EQ(view->JobState(), jbstDone);
    ASSERT_EQ(seam.Asked().size(), 2u);
    const TDialogRequest info = seam.Asked()[1];
    EXPECT_EQ(info.Content, QStringLiteral("CNC Board has changed some settings !"));
    EXPECT_EQ(info.Instruction, QStringLiteral("Press OK button to continue"));
    EXPECT_EQ(info.Icon, int(tiInformation));
    EXPECT_EQ(info.Buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(view->SettingsAreChanged());
    EXPECT_EQ(settings->GetValueByName(row), corrected);
    EXPECT_EQ(settings->CRC32(), board().ParamCrc());
    EXPECT_EQ(view->StatusText(), AlignedStatus);
}

TEST_F(ConnectViewTest, UnavailableSettingsAreReadFromTheBoard) {
    // The board keeps a value of its own; the CRC symbol is missing from its table.
    const QString changedRow = MakeBoardSafeChangedSet(*settings);
    TControllerSettings defaults;
    const int32_t boardValue = defaults.GetValueByName(changedRow) + 2;
    ASSERT_TRUE(board().SetParamValue(changedRow.toStdString(), boardValue));
    board().UpdateFaults([](boardsim::Faults& f) { f.missingSymbols.insert("SYS_DATA.CrcData"); });
    zctest::TDialogSeam seam; // no question
    Run();
    EXPECT_EQ(view->JobState(), jbstDone);
    EXPECT_TRUE(seam.Asked().empty());
    EXPECT_TRUE(view->SettingsAreChanged());
    EXPECT_EQ(settings->GetValueByName(changedRow), boardValue);
    EXPECT_EQ(EditWrites(), 0);
    EXPECT_TRUE(access->RefreshDataEnabled());
    EXPECT_EQ(view->StatusText(), AlignedStatus);
}

TEST_F(ConnectViewTest, UnavailableSettingsEqualToOursLeaveThemUnchanged) {
    board().UpdateFaults([](boardsim::Faults& f) { f.missingSymbols.insert("SYS_DATA.CrcData"); });
    zctest::TDialogSeam seam;
    Run();
    EXPECT_EQ(view->JobState(), jbstDone);
    EXPECT_FALSE(view->SettingsAreChanged());
}

TEST_F(ConnectViewTest, FailedDownloadShowsTheTransferDialogThenTheError) {
    MakeBoardSafeChangedSet(*settings);
    UseManualClock();
    board().UpdateFaults([](boardsim::Faults& f) { f.stickHandshakeAt = 1; });
    zctest::TDialogSeam seam;
    seam.Expect(TaskDialogFirstButtonResult + 1, QuestionTitle);
    seam.Expect(TaskDialogFirstButtonResult, QStringLiteral("Error during settings write"));
    view = std::make_unique<TConnectView>(context);
    view->SetFastMode(true);
    view->show();
    // The hand-shake wait ends only by our clock, moved once the closing writes are made.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return CountLog("W", "SYS_DATA.Command") >= 2 || view->WorkerFinished(); }, 30000));
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            const int seen = CountLog("R", "SYS_DATA.Command");
            zctest::WaitUntil(
                [&] { return CountLog("R", "SYS_DATA.Command") > seen || view->WorkerFinished(); }, 1000);
            AdvanceManualClock(1001);
            return view->WorkerFinished();
        },
        30000));
    ASSERT_TRUE(zctest::WaitUntil([&] { return view->OKButton()->isVisible(); }));
    EXPECT_EQ(view->JobState(), jbstError);
    EXPECT_EQ(view->StatusText(),
              Centered(QStringLiteral("Error during CNC Board data settings downloading !")));
    EXPECT_EQ(LinkState(), cncs_Disconnected);
    EXPECT_EQ(seam.Asked().size(), 2u);
}

// ---- the board lock -------------------------------------------------------------------

// Main-thread code that needs the board while the question is open gets it: the worker
// does not hold the lock while it waits for the answer, and takes it again after.
TEST_F(ConnectViewTest, QuestionAnsweredLateWhileTheMainThreadTakesTheBoardLock) {
    MakeBoardSafeChangedSet(*settings);
    bool tookLock = false;
    int modeSeen = -1;
    TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest& request) {
        EXPECT_EQ(request.Title, QuestionTitle);
        TSmartCriticalSection& lock = access->Thread()->BoardLock();
        // Not a plain Lock(): a worker holding the lock would hang the test instead of failing it.
        tookLock = zctest::WaitUntil([&] { return lock.try_lock(); }, 10000);
        if (tookLock) {
            // An exchange of our own on the connection, as a screen would make.
            TTargetKavro* t = access->Thread()->TargetKavro();
            modeSeen = t->GetKavroMode();
            // Late: the window keeps animating meanwhile.
            const int step = view->AnimationStep();
            EXPECT_TRUE(zctest::WaitUntil([&] { return view->AnimationStep() != step; }));
            lock.unlock();
        }
        return TaskDialogFirstButtonResult + 1;
    });
    Run();
    SetDialogAnswerer(previous);
    EXPECT_TRUE(tookLock);
    EXPECT_EQ(modeSeen, 3);
    EXPECT_EQ(view->JobState(), jbstDone);
    EXPECT_EQ(board().ParamCrc(), settings->CRC32());
    EXPECT_TRUE(access->RefreshDataEnabled());
}

// The handlers the connection had keep being called, on the main thread and in order,
// and are back in place after the run.
TEST_F(ConnectViewTest, SavedHandlersRunOnTheMainThreadInOrderAndAreRestored) {
    std::vector<TConnectionState> states;
    QStringList phases;
    bool allOnMain = true;
    TTargetKavro* t = access->Lock();
    t->OnConnectionStateChange = [&](TTargetKavro*, TConnectionState s) {
        allOnMain = allOnMain && IsMainThread();
        states.push_back(s);
    };
    t->OnConnectionPhaseLog = [&](TTargetKavro*, TConnectionPhase, const QString& text) {
        allOnMain = allOnMain && IsMainThread();
        phases << text;
    };
    access->Unlock();
    Run();
    ASSERT_TRUE(
        zctest::WaitUntil([&] { return phases.contains(QStringLiteral("<B>Connected and aligned !</B>")); }));
    EXPECT_TRUE(allOnMain);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], cncs_Connecting);
    EXPECT_EQ(states[1], cncs_Connected);
    const qsizetype recovering = phases.indexOf(QStringLiteral("Recovering settings..."));
    ASSERT_GE(recovering, 0);
    EXPECT_EQ(phases.indexOf(QStringLiteral("<B>Connected and aligned !</B>")), recovering + 1);
    // Restored: a direct call from this thread reaches our handler at once.
    states.clear();
    t = access->Lock();
    t->Disconnect();
    access->Unlock();
    EXPECT_EQ(states, std::vector<TConnectionState>{cncs_Disconnected});
}

// Status lines and state changes never wait for the main thread: with nothing to ask,
// the worker ends while the main thread serves nothing; the lines then come in order.
TEST_F(ConnectViewTest, StatusHandOversAreQueuedNotWaitedFor) {
    QStringList phases;
    TTargetKavro* t = access->Lock();
    t->OnConnectionPhaseLog = [&](TTargetKavro*, TConnectionPhase, const QString& text) { phases << text; };
    access->Unlock();
    view = std::make_unique<TConnectView>(context);
    view->SetFastMode(true);
    view->show();
    for (int i = 0; i < 3000 && !view->WorkerFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(view->WorkerFinished()) << "the worker waits for the main thread";
    EXPECT_TRUE(phases.isEmpty());
    EXPECT_EQ(view->StatusText(), QString());
    ASSERT_TRUE(zctest::WaitUntil([&] { return !view->isVisible(); }));
    ASSERT_GE(phases.size(), 2);
    EXPECT_EQ(phases.mid(phases.size() - 2), (QStringList{QStringLiteral("Recovering settings..."),
                                                          QStringLiteral("<B>Connected and aligned !</B>")}));
    EXPECT_EQ(view->StatusText(), AlignedStatus);
}

TEST_F(ConnectViewTest, SavedCheckSymbolsHandlerDecidesOnTheMainThread) {
    bool onMain = false;
    TTargetKavro* t = access->Lock();
    t->OnCheckSymbols = [&](TTargetKavro*, bool& valid) {
        onMain = IsMainThread();
        // The worker left the board lock for this call.
        TSmartCriticalSection& lock = access->Thread()->BoardLock();
        if (lock.try_lock()) {
            lock.unlock();
            valid = false;
        }
    };
    access->Unlock();
    Run();
    EXPECT_TRUE(onMain);
    EXPECT_EQ(view->JobState(), jbstError);
    EXPECT_EQ(view->StatusText(), Centered(QStringLiteral("Error during CNC Board symbols uploading !")));
}

// ---- the window's own timing ------------------------------------------------------------

TEST_F(ConnectViewTest, WithoutFastModeTheWindowStaysItsMinimumTimes) {
    UseManualClock();
    Run(false);
    ASSERT_EQ(view->JobState(), jbstDone);
    // Timer ticks pass, our clock does not: still the turning pictures.
    EXPECT_FALSE(
        zctest::WaitUntil([&] { return view->AnimationStep() == TConnectView::PictureConnected; }, 400));
    EXPECT_TRUE(view->isVisible());
    AdvanceManualClock(TConnectView::MinimumShowTime + 1);
    ASSERT_TRUE(zctest::WaitUntil([&] { return view->AnimationStep() == TConnectView::PictureConnected; }));
    EXPECT_EQ(view->Title(), QStringLiteral("Connected with CNC Board"));
    EXPECT_FALSE(zctest::WaitUntil([&] { return !view->isVisible(); }, 400));
    AdvanceManualClock(TConnectView::SuccessShowTime + 1);
    EXPECT_TRUE(zctest::WaitUntil([&] { return !view->isVisible(); }));
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

TEST_F(ConnectViewTest, EscapeDoesNotCloseTheWindowWhileItConnects) {
    MakeBoardSafeChangedSet(*settings);
    bool rejectedWhileAsking = false;
    TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest&) {
        view->reject();
        rejectedWhileAsking = !view->isVisible();
        return TaskDialogFirstButtonResult + 2;
    });
    Run();
    SetDialogAnswerer(previous);
    EXPECT_FALSE(rejectedWhileAsking);
    EXPECT_EQ(view->JobState(), jbstAbort);
    view->reject();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
    EXPECT_FALSE(view->NeedUpdateFirmware());
}

// ---- the newer-firmware hint ------------------------------------------------------------

class ConnectViewFirmwareTest : public ConnectViewTest {
public:
    void SetUp() override {
        ConnectViewTest::SetUp();
        before = CurrentInstallationSettings();
        TInstallationSettings installation;
        ASSERT_TRUE(
            installation.ParseText(QStringLiteral("[firmware]\npackage_password=") + PackagePassword + "\n"));
        SetCurrentInstallationSettings(installation);
        ASSERT_TRUE(QDir(context.UserDataPath).mkpath(QStringLiteral("firmware")));
        folder = QDir(context.UserDataPath).filePath(QStringLiteral("firmware"));
        // The board: CPU id 0x52, version 1, release 12. None of these is newer for it.
        WritePackage(folder + "/beta.zip", "52", 1, 20, true);
        WritePackage(folder + "/other-cpu.zip", "55", 1, 30, false);
        WritePackage(folder + "/other-version.zip", "52", 2, 30, false);
        WritePackage(folder + "/same.zip", "52", 1, 12, false);
    }
    void TearDown() override {
        ConnectViewTest::TearDown();
        SetCurrentInstallationSettings(before);
    }
    TInstallationSettings before;
    QString folder;
};

TEST_F(ConnectViewFirmwareTest, OnlyANewerReleaseForTheBoardIsHinted) {
    Run();
    EXPECT_EQ(view->JobState(), jbstDone);
    EXPECT_EQ(view->StatusText(), AlignedStatus);
    ASSERT_TRUE(zctest::WaitUntil([&] { return !view->isVisible(); }));

    WritePackage(folder + "/newer.zip", "52", 1, 13, false);
    Run();
    ASSERT_EQ(view->JobState(), jbstNeedUpdate);
    EXPECT_EQ(view->StatusText(),
              Centered(QStringLiteral(
                  "<B>Connected and aligned !</B><BR><BLINK>PS: There is a new firmware version !!!")));
    EXPECT_TRUE(view->StatusBlinking());
    EXPECT_EQ(view->Title(), QStringLiteral("Connected with CNC Board"));
    EXPECT_EQ(view->AnimationStep(), TConnectView::PictureConnected);
    QPushButton* ok = view->OKButton();
    QPushButton* update = view->UpdateFirmwareButton();
    EXPECT_TRUE(ok->isVisible());
    EXPECT_TRUE(update->isVisible());
    EXPECT_EQ(update->text(), QStringLiteral("Update the Firmware ..."));
    // Centred as a pair, 16 pixels apart.
    EXPECT_EQ(update->x(), ok->x() + ok->width() + 16);
    EXPECT_LE(std::abs(ok->x() - (view->width() - (update->x() + update->width()))), 1);
    EXPECT_EQ(view->height(), ok->y() + ok->height() + 10);
    EXPECT_EQ(LinkState(), cncs_Connected);
    EXPECT_TRUE(access->RefreshDataEnabled());
    update->click();
    EXPECT_TRUE(view->NeedUpdateFirmware());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

// The board lock is left while the packages are read; a link that other code closed
// meanwhile ends the run as an error, never as "Connected and aligned !".
TEST_F(ConnectViewFirmwareTest, LinkClosedWhileThePackagesAreReadIsAnError) {
    std::atomic<bool> stop{false}, closed{false};
    std::thread taker([&] {
        // From the CRC read on, the worker holds the lock until it reads the packages.
        while (!stop && CountLog("R", "SYS_DATA.CrcData") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TSmartCriticalSection& lock = access->Thread()->BoardLock();
        while (!stop) {
            if (lock.try_lock()) {
                access->Thread()->TargetKavro()->Disconnect();
                closed = true;
                lock.unlock();
                break;
            }
        }
    });
    Run();
    stop = true;
    taker.join();
    ASSERT_TRUE(closed);
    EXPECT_EQ(view->JobState(), jbstError);
    EXPECT_EQ(view->StatusText(), Centered(QStringLiteral("Unable to get connection with CNC Board.")));
    EXPECT_EQ(LinkState(), cncs_Disconnected);
    EXPECT_FALSE(access->RefreshDataEnabled());
    EXPECT_EQ(Attempts(), 1);
}

// Every dialog of the run is open while the board lock is free, and a failed transfer
// shows its own dialog before the run ends with its text.
TEST_F(ConnectViewTest, DialogsOpenWithTheBoardLockFree) {
    using Setup = std::function<void(ConnectViewTest&)>;
    struct Case {
        const char* name;
        Setup setup;
        QStringList titles;
        TJobState state;
        QString status;
    } cases[] = {
        {"upload refused",
         [](ConnectViewTest& t) {
             t.board().UpdateFaults([](boardsim::Faults& f) {
                 f.missingSymbols.insert("SYS_DATA.CrcData");
                 f.errorAnswer["R"] = "?a";
             });
         },
         {QStringLiteral("Error during data LOAD")},
         jbstError,
         Centered(QStringLiteral("Error during CNC Board data settings uploading !"))},
        {"write refused",
         [](ConnectViewTest& t) {
             t.context.EnableOverwriteCNCBoardSettingsAtConnection = true;
             MakeBoardSafeChangedSet(*t.settings);
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["W"] = "?a"; });
         },
         {QStringLiteral("Error during settings write")},
         jbstError,
         Centered(QStringLiteral("Error during CNC Board data settings downloading !"))},
        {"board corrects",
         [](ConnectViewTest& t) {
             const QString row = MakeBoardSafeChangedSet(*t.settings);
             const int32_t corrected = t.settings->GetValueByName(row) + 1;
             t.board().UpdateFaults([&](boardsim::Faults& f) {
                 f.correctOnCommit = true;
                 f.corrections[row.toStdString()] = corrected;
             });
         },
         {QuestionTitle, InfoTitle},
         jbstDone,
         AlignedStatus},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setup(*this);
        QStringList titles;
        int lockFree = 0;
        TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest& request) {
            titles << request.Title;
            TSmartCriticalSection& lock = access->Thread()->BoardLock();
            if (zctest::WaitUntil([&] { return lock.try_lock(); }, 10000)) {
                ++lockFree;
                lock.unlock();
            }
            return request.Title == QuestionTitle ? TaskDialogFirstButtonResult + 1
                                                  : TaskDialogFirstButtonResult;
        });
        Run();
        SetDialogAnswerer(previous);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(lockFree, c.titles.size());
        EXPECT_EQ(view->JobState(), c.state);
        EXPECT_EQ(view->StatusText(), c.status);
    }
}

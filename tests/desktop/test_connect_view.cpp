// The connect window over the connect job: what it shows for each end state, the
// dialogs through the dialog service, the hand-overs to the main thread and the
// window's own timing. The job's paths are tested without a window (test_connect_job).

#include "ConnectTestSupport.h"
#include "osConnectView.h"
#include "osMainThread.h"
#include "osUIStyleManager.h"
#include "ZcDialogSeam.h"
#include "ZcShippedStyle.h"

#include <QCoreApplication>
#include <QPushButton>

#include <memory>
#include <thread>

using namespace connecttest;

namespace {
const QString AlignedStatus = Centered(AlignedLine);
} // namespace

class ConnectViewTest : public ConnectTestBase {
public:
    void TearDown() override {
        view.reset();
        ConnectTestBase::TearDown();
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

    std::unique_ptr<TConnectView> view;
};

// ---- end states -----------------------------------------------------------------------

TEST_F(ConnectViewTest, ErrorAndAbortShowTheirPictureTextAndTheOKButton) {
    using Setup = std::function<void(ConnectViewTest&, zctest::TDialogSeam&)>;
    struct Case {
        const char* name;
        Setup setup;
        TJobState state;
        int picture;
        QString status;
    } cases[] = {
        {"refused", [](ConnectViewTest& t, zctest::TDialogSeam&) { t.board().SetMode(1); }, jbstError,
         TConnectView::PictureError,
         Centered(QStringLiteral("CNC Board in wrong state. Reboot it and connect again."))},
        {"aborted",
         [](ConnectViewTest& t, zctest::TDialogSeam& seam) {
             MakeBoardSafeChangedSet(*t.settings);
             seam.Expect(TaskDialogFirstButtonResult + 2, QuestionTitle);
         },
         jbstAbort, TConnectView::PictureAborted, Centered(QStringLiteral("<B>Connection aborted !</B>"))},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        zctest::TDialogSeam seam;
        c.setup(*this, seam);
        Run();
        EXPECT_EQ(view->JobState(), c.state);
        EXPECT_EQ(view->StatusText(), c.status);
        EXPECT_EQ(view->AnimationStep(), c.picture);
        EXPECT_EQ(view->Title(), QStringLiteral("Connecting with CNC Board"));
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(view->OKButton()->isVisible());
        EXPECT_FALSE(view->UpdateFirmwareButton()->isVisible());
        EXPECT_EQ(view->height(), view->OKButton()->y() + view->OKButton()->height() + 10);
        EXPECT_EQ(LinkState(), cncs_Disconnected);
        view->OKButton()->click();
        EXPECT_FALSE(view->isVisible());
        EXPECT_EQ(view->result(), QDialog::Accepted);
        EXPECT_FALSE(view->NeedUpdateFirmware());
    }
}

TEST_F(ConnectViewTest, AlignedBoardConnectsAndTheWindowCloses) {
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
}

// The job's question, its message and a failed transfer's dialog reach the operator
// through the dialog service, as shown (line breaks made).
TEST_F(ConnectViewTest, DialogsGoThroughTheDialogService) {
    using Setup = std::function<void(ConnectViewTest&)>;
    struct Case {
        const char* name;
        Setup setup;
        QStringList titles;
        TJobState state;
        QString status;
        bool changed;
    } cases[] = {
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
         AlignedStatus,
         true},
        {"write refused",
         [](ConnectViewTest& t) {
             t.context.EnableOverwriteCNCBoardSettingsAtConnection = true;
             MakeBoardSafeChangedSet(*t.settings);
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["W"] = "?a"; });
         },
         {QStringLiteral("Error during settings write")},
         jbstError,
         Centered(QStringLiteral("Error during CNC Board data settings downloading !")),
         false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setup(*this);
        zctest::TDialogSeam seam;
        for (const QString& title : c.titles)
            seam.Expect(title == QuestionTitle ? TaskDialogFirstButtonResult + 1
                                               : TaskDialogFirstButtonResult,
                        title);
        Run();
        const std::vector<TDialogRequest> asked = seam.Asked();
        QStringList titles;
        for (const TDialogRequest& r : asked)
            titles << r.Title;
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(view->JobState(), c.state);
        EXPECT_EQ(view->StatusText(), c.status);
        EXPECT_EQ(view->SettingsAreChanged(), c.changed);
        if (!asked.empty() && asked[0].Title == QuestionTitle) {
            EXPECT_EQ(asked[0].Kind, dlgkCustom);
            EXPECT_EQ(asked[0].Icon, int(tiQuestion));
            EXPECT_EQ(asked[0].Buttons, (QStringList{QStringLiteral("Upload"), QStringLiteral("Download"),
                                                     QStringLiteral("Abort")}));
            EXPECT_TRUE(asked[0].Details.startsWith(QStringLiteral(
                "The settings stored in PC's recipe are differents than the settings stored in CNC "
                "Board.\n\nUpload:")));
        } else if (!asked.empty()) {
            EXPECT_EQ(asked[0].Kind, dlgkError);
        }
    }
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
    {
        TBoardLockGuard t(*access);
        t->OnConnectionStateChange = [&](TTargetKavro*, TConnectionState s) {
            allOnMain = allOnMain && IsMainThread();
            states.push_back(s);
        };
        t->OnConnectionPhaseLog = [&](TTargetKavro*, TConnectionPhase, const QString& text) {
            allOnMain = allOnMain && IsMainThread();
            phases << text;
        };
    }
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
    {
        TBoardLockGuard t(*access);
        t->Disconnect();
    }
    EXPECT_EQ(states, std::vector<TConnectionState>{cncs_Disconnected});
}

// Status lines and state changes never wait for the main thread: with nothing to ask,
// the worker ends while the main thread serves nothing; the lines then come in order.
TEST_F(ConnectViewTest, StatusHandOversAreQueuedNotWaitedFor) {
    QStringList phases;
    {
        TBoardLockGuard t(*access);
        t->OnConnectionPhaseLog = [&](TTargetKavro*, TConnectionPhase, const QString& text) {
            phases << text;
        };
    }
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
    {
        TBoardLockGuard t(*access);
        t->OnCheckSymbols = [&](TTargetKavro*, bool& valid) {
            onMain = IsMainThread();
            // The worker left the board lock for this call.
            TSmartCriticalSection& lock = access->Thread()->BoardLock();
            if (lock.try_lock()) {
                lock.unlock();
                valid = false;
            }
        };
    }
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

// ---- the look ------------------------------------------------------------------------

// In either shipped style the window has the touch dialogs' colours, never the platform's
// light grey, and its OK is the style's button.
TEST_F(ConnectViewTest, TheWindowTakesTheStylesColours) {
    struct TStyle {
        std::unique_ptr<TUIStyleManager> Saved = std::move(UIStyleManager);
        ~TStyle() { UIStyleManager = std::move(Saved); }
    } style;
    for (const char* file : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(file);
        TearDown();
        SetUp();
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(file)));
        // Refused: the window stays, with its OK.
        board().SetMode(1);
        Run();
        ASSERT_TRUE(view->OKButton()->isVisible());
        EXPECT_EQ(zctest::DominantColor(view->grab().toImage()).name(),
                  ColorToQColor(UIStyleManager->CNCInfoBackgroundColor).name());
        EXPECT_EQ(zctest::DominantColor(view->OKButton()->grab().toImage()).name(),
                  ColorToQColor(UIStyleManager->UIButtonColor).name());
        // A finger presses OK, as the other dialogs' buttons.
        EXPECT_EQ(zctest::SmallButtons(view.get()), "");
    }
}

// ---- the newer-firmware hint ------------------------------------------------------------

TEST_F(ConnectViewTest, NewerFirmwareShowsTheHintAndTheUpdateButton) {
    const QString folder = UseFirmwareFolder();
    // The board: CPU id 0x52, version 1, release 12.
    ASSERT_NO_FATAL_FAILURE(WritePackage(folder + "/newer.zip", "52", 1, 13, false));
    Run();
    ASSERT_EQ(view->JobState(), jbstNeedUpdate);
    EXPECT_EQ(view->StatusText(),
              Centered(AlignedLine + QStringLiteral("<BR><BLINK>PS: There is a new firmware version !!!")));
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
    update->click();
    EXPECT_TRUE(view->NeedUpdateFirmware());
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->result(), QDialog::Accepted);
}

// The connect job against the emulated board, without a window: identity refusals,
// the alignment of the parameter set, and the board lock left free whenever the job
// waits for someone else.

#include "ConnectTestSupport.h"
#include "osControllerSettingsTransfer.h"
#include "osMainThread.h"
#include "osTThreadWrapper.h"
#include "ZcLogCapture.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

using namespace connecttest;

namespace {

// True when a thread other than the caller can take the board lock (the caller's own
// thread always could: the lock is re-entrant). The polling thread may hold it for a
// moment, so the try is repeated for a while.
bool BoardLockFreeElsewhere(TTargetKavroAccess& access) {
    // Written only by the helper thread and read here only after join(), so the join orders the
    // write before the read; it also ends the loop once set.
    bool free = false;
    // The probe runs on a thread of its own and is joined at once, so the caller blocks for as
    // long as the probe runs, at most the 10-second limit below.
    std::thread([&] {
        TSmartCriticalSection& lock = access.Thread()->BoardLock();
        // After this deadline the probe gives up and the caller counts the wait as one made with
        // the lock held.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!free && std::chrono::steady_clock::now() < until) {
            // try_lock succeeds only when no other thread owns the lock. It is released at once so
            // the probe never keeps the job or the polling thread from it.
            if (lock.try_lock()) {
                lock.unlock();
                free = true;
            } else {
                std::this_thread::yield();
            }
        }
    }).join();
    // False only when every try over the whole 10 seconds failed.
    return free;
}

// Records what the job reports and answers its messages from a queue, as a window
// would; the calls that may wait check that the board lock is free.
class TRecordingListener : public IConnectJobListener {
public:
    // Keeps a reference to the fixture's access, so the listener must be destroyed before it; the
    // fixture's TearDown resets the listener before the base class tears down.
    explicit TRecordingListener(TTargetKavroAccess& Access) : FAccess(Access) {}

    // Queues one answer for the next ShowMessage call. Answers are used in the order queued, and
    // each must match the title of the dialog it answers.
    void Expect(int answer, const QString& title) { expected.push_back({answer, title}); }

    // Every line is recorded with its phase. Own, when set, receives the same arguments, so a
    // handler the connection already had still sees each line.
    void PhaseLog(const TConnectionPhaseLogEvent& Own, TTargetKavro* Sender, TConnectionPhase Phase,
                  const QString& Text) override {
        lines.push_back({Phase, Text});
        // A null sender marks a line written by the job itself rather than by the connection.
        if (!Sender)
            jobTexts << Text;
        if (Own)
            Own(Sender, Phase, Text);
    }
    // Every state is recorded in arrival order, then passed on to the connection's own handler
    // when it has one.
    void StateChange(const TConnectionStateChangeEvent& Own, TTargetKavro* Sender,
                     TConnectionState State) override {
        states.push_back(State);
        if (Own)
            Own(Sender, State);
    }
    // The lock probe runs first, while the job is blocked in this call. Own is called without a
    // check, since the job calls this only when the connection has a check-symbols handler; the
    // tests expect zero calls otherwise. Valid is whatever that handler sets.
    void CheckSymbols(const TCheckSymbolsEvent& Own, TTargetKavro* Sender, bool& Valid) override {
        CheckLockFree();
        ++checkSymbolsCalls;
        Own(Sender, Valid);
    }
    // A dialog with no queued answer fails the test and is answered as if closed, which the job
    // treats like Abort.
    int ShowMessage(const TDialogRequest& Request) override {
        CheckLockFree();
        messages.push_back(Request);
        if (expected.empty()) {
            ADD_FAILURE() << "unexpected message " << Request.Title.toStdString();
            return TaskDialogCancelled;
        }
        // Copied out before pop_front, which destroys the front element.
        const auto [answer, title] = expected.front();
        expected.pop_front();
        EXPECT_EQ(Request.Title, title);
        return answer;
    }
    // Only the title is kept. The call returns nothing, so the job goes on to report its own error
    // line afterwards.
    void ShowTransferFailure(const TSettingsTransferFailure& Failure) override {
        CheckLockFree();
        failureTitles << Failure.Title;
    }

    QStringList Titles() const {
        QStringList t;
        for (const auto& m : messages)
            t << m.Title;
        return t;
    }
    // All line texts, from the job and from the connection, in the order they arrived.
    QStringList Texts() const {
        QStringList t;
        for (const auto& l : lines)
            t << l.second;
        return t;
    }

    // LastLine reads the last entry back, so it holds the final outcome the job reported.
    std::vector<std::pair<TConnectionPhase, QString>> lines;
    QStringList jobTexts; // the job's own lines, not the connection's
    std::vector<TConnectionState> states;
    // Every dialog request, in order, including one that had no queued answer.
    std::vector<TDialogRequest> messages;
    // FIFO of answer and expected title. Finish requires it to be empty, so an answer that was
    // queued but never used fails the test.
    std::deque<std::pair<int, QString>> expected;
    QStringList failureTitles;
    int checkSymbolsCalls = 0;
    // Counts the waiting calls in which no other thread could take the board lock. Finish requires
    // zero.
    int waitsWithTheLockHeld = 0;

private:
    // Called at the start of each call that waits for someone else. The job's thread is inside the
    // call at that moment, so any lock it still holds is seen.
    void CheckLockFree() {
        if (!BoardLockFreeElsewhere(FAccess))
            ++waitsWithTheLockHeld;
    }
    TTargetKavroAccess& FAccess;
};

} // namespace

// Adds the listener, the job and its worker thread to ConnectTestBase. The tests use the base's
// members, such as context, access, settings, server and board(), directly.
class ConnectJobTest : public ConnectTestBase {
public:
    void SetUp() override {
        ConnectTestBase::SetUp();
        // Created after the base SetUp, because it needs the access that SetUp provides.
        listener = std::make_unique<TRecordingListener>(*access);
    }
    void TearDown() override {
        // Torn down in order of dependence: the thread's entry point uses the job, and the job was
        // given the listener. Reset on an already empty pointer does nothing, so the per-case
        // TearDown calls and the final one can follow each other.
        thread.reset();
        job.reset();
        listener.reset();
        ConnectTestBase::TearDown();
    }

    // The job on a worker thread of its own, as the window runs it; the main thread
    // serves its hand-overs meanwhile.
    void Start() {
        // The job is built from context only here, so anything a case changes in context before
        // Run takes effect.
        job = std::make_unique<TConnectJob>(context, *listener);
        thread = std::make_unique<TThreadWrapper>(true);
        // Captures this, so the fixture must outlive the thread; TearDown resets the thread first.
        thread->MainEntryPoint = [this](TThreadWrapper*) { job->Run(); };
        thread->Start();
    }
    void Finish() {
        // Blocks until job->Run has returned on the worker. The checks that follow read listener
        // state only after that.
        thread->WaitFor();
        EXPECT_EQ(listener->waitsWithTheLockHeld, 0) << "waited for others while holding the board lock";
        EXPECT_TRUE(listener->expected.empty()) << "a message was expected but not shown";
    }
    void Run() {
        Start();
        Finish();
    }
    std::pair<TConnectionPhase, QString> LastLine() {
        // An empty history yields an information line with empty text, so a comparison with an
        // expected error line fails instead of reading past the end.
        return listener->lines.empty() ? std::pair{cncp_Information, QString()} : listener->lines.back();
    }

    std::unique_ptr<TRecordingListener> listener;
    std::unique_ptr<TConnectJob> job;
    std::unique_ptr<TThreadWrapper> thread;
};

// ---- identity -------------------------------------------------------------------------

TEST_F(ConnectJobTest, EachRefusalReportsItsTextAndLeavesTheLinkDown) {
    using Setup = std::function<void(ConnectJobTest&)>;
    // name labels the trace, setup changes the fresh fixture before the run, and text is the error
    // line the run must end with.
    struct Case {
        const char* name;
        Setup setup;
        QString text;
    } cases[] = {
        {"bad address", [](ConnectJobTest& t) { t.context.ResourceIP = QStringLiteral("127.0.0.300"); },
         QStringLiteral("Invalid IP address.")},
        {"nobody listens", [](ConnectJobTest& t) { t.server->Stop(); },
         QStringLiteral("Unable to get connection with CNC Board.")},
        {"mode", [](ConnectJobTest& t) { t.board().SetMode(1); },
         QStringLiteral("CNC Board in wrong state. Reboot it and connect again.")},
        {"IB refused",
         [](ConnectJobTest& t) {
             // The board answers the IB command with the given error reply instead of its data.
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["IB"] = "?c"; });
         },
         QStringLiteral("CNC Board info recovering error !")},
        {"MF10 refused",
         [](ConnectJobTest& t) {
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["MF10"] = "?f"; });
         },
         QStringLiteral("CNC Board info recovering error !")},
        {"MF10 short",
         [](ConnectJobTest& t) {
             // The board's MF10 answer is cut to 20 in length, which the job must refuse like an
             // error reply.
             t.board().UpdateFaults([](boardsim::Faults& f) { f.dataLength["MF10"] = 20; });
         },
         QStringLiteral("CNC Board info recovering error !")},
        {"CPU id",
         [](ConnectJobTest& t) {
             auto id = t.board().GetIdentity();
             // 0x53 is neither of the CPU ids the next test accepts.
             id.cpuId = 0x53;
             t.board().SetIdentity(id);
         },
         QStringLiteral("Connected board is not a valid CNC Board !")},
        {"customer code",
         [](ConnectJobTest& t) {
             auto id = t.board().GetIdentity();
             // Refused, while the next test accepts customer codes 0 and 0x12340000.
             id.customerCode = 0x00010001;
             t.board().SetIdentity(id);
         },
         QStringLiteral("Connected board is not a valid CNC Board !")},
        {"empty board",
         [](ConnectJobTest& t) {
             auto id = t.board().GetIdentity();
             // An empty project id and an unknown one, in the next case, end with the same text.
             id.projectId = "";
             t.board().SetIdentity(id);
         },
         QStringLiteral(
             "The CNC Board is empty and without Firmware.<BR>Use the Board Firmware Manager menu to "
             "download one!")},
        {"other project",
         [](ConnectJobTest& t) {
             auto id = t.board().GetIdentity();
             id.projectId = "ZelvaneCNC-2";
             t.board().SetIdentity(id);
         },
         QStringLiteral(
             "The CNC Board is empty and without Firmware.<BR>Use the Board Firmware Manager menu to "
             "download one!")},
        {"interface level", [](ConnectJobTest& t) { ASSERT_TRUE(t.board().SetInterfaceLevel(11)); },
         QStringLiteral(
             "PC Control Software do not match CNC Board protocol. Found v11 instead of v12 !<BR>Update "
             "CNC Board with a compatible Firmware.")},
        {"symbols",
         [](ConnectJobTest& t) {
             // The symbol upload command is refused. The identity checks have already passed at
             // this point.
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["UA"] = "?c"; });
         },
         QStringLiteral("Error during CNC Board symbols uploading !")},
    };
    // TearDown and SetUp per case give each case a fresh board, job and listener. The fixture's
    // own SetUp ran before the test, and its TearDown runs after it.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setup(*this);
        Run();
        EXPECT_EQ(job->State(), jbstError);
        EXPECT_EQ(LastLine(), std::pair(cncp_Error, c.text));
        // A refusal is reported only through the final phase line, never through a dialog.
        EXPECT_TRUE(listener->messages.empty());
        EXPECT_EQ(LinkState(), cncs_Disconnected);
        EXPECT_FALSE(access->RefreshDataEnabled());
        // A single attempt: a refused identity is not retried.
        EXPECT_EQ(Attempts(), 1);
        // Neither the PC set nor the board's set was touched by any refusal.
        EXPECT_FALSE(job->SettingsAreChanged());
        EXPECT_EQ(EditWrites(), 0);
    }
}

TEST_F(ConnectJobTest, AcceptedIdentitiesPassAndThePortOfTheAddressIsUsed) {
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
        EXPECT_EQ(job->State(), jbstDone);
        EXPECT_EQ(LinkState(), cncs_Connected);
        // Traffic reached the fixture's board, whose address carries its own port.
        EXPECT_FALSE(Log().empty());
    }
}

// Without a port in the address the board port 5001 is used: a board of this test's
// own on a loopback address of its own, port 5001.
TEST_F(ConnectJobTest, AddressWithoutPortConnectsToPort5001) {
    boardsim::ServerConfig config;
    const int pid = int(QCoreApplication::applicationPid());
    // The host is derived from the process id and stays within 127.100-199.0-255.1-250. For
    // example, pid 70000 (0x11170) gives 127.101.17.113. Each process therefore binds port 5001 on
    // a loopback address of its own.
    config.host = "127." + std::to_string(100 + (pid >> 16) % 100) + "." + std::to_string((pid >> 8) & 0xFF) +
                  "." + std::to_string(1 + (pid & 0xFF) % 250);
    config.port = 5001;
    boardsim::Server own(config);
    std::string error;
    // Skipped rather than failed when the address and port cannot be bound.
    if (!own.Start(&error))
        GTEST_SKIP() << "port 5001 of " << config.host << " is taken: " << error;
    // The address is given without a port, so the job must use 5001 on its own.
    context.ResourceIP = QString::fromStdString(config.host);
    Run();
    // Stopped before the checks, which read only the logs and the job's state.
    own.Stop();
    EXPECT_EQ(job->State(), jbstDone);
    EXPECT_FALSE(own.board().Log().empty());
    // The fixture's board saw nothing, so the connection went only to port 5001.
    EXPECT_TRUE(Log().empty());
}

// ---- alignment ------------------------------------------------------------------------

TEST_F(ConnectJobTest, AlignedBoardConnectsWithoutTransfer) {
    Run();
    EXPECT_EQ(job->State(), jbstDone);
    EXPECT_TRUE(listener->messages.empty());
    EXPECT_FALSE(job->SettingsAreChanged());
    EXPECT_EQ(LinkState(), cncs_Connected);
    EXPECT_TRUE(access->RefreshDataEnabled());
    EXPECT_EQ(Attempts(), 1);
    EXPECT_EQ(EditWrites(), 0);
    // No command writes: an aligned board is never sent a transfer.
    EXPECT_EQ(CountLog("W", "SYS_DATA.Command"), 0);
    // Exactly two job lines; any transfer would add lines between these two.
    EXPECT_EQ(listener->jobTexts, (QStringList{QStringLiteral("Recovering settings..."), AlignedLine}));
    EXPECT_EQ(LastLine().first, cncp_Information);
    // The connection's own state changes came through.
    ASSERT_GE(listener->states.size(), 2u);
    // The connection's states reach the listener in order, Connecting before Connected.
    EXPECT_EQ(listener->states[0], cncs_Connecting);
    EXPECT_EQ(listener->states[1], cncs_Connected);
}

TEST_F(ConnectJobTest, NotAlignedAsksAndCarriesOutTheAnswer) {
    // answer is the value the dialog returns: the first button's result plus 0, 1 or 2 for Upload,
    // Download and Abort, or Cancelled for a closed dialog. choice and state are what the job must
    // make of it.
    struct Case {
        const char* name;
        int answer;
        TUserAnswer choice;
        TJobState state;
        QStringList lines; // after "Recovering settings..."
    } cases[] = {
        {"upload",
         TaskDialogFirstButtonResult,
         usanUpload,
         jbstDone,
         {QStringLiteral("Uploading data settings from CNC Board..."), AlignedLine}},
        {"download",
         TaskDialogFirstButtonResult + 1,
         usanDownload,
         jbstDone,
         {QStringLiteral("Downloading settings to CNC Board..."),
          QStringLiteral("Verifing settings sent to CNC Board..."), AlignedLine}},
        {"abort",
         TaskDialogFirstButtonResult + 2,
         usanAbort,
         jbstAbort,
         {QStringLiteral("<B>Connection aborted !</B>")}},
        {"closed",
         TaskDialogCancelled,
         usanAbort,
         jbstAbort,
         {QStringLiteral("<B>Connection aborted !</B>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Changes one row of our set so that it differs from the board's, and returns its name; an
        // empty name fails the case.
        const QString row = MakeBoardSafeChangedSet(*settings);
        ASSERT_FALSE(row.isEmpty());
        const int32_t ours = settings->GetValueByName(row);
        const int32_t boards = *board().ParamValue(row.toStdString());
        ASSERT_NE(ours, boards);
        // Taken before the run, so the abort case can show the board's set was left as it was.
        const uint32_t boardCrc = board().ParamCrc();
        // Exactly one question, answered with this case's value.
        listener->Expect(c.answer, QuestionTitle);
        Run();
        EXPECT_EQ(job->State(), c.state);
        EXPECT_EQ(job->UserAnswer(), c.choice);
        ASSERT_EQ(listener->messages.size(), 1u);
        const TDialogRequest q = listener->messages[0];
        EXPECT_EQ(q.Kind, dlgkCustom);
        EXPECT_EQ(q.Instruction, QStringLiteral("Select Desired Option:"));
        EXPECT_EQ(q.Content, QStringLiteral("CNC Board and PC Settings are different."));
        EXPECT_EQ(q.Buttons, (QStringList{QStringLiteral("Upload"), QStringLiteral("Download"),
                                          QStringLiteral("Abort")}));
        EXPECT_EQ(q.Icon, int(tiQuestion));
        // Line breaks stored as the two characters, as the dialog service takes them.
        EXPECT_EQ(q.Details,
                  QStringLiteral("The settings stored in PC's recipe are differents than the settings "
                                 "stored in CNC Board.\\n\\nUpload: Copy Settings from CNC Board to "
                                 "PC.\\nDownload: Copy Settings from PC to CNC Board.\\nAbort: Stop "
                                 "Connection Procedure."));
        const QStringList texts = listener->jobTexts;
        // Only the lines after this one depend on the answer.
        const qsizetype recovering = texts.indexOf(QStringLiteral("Recovering settings..."));
        ASSERT_GE(recovering, 0);
        EXPECT_EQ(texts.mid(recovering + 1), c.lines);
        switch (c.choice) {
        case usanUpload: // the board's set comes over
            EXPECT_TRUE(job->SettingsAreChanged());
            // After an upload, our row holds the board's value and the whole set's CRC equals the
            // board's.
            EXPECT_EQ(settings->GetValueByName(row), boards);
            EXPECT_EQ(settings->CRC32(), boardCrc);
            // An upload only reads from the board; no edits are written.
            EXPECT_EQ(EditWrites(), 0);
            break;
        case usanDownload: // ours goes to the board, read back unchanged
            // The PC set is sent as it is, so from the PC's side nothing changed.
            EXPECT_FALSE(job->SettingsAreChanged());
            EXPECT_EQ(*board().ParamValue(row.toStdString()), ours);
            EXPECT_EQ(board().ParamCrc(), settings->CRC32());
            break;
        case usanAbort:
            // An abort leaves both sets as they were and closes the link.
            EXPECT_EQ(LinkState(), cncs_Disconnected);
            EXPECT_FALSE(access->RefreshDataEnabled());
            EXPECT_EQ(settings->GetValueByName(row), ours);
            EXPECT_EQ(board().ParamCrc(), boardCrc);
            EXPECT_FALSE(job->SettingsAreChanged());
            break;
        }
        if (c.state == jbstDone) {
            EXPECT_EQ(LinkState(), cncs_Connected);
            EXPECT_TRUE(access->RefreshDataEnabled());
        }
        // Even when the question is answered, the job makes only one connection attempt.
        EXPECT_EQ(Attempts(), 1);
    }
}

TEST_F(ConnectJobTest, OverwriteSettingDownloadsWithoutAsking) {
    // With this flag, a set that differs is downloaded without asking.
    context.EnableOverwriteCNCBoardSettingsAtConnection = true;
    const QString row = MakeBoardSafeChangedSet(*settings);
    Run();
    EXPECT_EQ(job->State(), jbstDone);
    EXPECT_EQ(job->UserAnswer(), usanDownload);
    EXPECT_TRUE(listener->messages.empty());
    EXPECT_EQ(*board().ParamValue(row.toStdString()), settings->GetValueByName(row));
    EXPECT_EQ(board().ParamCrc(), settings->CRC32());
    EXPECT_FALSE(job->SettingsAreChanged());
    // Shows the download really wrote edits to the board.
    EXPECT_GT(EditWrites(), 0);
}

// The board replaces one sent value on commit. The job must report this once, in the log and in
// one dialog, and then take the board's value.
TEST_F(ConnectJobTest, BoardThatCorrectsValuesIsReportedOnceAndItsValuesTaken) {
    const QString row = MakeBoardSafeChangedSet(*settings);
    const int32_t sent = settings->GetValueByName(row);
    const int32_t corrected = sent + 1;
    board().UpdateFaults([&](boardsim::Faults& f) {
        f.correctOnCommit = true;
        // On commit the board stores sent + 1 for this row, the value the PC did not send.
        f.corrections[row.toStdString()] = corrected;
    });
    // Download answers the question; the second answer dismisses the information dialog about the
    // change.
    listener->Expect(TaskDialogFirstButtonResult + 1, QuestionTitle);
    listener->Expect(TaskDialogFirstButtonResult, InfoTitle);
    // Installed before Run, so it catches the log line the worker thread writes.
    TZcLogCapture logged;
    Run();
    EXPECT_EQ(job->State(), jbstDone);
    // The log names what the board changed.
    const auto lines = logged.Of(QStringLiteral("zc.link"), QtInfoMsg);
    // For example, a row X sent as 5 and corrected to 6 must appear as "...: X: 5 -> 6". count_if
    // requires this line exactly once.
    const QString named =
        QStringLiteral("The CNC board changed some settings: %1: %2 -> %3").arg(row).arg(sent).arg(corrected);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const TZcLogLine& l) { return l.Text == named; }),
              1);
    ASSERT_EQ(listener->messages.size(), 2u);
    const TDialogRequest info = listener->messages[1];
    EXPECT_EQ(info.Kind, dlgkCustom);
    EXPECT_EQ(info.Content, QStringLiteral("CNC Board has changed some settings !"));
    EXPECT_EQ(info.Instruction, QStringLiteral("Press OK button to continue"));
    EXPECT_TRUE(info.Details.startsWith(
        QStringLiteral("Some data has been arbitrarily changed from the CNC Board data checkings engine.")));
    EXPECT_EQ(info.Icon, int(tiInformation));
    EXPECT_EQ(info.Buttons, QStringList{QStringLiteral("OK")});
    // The PC set was changed to match the board's correction, so the job reports a change.
    EXPECT_TRUE(job->SettingsAreChanged());
    EXPECT_EQ(settings->GetValueByName(row), corrected);
    // The CRCs match afterwards: the board's corrected set and ours are the same.
    EXPECT_EQ(settings->CRC32(), board().ParamCrc());
    EXPECT_EQ(LastLine().second, AlignedLine);
    EXPECT_TRUE(access->RefreshDataEnabled());
}

TEST_F(ConnectJobTest, UnavailableSettingsAreReadFromTheBoard) {
    struct Case {
        const char* name;
        bool boardDiffers;
    } cases[] = {{"board differs", true}, {"board equal", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The CRC symbol is missing from the board's table: nothing to compare with.
        QString row;
        int32_t boardValue = 0;
        if (c.boardDiffers) {
            row = MakeBoardSafeChangedSet(*settings);
            // The board gets a value two above a fresh set's default for this row, so it differs
            // from ours and must be read back into our set.
            boardValue = TControllerSettings().GetValueByName(row) + 2;
            ASSERT_TRUE(board().SetParamValue(row.toStdString(), boardValue));
        }
        const uint32_t crcBefore = settings->CRC32();
        // The CRC symbol is removed from the board's table before the job runs.
        board().UpdateFaults([](boardsim::Faults& f) { f.missingSymbols.insert("SYS_DATA.CrcData"); });
        Run();
        EXPECT_EQ(job->State(), jbstDone);
        EXPECT_TRUE(listener->messages.empty());
        // Our set is reported as changed only when the board's values differed from it.
        EXPECT_EQ(job->SettingsAreChanged(), c.boardDiffers);
        if (c.boardDiffers) {
            EXPECT_EQ(settings->GetValueByName(row), boardValue);
        } else {
            // When the sets already matched, reading the board's set changes nothing, not even the
            // CRC.
            EXPECT_EQ(settings->CRC32(), crcBefore);
        }
        // Reading is the only path taken here; there are no writes and no question.
        EXPECT_EQ(EditWrites(), 0);
        EXPECT_TRUE(access->RefreshDataEnabled());
        EXPECT_EQ(LastLine(), std::pair(cncp_Information, AlignedLine));
    }
}

// A failed transfer shows its own dialog, then the run ends with its text.
TEST_F(ConnectJobTest, FailedTransferShowsItsDialogThenTheError) {
    using Setup = std::function<void(ConnectJobTest&)>;
    // failure is the title of the transfer's own dialog; text is the error line the run ends with.
    struct Case {
        const char* name;
        Setup setup;
        QString failure;
        QString text;
    } cases[] = {
        {"upload refused",
         [](ConnectJobTest& t) {
             t.board().UpdateFaults([](boardsim::Faults& f) {
                 f.missingSymbols.insert("SYS_DATA.CrcData");
                 // With no CRC the job reads the board's whole set, and the read command is
                 // refused.
                 f.errorAnswer["R"] = "?a";
             });
         },
         QStringLiteral("Error during data LOAD"),
         QStringLiteral("Error during CNC Board data settings uploading !")},
        {"write refused",
         [](ConnectJobTest& t) {
             // Overwrite forces a download of the changed row, and every write is refused.
             t.context.EnableOverwriteCNCBoardSettingsAtConnection = true;
             MakeBoardSafeChangedSet(*t.settings);
             t.board().UpdateFaults([](boardsim::Faults& f) { f.errorAnswer["W"] = "?a"; });
         },
         QStringLiteral("Error during settings write"),
         QStringLiteral("Error during CNC Board data settings downloading !")},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.setup(*this);
        Run();
        // Exactly one failure dialog, shown before the final error line.
        EXPECT_EQ(listener->failureTitles, QStringList{c.failure});
        EXPECT_EQ(job->State(), jbstError);
        EXPECT_EQ(LastLine(), std::pair(cncp_Error, c.text));
        EXPECT_EQ(LinkState(), cncs_Disconnected);
        EXPECT_FALSE(access->RefreshDataEnabled());
        // Neither failure leaves the link open, and neither leads to a retry.
        EXPECT_EQ(Attempts(), 1);
    }
}

// A download whose hand-shake never completes ends by the clock, with the transfer's
// dialog and the download error.
TEST_F(ConnectJobTest, DownloadWhoseHandshakeSticksFailsByTheClock) {
    MakeBoardSafeChangedSet(*settings);
    // From here on, time passes for the job only when the test moves the clock.
    UseManualClock();
    // The board's hand-shake is made to stick.
    board().UpdateFaults([](boardsim::Faults& f) { f.stickHandshakeAt = 1; });
    // Download is chosen, so the job starts the writes whose hand-shake sticks.
    listener->Expect(TaskDialogFirstButtonResult + 1, QuestionTitle);
    // Start instead of Run, so the main thread stays free to move the clock while the job waits.
    Start();
    // The hand-shake wait ends only by our clock, moved once the closing writes are made.
    ASSERT_TRUE(zctest::WaitUntil(
        [&] { return CountLog("W", "SYS_DATA.Command") >= 2 || thread->Finished(); }, 30000));
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            // Each round waits for the job to read the command once more, then moves the clock by
            // 1001. It repeats until the job's wait gives up and the thread finishes.
            const int seen = CountLog("R", "SYS_DATA.Command");
            zctest::WaitUntil([&] { return CountLog("R", "SYS_DATA.Command") > seen || thread->Finished(); },
                              1000);
            AdvanceManualClock(1001);
            return thread->Finished();
        },
        30000));
    // The lock probe in Finish also covers the wait that ended by the clock.
    Finish();
    EXPECT_EQ(job->State(), jbstError);
    EXPECT_EQ(listener->failureTitles, QStringList{QStringLiteral("Error during settings write")});
    EXPECT_EQ(LastLine(),
              std::pair(cncp_Error, QStringLiteral("Error during CNC Board data settings downloading !")));
    EXPECT_EQ(LinkState(), cncs_Disconnected);
}

// ---- the connection's own handlers ----------------------------------------------------

// The listener gets the handlers the connection had; they are back in place after.
TEST_F(ConnectJobTest, OwnHandlersReachTheListenerAndAreRestored) {
    std::vector<TConnectionState> states;
    QStringList lines;
    {
        // The guard holds the board lock while the handlers are set. The block ends before Run, so
        // the lock is free again for the job's worker.
        TBoardLockGuard t(*access);
        t->OnConnectionStateChange = [&](TTargetKavro*, TConnectionState s) { states.push_back(s); };
        t->OnConnectionPhaseLog = [&](TTargetKavro*, TConnectionPhase, const QString& text) {
            lines << text;
        };
    }
    Run();
    EXPECT_EQ(job->State(), jbstDone);
    // Every line the listener saw, whether from the job or from the connection, also reached the
    // connection's own handler.
    EXPECT_EQ(lines, listener->Texts());
    EXPECT_EQ(states, listener->states);
    EXPECT_EQ(listener->checkSymbolsCalls, 0) << "no check-symbols handler of its own";
    // Cleared so that only the states after the run are compared.
    states.clear();
    {
        TBoardLockGuard t(*access);
        // After the run, only the restored handler sees this change; the listener's record stays
        // as it was.
        t->Disconnect();
    }
    EXPECT_EQ(states, std::vector<TConnectionState>{cncs_Disconnected});
    EXPECT_EQ(listener->states.back(), cncs_Connected) << "the job's handler is gone";
}

TEST_F(ConnectJobTest, OwnCheckSymbolsHandlerDecidesWithTheBoardLockFree) {
    struct Case {
        bool valid;
        TJobState state;
    } cases[] = {{true, jbstDone}, {false, jbstError}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valid);
        TearDown();
        SetUp();
        int calls = 0;
        {
            TBoardLockGuard t(*access);
            // valid is captured by value, so each case's handler keeps its own answer.
            t->OnCheckSymbols = [&, valid = c.valid](TTargetKavro*, bool& v) {
                ++calls;
                v = valid;
            };
        }
        Run();
        // One call reaches the listener and is passed on once to the connection's handler.
        EXPECT_EQ(listener->checkSymbolsCalls, 1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(job->State(), c.state);
        if (!c.valid) {
            // A handler that answers false ends the run with the symbols error line.
            EXPECT_EQ(LastLine(),
                      std::pair(cncp_Error, QStringLiteral("Error during CNC Board symbols uploading !")));
        }
    }
}

// ---- the newer-firmware hint ----------------------------------------------------------

// The board: CPU id 0x52, version 1, release 12. Only a newer non-beta release for
// that CPU id and version is hinted.
TEST_F(ConnectJobTest, OnlyANewerReleaseForTheBoardIsHinted) {
    // The first four fields describe the package written for the case; state is what the job must
    // end with.
    struct Case {
        const char* name;
        const char* cpu;
        int version;
        int release;
        bool beta;
        TJobState state;
    } cases[] = {
        {"beta", "52", 1, 20, true, jbstDone},
        {"other CPU id", "55", 1, 30, false, jbstDone},
        {"other version", "52", 2, 30, false, jbstDone},
        {"same release", "52", 1, 12, false, jbstDone},
        {"older release", "52", 1, 11, false, jbstDone},
        {"newer release", "52", 1, 13, false, jbstNeedUpdate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Points the job at a package folder of its own for this case.
        const QString folder = UseFirmwareFolder();
        ASSERT_NO_FATAL_FAILURE(WritePackage(folder + "/package.zip", c.cpu, c.version, c.release, c.beta));
        Run();
        EXPECT_EQ(job->State(), c.state);
        // The hint is appended to the aligned line, so the link is still connected and aligned
        // when an update is hinted.
        EXPECT_EQ(LastLine().second,
                  c.state == jbstNeedUpdate
                      ? AlignedLine + QStringLiteral("<BR><BLINK>PS: There is a new firmware version !!!")
                      : AlignedLine);
        EXPECT_EQ(LinkState(), cncs_Connected);
        EXPECT_TRUE(access->RefreshDataEnabled());
    }
}

// The board lock is left while the packages are read; a link that other code closed
// meanwhile ends the run as an error, never as "Connected and aligned !".
TEST_F(ConnectJobTest, LinkClosedWhileThePackagesAreReadIsAnError) {
    // Packages to read, so the lock stays free for a while.
    const QString folder = UseFirmwareFolder();
    // Three packages, none of which earns the hint, give the job something to read with the lock
    // free.
    ASSERT_NO_FATAL_FAILURE(WritePackage(folder + "/beta.zip", "52", 1, 20, true));
    ASSERT_NO_FATAL_FAILURE(WritePackage(folder + "/other-cpu.zip", "55", 1, 30, false));
    ASSERT_NO_FATAL_FAILURE(WritePackage(folder + "/same.zip", "52", 1, 12, false));
    // Shared with the taker thread: stop ends it from this side, and closed reports whether it
    // ever got the lock.
    std::atomic<bool> stop{false}, closed{false};
    std::thread taker([&] {
        // From the CRC read on, the job holds the lock until it reads the packages.
        while (!stop && CountLog("R", "SYS_DATA.CrcData") == 0)
            std::this_thread::yield();
        // From this point the taker spins until the job's worker lets go of the lock.
        TSmartCriticalSection& lock = access->Thread()->BoardLock();
        while (!stop) {
            if (lock.try_lock()) {
                // The link is closed while the lock is held, as other code holding the lock would
                // do.
                access->Thread()->TargetKavro()->Disconnect();
                closed = true;
                lock.unlock();
                break;
            }
        }
    });
    Run();
    // Releases the taker even when it never got the lock, so that join cannot hang;
    // ASSERT_TRUE(closed) then fails the test.
    stop = true;
    taker.join();
    ASSERT_TRUE(closed);
    EXPECT_EQ(job->State(), jbstError);
    // The job sees the closed link after reading the packages and reports a connection error.
    EXPECT_EQ(LastLine(), std::pair(cncp_Error, QStringLiteral("Unable to get connection with CNC Board.")));
    EXPECT_EQ(LinkState(), cncs_Disconnected);
    EXPECT_FALSE(access->RefreshDataEnabled());
    EXPECT_EQ(Attempts(), 1);
}

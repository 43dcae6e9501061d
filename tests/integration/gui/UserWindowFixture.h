/*
 * Drives a started manager, with a text-only editor and a connected emulated board, through jobs
 * that open user request windows, and records each window as it shows. SetUp waits for a valid
 * compile runtime and an idle machine, sets the board's zeroTime setting, then starts a 5 ms timer
 * whose Watch scans the top-level widgets. A test queues answers with Then before Run; Watch
 * copies each newly visible window's type, text, image state and field texts into shown, then
 * hands the window to the next queued answer. WaitForBooking holds the checks until the job has
 * ended and been booked. WritesOf and RefusedWrites then read the board's log of that run.
 */
#pragma once
// The started manager with a program editor, connected to an emulated board whose
// jobs ask the operator through user windows. The windows show for real (offscreen);
// the test answers each one from a queue as soon as it shows.

#include "ManagerFixture.h"

#include "osCNCCoreLibrary.h"
#include "osIGCodeEditor.h"
#include "osKavroDataMonitor.h"
#include "osProjectManager.h"
#include "osUserMediaView.h"
#include "osUserMessageView.h"
#include "ZcTap.h"
#include "ZcTestFiles.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// Keeps the program text in a plain string, so the manager has an active editor without any
// widget; GetIsEmpty applies TextIsEmpty to that string.
class UserWindowEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

// What the test saw of a window when it showed.
struct ShownWindow {
    // Set only when the view casts to TUserMediaView.
    bool media = false;
    // Copied from the view's WindowType; the tests expect it to equal the Q word of the M109 or
    // M120 line that opened the window.
    int type = 0;
    QString text;               // the message view's text
    bool imageLoaded = false;   // the media view's image
    std::vector<QString> edits; // the fields' texts as shown
};

class UserWindowTest : public ManagerBoardTest {
public:
    using Answer = std::function<void(TUserRequestView*)>;

    // Returns early when the base setup failed fatally, since manager and board are not usable
    // then. The watcher starts last, once the board is idle, so it sees only windows opened by the
    // test's own jobs.
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        pm = manager->ProjectManager();
        manager->SetActiveGCodeEditor(&editor);
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(zctest::WaitUntil([&] { return pm->CompileRuntimeBoardValid(); }, 10000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return State() == smIdle; }));
        SetMachine([](boardsim::MachineSettings& s) { s.zeroTime = true; });
        watcher = new QTimer(qApp);
        // A 5 ms interval records and answers each window soon after it becomes visible.
        watcher->setInterval(5);
        QObject::connect(watcher, &QTimer::timeout, [this] { Watch(); });
        watcher->start();
    }
    // The watcher is deleted first, so Watch cannot fire during the rest of the teardown. The
    // three compiler parameters go back to false, 0 and -1 whatever the test set, so every test
    // starts from the same compiler state.
    void TearDown() override {
        delete watcher;
        watcher = nullptr;
        if (manager) {
            manager->SetActiveGCodeEditor(nullptr);
            manager->DetachActivities(true);
        }
        CompilerSetParameter(QStringLiteral("enable_external_data_handling"), CompilerParameterKindBoolean,
                             CompilerParameterBooleanText(false));
        CompilerSetParameter(QStringLiteral("forced_first_cmd_id"), CompilerParameterKindInteger,
                             CompilerParameterIntegerText(0));
        CompilerSetParameter(QStringLiteral("forced_last_cmd_id"), CompilerParameterKindInteger,
                             CompilerParameterIntegerText(-1));
        ManagerBoardTest::TearDown();
    }

    // Read-modify-write of the whole settings struct: fields the callback leaves alone keep their
    // current values. SetFaults works the same way on the faults.
    void SetMachine(const std::function<void(boardsim::MachineSettings&)>& change) {
        boardsim::MachineSettings s = board().machine().Settings();
        change(s);
        board().machine().SetSettings(s);
    }
    void SetFaults(const std::function<void(boardsim::MachineFaults&)>& change) {
        boardsim::MachineFaults f = board().machine().Faults();
        change(f);
        board().machine().SetFaults(f);
    }
    TStateMachine State() const { return manager->KavroDataMonitor()->StateMachine(); }

    // Loads the program (the analysis runs) and starts it.
    void Run(const QByteArray& text) {
        // Every run overwrites the same job.ngc. The board log is cleared after the load and
        // before the start, so Written, WritesOf and RefusedWrites see only this run's traffic.
        const QString file = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/job.ngc");
        zctest::WriteFileBytes(file, text);
        ASSERT_TRUE(manager->ProjectFileLoad(file));
        board().ClearLog();
        ASSERT_TRUE(manager->ExecuteProgram());
    }
    // The job ended and the compile thread booked its end (its reset of the job state
    // follows the start's own).
    bool WaitForBooking() {
        // Waits up to 30 s. Idle alone is not enough, because it can be seen before the second
        // JobExecutionState write lands.
        return zctest::WaitUntil(
            [&] { return State() == smIdle && Written("INTFMON.JobExecutionState").size() >= 2; }, 30000);
    }

    // Every answer acts on the next window that shows, in order.
    void Then(Answer a) { answers.push_back(std::move(a)); }
    // Calls click() on the button directly, unlike Type, which goes through zctest::Tap. true
    // picks Continue, false picks Stop.
    static Answer Press(bool continuePressed) {
        return [continuePressed](TUserRequestView* v) {
            (continuePressed ? v->ContinueButton() : v->StopButton())->click();
        };
    }
    static Answer Type(std::vector<QString> texts) {
        return [texts](TUserRequestView* v) {
            // Fills fields pairwise up to the shorter of the two lists. For example, one text on a
            // three-field window changes only the first field; the other two keep their preset
            // texts, and surplus texts are dropped.
            for (size_t i = 0; i < texts.size() && i < v->EditFields().size(); ++i)
                v->EditFields()[i]->setText(texts[i]);
            // A failed ASSERT here only returns from the lambda, but gtest still marks the test as
            // failed.
            ASSERT_NO_FATAL_FAILURE(zctest::Tap(v->ContinueButton()));
        };
    }

    // Symbols written in order, as "name=value", of the ones given.
    std::vector<std::string> WritesOf(const std::vector<std::string>& symbols) {
        std::vector<std::string> out;
        // Keeps only successful writes (empty error) that carry a value, and formats the first
        // value truncated to int. For example, a write of 2 to INTFMON.UserMessageRequest gives
        // "INTFMON.UserMessageRequest=2".
        for (const boardsim::LogEntry& e : Log())
            if (e.command == "W" && e.error.empty() && !e.values.empty() &&
                std::find(symbols.begin(), symbols.end(), e.symbol) != symbols.end())
                out.push_back(e.symbol + "=" + std::to_string(int(e.values[0])));
        return out;
    }

    int RefusedWrites(const std::string& symbol) {
        int n = 0;
        for (const boardsim::LogEntry& e : Log())
            n += e.command == "W" && e.symbol == symbol && !e.error.empty();
        return n;
    }

    TProjectManager* pm = nullptr;
    UserWindowEditor editor;
    // Appended by Watch in the order the windows become visible; the tests clear it between cases.
    std::vector<ShownWindow> shown;
    // Consumed front first, one answer per window. A window that shows while the queue is empty is
    // recorded but left open.
    std::deque<Answer> answers;
    QTimer* watcher = nullptr;

private:
    void Watch() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* view = qobject_cast<TUserRequestView*>(w);
            // The zcSeen property marks a view as handled, so each view is recorded and answered
            // once even though it stays visible across many timer ticks. A hidden view is skipped
            // until it shows.
            if (!view || !view->isVisible() || view->property("zcSeen").toBool())
                continue;
            view->setProperty("zcSeen", true);
            ShownWindow s;
            s.type = view->WindowType();
            if (auto* m = qobject_cast<TUserMessageView*>(view))
                s.text = m->Text();
            if (auto* m = qobject_cast<TUserMediaView*>(view)) {
                s.media = true;
                s.imageLoaded = m->ImageLoaded();
            }
            for (QLineEdit* e : view->EditFields())
                s.edits.push_back(e->text());
            shown.push_back(s);
            // The answer is popped before it runs. If it lets events run and Watch fires again,
            // the next window then gets the next answer, not this one.
            if (!answers.empty()) {
                Answer a = std::move(answers.front());
                answers.pop_front();
                a(view);
            }
        }
    }
};

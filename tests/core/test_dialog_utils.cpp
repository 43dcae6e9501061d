// Task dialogs from any thread: the test seam, the hand-over of worker dialogs, the
// real QMessageBox path on the offscreen platform and the modal watchdog.

#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osMainThread.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kPatienceMs = 60000; // only a safety net against a hang, never a measure

const QStringList kContinueAbort{QStringLiteral("Continue"), QStringLiteral("Abort")};

// ---- the seam ---------------------------------------------------------------------

TEST(DialogSeam, SafetyNetIsInstalledBeforeTheTests) {
    EXPECT_TRUE(HasDialogAnswerer());
}

TEST(DialogSeam, UnexpectedDialogFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(ShowErrorMessage(QStringLiteral("Lost link"),
                                             QStringLiteral("Press OK button to continue"),
                                             QStringLiteral("Board gone"), QString()),
                            "Unexpected error dialog \"Lost link\"");
}

void AskWithTheWrongTitle() {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Right title"));
    ShowErrorMessage(QStringLiteral("Wrong title"), QString(), QString(), QString());
}

void ExpectAndNeverAsk() {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Never shown"));
}

TEST(DialogSeam, WrongOrMissingDialogFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(AskWithTheWrongTitle(), "Expected a dialog titled \"Right title\"");
    EXPECT_NONFATAL_FAILURE(ExpectAndNeverAsk(), "Expected dialog never came (title \"Never shown\")");
}

TEST(Dialogs, ErrorDialogRequestCarriesItsTexts) {
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Important Message"));
    ShowErrorMessage(QStringLiteral("Important Message"),
                     QStringLiteral("Press OK button to continue application"), QStringLiteral("Port in use"),
                     QStringLiteral("Change it on the menu:\\n\\nMonitor"));
    ASSERT_EQ(seam.Asked().size(), 1u);
    const TDialogRequest d = seam.Asked()[0];
    EXPECT_EQ(d.Kind, dlgkError);
    EXPECT_EQ(d.Instruction, QStringLiteral("Press OK button to continue application"));
    EXPECT_EQ(d.Content, QStringLiteral("Port in use"));
    EXPECT_EQ(d.Details, QStringLiteral("Change it on the menu:\n\nMonitor"));
    EXPECT_EQ(d.Buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(d.Icon, int(tiError));
}

TEST(Dialogs, LineBreakSequenceBecomesALineBreakInEveryText) {
    EXPECT_EQ(DialogDisplayText(QStringLiteral("a\\nb\\n\\nc")), QStringLiteral("a\nb\n\nc"));
    EXPECT_EQ(DialogDisplayText(QStringLiteral("no break \\t")), QStringLiteral("no break \\t"));

    zctest::TDialogSeam seam;
    seam.Expect(100);
    ShowCustomMessage(QStringLiteral("T\\n1"), QStringLiteral("I\\n2"), QStringLiteral("C\\n3"),
                      QStringLiteral("D\\n4"), {QStringLiteral("B\\n5")}, tiInformation);
    ASSERT_EQ(seam.Asked().size(), 1u);
    const TDialogRequest d = seam.Asked()[0];
    EXPECT_EQ(d.Title, QStringLiteral("T\n1"));
    EXPECT_EQ(d.Instruction, QStringLiteral("I\n2"));
    EXPECT_EQ(d.Content, QStringLiteral("C\n3"));
    EXPECT_EQ(d.Details, QStringLiteral("D\n4"));
    EXPECT_EQ(d.Buttons, QStringList{QStringLiteral("B\n5")});
}

TEST(Dialogs, CustomDialogWithoutButtonsOffersOk) {
    zctest::TDialogSeam seam;
    seam.Expect(100);
    EXPECT_EQ(ShowCustomMessage(QStringLiteral("Check for Updates"),
                                QStringLiteral("Press OK button to continue"), QStringLiteral("Failed"),
                                QString(), {}, tiNotUsed),
              100);
    ASSERT_EQ(seam.Asked().size(), 1u);
    EXPECT_EQ(seam.Asked()[0].Buttons, QStringList{QStringLiteral("OK")});
}

TEST(Dialogs, WorkerDialogIsAnsweredThroughTheSeam) {
    zctest::TDialogSeam seam;
    seam.Expect(101, QStringLiteral("Connection already active"));
    seam.Expect(100, QStringLiteral("Worker error"));
    std::atomic<int> result{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = ShowCustomMessage(
            QStringLiteral("Connection already active"), QStringLiteral("Select desired option:"),
            QStringLiteral("Found an already active connection."),
            QStringLiteral("Continue: close it.\\nAbort: stop."), kContinueAbort, tiQuestion);
        ShowErrorMessage(QStringLiteral("Worker error"), QStringLiteral("Press OK button to continue"),
                         QStringLiteral("Download failed"), QString());
        done = true;
    });
    ASSERT_TRUE(zctest::WaitUntil([&] { return done.load(); }, kPatienceMs));
    worker.join();
    EXPECT_EQ(result.load(), 101);
    const std::vector<TDialogRequest> asked = seam.Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Kind, dlgkCustom);
    EXPECT_EQ(asked[0].Buttons, kContinueAbort);
    EXPECT_EQ(asked[0].Icon, int(tiQuestion));
    EXPECT_EQ(asked[0].Details, QStringLiteral("Continue: close it.\nAbort: stop."));
    EXPECT_EQ(asked[1].Kind, dlgkError);
    EXPECT_EQ(asked[1].Content, QStringLiteral("Download failed"));
}

TEST(Dialogs, ConcurrentWorkerDialogsAreServedOneByOneWithTheirOwnAnswers) {
    constexpr int kWorkers = 6;
    std::atomic<int> inAnswer{0};
    std::atomic<int> overlapped{0};
    std::atomic<int> offMain{0};
    TDialogAnswerer previous = SetDialogAnswerer([&](const TDialogRequest& request) {
        if (++inAnswer > 1)
            ++overlapped;
        if (!IsMainThread())
            ++offMain;
        const int worker = request.Title.mid(QStringLiteral("Worker ").size()).toInt();
        --inAnswer;
        return TaskDialogFirstButtonResult + worker;
    });
    std::vector<int> results(kWorkers, 0);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            QStringList buttons;
            for (int b = 0; b < kWorkers; ++b)
                buttons << QStringLiteral("Button %1").arg(b);
            results[w] = ShowCustomMessage(QStringLiteral("Worker %1").arg(w), QString(), QString(),
                                           QString(), buttons, tiQuestion);
            ++finished;
        });
    }
    const bool allDone = zctest::WaitUntil([&] { return finished.load() == kWorkers; }, kPatienceMs);
    for (auto& t : workers)
        t.join();
    SetDialogAnswerer(previous);
    ASSERT_TRUE(allDone);
    EXPECT_EQ(overlapped.load(), 0);
    EXPECT_EQ(offMain.load(), 0);
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_EQ(results[w], TaskDialogFirstButtonResult + w);
}

TEST(Dialogs, ExceptionInsideTheDialogReachesTheWorker) {
    TDialogAnswerer previous = SetDialogAnswerer(
        [](const TDialogRequest&) -> int { RaiseAbortMessage(QStringLiteral("no screen")); });
    std::atomic<bool> done{false};
    QString caught;
    std::thread worker([&] {
        try {
            ShowCustomMessage(QStringLiteral("Q"), QString(), QString(), QString(), kContinueAbort,
                              tiQuestion);
        } catch (const EAbortMessage& e) {
            caught = e.Message();
        }
        done = true;
    });
    const bool finished = zctest::WaitUntil([&] { return done.load(); }, kPatienceMs);
    worker.join();
    SetDialogAnswerer(previous);
    ASSERT_TRUE(finished);
    EXPECT_EQ(caught, QStringLiteral("no screen"));
}

// ---- the real QMessageBox ---------------------------------------------------------

// Widgets need the QApplication of the widget test mode.
#define ZC_REQUIRE_WIDGETS()                                                                                 \
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))                                          \
    GTEST_SKIP() << "needs the widget test mode (ZC_TEST_GUI=1 and the offscreen platform)"

// Runs act on the message box once it is the active modal window (from the box's own
// event loop, since the call that shows it blocks).
class TWhenModalBox {
public:
    explicit TWhenModalBox(std::function<void(QMessageBox*)> act) : FAct(std::move(act)) {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            FTimer.stop();
            FAct(box);
        });
        FTimer.start();
    }

private:
    std::function<void(QMessageBox*)> FAct;
    QTimer FTimer;
};

QPushButton* ButtonByText(QMessageBox* box, const QString& text) {
    for (QPushButton* button : box->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

TEST(RealDialogs, CustomMessageShowsTextsAndDetailsToggle) {
    ZC_REQUIRE_WIDGETS();
    zctest::TRealDialogs real;
    struct {
        QString title, instruction, content, details;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool instructionBold = false;
        bool toggleFound = false;
        QString captionOpen, captionClosed;
        bool paneShownWhenOpen = false;
        bool continueFound = false, abortFound = false;
    } seen;
    TWhenModalBox when([&](QMessageBox* box) {
        seen.title = box->windowTitle();
        seen.instruction = box->text();
        seen.content = box->informativeText();
        seen.details = box->detailedText();
        seen.icon = box->icon();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            seen.instructionBold = label->font().bold();
        seen.abortFound = ButtonByText(box, QStringLiteral("Abort")) != nullptr;
        if (QPushButton* toggle = ButtonByText(box, QStringLiteral("Show Details"))) {
            seen.toggleFound = true;
            toggle->click();
            seen.captionOpen = toggle->text();
            QTextEdit* pane = box->findChild<QTextEdit*>();
            seen.paneShownWhenOpen = pane && pane->isVisible();
            toggle->click();
            seen.captionClosed = toggle->text();
        }
        QPushButton* cont = ButtonByText(box, QStringLiteral("Continue"));
        seen.continueFound = cont != nullptr;
        if (cont)
            cont->click();
        else
            box->reject();
    });
    const int result =
        ShowCustomMessage(QStringLiteral("Connection already active"),
                          QStringLiteral("Select desired option:"), QStringLiteral("Line one\\nLine two"),
                          QStringLiteral("Continue: close it.\\nAbort: stop."), kContinueAbort, tiQuestion);
    EXPECT_EQ(result, 100);
    EXPECT_EQ(seen.title, QStringLiteral("Connection already active"));
    EXPECT_EQ(seen.instruction, QStringLiteral("Select desired option:"));
    EXPECT_TRUE(seen.instructionBold);
    EXPECT_EQ(seen.content, QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(seen.details, QStringLiteral("Continue: close it.\nAbort: stop."));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_TRUE(seen.continueFound);
    EXPECT_TRUE(seen.abortFound);
    ASSERT_TRUE(seen.toggleFound) << "no toggle captioned \"Show Details\"";
    EXPECT_EQ(seen.captionOpen, QStringLiteral("Hide Details"));
    EXPECT_TRUE(seen.paneShownWhenOpen);
    EXPECT_EQ(seen.captionClosed, QStringLiteral("Show Details"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(RealDialogs, CustomMessageAnswersByButtonOrCancel) {
    ZC_REQUIRE_WIDGETS();
    zctest::TRealDialogs real;
    struct TCase {
        const char* name;
        std::function<void(QMessageBox*)> close;
        int expected;
    };
    const TCase cases[] = {
        {"Abort button", [](QMessageBox* box) { ButtonByText(box, QStringLiteral("Abort"))->click(); }, 101},
        {"Escape",
         [](QMessageBox* box) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(box, &escape);
         },
         TaskDialogCancelled},
        {"close box", [](QMessageBox* box) { box->close(); }, TaskDialogCancelled},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWhenModalBox when(c.close);
        EXPECT_EQ(ShowCustomMessage(QStringLiteral("User Confirmation Request"),
                                    QStringLiteral("Select desired option:"), QStringLiteral("Continue?"),
                                    QString(), kContinueAbort, tiWarning),
                  c.expected);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(RealDialogs, ErrorMessageHasErrorIconAndOneOkButton) {
    ZC_REQUIRE_WIDGETS();
    zctest::TRealDialogs real;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList captions;
    TWhenModalBox when([&](QMessageBox* box) {
        icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
    });
    ShowErrorMessage(QStringLiteral("Invalid data format"), QStringLiteral("Press OK button to continue"),
                     QStringLiteral("The entered value ' x ' is not in a valid data format !"), QString());
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(captions, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(RealDialogs, WorkerDialogShowsOnTheMainThread) {
    ZC_REQUIRE_WIDGETS();
    zctest::TRealDialogs real;
    bool boxOnMain = false;
    TWhenModalBox when([&](QMessageBox* box) {
        boxOnMain = box->thread() == QCoreApplication::instance()->thread();
        ButtonByText(box, QStringLiteral("Continue"))->click();
    });
    std::atomic<int> result{0};
    std::thread worker([&] {
        try {
            result = ShowCustomMessage(QStringLiteral("Q"), QString(), QString(), QString(), kContinueAbort,
                                       tiQuestion);
        } catch (...) {
            result = -2; // reported below instead of ending the process
        }
    });
    ASSERT_TRUE(zctest::WaitUntil([&] { return result.load() != 0; }, kPatienceMs));
    worker.join();
    EXPECT_EQ(result.load(), 100);
    EXPECT_TRUE(boxOnMain);
}

TEST(DialogWatchdog, ClosesAModalDialogLeftOpenAndReportsIt) {
    ZC_REQUIRE_WIDGETS();
    zctest::TRealDialogs real;
    QStringList reported;
    const int oldLimit = zctest::SetModalWatchdogLimit(300);
    auto oldReporter = zctest::SetModalWatchdogReporter([&](const QString& title) { reported << title; });
    bool backupFired = false;
    QTimer backup; // in case the watchdog does not work: fail instead of hanging
    backup.setSingleShot(true);
    QObject::connect(&backup, &QTimer::timeout, [&] {
        backupFired = true;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    backup.start(kPatienceMs);
    ShowErrorMessage(QStringLiteral("Forgotten dialog"), QStringLiteral("Press OK button to continue"),
                     QStringLiteral("Nobody answers this."), QString());
    zctest::SetModalWatchdogLimit(oldLimit);
    zctest::SetModalWatchdogReporter(oldReporter);
    EXPECT_FALSE(backupFired);
    EXPECT_EQ(reported, QStringList{QStringLiteral("Forgotten dialog")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

// The task dialogs' window: the touch dialog the widget test main installs as the presenter
// (as the program's start does), on the offscreen platform at 1920 x 1080, pressed where the
// operator presses; its look in the shipped styles; and the modal watchdog of the widget
// tests.

#include "osAggButtons.h"
#include "osDialogUtils.h"
#include "osSVGImagesRepository.h"
#include "osTaskDialogBox.h"
#include "osUIStyleManager.h"
#include "ZcDialogSeam.h"
#include "ZcModalWatchdog.h"
#include "ZcScreenAudit.h"
#include "ZcShippedStyle.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"
#include "ZcWhenModal.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kPatienceMs = 60000; // only a safety net against a hang, never a measure

// With two answers, ShowCustomMessage answers the first as 100 and the second as 101.
const QStringList kContinueAbort{QStringLiteral("Continue"), QStringLiteral("Abort")};

TAggButton* ButtonByText(TTaskDialogView* view, const QString& text) {
    for (TAggButton* button : view->Buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// sendEvent delivers the key to the view at once, without going through the event queue.
void PressEscape(QWidget* view) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &escape);
}

TEST(RealDialogs, CustomMessageShowsTextsAndDetailsToggle) {
    zctest::TRealDialogs real;
    struct {
        QString windowTitle, title, instruction, content, details;
        bool iconShown = false;
        bool instructionBold = false;
        bool paneHiddenFirst = false, paneShownWhenOpen = false, paneHiddenAgain = false;
        QString captionClosed, captionOpen, captionClosedAgain;
        QStringList buttons;
        bool onScreen = false;
    } seen;
    // The callback runs once the dialog is modal. ShowCustomMessage blocks until the dialog
    // closes, so every path through the callback ends by closing the view.
    zctest::TWhenModal<TTaskDialogView> when([&](TTaskDialogView* view) {
        seen.windowTitle = view->windowTitle();
        seen.title = view->TitleLabel()->text();
        seen.instruction = view->InstructionLabel()->text();
        seen.instructionBold = view->InstructionLabel()->font().bold();
        seen.content = view->ContentView()->toPlainText();
        seen.iconShown = view->IconLabel()->isVisible() && !view->IconLabel()->pixmap().isNull();
        // The offscreen screen is 1920 x 1080, and the whole frame, title bar included, must fit
        // inside it.
        seen.onScreen = QRect(0, 0, 1920, 1080).contains(view->frameGeometry());
        for (TAggButton* button : view->Buttons())
            seen.buttons << button->text();
        TAggButton* toggle = view->DetailsButton();
        QPlainTextEdit* pane = view->DetailsPane();
        // Without the details controls the expectations below fail, but the dialog is still
        // rejected so that the call returns instead of hanging.
        if (!toggle || !pane) {
            view->reject();
            return;
        }
        seen.details = pane->toPlainText();
        seen.paneHiddenFirst = pane->isHidden();
        seen.captionClosed = toggle->text();
        // Tap presses the toggle as the operator would, and two taps must bring back the closed
        // state and its caption.
        zctest::Tap(toggle);
        seen.captionOpen = toggle->text();
        seen.paneShownWhenOpen = pane->isVisible();
        zctest::Tap(toggle);
        seen.captionClosedAgain = toggle->text();
        seen.paneHiddenAgain = pane->isHidden();
        // Continue, the first button, ends the dialog with 100.
        zctest::Tap(ButtonByText(view, QStringLiteral("Continue")));
    });
    const int result =
        ShowCustomMessage(QStringLiteral("Connection already active"),
                          QStringLiteral("Select desired option:"), QStringLiteral("Line one\\nLine two"),
                          QStringLiteral("Continue: close it.\\nAbort: stop."), kContinueAbort, tiQuestion);
    EXPECT_EQ(result, 100);
    EXPECT_EQ(seen.windowTitle, QStringLiteral("Connection already active"));
    EXPECT_EQ(seen.title, QStringLiteral("Connection already active"));
    EXPECT_EQ(seen.instruction, QStringLiteral("Select desired option:"));
    EXPECT_TRUE(seen.instructionBold);
    // The content was passed with backslash-n written out and comes back with real line breaks, so
    // the call turns that sequence into a newline; the details get the same treatment.
    EXPECT_EQ(seen.content, QStringLiteral("Line one\nLine two"));
    EXPECT_TRUE(seen.iconShown);
    EXPECT_TRUE(seen.onScreen);
    EXPECT_EQ(seen.buttons, kContinueAbort);
    EXPECT_EQ(seen.details, QStringLiteral("Continue: close it.\nAbort: stop."));
    EXPECT_TRUE(seen.paneHiddenFirst);
    EXPECT_EQ(seen.captionClosed, QStringLiteral("Show Details"));
    EXPECT_EQ(seen.captionOpen, QStringLiteral("Hide Details"));
    EXPECT_TRUE(seen.paneShownWhenOpen);
    EXPECT_EQ(seen.captionClosedAgain, QStringLiteral("Show Details"));
    EXPECT_TRUE(seen.paneHiddenAgain);
    // Nothing modal is left once the call has returned.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(RealDialogs, CustomMessageAnswersByButtonOrCancel) {
    zctest::TRealDialogs real;
    struct TCase {
        const char* name;
        std::function<void(TTaskDialogView*)> close;
        int expected;
    };
    // Each way of closing without a button (Escape, the close box or closing the window) gives
    // TaskDialogCancelled; only a button gives a numbered answer.
    const TCase cases[] = {
        {"Abort button", [](TTaskDialogView* v) { zctest::Tap(ButtonByText(v, QStringLiteral("Abort"))); },
         101},
        {"Escape", [](TTaskDialogView* v) { PressEscape(v); }, TaskDialogCancelled},
        {"close box", [](TTaskDialogView* v) { zctest::Tap(v->CloseBox()); }, TaskDialogCancelled},
        {"window closed", [](TTaskDialogView* v) { v->close(); }, TaskDialogCancelled},
        // Enter does not choose among several answers.
        {"Enter, then Escape",
         [](TTaskDialogView* v) {
             // With two answers Enter picks neither, so the dialog should still be open. Escape is
             // sent only if it is, so an Enter that did answer shows up as a wrong result rather
             // than as a key sent to a closed view.
             QTest::keyClick(v, Qt::Key_Return);
             if (v->isVisible())
                 PressEscape(v);
         },
         TaskDialogCancelled},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TWhenModal is made for each case and lives only for this iteration, so each
        // dialog gets its own way of closing.
        zctest::TWhenModal<TTaskDialogView> when(c.close);
        EXPECT_EQ(ShowCustomMessage(QStringLiteral("User Confirmation Request"),
                                    QStringLiteral("Select desired option:"), QStringLiteral("Continue?"),
                                    QString(), kContinueAbort, tiWarning),
                  c.expected);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(RealDialogs, ErrorMessageHasErrorIconAndOneOkButtonThatEnterPresses) {
    zctest::TRealDialogs real;
    bool icon = false, details = true;
    QStringList captions;
    zctest::TWhenModal<TTaskDialogView> when([&](TTaskDialogView* view) {
        icon = view->IconLabel()->isVisible();
        details = view->DetailsButton() != nullptr;
        for (TAggButton* button : view->Buttons())
            captions << button->text();
        // With a single button Enter presses it, and that is what closes this dialog.
        QTest::keyClick(view, Qt::Key_Return);
    });
    TDialogRequest seen;
    QString answer;
    // SetDialogObserver hands back the observer it replaces. That observer is put back right after
    // the call, so later tests see the old one.
    TDialogObserver previous = SetDialogObserver([&](const TDialogRequest& Request, const QString& Answer) {
        seen = Request;
        answer = Answer;
    });
    ShowErrorMessage(QStringLiteral("Invalid data format"), QStringLiteral("Press OK button to continue"),
                     QStringLiteral("The entered value ' x ' is not in a valid data format !"), QString());
    SetDialogObserver(previous);
    EXPECT_TRUE(icon);
    EXPECT_FALSE(details);
    EXPECT_EQ(captions, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(seen.Title, QStringLiteral("Invalid data format"));
    // The observer gets the request as it was asked and the caption of the pressed button as the
    // answer.
    EXPECT_EQ(answer, QStringLiteral("OK"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(RealDialogs, WorkerDialogShowsOnTheMainThread) {
    zctest::TRealDialogs real;
    bool viewOnMain = false;
    zctest::TWhenModal<TTaskDialogView> when([&](TTaskDialogView* view) {
        // The view's thread is compared with the application's thread, the one that owns the
        // widgets.
        viewOnMain = view->thread() == QCoreApplication::instance()->thread();
        zctest::Tap(ButtonByText(view, QStringLiteral("Continue")));
    });
    std::atomic<int> result{0};
    // ShowCustomMessage is called from a worker thread, yet the view must still be built on the
    // main thread, which meanwhile waits below for the answer.
    std::thread worker([&] {
        try {
            result = ShowCustomMessage(QStringLiteral("Q"), QString(), QString(), QString(), kContinueAbort,
                                       tiQuestion);
        } catch (...) {
            // An exception leaving the thread function would call std::terminate. Setting -2 turns
            // it into a failed expectation, and because -2 is nonzero it also ends the wait.
            result = -2; // reported below instead of ending the process
        }
    });
    // Zero means the worker has not returned yet.
    ASSERT_TRUE(zctest::WaitUntil([&] { return result.load() != 0; }, kPatienceMs));
    // The thread is joined before its result is read, so its writes are finished.
    worker.join();
    EXPECT_EQ(result.load(), 100);
    EXPECT_TRUE(viewOnMain);
}

// The dialog in each shipped style, with a content too long for one screen and an
// unbroken path in it, its details open: on screen, nothing cut or covered, every text
// readable, in the style's dialog colours.
using TaskDialogLook = ShippedStyleTest;

// The view is built straight from a request and shown without a modal loop, so the test opens it
// and closes it itself with reject.
TEST_P(TaskDialogLook, OnScreenReadableAndWhole) {
    TDialogRequest request;
    request.Kind = dlgkCustom;
    request.Title = QStringLiteral("Files Check");
    request.Instruction = QStringLiteral("Press OK button to continue");
    QString content = QStringLiteral("The file ' /home/operator/.local/share/ZelvaneCNCKVD-1/machines/"
                                     "ZelvaneCNC/customize/a_very_long_file_name_without_any_break.ngc ' "
                                     "could not be read.\n");
    // Sixty extra lines make the content taller than the screen, and the path has no place to
    // break; both must fit without anything being cut.
    for (int i = 0; i < 60; ++i)
        content += QStringLiteral("Line %1 of a long list of files.\n").arg(i + 1);
    request.Content = content;
    request.Details = QStringLiteral("Details\nof the check.");
    request.Buttons = QStringList{QStringLiteral("OK"), QStringLiteral("Check for Updates")};
    request.Icon = tiWarning;
    TTaskDialogView view(request);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Tap can fail fatally, for instance on a null details button, and the test then stops instead
    // of going on with a closed pane.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(view.DetailsButton()));
    ASSERT_TRUE(view.DetailsPane()->isVisible());
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(view.frameGeometry()));
    // The window and instruction colours come from the global style manager of the style under
    // test.
    EXPECT_EQ(view.palette().color(QPalette::Window), ColorToQColor(UIStyleManager->CNCInfoBackgroundColor));
    EXPECT_EQ(view.InstructionLabel()->palette().color(QPalette::WindowText),
              ColorToQColor(UIStyleManager->CNCInfoTextEnabledColor));
    // Every finding of the audit is printed when the list is not empty.
    const auto findings = zctest::AuditScreen(&view);
    EXPECT_TRUE(findings.empty()) << zctest::FindingsText(findings).toStdString();
    view.reject();
}

// Runs the look test once for each shipped style.
INSTANTIATE_TEST_SUITE_P(ShippedStyles, TaskDialogLook, ZC_SHIPPED_STYLES);

TEST(DialogWatchdog, ClosesAModalDialogLeftOpenAndReportsIt) {
    zctest::TRealDialogs real;
    QStringList reported;
    // A limit of 300 is far below the backup's kPatienceMs, so the watchdog acts long before the
    // backup. Both setters return the old value, which is put back after the call.
    const int oldLimit = zctest::SetModalWatchdogLimit(300);
    auto oldReporter = zctest::SetModalWatchdogReporter([&](const QString& title) { reported << title; });
    bool backupFired = false;
    QTimer backup; // in case the watchdog does not work: fail instead of hanging
    backup.setSingleShot(true);
    // If the watchdog never acts, the backup rejects whatever modal dialog is open so that
    // ShowErrorMessage returns, and the flag turns the hang into a failure.
    QObject::connect(&backup, &QTimer::timeout, [&] {
        backupFired = true;
        if (auto* view = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            view->reject();
    });
    backup.start(kPatienceMs);
    // No TWhenModal is set here, so nothing answers the dialog; only the watchdog or the backup
    // can close it.
    ShowErrorMessage(QStringLiteral("Forgotten dialog"), QStringLiteral("Press OK button to continue"),
                     QStringLiteral("Nobody answers this."), QString());
    zctest::SetModalWatchdogLimit(oldLimit);
    zctest::SetModalWatchdogReporter(oldReporter);
    EXPECT_FALSE(backupFired);
    // The reporter gets the dialog's title, and only once.
    EXPECT_EQ(reported, QStringList{QStringLiteral("Forgotten dialog")});
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace

// The task dialogs' window: the message box the widget test main installs as the
// presenter (as the program's start does), on the offscreen platform, and the modal
// watchdog of the widget tests.

#include "osDialogUtils.h"
#include "osTaskDialogBox.h"
#include "ZcDialogSeam.h"
#include "ZcModalWatchdog.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr int kPatienceMs = 60000; // only a safety net against a hang, never a measure

const QStringList kContinueAbort{QStringLiteral("Continue"), QStringLiteral("Abort")};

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

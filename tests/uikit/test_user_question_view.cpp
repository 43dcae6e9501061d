// The question box: its panels, its way through the dialog service (the log's observer sees
// every question, the operator answers it in the box), and its look in the shipped styles.

#include "osDialogUtils.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"
#include "osUserQuestionView.h"
#include "ZcDialogSeam.h"
#include "ZcScreenAudit.h"
#include "ZcShippedStyle.h"
#include "ZcTap.h"
#include "ZcWhenModal.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

TEST(UserQuestionView, ModesShowTheirPanelsAndPanelsAnswer) {
    struct TCase {
        const char* Name;
        TUserQuestionMode Mode;
        const char* Pressed;
        int Result;
    };
    // clang-format off
    const TCase cases[] = {
        {"YES of a yes/no question", usqmYesNo, "PanelYES", QDialog::Accepted},
        {"NO of a yes/no question",  usqmYesNo, "PanelNO",  QDialog::Rejected},
        {"OK of a message",          usqmOk,    "PanelOK",  QDialog::Accepted},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUserQuestionView view;
        view.MessageText()->setText(QStringLiteral("<B>Go on?</B>"));
        view.SetMode(c.Mode);
        bool yes = false, no = false, ok = false;
        // A zero timer fires once exec has started its loop, so visibility is read on the shown
        // box and the click ends exec.
        QTimer::singleShot(0, &view, [&] {
            yes = view.PanelYES()->isVisible();
            no = view.PanelNO()->isVisible();
            ok = view.PanelOK()->isVisible();
            // The button is found by the object name given in Pressed.
            view.findChild<QPushButton*>(QString::fromLatin1(c.Pressed))->click();
        });
        EXPECT_EQ(view.exec(), c.Result);
        // YES and NO panels show only for a yes/no question, and OK shows only for a message.
        EXPECT_EQ(yes, c.Mode == usqmYesNo);
        EXPECT_EQ(no, c.Mode == usqmYesNo);
        EXPECT_EQ(ok, c.Mode == usqmOk);
    }
}

TEST(UserQuestionView, AskedThroughTheDialogServiceAndAnsweredInTheBox) {
    zctest::TRealDialogs real;
    struct TCase {
        const char* Name;
        TUserQuestionMode Mode;
        std::function<void(TUserQuestionView*)> Answer;
        int Result;
        const char* Logged;
    };
    const TCase cases[] = {
        {"YES", usqmYesNo, [](TUserQuestionView* v) { zctest::Tap(v->PanelYES()); }, QDialog::Accepted,
         "YES"},
        {"NO", usqmYesNo, [](TUserQuestionView* v) { zctest::Tap(v->PanelNO()); }, QDialog::Rejected, "NO"},
        {"OK", usqmOk, [](TUserQuestionView* v) { zctest::Tap(v->PanelOK()); }, QDialog::Accepted, "OK"},
        {"Escape", usqmYesNo,
         [](TUserQuestionView* v) {
             // Escape rejects the box with no panel pressed, which the observer logs as -.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(v, &escape);
         },
         QDialog::Rejected, "-"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList logged;
        // The observer receives each answered request as Title=Answer. The previous observer is
        // put back after the call so other tests keep theirs.
        TDialogObserver previous =
            SetDialogObserver([&](const TDialogRequest& Request, const QString& Answer) {
                logged << Request.Title + QLatin1Char('=') + Answer;
            });
        QString shown;
        // Runs on the box once it is modal: it records the text the box shows, then answers as the
        // case says.
        zctest::TWhenModal<TUserQuestionView> when([&](TUserQuestionView* v) {
            shown = v->MessageText()->text();
            c.Answer(v);
        });
        const QString html = UserQuestionHTML(QStringLiteral("Are you sure you want to delete file ?"));
        EXPECT_EQ(AskUserQuestion(nullptr, html, c.Mode), c.Result);
        SetDialogObserver(previous);
        // The box shows the HTML passed to AskUserQuestion unchanged.
        EXPECT_EQ(shown, html);
        EXPECT_EQ(logged, QStringList{QStringLiteral("Question=") + QLatin1String(c.Logged)});
        // After the answer no modal window is left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST(UserQuestionView, AnAnswererAnswersWithoutAWindow) {
    zctest::TDialogSeam seam;
    // The answerer picks the button after the first, which is NO of the default yes/no buttons, so
    // the call returns Rejected without a window.
    seam.Expect(TaskDialogFirstButtonResult + 1, QStringLiteral("Question"));
    EXPECT_EQ(AskUserQuestion(nullptr, UserQuestionHTML(QStringLiteral("Go on?"))), QDialog::Rejected);
    ASSERT_EQ(seam.Asked().size(), 1u);
    // The single request is marked as a question and offers YES, then NO.
    EXPECT_TRUE(seam.Asked()[0].Question);
    EXPECT_EQ(seam.Asked()[0].Buttons, (QStringList{QStringLiteral("YES"), QStringLiteral("NO")}));
}

using UserQuestionLook = ShippedStyleTest;

// Runs once for each shipped style. The box must take that style's info background and text
// colours, and the screen audit must report no findings.
TEST_P(UserQuestionLook, OnTheStylesDialogColoursAndReadable) {
    TUserQuestionView view;
    view.MessageText()->setText(UserQuestionHTML(QStringLiteral("Are you sure you want to perform<BR><BR>"
                                                                "Homing of all axes ?")));
    view.show();
    // Palettes and the audit are read only after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.palette().color(QPalette::Window), ColorToQColor(UIStyleManager->CNCInfoBackgroundColor));
    EXPECT_EQ(view.MessageText()->palette().color(QPalette::WindowText),
              ColorToQColor(UIStyleManager->CNCInfoTextEnabledColor));
    const auto findings = zctest::AuditScreen(&view);
    EXPECT_TRUE(findings.empty()) << zctest::FindingsText(findings).toStdString();
}

// One instance of the look test is created per entry of ZC_SHIPPED_STYLES.
INSTANTIATE_TEST_SUITE_P(ShippedStyles, UserQuestionLook, ZC_SHIPPED_STYLES);

} // namespace

#include "osUserQuestionView.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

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
        QTimer::singleShot(0, &view, [&] {
            yes = view.PanelYES()->isVisible();
            no = view.PanelNO()->isVisible();
            ok = view.PanelOK()->isVisible();
            view.findChild<QPushButton*>(QString::fromLatin1(c.Pressed))->click();
        });
        EXPECT_EQ(view.exec(), c.Result);
        EXPECT_EQ(yes, c.Mode == usqmYesNo);
        EXPECT_EQ(no, c.Mode == usqmYesNo);
        EXPECT_EQ(ok, c.Mode == usqmOk);
    }
}

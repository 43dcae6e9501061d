// The alarms and warnings view without a board: the row split, the title of each mode
// and the buttons. Its board traffic is tested against the emulator in
// tests/integration/gui.

#include "osAlarmsWarningsView.h"

#include "ZcFakeMachineControl.h"
#include "ZcScreenAudit.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// SplitAlarmWarningText takes a code only from a text that starts with "[" and contains a "]". The
// first "]" ends the code, so "[A1] a ] b" gives "[A1]" and " a ] b". The code comes back wrapped
// as a bold, centred HTML paragraph. A leading blank, a missing "]" or an empty text leave the
// code empty and the rest whole.
TEST(AlarmsWarningsView, SplitsACodeInBracketsIntoItsBoldCentredCell) {
    struct TCase {
        const char* Text;
        const char* Code;
        const char* Rest;
    };
    // clang-format off
    const TCase cases[] = {
        {"[A0002] Stop for emergency", "<P align=\"center\"><B>[A0002]</B></P>", " Stop for emergency"},
        {"[W0022]",                    "<P align=\"center\"><B>[W0022]</B></P>", ""},
        {"[]x",                        "<P align=\"center\"><B>[]</B></P>",      "x"},
        {"[A1] a ] b",                 "<P align=\"center\"><B>[A1]</B></P>",    " a ] b"},
        {"No code here",               "",                                        "No code here"},
        {"[unclosed text",             "",                                        "[unclosed text"},
        {" [A0002] leading blank",     "",                                        " [A0002] leading blank"},
        {"",                           "",                                        ""},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Both outputs start as "old" to prove that each one is overwritten, even with an empty
        // string.
        QString code = QStringLiteral("old"), rest = QStringLiteral("old");
        SplitAlarmWarningText(QString::fromLatin1(c.Text), code, rest);
        EXPECT_EQ(code, QString::fromLatin1(c.Code));
        EXPECT_EQ(rest, QString::fromLatin1(c.Rest));
    }
}

// The bars keep the hue of red, maroon, orange and dark orange; the white title reads on each.
TEST(AlarmsWarningsView, EachModeHasItsTitleAndBar) {
    // Bar is the exact colour expected. Hue is a pure reference colour whose hue the bar must
    // keep.
    struct TCase {
        TAlarmsWarningsMode Mode;
        const char* Title;
        QColor Bar;
        QColor Hue;
    };
    const TCase cases[] = {
        {awmd_AlarmsCurrent, "ALARMS", QColor(0xee, 0, 0), QColor(255, 0, 0)},
        {awmd_AlarmsHistory, "ALARMS HISTORY", QColor(128, 0, 0), QColor(128, 0, 0)},
        {awmd_WarningsCurrent, "WARNINGS", QColor(0xa4, 0x6a, 0), QColor(255, 165, 0)},
        {awmd_WarningsHistory, "WARNINGS HISTORY", QColor(0xb3, 0x62, 0), QColor(255, 140, 0)},
    };
    TFakeMachineControl control; // without diagnostics: nothing is read
    TAlarmsWarningsView view(control);
    EXPECT_EQ(view.Mode(), awmd_AlarmsCurrent);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        view.SetMode(c.Mode);
        // Out of range: ignored.
        view.SetMode(TAlarmsWarningsMode(awmd_WarningsHistory + 1));
        EXPECT_EQ(view.Mode(), c.Mode);
        // Applies the current mode to the title label and the bar colour.
        view.UpdateLines();
        EXPECT_EQ(view.TitleLabel()->text(), QString::fromLatin1(c.Title));
        const QColor bar = view.TitleBorderLine()->palette().color(QPalette::Window);
        EXPECT_EQ(bar, c.Bar);
        // hslHueF runs from 0 to 1 over the full circle, so 0.5 / 360 allows half a degree.
        EXPECT_NEAR(bar.hslHueF(), c.Hue.hslHueF(), 0.5 / 360);
        EXPECT_GE(zctest::ContrastRatio(Qt::white, bar), zctest::kMinimumContrast);
    }
}

// Runs the dialog modally. The zero-delay single shot fires once exec's event loop is running: it
// records whether the update timer is active at 250 ms, then clicks Exit, which ends exec with
// Rejected.
TEST(AlarmsWarningsView, ShownCentredWithItsTimerAndClosedByExit) {
    TFakeMachineControl control;
    TAlarmsWarningsView view(control);
    bool timing = false;
    QTimer::singleShot(0, &view, [&] {
        timing = view.UpdateTimer()->isActive() && view.UpdateTimer()->interval() == 250;
        view.ExitButton()->click();
    });
    EXPECT_EQ(view.exec(), QDialog::Rejected);
    EXPECT_TRUE(timing);
    // Once the dialog has closed, the update timer no longer runs.
    EXPECT_FALSE(view.UpdateTimer()->isActive());
    EXPECT_TRUE(view.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(view.size(), QSize(910, 637));
    // Within 2 pixels, measured as a Manhattan distance, of the centre of a 1920 by 1080 area.
    EXPECT_LE((view.geometry().center() - QRect(0, 0, 1920, 1080).center()).manhattanLength(), 2);
}

// ExecuteAlarmsWarningsView runs the dialog in the requested mode, publishes it in the global
// AlarmsWarningsView while it is shown, and sets the global back to null after exec returns.
TEST(AlarmsWarningsView, ExecuteHoldsTheViewInItsVariableWhileShown) {
    TFakeMachineControl control;
    TAlarmsWarningsView* shown = nullptr;
    TAlarmsWarningsMode mode = awmd_AlarmsCurrent;
    // Reads the global once the modal loop inside ExecuteAlarmsWarningsView is running, which is
    // when the view must be set.
    QTimer::singleShot(0, [&] {
        shown = AlarmsWarningsView;
        if (shown) {
            mode = shown->Mode();
            shown->ExitButton()->click();
        }
    });
    EXPECT_EQ(ExecuteAlarmsWarningsView(control, awmd_WarningsCurrent), QDialog::Rejected);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(mode, awmd_WarningsCurrent);
    EXPECT_EQ(AlarmsWarningsView, nullptr);
}

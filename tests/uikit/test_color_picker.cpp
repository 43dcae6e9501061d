// The colour picker and the colour chooser the dialog service shows: colours kept exactly,
// chosen by presses on the field and the bar or typed, answered with OK or CANCEL, and the
// chooser's look in the shipped styles.

#include "osAggButtons.h"
#include "osColorPicker.h"
#include "osDialogUtils.h"
#include "ZcDialogSeam.h"
#include "ZcScreenAudit.h"
#include "ZcShippedStyle.h"
#include "ZcTap.h"
#include "ZcWhenModal.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

TEST(ColorPicker, KeepsAColourExactlyAsSet) {
    TColorPicker picker;
    for (const QColor& color :
         {QColor(0, 0, 255), QColor(1, 2, 3), QColor(0x12, 0xAB, 0x34), QColor(128, 128, 128),
          QColor(255, 255, 255), QColor(0, 0, 0), QColor(254, 1, 127)}) {
        picker.SetCurrentColor(color);
        EXPECT_EQ(picker.CurrentColor(), color) << color.name().toStdString();
        EXPECT_EQ(picker.HexEdit()->text(), color.name().toUpper());
    }
}

TEST(ColorPicker, PressesOnTheFieldAndTheBarChooseAndReport) {
    // Not at its window's corner: a press at a window's (0, 0) is one at its centre to QTest.
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    TColorPicker picker(&window);
    picker.setGeometry(QRect(QPoint(20, 20), picker.sizeHint()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picker.SetCurrentColor(Qt::black);
    QSignalSpy changed(&picker, &TColorPicker::CurrentColorChanged);
    // Top left of the field: hue 0 at full saturation; from black at full brightness.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(picker.Field(), QPoint(0, 0)));
    EXPECT_EQ(picker.CurrentColor(), QColor(255, 0, 0));
    // The bottom of the bar: black, and the hue stays for the way back up.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(picker.ValueBar(), QPoint(10, picker.ValueBar()->height() - 1)));
    EXPECT_EQ(picker.CurrentColor(), QColor(0, 0, 0));
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(picker.ValueBar(), QPoint(10, 0)));
    EXPECT_EQ(picker.CurrentColor(), QColor(255, 0, 0));
    // The bottom of the field has no saturation: white at full brightness.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(picker.Field(), QPoint(100, picker.Field()->height() - 1)));
    EXPECT_EQ(picker.CurrentColor(), QColor(255, 255, 255));
    EXPECT_EQ(changed.count(), 4);
    // A press that chooses the same colour again reports nothing.
    ASSERT_NO_FATAL_FAILURE(zctest::Tap(picker.Field(), QPoint(100, picker.Field()->height() - 1)));
    EXPECT_EQ(changed.count(), 4);
}

TEST(ColorPicker, ATypedColourIsTakenAnIncompleteOneIsNot) {
    TColorPicker picker;
    picker.SetCurrentColor(QColor(10, 20, 30));
    const struct {
        const char* Typed;
        QColor Expected;
    } cases[] = {
        {"#12AB34", QColor(0x12, 0xAB, 0x34)},
        {"abcdef", QColor(0xAB, 0xCD, 0xEF)},
        {"#12", QColor(0xAB, 0xCD, 0xEF)},
    };
    for (const auto& c : cases) {
        picker.HexEdit()->setText(QLatin1String(c.Typed));
        emit picker.HexEdit()->editingFinished();
        EXPECT_EQ(picker.CurrentColor(), c.Expected) << c.Typed;
        EXPECT_EQ(picker.HexEdit()->text(), c.Expected.name().toUpper()) << c.Typed;
    }
}

TEST(ColorChooser, AnsweredWithOkOrCancel) {
    const int32_t start = 0x00332211; // $BBGGRR: red 0x11, green 0x22, blue 0x33
    struct TCase {
        const char* Name;
        std::function<void(TColorChooserView*)> Answer;
        bool Chosen;
        int32_t Color;
    };
    const TCase cases[] = {
        {"OK unchanged", [](TColorChooserView* v) { zctest::Tap(v->OkButton()); }, true, start},
        {"red at full brightness, OK",
         [](TColorChooserView* v) {
             zctest::Tap(v->Picker()->Field(), QPoint(0, 0));
             zctest::Tap(v->Picker()->ValueBar(), QPoint(10, 0));
             zctest::Tap(v->OkButton());
         },
         true, 0x000000FF},
        {"red, CANCEL",
         [](TColorChooserView* v) {
             zctest::Tap(v->Picker()->Field(), QPoint(0, 0));
             zctest::Tap(v->CancelButton());
         },
         false, start},
        {"close box", [](TColorChooserView* v) { zctest::Tap(v->CloseBox()); }, false, start},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int32_t color = start;
        zctest::TWhenModal<TColorChooserView> when(c.Answer);
        EXPECT_EQ(RequestColor(QStringLiteral("Color"), color), c.Chosen);
        EXPECT_EQ(color, c.Color);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

using ColorChooserLook = ShippedStyleTest;

TEST_P(ColorChooserLook, OnScreenReadableAndWhole) {
    TColorChooserView view(QStringLiteral("Color"), QColor(0x12, 0xAB, 0x34));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(view.frameGeometry()));
    EXPECT_EQ(view.palette().color(QPalette::Window), ColorToQColor(UIStyleManager->CNCInfoBackgroundColor));
    const auto findings = zctest::AuditScreen(&view);
    EXPECT_TRUE(findings.empty()) << zctest::FindingsText(findings).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, ColorChooserLook, ZC_SHIPPED_STYLES);

} // namespace

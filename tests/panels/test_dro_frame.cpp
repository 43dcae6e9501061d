// The read-out's widgets over inputs of the test's own: rows and height by the
// configured axes, the values in inches, the ghost digits, the titles by state and the
// work-origin button with its delayed dialog on the manual clock.

#include "osDROFrame.h"

#include "ZcFakeMachineControl.h"
#include "ZcLogCapture.h"
#include "ZcStubDesktopManager.h"

#include "osAggButtons.h"
#include "osAxisOriginView.h"
#include "osClock.h"
#include "osDROInfoFrame.h"
#include "osKavroDataMonitor.h"
#include "osStyledWidgets.h"
#include "osSVGImagesRepository.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Counts the axis origin dialogs that show and closes each one at once.
class DialogCounter : public QObject {
public:
    DialogCounter() { qApp->installEventFilter(this); }
    ~DialogCounter() override { qApp->removeEventFilter(this); }
    int Shown = 0;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Show)
            if (auto* view = qobject_cast<TAxisOriginView*>(Watched)) {
                ++Shown;
                QTimer::singleShot(0, view, [view] { view->reject(); });
            }
        return false;
    }
};

class DROFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseManualClock();
        in.State = smIdle;
        in.HomingDone = 0x3F;
        in.AxisTypes = {1, 1, 1, 0, 0, 0};
    }
    void TearDown() override {
        SetUnitsModeProvider(nullptr);
        SetUnitsPositionProvider({});
        UseRealClock();
    }
    std::unique_ptr<TDROFrame> Make(bool Info, TDROViewMode Mode = drovm_AllAxes,
                                    TDROCoordinatesMode Coordinates = drocm_Program) {
        auto frame = std::make_unique<TDROFrame>(nullptr, control, desktop, Coordinates, Info, Mode);
        frame->SetInputsReader([this] { return in; });
        frame->UpdateObjects();
        frame->show();
        return frame;
    }
    static std::vector<int> ShownRows(const TDROFrame& Frame) {
        std::vector<int> rows;
        for (int i = 0; i < DROAxisCount; ++i)
            if (!Frame.AxisFrame(i)->isHidden())
                rows.push_back(i);
        return rows;
    }
    TFakeMachineControl control;
    TStubDesktopManager desktop;
    TDROInputs in;
};

} // namespace

TEST_F(DROFrameTest, RowsFollowTheAxisTypesOnEveryTick) {
    auto frame = Make(false);
    EXPECT_EQ(ShownRows(*frame), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(frame->AxisFrame(0)->AxisID(), 1);
    EXPECT_EQ(frame->AxisFrame(5)->AxisID(), 6);
    const int threeRows = frame->FrameHeight();

    // A gantry A has no row; a rotary one has, under Z.
    in.AxisTypes = {1, 1, 1, 5, 0, 0};
    frame->UpdateObjects();
    EXPECT_EQ(ShownRows(*frame), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(frame->AxisFrame(3)->isEnabled());
    in.AxisTypes = {1, 1, 1, 2, 0, 0};
    frame->UpdateObjects();
    EXPECT_EQ(ShownRows(*frame), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(frame->AxisFrame(3)->isEnabled());
    EXPECT_EQ(frame->FrameHeight(), threeRows + TAxisValuesFrame::FrameHeight - 2);
    EXPECT_EQ(frame->AxisFrame(3)->y(), frame->AxisFrame(2)->geometry().bottom() + 1 - 2);

    // No axis: the titles alone.
    in.AxisTypes = {};
    frame->UpdateObjects();
    EXPECT_TRUE(ShownRows(*frame).empty());
    EXPECT_EQ(frame->FrameHeight(), 44);
}

TEST_F(DROFrameTest, OnlyLinearAxesAndTheInfoBlock) {
    in.AxisTypes = {1, 1, 1, 2, 3, 4};
    auto frame = Make(true, drovm_OnlyLinearAxes);
    EXPECT_EQ(ShownRows(*frame), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(frame->InfoFrame()->isHidden());
    EXPECT_EQ(frame->InfoFrame()->y(), frame->AxisFrame(2)->geometry().bottom() + 1 - 2);
    EXPECT_EQ(frame->FrameHeight(), frame->InfoFrame()->geometry().bottom() + 1 + 6);

    auto bare = Make(false);
    EXPECT_TRUE(bare->InfoFrame()->isHidden());
}

TEST_F(DROFrameTest, InchesConvertLengthsButNotAngles) {
    SetUnitsModeProvider([] { return unmdINCH; });
    SetUnitsPositionProvider({[](int Axis) { return Axis == 1   ? 25.4
                                                    : Axis == 4 ? 90.0
                                                                : 0.0; },
                              [](int) { return -1.0; }, [](int) { return 0.0; }});
    in.AxisTypes = {1, 1, 1, 2, 0, 0};
    auto frame = Make(false);
    EXPECT_EQ(frame->AxisFrame(0)->PositionLabel()->text(), QStringLiteral("1.0000"));
    EXPECT_EQ(frame->AxisFrame(3)->PositionLabel()->text(), QStringLiteral("90.0000"));
    // The ghost fills the twelve places the value leaves.
    EXPECT_EQ(frame->AxisFrame(0)->PositionGhostLabel()->text(), QStringLiteral("000000      "));
    EXPECT_EQ(frame->AxisFrame(3)->PositionGhostLabel()->text(), QStringLiteral("00000       "));

    // Machine coordinates read the other position.
    auto machine = Make(false, drovm_AllAxes, drocm_Machine);
    EXPECT_EQ(machine->AxisFrame(0)->PositionLabel()->text(), QStringLiteral("-0.0394"));
    EXPECT_EQ(machine->AxisFrame(0)->CoordinatesMode(), comdMachine);
    EXPECT_EQ(machine->PositionLabel()->text(), QStringLiteral("POSITION [ MCS.TCP ]"));
    EXPECT_EQ(frame->PositionLabel()->text(), QStringLiteral("POSITION [ WCS.TCP ]"));

    SetUnitsModeProvider(nullptr);
    frame->UpdateObjects();
    EXPECT_EQ(frame->AxisFrame(0)->PositionLabel()->text(), QStringLiteral("25.400"));
    EXPECT_EQ(frame->AxisFrame(3)->PositionLabel()->text(), QStringLiteral("90.000"));
}

TEST_F(DROFrameTest, GhostDigitsFollowThePositionDigits) {
    double position = 123456789.5;
    SetUnitsPositionProvider(
        {[&position](int) { return position; }, [](int) { return 0.0; }, [](int) { return 0.0; }});
    auto frame = Make(false);
    TAxisValuesFrame* x = frame->AxisFrame(0);
    // "123456789.500" has 13 characters: no ghost zeros.
    EXPECT_EQ(x->PositionLabel()->text(), QStringLiteral("123456789.500"));
    EXPECT_EQ(x->PositionGhostLabel()->text(), QString(13, QLatin1Char(' ')));
    x->SetPositionDigits(16);
    EXPECT_EQ(x->PositionGhostLabel()->text(), QStringLiteral("000") + QString(13, QLatin1Char(' ')));
    x->SetPositionDigits(0); // refused
    EXPECT_EQ(x->PositionDigits(), 16);
    // A negative value: no zeros before its sign, which would read "0000000000-2.000".
    position = -2;
    frame->UpdateObjects();
    EXPECT_EQ(x->PositionLabel()->text(), QStringLiteral("-2.000"));
    EXPECT_EQ(x->PositionGhostLabel()->text(), QString(16, QLatin1Char(' ')));
}

TEST_F(DROFrameTest, TitlesAndRowStatesByMachineState) {
    in.OriginID = 2;
    in.Parameter5220 = 4;
    in.HomingDone = 0x01; // X homed only
    auto frame = Make(false);
    EXPECT_EQ(frame->OriginLabel()->text(), QStringLiteral("WORK ORIGIN - G55"));
    EXPECT_EQ(frame->AxisFrame(0)->State(), avst_HomingDone);
    EXPECT_EQ(frame->AxisFrame(1)->State(), avst_HomingToDo);

    in.State = smDisconnected;
    frame->UpdateObjects();
    EXPECT_EQ(frame->OriginLabel()->text(), QStringLiteral("WORK ORIGIN - G57"));
    EXPECT_EQ(frame->AxisFrame(0)->State(), avst_Disabled);

    in.State = smHoming;
    frame->UpdateObjects();
    EXPECT_EQ(frame->OriginLabel()->text(), QStringLiteral("WORK ORIGIN"));

    in.State = smSimulator;
    frame->UpdateObjects();
    EXPECT_EQ(frame->AxisFrame(2)->State(), avst_Simulator);

    // A reader that raises keeps the rows, every one disabled for the tick.
    frame->SetInputsReader([]() -> TDROInputs { throw std::runtime_error("monitor"); });
    frame->UpdateObjects();
    EXPECT_EQ(frame->AxisFrame(0)->State(), avst_Disabled);
    EXPECT_FALSE(frame->AxisFrame(0)->isHidden());
}

TEST_F(DROFrameTest, ValueColoursAreWrittenOnlyWhenTheRowStateChanges) {
    std::unique_ptr<TUIStyleManager> savedStyle = std::move(UIStyleManager);
    UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
    UIStyleManager->AxisFontDisabledColor = 0x808080;
    UIStyleManager->AxisFontHomingDoneColor = 0xFFFFFF;
    auto frame = Make(false);
    TAxisValuesFrame* x = frame->AxisFrame(0);
    const auto colour = [x] { return x->PositionLabel()->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(), ColorToQColor(DROValueColor(*UIStyleManager, x->State(), true)));
    // A colour the refresh would put back if it wrote the palette again.
    SetTextColor(x->PositionLabel(), 0x123456);
    frame->UpdateObjects();
    frame->UpdateObjects();
    EXPECT_EQ(colour(), ColorToQColor(0x123456)) << "same state: the palette is left alone";

    in.State = smDisconnected;
    frame->UpdateObjects();
    ASSERT_EQ(x->State(), avst_Disabled);
    EXPECT_EQ(colour(), ColorToQColor(0x808080)) << "a new state shows at the next refresh";

    // A new theme writes the colours anew.
    SetTextColor(x->PositionLabel(), 0x123456);
    x->UpdateTheme();
    EXPECT_EQ(colour(), ColorToQColor(0x808080));
    frame.reset();
    UIStyleManager = std::move(savedStyle);
}

// A read that fails every 50 ms tick leaves one log line per distinct failure, and a
// failure after a good read is logged again.
TEST_F(DROFrameTest, AFailingReadIsLoggedOnceUntilItChanges) {
    auto frame = Make(false);
    TZcLogCapture log;
    QString failure = QStringLiteral("monitor gone");
    bool fail = true;
    frame->SetInputsReader([&]() -> TDROInputs {
        if (fail)
            throw std::runtime_error(failure.toStdString());
        return in;
    });
    auto lines = [&] { return log.Of(QStringLiteral("zc.panels.dro"), QtWarningMsg).size(); };
    const struct {
        bool Fail;
        const char* Text;
        size_t Lines;
    } ticks[] = {
        {true, "monitor gone", 1},
        {true, "monitor gone", 1},
        {true, "monitor gone", 1},
        {true, "block lost", 2},
        {false, "", 2},
        {true, "block lost", 3},
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.Text);
        fail = t.Fail;
        failure = QLatin1String(t.Text);
        frame->UpdateObjects();
        EXPECT_EQ(lines(), t.Lines);
    }
    EXPECT_TRUE(log.Of(QStringLiteral("zc.panels.dro"), QtWarningMsg)
                    .back()
                    .Text.contains(QStringLiteral("block lost")));
}

TEST_F(DROFrameTest, WorkOriginButtonOnlyWhenIdle) {
    auto frame = Make(false);
    TAggButton* button = frame->AxisFrame(1)->WorkOriginButton();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->ShowCaption());
    EXPECT_EQ(button->ImageEnabledName(), QStringLiteral("work-part-zero-y"));

    in.State = smRun;
    frame->UpdateObjects();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->ShowCaption());
    EXPECT_EQ(button->text(), QStringLiteral("Y"));
    EXPECT_TRUE(button->ImageEnabledName().isEmpty());
    // A press on the disabled button opens nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(frame->AxisFrame(1)->ShowDialogPending());
}

// The icon is drawn inside the button with room around it: never on the value field it
// borders (the button overlaps that field's border) nor on the value's text.
TEST_F(DROFrameTest, TheWorkOriginIconKeepsClearOfTheValue) {
    TSVGImagesRepository images; // the shipped icons, before the buttons take them
    auto frame = Make(false);
    TAxisValuesFrame* row = frame->AxisFrame(0);
    row->resize(900, row->height());
    QLabel* value = row->WorkOriginLabel();
    value->setText(QStringLiteral("-1234.567"));
    TAggButton* button = row->WorkOriginButton();
    ASSERT_TRUE(button->isEnabled());
    const QImage image = row->grab().toImage();
    const QRect box = button->geometry();
    // The body's colour where no icon can be: the button's top right corner.
    const QRgb body = image.pixel(box.right() - 1, box.top() + 1);
    QRect icon;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.pixel(x, y) != body)
                icon |= QRect(x, y, 1, 1);
    ASSERT_TRUE(button->IconDrawn());
    ASSERT_FALSE(icon.isEmpty());
    const QRect field = value->parentWidget()->geometry();
    const int textWidth = value->fontMetrics().horizontalAdvance(value->text());
    const QRect label(value->mapTo(row, QPoint(0, 0)), value->size());
    const QRect text(label.right() - textWidth + 1, label.top(), textWidth, label.height());
    constexpr int margin = 4;
    EXPECT_FALSE(icon.intersects(text.adjusted(0, 0, margin, 0)));
    EXPECT_GE(icon.left() - field.right(), margin)
        << "icon from " << icon.left() << ", field to " << field.right();
    EXPECT_GE(icon.top() - box.top(), margin);
    EXPECT_GE(box.bottom() - icon.bottom(), margin);
    EXPECT_GE(box.right() - icon.right(), margin);
}

TEST_F(DROFrameTest, TwoPressesWithinTheDelayOpenOneDialog) {
    auto frame = Make(false);
    TAxisValuesFrame* row = frame->AxisFrame(0);
    DialogCounter dialogs;

    QTest::mouseClick(row->WorkOriginButton(), Qt::LeftButton);
    EXPECT_TRUE(row->ShowDialogPending());
    AdvanceManualClock(150);
    QTest::mouseClick(row->WorkOriginButton(), Qt::LeftButton);
    // The timer firing before the delay has passed on the program clock opens nothing.
    row->ShowDialogTimerTimer();
    EXPECT_EQ(dialogs.Shown, 0);
    AdvanceManualClock(50);
    row->ShowDialogTimerTimer();
    EXPECT_EQ(dialogs.Shown, 1);
    EXPECT_FALSE(row->ShowDialogPending());
    ASSERT_NE(row->AxisOriginView(), nullptr);
    EXPECT_EQ(row->AxisOriginView()->AxisID(), 1);
    EXPECT_TRUE(row->AxisOriginView()->TouchKeyboardVisible());
    row->ShowDialogTimerTimer();
    EXPECT_EQ(dialogs.Shown, 1);

    // A later press frees the kept dialog and opens a new one after the delay.
    QTest::mouseClick(row->WorkOriginButton(), Qt::LeftButton);
    EXPECT_EQ(row->AxisOriginView(), nullptr);
    AdvanceManualClock(200);
    row->ShowDialogTimerTimer();
    EXPECT_EQ(dialogs.Shown, 2);
}

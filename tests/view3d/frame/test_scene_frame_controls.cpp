// The frames over the 3D view: the menu opens and closes the controls frame, its switches
// and the tools grid act on the view, and the plasma lamps follow the data monitor.

#include "ZcSceneFrameFixture.h"

#include "ZcMoCatalog.h"

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osGLSceneControlsFrame.h"
#include "osGLSceneMenuFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIGCodeEditor.h"
#include "osProgramSettings.h"
#include "osToolPathManager.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "ZcFakeMachineControl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include <functional>

namespace {

// The board settings and the program colours; the rest answers nothing.
class TBoardSettingsControl : public TFakeMachineControl {
public:
    // Points the fake's Program and Board pointers at this object's own members, so any setting a
    // test writes through Manager.Program or Manager.Board is what the frame reads back through
    // the fake.
    TBoardSettingsControl() {
        TFakeMachineControl::Program = &Program;
        TFakeMachineControl::Board = &Board;
    }
    // Holds the colours and path line width that the on-screen path test sets before the paths are
    // built.
    TProgramSettings Program;
    // Holds the A, B and C axis types that decide whether the rotary guide buttons are enabled.
    TControllerSettings Board;
};

class SceneControlsTest : public SceneFrameFixture {
protected:
    // The manual clock is set first, before any widget exists. The controls start hidden, so only
    // a menu button can show them. Both callbacks read the Compiling and Editor fields when they
    // are called, so a test changes the frame's behaviour by assigning those fields. The menu sits
    // 12 pixels in from the right edge and 8 down, and is linked to the controls last.
    void SetUp() override {
        UseManualClock();
        Frame = std::make_unique<TGLSceneFrame>(&Manager);
        Controls = new TGLSceneControlsFrame(Frame.get());
        Controls->hide();
        Controls->SetOnInCompiling([this] { return Compiling; });
        Controls->SetOnActiveGCodeEditor([this] { return Editor; });
        Menu = new TGLSceneMenuFrame(Frame.get());
        Menu->move(W - TGLSceneMenuFrame::FrameWidth - 12, 8);
        Menu->SetControlsFrame(Controls);
    }

    // Presses a touch button the way a finger does: the press acts, the release is harmless.
    static void Press(TAggButton* Button) {
        // Builds the centre point in button coordinates; mapToGlobal supplies the screen position
        // that the event also carries.
        const QPointF at(Button->width() / 2, Button->height() / 2);
        QMouseEvent down(QEvent::MouseButtonPress, at, Button->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Button, &down);
        // On the release no button is still held, which matches what a real release reports.
        QMouseEvent up(QEvent::MouseButtonRelease, at, Button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(Button, &up);
    }

    QTableWidget* Grid() const { return Controls->ToolsGrid(); }
    QWidget* GridViewport() const { return Grid()->viewport(); }
    QPoint CellCentre(int Row, int Column) const {
        return Grid()->visualRect(Grid()->model()->index(Row, Column)).center();
    }
    // A move carries no triggering button, while a press or release carries the left one. Buttons
    // is the held state after the event. Events go to the viewport because an item view takes its
    // mouse input there, not on the table widget itself.
    void GridMouse(QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
        const Qt::MouseButton button = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(Type, QPointF(At), GridViewport()->mapToGlobal(QPointF(At)), button, Buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(GridViewport(), &e);
    }
    // A full click on one cell: press, then release at the same centre point.
    void ClickCell(int Row, int Column) {
        const QPoint at = CellCentre(Row, Column);
        GridMouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        GridMouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // The key goes to the grid itself with no modifiers, so it acts on the grid's current cell.
    void Key(int Key) {
        QKeyEvent e(QEvent::KeyPress, Key, Qt::NoModifier);
        QCoreApplication::sendEvent(Grid(), &e);
    }
    // Gives the frame a 420-pixel height before showing it and opening the options panel. The grid
    // may only become visible after the press, so the helper waits for it. A failed ASSERT here
    // only leaves the helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void OpenOptions() {
        Frame->setGeometry(0, 0, W, 420);
        Frame->show();
        Press(Menu->Show3DOptionsButton());
        ASSERT_TRUE(Controls->isVisible());
        ASSERT_TRUE(zctest::WaitUntil([&] { return Grid()->isVisible(); }));
    }
    // Two per-tool paths: T1 from line 10, T2 from line 20.
    void BuildTwoPaths() {
        // SetLine before each AddTool records the source line at which that tool starts (10 for
        // T1, 20 for T2). T1 runs from (0,0,0) to (40,0,0) and T2 continues to (40,30,0). Path
        // info 0 is T1 and 1 is T2; the grid lists them as rows 4 and 5, after its four fixed
        // rows.
        TToolPathManager* paths = Frame->ToolPathManager();
        paths->SetLine(10);
        paths->AddTool(1);
        paths->AddLine(0, 0, 0, mvmd_Feed, clNone);
        paths->AddLine(40, 0, 0, mvmd_Feed, clNone);
        paths->SetLine(20);
        paths->AddTool(2);
        paths->AddLine(40, 30, 0, mvmd_Feed, clNone);
        paths->SceneLink();
    }

    TBoardSettingsControl Manager;
    TGLSceneControlsFrame* Controls = nullptr;
    TGLSceneMenuFrame* Menu = nullptr;
    bool Compiling = false;
    IGCodeEditor* Editor = nullptr;
};

TEST_F(SceneControlsTest, MenuButtonsOpenCloseAndSwitchTheControls) {
    Frame->show();
    // The first press opens the frame in views mode, at the views panel's fixed size.
    Press(Menu->Show3DViewsButton());
    ASSERT_TRUE(Controls->isVisible());
    EXPECT_EQ(Controls->Mode(), glscm_Views);
    EXPECT_TRUE(Controls->ViewsPanel()->isVisible());
    EXPECT_EQ(Controls->size(), QSize(TGLSceneControlsFrame::PanelWidth, TGLSceneControlsFrame::ViewsHeight));
    // Right edges aligned, one pixel below the menu.
    EXPECT_EQ(Controls->geometry().right(), Menu->geometry().right());
    EXPECT_EQ(Controls->y(), Menu->geometry().bottom() + 2);

    // A second press on the same menu button closes the frame.
    Press(Menu->Show3DViewsButton());
    EXPECT_FALSE(Controls->isVisible());

    // Reopening in views mode and then pressing options switches the mode without closing the
    // frame. The views panel ends up both hidden and disabled, and the height follows the options
    // panel.
    Press(Menu->Show3DViewsButton());
    Press(Menu->Show3DOptionsButton());
    ASSERT_TRUE(Controls->isVisible());
    EXPECT_EQ(Controls->Mode(), glscm_Options);
    EXPECT_TRUE(Controls->OptionsPanel()->isVisible());
    EXPECT_FALSE(Controls->ViewsPanel()->isVisible());
    EXPECT_FALSE(Controls->ViewsPanel()->isEnabled());
    EXPECT_EQ(Controls->height(), TGLSceneControlsFrame::OptionsHeight);

    // HideControls closes the frame from code as well as from the buttons.
    Menu->HideControls();
    EXPECT_FALSE(Controls->isVisible());
    // Without a linked frame the buttons do nothing.
    Menu->SetControlsFrame(nullptr);
    Press(Menu->Show3DVisibilitiesButton());
    EXPECT_FALSE(Controls->isVisible());
}

TEST_F(SceneControlsTest, EachVisibilityButtonTogglesItsPropertyAndColour) {
    // Axis type 1 enables a rotary guide button (see the next test), so this makes buttons 12 to
    // 14 pressable.
    Manager.Board.SetValueByName(std::string_view("AAxisType"), 1);
    Manager.Board.SetValueByName(std::string_view("BAxisType"), 1);
    Manager.Board.SetValueByName(std::string_view("CAxisType"), 1);
    Frame->show();
    Press(Menu->Show3DVisibilitiesButton());
    ASSERT_TRUE(Controls->VisibilitiesPanel()->isVisible());
    // With a style manager the expected colours come from it; without one the test uses the two
    // fixed fallbacks, one for on and one for off.
    const auto colour = [](bool On) {
        return On ? UIStyleManager ? UIStyleManager->SceneMenuButtonCheckedColor : TColor(0xB6CBEA)
               : UIStyleManager ? UIStyleManager->SceneMenuButtonColor
                                : TColor(0xF0F0F0);
    };
    // The gradient's other end follows the state too, so the caption reads on all of it.
    const auto colourTo = [&](bool On) {
        return !UIStyleManager ? colour(On)
               : On            ? UIStyleManager->SceneMenuButtonCheckedColorTo
                               : UIStyleManager->SceneMenuButtonColorTo;
    };
    // clang-format off
    const struct {
        int Number;
        std::function<bool(const TGLSceneFrame&)> State;
    } cases[] = {
        {1, &TGLSceneFrame::MCSOriginVisible},        {2, &TGLSceneFrame::WCSOriginVisible},
        {3, &TGLSceneFrame::FollowTool},
        {4, [](const TGLSceneFrame& F) { return F.OriginArrowsMode() != gloa_None; }},
        {6, &TGLSceneFrame::JointsLimitsVisible},     {7, &TGLSceneFrame::GridVisible},
        {9, &TGLSceneFrame::MachineVisible},          {10, &TGLSceneFrame::ToolVisible},
        {11, &TGLSceneFrame::TCPAxesReferenceVisible},{12, &TGLSceneFrame::RotaryGuideAVisible},
        {13, &TGLSceneFrame::RotaryGuideBVisible},    {14, &TGLSceneFrame::RotaryGuideCVisible},
    };
    // clang-format on
    Controls->UpdateObjects();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Number);
        // The machine switch is only tested where a machine is available; otherwise its disabled
        // state is checked after the loop.
        if (c.Number == 9 && !Frame->MachineAvailable())
            continue;
        TAggButton* button = Controls->VisibilityButton(c.Number);
        ASSERT_TRUE(button->isEnabled());
        const bool before = c.State(*Frame);
        EXPECT_EQ(button->ButtonColor(), colour(before));
        // Each button is pressed twice. The first press flips the state and both gradient colours,
        // and the second press restores the state, so every case starts from the frame's initial
        // settings.
        Press(button);
        EXPECT_EQ(c.State(*Frame), !before);
        EXPECT_EQ(button->ButtonColor(), colour(!before));
        EXPECT_EQ(button->ButtonColorTo(), colourTo(!before));
        Press(button);
        EXPECT_EQ(c.State(*Frame), before);
    }
    if (!Frame->MachineAvailable()) {
        EXPECT_FALSE(Controls->VisibilityButton(9)->isEnabled());
    }
    // No model loaded: its switch stays off and does nothing.
    EXPECT_FALSE(Controls->VisibilityButton(8)->isEnabled());
    const bool model = Frame->ModelVisible();
    Controls->ToggleVisibility(8);
    EXPECT_EQ(Frame->ModelVisible(), model);
}

TEST_F(SceneControlsTest, GantryOrDisabledRotaryAxisDisablesItsGuideButton) {
    // clang-format off
    const struct { int32_t Type; bool Enabled; } cases[] = {{0, false}, {1, true}, {2, true}, {5, false}, {6, false}};
    // clang-format on
    Controls->SetMode(glscm_Visibilities);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        Manager.Board.SetValueByName(std::string_view("AAxisType"), c.Type);
        // UpdateObjects has to run after every board change, because the enabled state is only
        // re-read there.
        Controls->UpdateObjects();
        EXPECT_EQ(Controls->VisibilityAction(12)->isEnabled(), c.Enabled);
        EXPECT_EQ(Controls->VisibilityButton(12)->isEnabled(), c.Enabled);
    }
    Manager.Board.SetValueByName(std::string_view("AAxisType"), 5);
    Controls->UpdateObjects();
    const bool guide = Frame->RotaryGuideAVisible();
    // Triggering the disabled action by hand still leaves the A guide's visibility as it was.
    Controls->VisibilityAction(12)->trigger();
    EXPECT_EQ(Frame->RotaryGuideAVisible(), guide);
}

TEST_F(SceneControlsTest, ToolsGridShowsFourRowsWhileCompilingAndThePathsAfter) {
    BuildTwoPaths();
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    EXPECT_EQ(Grid()->columnCount(), 3);
    // Four fixed rows plus one row per path: 4 + 2 = 6.
    EXPECT_EQ(Grid()->rowCount(), 4 + 2);

    // While compiling, the list shrinks to the four fixed rows and the grid is disabled. A key
    // press, a click on the visibility image and a press on a bar then start no drag and change
    // neither the grid's opacity nor its visibility.
    Compiling = true;
    Controls->UpdateToolsList();
    EXPECT_EQ(Grid()->rowCount(), 4);
    EXPECT_FALSE(Grid()->isEnabled());
    const int32_t grid = Frame->GridTransparency();
    const bool gridVisible = Frame->GridVisible();
    Grid()->setCurrentCell(0, 1);
    Key(Qt::Key_Right);
    ClickCell(0, 0);
    GridMouse(QEvent::MouseButtonPress, CellCentre(0, 1), Qt::LeftButton);
    EXPECT_FALSE(Controls->ToolsGridDragging());
    EXPECT_EQ(Frame->GridTransparency(), grid);
    EXPECT_EQ(Frame->GridVisible(), gridVisible);

    Compiling = false;
    Controls->UpdateToolsList();
    EXPECT_TRUE(Grid()->isEnabled());
    // Once compiling ends, the path rows return, one for each path info.
    EXPECT_EQ(Grid()->rowCount(), 4 + Frame->ToolPathManager()->ToolPathInfoCount());
}

TEST_F(SceneControlsTest, DraggingPastEitherEndOfABarGivesZeroAndHundred) {
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    // All rows share the same column geometry, so row 0's bar rectangle serves for every case.
    const QRect cell = Grid()->visualRect(Grid()->model()->index(0, 1));
    // clang-format off
    const struct { int Row; int ToX; int32_t Expected; std::function<int32_t()> Value; } cases[] = {
        {0, cell.right() + 50, 100, [&] { return Frame->GridTransparency(); }},
        {0, cell.left() - 50,  0,   [&] { return Frame->GridTransparency(); }},
        {3, cell.left() - 50,  0,   [&] { return Frame->ToolTransparency(); }},
        {3, cell.right() + 50, 100, [&] { return Frame->ToolTransparency(); }},
        {0, cell.left() + 8 + (cell.width() - 16) / 4, 25, [&] { return Frame->GridTransparency(); }},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        const QPoint from = CellCentre(c.Row, 1);
        // A press inside a bar starts a drag, the move sets the value, and the release ends the
        // drag.
        GridMouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        ASSERT_TRUE(Controls->ToolsGridDragging());
        GridMouse(QEvent::MouseMove, QPoint(c.ToX, from.y()), Qt::LeftButton);
        GridMouse(QEvent::MouseButtonRelease, QPoint(c.ToX, from.y()), Qt::NoButton);
        EXPECT_FALSE(Controls->ToolsGridDragging());
        EXPECT_EQ(c.Value(), c.Expected);
    }
    // Without a model its bar starts no drag.
    ASSERT_FALSE(Frame->ModelAvailable());
    GridMouse(QEvent::MouseButtonPress, CellCentre(1, 1), Qt::LeftButton);
    EXPECT_FALSE(Controls->ToolsGridDragging());
}

TEST_F(SceneControlsTest, ABarWithoutWidthStartsNoDrag) {
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    Frame->SetGridTransparency(40);
    // With 8 pixels reserved at each end, a width of 16 leaves no bar and a width of 10 leaves
    // less than none. The press starts no drag, and the opacity stays at 40.
    for (int width : {16, 10}) {
        SCOPED_TRACE(width);
        Grid()->setColumnWidth(1, width);
        const QPoint at = CellCentre(0, 1);
        GridMouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        EXPECT_FALSE(Controls->ToolsGridDragging());
        GridMouse(QEvent::MouseMove, at + QPoint(5, 0), Qt::LeftButton);
        GridMouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        EXPECT_EQ(Frame->GridTransparency(), 40);
    }
    // One pixel of bar is enough to drag.
    Grid()->setColumnWidth(1, 17);
    GridMouse(QEvent::MouseButtonPress, CellCentre(0, 1), Qt::LeftButton);
    EXPECT_TRUE(Controls->ToolsGridDragging());
}

TEST_F(SceneControlsTest, ArrowKeysStepTheCurrentRowsTransparency) {
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    Frame->SetGridTransparency(30);
    Frame->SetToolTransparency(50);
    // Left and Right step the current row's opacity by one: 30 goes to 31, then two Left presses
    // give 29. Row 3 steps the tool's opacity from 50 to 51.
    Grid()->setCurrentCell(0, 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Frame->GridTransparency(), 31);
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_EQ(Frame->GridTransparency(), 29);
    Grid()->setCurrentCell(3, 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Frame->ToolTransparency(), 51);
    // The model row without a model changes nothing and leaves the key to the grid.
    const int32_t model = Frame->ModelTransparency();
    Grid()->setCurrentCell(1, 0);
    Key(Qt::Key_Right);
    EXPECT_EQ(Frame->ModelTransparency(), model);
}

TEST_F(SceneControlsTest, VisibilityImagesToggleTheRowsAndThePaths) {
    BuildTwoPaths();
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    const bool grid = Frame->GridVisible();
    // Clicking column 0 of a fixed row toggles that row's visibility; clicking its name column
    // does nothing.
    ClickCell(0, 0);
    EXPECT_EQ(Frame->GridVisible(), !grid);
    ClickCell(0, 2); // the name does nothing on a fixed row
    EXPECT_EQ(Frame->GridVisible(), !grid);

    // Path info 1 is T2, shown in grid row 5. Its image toggles only T2, leaving T1 (info 0)
    // visible.
    TToolPathInfo* t2 = Frame->ToolPathManager()->GetToolPathInfo(1);
    ASSERT_NE(t2, nullptr);
    ASSERT_TRUE(t2->Visible());
    ClickCell(5, 0);
    EXPECT_FALSE(t2->Visible());
    EXPECT_TRUE(Frame->ToolPathManager()->GetToolPathInfo(0)->Visible());
    ClickCell(5, 0);
    EXPECT_TRUE(t2->Visible());
}

TEST_F(SceneControlsTest, APathsVisibilityImageHidesItOnScreen) {
    // PathLineSize 30 draws the paths thick enough that a small pixel window around each point
    // catches them.
    Manager.Program.Toolxx1Color = 0x0000FF; // red
    Manager.Program.Toolxx2Color = 0x00FF00; // green
    Manager.Program.PathLineSize = 30;
    ASSERT_NO_FATAL_FAILURE(ShowFrame());
    // A black background and the other overlays turned off leave the two paths as the only
    // coloured pixels. The changes are batched between BeginUpdate and EndUpdate.
    Frame->BeginUpdate();
    Frame->SetBackgroundColor(0);
    Frame->SetGridVisible(false);
    Frame->SetMCSOriginVisible(false);
    Frame->SetWCSOriginVisible(false);
    Frame->SetToolVisible(false);
    Frame->SetTCPAxesReferenceVisible(false);
    Frame->EndUpdate();
    BuildTwoPaths();
    // A camera high above the travel gives a top view, so each path point maps to a single screen
    // position.
    TGLSceneCameraViewInfo top;
    top.Active = true;
    top.CameraY = -1;
    top.CameraZ = 1500;
    Frame->SetCameraViewInfo(top);
    Apply();
    // The strongest red and green within two pixels of where a point lands.
    const auto strongest = [&](const QImage& Image, const QVector3D& P) {
        const QPoint c = Pixel(P).toPoint();
        int red = 0, green = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor p =
                    Image.pixelColor(std::clamp(c.x() + dx, 0, W - 1), std::clamp(c.y() + dy, 0, H - 1));
                red = std::max(red, p.red() - p.green());
                green = std::max(green, p.green() - p.red());
            }
        return std::pair(red, green);
    };
    // The midpoints of the two segments: (20,0,0) lies on T1, and (40,15,0) lies on T2.
    const QVector3D onT1(20, 0, 0), onT2(40, 15, 0);
    QImage before = Frame->GLSceneViewer()->grabFramebuffer();
    ASSERT_GT(strongest(before, onT1).first, 100) << "T1 drawn";
    ASSERT_GT(strongest(before, onT2).second, 100) << "T2 drawn";

    // With the two paths loaded, the options grid shows 6 rows, and row 5 is T2.
    Press(Menu->Show3DOptionsButton());
    ASSERT_EQ(Grid()->rowCount(), 6);
    ClickCell(5, 0);
    Apply();
    QImage after = Frame->GLSceneViewer()->grabFramebuffer();
    EXPECT_GT(strongest(after, onT1).first, 100) << "T1 stays";
    EXPECT_LT(strongest(after, onT2).second, 40) << "T2 hidden";
}

TEST_F(SceneControlsTest, CaptionsRetranslate) {
    // The old locale folder is saved and put back at the end. Failing EXPECTs do not stop the
    // test, so the restore still runs after them.
    const QString oldFolder = GetTranslationLocaleFolder();
    const QString folder = zctest::MakeSubDir(QStringLiteral("locale"));
    // The catalog translates three captions. "Back" is left out, so after the switch its button
    // keeps the English text.
    zctest::WriteMoCatalog(folder, QStringLiteral("de"),
                           zctest::BuildMoCatalog({
                               {QByteArray(), "Content-Type: text/plain; charset=UTF-8\nLanguage: de\n"},
                               {"Front", "Vorne"},
                               {"MCS\\nOrigin", "MKS\\nUrsprung"},
                               {"Grid", "Raster"},
                           }));
    SetTranslationLocaleFolder(folder);
    // English is set before the frame is built, so its captions start untranslated. After each
    // language change, Retranslate updates the frame that already exists.
    SetTranslationLanguage(QStringLiteral("en"));
    TGNURetranslateManager translations;
    TGLSceneControlsFrame frame(Frame.get());
    EXPECT_EQ(frame.ViewButton(0)->text(), QStringLiteral("Front"));
    SetTranslationLanguage(QStringLiteral("de"));
    translations.Retranslate();
    EXPECT_EQ(frame.ViewButton(0)->text(), QStringLiteral("Vorne"));
    // The catalog's strings hold a backslash followed by n, and the button shows those same two
    // characters.
    EXPECT_EQ(frame.VisibilityButton(1)->text(), QStringLiteral("MKS\\nUrsprung"));
    EXPECT_EQ(frame.ViewButton(1)->text(), QStringLiteral("Back"));
    SetTranslationLanguage(QStringLiteral("en"));
    translations.Retranslate();
    EXPECT_EQ(frame.ViewButton(0)->text(), QStringLiteral("Front"));
    SetTranslationLocaleFolder(oldFolder);
}

TEST_F(SceneControlsTest, PathNameMovesTheEditorsCaretOnlyWithAnEnabledEditor) {
    BuildTwoPaths();
    ASSERT_NO_FATAL_FAILURE(OpenOptions());
    // Without an editor nothing happens (and nothing breaks).
    ClickCell(5, 2);
    ClickCell(5, 1);

    struct TEditor : TTextGCodeEditor {
    } editor;
    editor.SetText(QStringLiteral("G0 X0\n").repeated(30));
    Editor = &editor;
    ClickCell(5, 2);
    EXPECT_EQ(editor.GetCaretY(), 20);
    ClickCell(4, 1);
    EXPECT_EQ(editor.GetCaretY(), 10);
    editor.SetEnabled(false);
    ClickCell(5, 2);
    EXPECT_EQ(editor.GetCaretY(), 10);
}

} // namespace

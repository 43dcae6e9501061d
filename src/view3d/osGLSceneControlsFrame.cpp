/*
 * Builds the control panel that sits over the 3D scene view, with three panels (view buttons,
 * visibility toggles, and an options grid of rows), and SetMode shows only one of them at a time.
 * Each button is a TAggButton bound to a TAggButtonAction. A view action calls the parent view's
 * ZoomToFit, and a visibility action flips one setting on the parent TGLSceneFrame, after which
 * UpdateObjects recolours every toggle as checked or unchecked. The grid keeps no cell data: a
 * delegate paints each cell from the view's live state through DrawToolsCell, and the event filter
 * turns clicks, drags and arrow keys into visibility and transparency changes. Each method looks
 * up the view through GLSceneFrame() every time, so it does nothing or falls back when the parent
 * is not a scene frame.
 */
#include "osGLSceneControlsFrame.h"

#include "osAggButtons.h"
#include "osControllerSettings.h"
#include "osGLSceneFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIGCodeEditor.h"
#include "osSVGImagesRepository.h"
#include "osToolPathManager.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

namespace {

// System colours ($FF0000nn) resolved by ColorToQColor.
constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clBtnShadow = static_cast<TColor>(0xFF000010);
constexpr TColor clGrayText = static_cast<TColor>(0xFF000011);
// Plain RGB values, unlike the system colours above.
constexpr TColor clBlack = 0x000000;
constexpr TColor clGray = 0x808080;

// The rows lie 51 pixels apart; a button fills its row.
constexpr int ButtonHeight = 51;
// Box inset within a cell, and the transparency marker's size.
constexpr int BoxInsetX = 8;
constexpr int BoxInsetY = 6;
constexpr int MarkerWidth = 4;
constexpr int MarkerOverhang = 2;

// The family used both for the grid's font and for the button captions in UpdateTheme.
const QString FontName = QStringLiteral("Roboto Condensed");

// One view button: a name used to build the action and button object names, a caption translated
// when styling, the zoom mode handed to ZoomToFit, and its place in the panel. Both tables fill
// rows ButtonHeight apart, and each row spans 217 pixels (108 + 109, or 54 + 54 + 54 + 55).
struct TViewButton {
    const char* Name;
    const char* Caption;
    TGLZoomMode Zoom;
    int X, Y, Width;
};

// Side by side and one under the other, edge to edge: a press near a shared edge reaches
// the button it is on.
// clang-format off
const TViewButton ViewButtons[TGLSceneControlsFrame::ViewButtonCount] = {
    {"Front",  "Front",  glzm_Front,  0,   0,   108}, {"Back",   "Back",   glzm_Back,   108, 0,   109},
    {"Top",    "Top",    glzm_Top,    0,   51,  108}, {"Bottom", "Bottom", glzm_Bottom, 108, 51,  109},
    {"Left",   "Left",   glzm_Left,   0,   102, 108}, {"Right",  "Right",  glzm_Right,  108, 102, 109},
    {"ISO1",   "ISO 1",  glzm_ISO_1,  0,   153, 54},  {"ISO2",   "ISO 2",  glzm_ISO_2,  54,  153, 54},
    {"ISO3",   "ISO 3",  glzm_ISO_3,  108, 153, 54},  {"ISO4",   "ISO 4",  glzm_ISO_4,  162, 153, 55},
    {"ISO5",   "ISO 5",  glzm_ISO_5,  0,   204, 54},  {"ISO6",   "ISO 6",  glzm_ISO_6,  54,  204, 54},
    {"ISO7",   "ISO 7",  glzm_ISO_7,  108, 204, 54},  {"ISO8",   "ISO 8",  glzm_ISO_8,  162, 204, 55},
};

// Entry i of the table below is visibility number i + 1. VisibilityOn, VisibilityEnabled and
// ToggleVisibility switch on that number, so the order of the entries fixes what each button does.
struct TVisibilityButton {
    const char* Caption; // empty for an icon button
    const char* Icon;
    int X, Y, Width;
};

// Numbers 1 to 6 carry captions and 7 to 14 carry icons only. Numbers 12, 13 and 14 are the rotary
// guides A, B and C.
const TVisibilityButton VisibilityButtons[TGLSceneControlsFrame::VisibilityButtonCount] = {
    {"MCS\\nOrigin",       "", 0,   0,   108}, {"WCS\\nOrigin",       "", 108, 0,   109},
    {"Follow\\nTool",      "", 0,   51,  108}, {"Axes\\nArrows",      "", 108, 51,  109},
    {"TCP Feed\\nExtents", "", 0,   102, 108}, {"XYZ Joints\\nLimits", "", 108, 102, 109},
    {"", "show-grid",       0,   153, 54}, {"", "show-model", 54,  153, 54},
    {"", "machine",         108, 153, 54}, {"", "tool-management", 162, 153, 55},
    {"", "show-tcp",        0,   204, 54}, {"", "show-guide-a", 54,  204, 54},
    {"", "show-guide-b",    108, 204, 54}, {"", "show-guide-c", 162, 204, 55},
};
// clang-format on

// A rotary guide is offered only for an axis that turns: not off (0), not a gantry slave
// (5, 6).
bool RotaryAxisOffered(const TGLSceneFrame* View, const char* TypeParameter) {
    // View must not be null; callers pass it only after checking GLSceneFrame(). Without a tool
    // path manager or controller settings, no guide is offered.
    const TToolPathManager* paths = View->ToolPathManager();
    const TControllerSettings* board = paths ? paths->ControllerSettings() : nullptr;
    if (!board)
        return false;
    const int32_t type = board->GetValueByName(std::string_view(TypeParameter));
    return type != 0 && type != 5 && type != 6;
}

// The scene menu look shared by the buttons of both frames.
void ApplySceneMenuButtonStyle(TAggButton* Button) {
    // Without a style manager only the colours are skipped, and the shape, images, enabled and
    // visible states are still set, all inside one BeginUpdate/EndUpdate batch.
    const TUIStyleManager* style = UIStyleManager.get();
    Button->BeginUpdate();
    if (style) {
        Button->SetButtonBorderColor(style->SceneMenuButtonBorderColor);
        Button->SetButtonBorderColorTo(style->SceneMenuButtonBorderColorTo);
        Button->SetButtonColor(style->SceneMenuButtonColor);
        Button->SetButtonColorTo(style->SceneMenuButtonColorTo);
        Button->SetButtonDownColor(style->SceneMenuButtonDownColor);
        Button->SetButtonDownColorTo(style->SceneMenuButtonDownColorTo);
        Button->SetButtonHotColor(style->SceneMenuButtonHotColor);
        Button->SetButtonHotColorTo(style->SceneMenuButtonHotColorTo);
        Button->SetColor(style->SceneMenuButtonColor);
    }
    Button->SetButtonBorderOffset(0);
    Button->SetButtonBorderRadius(0);
    Button->SetButtonBorderSize(1);
    Button->SetButtonInnerOffset(5);
    Button->SetImageCollection(SharedSVGImages());
    // Every button comes out enabled and visible here, so a caller whose button follows an action
    // has to restore the action's enabled state afterwards.
    Button->setEnabled(true);
    Button->setVisible(true);
    Button->EndUpdate();
}

// Sends the painting of every grid cell to the frame. The frame is also the delegate's QObject
// parent, so the delegate is freed with the frame.
class TToolsGridDelegate : public QStyledItemDelegate {
public:
    TToolsGridDelegate(TGLSceneControlsFrame* Frame) : QStyledItemDelegate(Frame), FFrame(Frame) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
               const QModelIndex& Index) const override {
        FFrame->DrawToolsCell(*Painter, Option.rect, Index.row(), Index.column(),
                              Option.state.testFlag(QStyle::State_Selected));
    }

private:
    TGLSceneControlsFrame* FFrame;
};

} // namespace

// Shared with the menu frame's unit.
void ApplyGLSceneMenuButtonStyle(TAggButton* Button) {
    // Gives code outside this unit the style kept in the anonymous namespace.
    ApplySceneMenuButtonStyle(Button);
}

// The three panels are created before their contents, and all of them before SetMode, which walks
// every panel and updates the visibility actions that CreateVisibilitiesPanel makes.
TGLSceneControlsFrame::TGLSceneControlsFrame(QWidget* AParent) : QWidget(AParent) {
    setObjectName(QStringLiteral("GLSceneControlsFrame"));
    FViewsPanel = new QWidget(this);
    FViewsPanel->setObjectName(QStringLiteral("ViewsPanel"));
    FVisibilitiesPanel = new QWidget(this);
    FVisibilitiesPanel->setObjectName(QStringLiteral("VisibilitiesPanel"));
    FOptionsPanel = new QWidget(this);
    FOptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));
    FOptionsPanel->setAutoFillBackground(true);
    CreateViewsPanel();
    CreateVisibilitiesPanel();
    CreateOptionsPanel();
    SetMode(glscm_Views);
    UpdateConfiguration();
    // The hook re-styles the buttons and repaints the grid on each language change. Calling
    // Retranslate right away applies the current language at construction.
    if (TGNURetranslateManager* translations = GNURetranslateManager()) {
        translations->Add(this, [this] {
            UpdateTheme();
            FToolsGrid->viewport()->update();
        });
        translations->Retranslate();
    }
}

// Unregisters first so the hook, which captures this, is not run on a destroyed frame. The two
// pixmaps are held by raw pointer and freed here, while the widgets go with their Qt parent.
TGLSceneControlsFrame::~TGLSceneControlsFrame() {
    if (TGNURetranslateManager* translations = GNURetranslateManager())
        translations->Remove(this);
    for (QPixmap* image : FToolsGridImages)
        delete image;
}

// Null when the frame has no parent or the parent is not a TGLSceneFrame; every caller checks for
// this.
TGLSceneFrame* TGLSceneControlsFrame::GLSceneFrame() const {
    return qobject_cast<TGLSceneFrame*>(parentWidget());
}

void TGLSceneControlsFrame::CreateViewsPanel() {
    FViewsPanel->setGeometry(0, 0, PanelWidth, ViewsHeight);
    // The lambda captures the table index i, which ActionViewModeExecute uses to look up the zoom
    // mode.
    for (int i = 0; i < ViewButtonCount; ++i) {
        const TViewButton& b = ViewButtons[i];
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QStringLiteral("ViewMode%1Action").arg(QLatin1String(b.Name)));
        connect(action, &QAction::triggered, this, [this, i] { ActionViewModeExecute(i); });
        auto* button = new TAggButton(FViewsPanel);
        button->setObjectName(QStringLiteral("ViewMode%1Button").arg(QLatin1String(b.Name)));
        button->setGeometry(b.X, b.Y, b.Width, ButtonHeight);
        button->SetAction(action);
        FViewActions[size_t(i)] = action;
        FViewButtons[size_t(i)] = button;
    }
}

void TGLSceneControlsFrame::CreateVisibilitiesPanel() {
    // Sized like the views panel because both tables share the same five-row layout.
    FVisibilitiesPanel->setGeometry(0, 0, PanelWidth, ViewsHeight);
    for (int i = 0; i < VisibilityButtonCount; ++i) {
        const TVisibilityButton& b = VisibilityButtons[i];
        const int number = i + 1;
        auto* action = new TAggButtonAction(this);
        // Zero-padded to two digits, so number 3 gives "Visibility03Action".
        action->setObjectName(QStringLiteral("Visibility%1Action").arg(number, 2, 10, QLatin1Char('0')));
        connect(action, &QAction::triggered, this, [this, number] { ToggleVisibility(number); });
        // The action's enabled state comes from VisibilityEnabled for its number.
        action->OnUpdate = [this, number](TAggButtonAction* Action) {
            Action->setEnabled(VisibilityEnabled(number));
        };
        auto* button = new TAggButton(FVisibilitiesPanel);
        button->setObjectName(QStringLiteral("Visibility%1Button").arg(number, 2, 10, QLatin1Char('0')));
        button->setGeometry(b.X, b.Y, b.Width, ButtonHeight);
        button->SetAction(action);
        FVisibilityActions[size_t(i)] = action;
        FVisibilityButtons[size_t(i)] = button;
    }
}

void TGLSceneControlsFrame::CreateOptionsPanel() {
    FOptionsPanel->setGeometry(0, 0, PanelWidth, OptionsHeight);
    // Index 0 is the off image and 1 the on image; drawImage chooses between them by state.
    FToolsGridImages[0] = new QPixmap(QStringLiteral(":/images/visibility-disabled.png"));
    FToolsGridImages[1] = new QPixmap(QStringLiteral(":/images/visibility-enabled.png"));

    FToolsGrid = new QTableWidget(FOptionsPanel);
    FToolsGrid->setObjectName(QStringLiteral("ToolsGrid"));
    // Inset one pixel on each side so the panel's background, which UpdateTheme sets to the border
    // colour, shows as a frame around the grid.
    FToolsGrid->setGeometry(1, 1, PanelWidth - 2, OptionsHeight - 2);
    FToolsGrid->setColumnCount(3);
    FToolsGrid->horizontalHeader()->hide();
    FToolsGrid->verticalHeader()->hide();
    FToolsGrid->verticalHeader()->setDefaultSectionSize(32);
    FToolsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FToolsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FToolsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FToolsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FToolsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FToolsGrid->setShowGrid(false);
    FToolsGrid->setColumnWidth(tcVisibility, 30);
    FToolsGrid->setColumnWidth(tcValue, 116);
    FToolsGrid->setColumnWidth(tcName, 103);
    // The last column takes what is left, so the grid never scrolls sideways.
    FToolsGrid->horizontalHeader()->setMinimumSectionSize(0);
    FToolsGrid->horizontalHeader()->setSectionResizeMode(tcName, QHeaderView::Stretch);
    QFont font(FontName);
    font.setPixelSize(16); // 12 points at 96 dpi
    FToolsGrid->setFont(font);
    // The delegate paints every cell from the view's state; the grid's items stay empty and only
    // its row count matters.
    FToolsGrid->setItemDelegate(new TToolsGridDelegate(this));
    // Keys are filtered on the grid itself and mouse events on its viewport; eventFilter tells
    // them apart by the watched object.
    FToolsGrid->installEventFilter(this);
    FToolsGrid->viewport()->installEventFilter(this);
    connect(FToolsGrid, &QTableWidget::cellClicked, this, &TGLSceneControlsFrame::ToolsGridClickCell);
    // Only the fixed rows at first; UpdateToolsList adds one row per tool path.
    FToolsGrid->setRowCount(trFixedCount);
}

// Any mode other than views or options shows the visibilities panel. Hidden panels are also
// disabled, and the frame takes the size of the shown panel so its outline follows it.
void TGLSceneControlsFrame::SetMode(TGLSceneControlsMode Value) {
    FMode = Value;
    QWidget* shown = Value == glscm_Views     ? FViewsPanel
                     : Value == glscm_Options ? FOptionsPanel
                                              : FVisibilitiesPanel;
    for (QWidget* panel : {FViewsPanel, FOptionsPanel, FVisibilitiesPanel}) {
        panel->setVisible(panel == shown);
        panel->setEnabled(panel == shown);
    }
    resize(shown->size());
    ActionVisibilityUpdate();
}

void TGLSceneControlsFrame::ActionViewModeExecute(int Index) {
    // Index comes from the captured table position, so it always lies within ViewButtons.
    if (TGLSceneFrame* view = GLSceneFrame())
        view->ZoomToFit(ViewButtons[Index].Zoom);
}

// Number is the 1-based button number; unknown numbers and a missing view read as off. The axes
// arrows count as on in every mode except gloa_None.
bool TGLSceneControlsFrame::VisibilityOn(int Number) const {
    const TGLSceneFrame* v = GLSceneFrame();
    if (!v)
        return false;
    switch (Number) {
    case 1:
        return v->MCSOriginVisible();
    case 2:
        return v->WCSOriginVisible();
    case 3:
        return v->FollowTool();
    case 4:
        return v->OriginArrowsMode() != gloa_None;
    case 5:
        return v->WorkExtentsVisible();
    case 6:
        return v->JointsLimitsVisible();
    case 7:
        return v->GridVisible();
    case 8:
        return v->ModelVisible();
    case 9:
        return v->MachineVisible();
    case 10:
        return v->ToolVisible();
    case 11:
        return v->TCPAxesReferenceVisible();
    case 12: // the rotary guides A, B, C
    case 13:
    case 14:
        // Number 12 gives guide 0 (A), 13 gives 1 (B) and 14 gives 2 (C).
        return v->RotaryGuideVisible(Number - 12);
    default:
        return false;
    }
}

// Only numbers 5, 8, 9 and 12 to 14 depend on the view or the controller. Every other number from
// 1 to 14 is enabled, and anything outside that range is not.
bool TGLSceneControlsFrame::VisibilityEnabled(int Number) const {
    const TGLSceneFrame* v = GLSceneFrame();
    if (!v)
        return false;
    switch (Number) {
    case 5:
        return v->WorkExtentsAvailable();
    case 8:
        return v->ModelAvailable();
    case 9:
        return v->MachineAvailable();
    case 12:
        return RotaryAxisOffered(v, "AAxisType");
    case 13:
        return RotaryAxisOffered(v, "BAxisType");
    case 14:
        return RotaryAxisOffered(v, "CAxisType");
    default:
        return Number >= 1 && Number <= VisibilityButtonCount;
    }
}

void TGLSceneControlsFrame::ToggleVisibility(int Number) {
    TGLSceneFrame* v = GLSceneFrame();
    // Repeats the enabled check, so a direct call for a disabled number changes nothing.
    if (!v || !VisibilityEnabled(Number))
        return;
    // The new state is the opposite of what VisibilityOn reads. For example, arrows in any mode
    // other than none count as on, so a press sets gloa_None, and a press from none sets
    // gloa_BottomLeft.
    const bool on = !VisibilityOn(Number);
    switch (Number) {
    case 1:
        v->SetMCSOriginVisible(on);
        break;
    case 2:
        v->SetWCSOriginVisible(on);
        break;
    case 3:
        v->SetFollowTool(on);
        break;
    case 4:
        v->SetOriginArrowsMode(on ? gloa_BottomLeft : gloa_None);
        break;
    case 5:
        v->SetWorkExtentsVisible(on);
        break;
    case 6:
        v->SetJointsLimitsVisible(on);
        break;
    case 7:
        v->SetGridVisible(on);
        break;
    case 8:
        v->SetModelVisible(on);
        break;
    case 9:
        v->SetMachineVisible(on);
        break;
    case 10:
        v->SetToolVisible(on);
        break;
    case 11:
        v->SetTCPAxesReferenceVisible(on);
        break;
    case 12: // the rotary guides A, B, C
    case 13:
    case 14:
        v->SetRotaryGuideVisible(Number - 12, on);
        break;
    default:
        break;
    }
    // Recolours the toggles so the pressed button shows its new checked state.
    UpdateObjects();
}

void TGLSceneControlsFrame::ActionVisibilityUpdate() {
    for (int i = 0; i < VisibilityButtonCount; ++i) {
        FVisibilityActions[size_t(i)]->Update();
        // The guide buttons follow their action also when the link missed a change.
        TAggButton* button = FVisibilityButtons[size_t(i)];
        // Indices 11 to 13 are numbers 12 to 14, the rotary guides; the button is written only
        // when it disagrees with its action.
        if (i >= 11 && button->isEnabled() != FVisibilityActions[size_t(i)]->isEnabled())
            button->setEnabled(FVisibilityActions[size_t(i)]->isEnabled());
    }
}

void TGLSceneControlsFrame::UpdateToolsList() {
    const TGLSceneFrame* view = GLSceneFrame();
    // While compiling, the grid is disabled and cut back to the fixed rows; otherwise it gets the
    // fixed rows plus one row per tool path info, or none without a manager.
    if (InCompiling()) {
        FToolsGrid->setEnabled(false);
        FToolsGrid->setRowCount(trFixedCount);
    } else {
        FToolsGrid->setEnabled(true);
        const TToolPathManager* paths = view ? view->ToolPathManager() : nullptr;
        FToolsGrid->setRowCount(trFixedCount + (paths ? paths->ToolPathInfoCount() : 0));
    }
    // Cells are drawn from live state, so a repaint is needed even when the row count is
    // unchanged.
    FToolsGrid->viewport()->update();
}

void TGLSceneControlsFrame::UpdateConfiguration() {
    UpdateTheme();
    UpdateObjects();
}

void TGLSceneControlsFrame::UpdateTheme() {
    const TUIStyleManager* style = UIStyleManager.get();
    // The options panel's background is the colour showing through the grid's one-pixel inset.
    if (style) {
        QPalette pal = FOptionsPanel->palette();
        pal.setColor(QPalette::Window, ColorToQColor(style->SceneControlsBorderColor));
        FOptionsPanel->setPalette(pal);
    }
    QFont font(FontName);
    font.setPixelSize(16);
    font.setBold(true);
    // Captions and icons in the colour the style gives the scene menu's icons: black would
    // not read on a dark theme's buttons.
    const TColor content = style ? style->SceneMenuButtonImageEnabledColor : clBlack;
    const auto styleControl = [&](TAggButton* Button, TAggButtonAction* Action, const QString& Caption,
                                  const QString& Icon) {
        // The shared style enables every button, so the action's enabled state is put back
        // immediately after.
        ApplySceneMenuButtonStyle(Button);
        // The style enables every button; an action-bound one keeps its action's state.
        Button->setEnabled(Action->isEnabled());
        Button->BeginUpdate();
        Action->setText(ZTr(Caption));
        Button->SetShowCaption(!Caption.isEmpty());
        Button->SetCaptionDisabledColor(clGray);
        Button->SetCaptionEnabledColor(content);
        // Captions of buttons without an icon are centred; icon buttons place the caption to the
        // right.
        Button->SetCaptionPosition(Icon.isEmpty() ? tatpCenter : tatpRight);
        Button->setFont(font);
        Button->SetFontColor(content);
        Button->SetImageEnabledName(Icon);
        Button->SetImageEnabledColor(content);
        Button->SetImageDisabledColor(clGray);
        Button->SetImageDisabledName(QString());
        Button->EndUpdate();
    };
    // View buttons have no icon, so their captions are centred.
    for (int i = 0; i < ViewButtonCount; ++i)
        styleControl(FViewButtons[size_t(i)], FViewActions[size_t(i)], QLatin1String(ViewButtons[i].Caption),
                     QString());
    for (int i = 0; i < VisibilityButtonCount; ++i)
        styleControl(FVisibilityButtons[size_t(i)], FVisibilityActions[size_t(i)],
                     QLatin1String(VisibilityButtons[i].Caption), QLatin1String(VisibilityButtons[i].Icon));
    // Styling shows every button; the enabled states come from the actions again.
    ActionVisibilityUpdate();
    // The shared style reset each button's colours to the plain scene menu colours, so the checked
    // colours must be applied again.
    UpdateObjects();
}

void TGLSceneControlsFrame::UpdateObjects() {
    // Without a view there is no state to show, and the buttons keep their colours.
    if (!GLSceneFrame())
        return;
    ActionVisibilityUpdate();
    const TUIStyleManager* style = UIStyleManager.get();
    // Both ends of each gradient have fallbacks for running without a style manager; there the
    // gradient is one flat colour.
    const TColor checked = style ? style->SceneMenuButtonCheckedColor : TColor(0xB6CBEA);
    const TColor unchecked = style ? style->SceneMenuButtonColor : TColor(0xF0F0F0);
    // The whole gradient follows the state, so the caption reads on all of it.
    const TColor checkedTo = style ? style->SceneMenuButtonCheckedColorTo : checked;
    const TColor uncheckedTo = style ? style->SceneMenuButtonColorTo : unchecked;
    for (int n = 1; n <= VisibilityButtonCount; ++n) {
        TAggButton* button = VisibilityButton(n);
        const bool on = VisibilityOn(n);
        button->SetButtonColor(on ? checked : unchecked);
        button->SetButtonColorTo(on ? checkedTo : uncheckedTo);
    }
}

// --- Tools grid ---------------------------------------------------------------

bool TGLSceneControlsFrame::RowAvailable(int Row) const {
    // Grid and tool rows are always available when there is a view; model and machine rows follow
    // the view; every other row, tool-path rows included, is not.
    const TGLSceneFrame* v = GLSceneFrame();
    if (!v)
        return false;
    if (Row == trModel)
        return v->ModelAvailable();
    if (Row == trMachine)
        return v->MachineAvailable();
    return Row == trGrid || Row == trTool;
}

int TGLSceneControlsFrame::RowTransparency(int Row) const {
    const TGLSceneFrame* v = GLSceneFrame();
    // Switching on -1 when there is no view falls to the default, so v is never dereferenced while
    // null and the answer is 0.
    switch (v ? Row : -1) {
    case trGrid:
        return v->GridTransparency();
    case trModel:
        return v->ModelTransparency();
    case trMachine:
        return v->MachineTransparency();
    case trTool:
        return v->ToolTransparency();
    default:
        return 0;
    }
}

// Value is passed through as given; this method enforces no range on it.
void TGLSceneControlsFrame::SetRowTransparency(int Row, int Value) {
    TGLSceneFrame* v = GLSceneFrame();
    if (!v || !RowAvailable(Row))
        return;
    switch (Row) {
    case trGrid:
        v->SetGridTransparency(Value);
        break;
    case trModel:
        v->SetModelTransparency(Value);
        break;
    case trMachine:
        v->SetMachineTransparency(Value);
        break;
    case trTool:
        v->SetToolTransparency(Value);
        break;
    default:
        break;
    }
}

void TGLSceneControlsFrame::DrawToolsCell(QPainter& Painter, const QRect& Rect, int Row, int Column,
                                          bool Selected) {
    const bool compiling = InCompiling();
    Painter.save();
    // The background is filled even while compiling or without a view, which is then all the cell
    // shows.
    Painter.fillRect(Rect, ColorToQColor(Selected && !compiling ? SelectedColor : clWindow));
    const TGLSceneFrame* v = GLSceneFrame();
    if (compiling || !v) {
        Painter.restore();
        return;
    }
    // The box of the value column, 8 pixels in from each side and 6 from top and bottom.
    const QRect box = Rect.adjusted(BoxInsetX, BoxInsetY, -BoxInsetX, -BoxInsetY);
    const auto drawBox = [&](TColor Fill, bool Disabled) {
        Painter.setPen(ColorToQColor(Disabled ? clBtnShadow : clBlack));
        Painter.setBrush(ColorToQColor(Disabled ? clBtnFace : Fill));
        // The rectangle is shrunk by one pixel because a pen-drawn rectangle covers one pixel past
        // its width and height.
        Painter.drawRect(box.adjusted(0, 0, -1, -1));
    };
    const auto drawImage = [&](bool On) {
        const QPixmap& image = *FToolsGridImages[On ? 1 : 0];
        // The image is centred in the cell and moved down one pixel.
        Painter.drawPixmap(Rect.left() + (Rect.width() - image.width()) / 2,
                           Rect.top() + (Rect.height() - image.height()) / 2 + 1, image);
    };
    const auto drawBar = [&](int Value) {
        drawBox(clBtnFace, false);
        QFont small = Painter.font();
        small.setPointSize(7);
        Painter.setFont(small);
        Painter.setPen(ColorToQColor(clWindowText));
        Painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("%1%").arg(Value));
        // The marker travels over the box width less its own width. For example, a 100-pixel box
        // at 50 percent puts the marker's left edge 96 * 50 / 100 = 48 pixels in.
        const int left = box.left() + (box.width() - MarkerWidth) * Value / 100;
        // The marker reaches MarkerOverhang pixels above and below the box.
        const QRect marker(left, box.top() - MarkerOverhang, MarkerWidth, box.height() + 2 * MarkerOverhang);
        Painter.setPen(ColorToQColor(clBlack));
        Painter.setBrush(ColorToQColor(MarkerColor));
        Painter.drawRect(marker.adjusted(0, 0, -1, -1));
    };
    const auto drawName = [&](const QString& Name, bool Greyed) {
        Painter.setPen(ColorToQColor(Greyed ? clGrayText : clWindowText));
        const QRect r = Rect.adjusted(2, 0, -2, 0);
        Painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         Painter.fontMetrics().elidedText(Name, Qt::ElideRight, r.width()));
    };

    if (Row < trFixedCount) {
        static const char* const names[trFixedCount] = {"Grid", "Model", "Machine", "Tool"};
        const bool available = RowAvailable(Row);
        // Any fixed row that is not the grid, model or tool row is read as the machine row.
        const bool visible = Row == trGrid    ? v->GridVisible()
                             : Row == trModel ? v->ModelVisible()
                             : Row == trTool  ? v->ToolVisible()
                                              : v->MachineVisible();
        // The visibility image shows on only when the row is both available and visible. An
        // unavailable row gets a disabled value box and a greyed name.
        if (Column == tcVisibility)
            drawImage(available && visible);
        else if (Column == tcValue && available)
            drawBar(RowTransparency(Row));
        else if (Column == tcValue)
            drawBox(clBtnFace, true);
        else
            drawName(ZTr(names[Row]), !available);
    } else if (const TToolPathManager* paths = v->ToolPathManager()) {
        // Tool path rows count from 0 after the fixed rows. Without an info for the row, only the
        // background is drawn.
        const TToolPathInfo* info = paths->GetToolPathInfo(Row - trFixedCount);
        if (info) {
            if (Column == tcVisibility)
                drawImage(info->Visible());
            else if (Column == tcValue)
                drawBox(info->ToolColor(), false);
            else
                drawName(QStringLiteral("T%1").arg(info->Tool()), false);
        }
    }
    Painter.restore();
}

// Nothing responds while compiling or without a view.
void TGLSceneControlsFrame::ToolsGridClickCell(int Row, int Column) {
    TGLSceneFrame* v = GLSceneFrame();
    if (InCompiling() || !v)
        return;
    if (Row < trFixedCount) {
        // On fixed rows only the visibility column reacts to a click; the transparency bar is
        // driven by the mouse handlers through the event filter.
        if (Column != tcVisibility || !RowAvailable(Row))
            return;
        switch (Row) {
        case trGrid:
            v->SetGridVisible(!v->GridVisible());
            break;
        case trModel:
            v->SetModelVisible(!v->ModelVisible());
            break;
        case trMachine:
            v->SetMachineVisible(!v->MachineVisible());
            break;
        case trTool:
            v->SetToolVisible(!v->ToolVisible());
            break;
        default:
            break;
        }
        FToolsGrid->viewport()->update();
        return;
    }
    TToolPathManager* paths = v->ToolPathManager();
    TToolPathInfo* info = paths ? paths->GetToolPathInfo(Row - trFixedCount) : nullptr;
    if (!info)
        return;
    if (Column == tcVisibility) {
        info->SetVisible(!info->Visible());
        FToolsGrid->viewport()->update();
        return;
    }
    // A click on a tool path row outside the visibility column moves the active editor to the
    // path's line, and only when the callback gives an enabled editor.
    IGCodeEditor* editor = FOnActiveGCodeEditor ? FOnActiveGCodeEditor() : nullptr;
    if (editor && editor->GetEnabled())
        editor->MoveToLineAndCenter(info->Line(), 2);
}

bool TGLSceneControlsFrame::ToolsGridKeyDown(int Key) {
    // Only Left and Right are handled; returning false lets the table process the key.
    if (InCompiling() || (Key != Qt::Key_Left && Key != Qt::Key_Right))
        return false;
    const int row = FToolsGrid->currentRow();
    // On a tool path row the key is consumed and only a repaint follows, so nothing changes there.
    if (row >= trFixedCount) {
        FToolsGrid->viewport()->update();
        return true;
    }
    // With no current row (-1) or an unavailable row, the key goes on to the table.
    if (row < 0 || !RowAvailable(row))
        return false;
    // One step per key press; for example, Right at 40 gives 41.
    SetRowTransparency(row, RowTransparency(row) + (Key == Qt::Key_Right ? 1 : -1));
    FToolsGrid->viewport()->update();
    return true;
}

void TGLSceneControlsFrame::ToolsGridMouseDown(const QPoint& At) {
    // Cleared first, so a press outside a usable bar ends any drag in progress.
    FToolsGridClickedOk = false;
    if (InCompiling())
        return;
    const QModelIndex index = FToolsGrid->indexAt(At);
    if (!index.isValid() || index.column() != tcValue || index.row() >= trFixedCount ||
        !RowAvailable(index.row()))
        return;
    const QRect cell = FToolsGrid->visualRect(index);
    // A column too narrow for its bar has nothing to drag along.
    if (cell.width() - 2 * BoxInsetX <= 0)
        return;
    // Records the row and the bar's left edge and width for the following moves, then applies the
    // press position at once.
    FToolsGridClickedRow = index.row();
    FToolsGridColorCellLeft = cell.left() + BoxInsetX;
    FToolsGridColorCellSize = cell.width() - 2 * BoxInsetX;
    FToolsGridClickedOk = true;
    ToolsGridMouseMove(At);
}

void TGLSceneControlsFrame::ToolsGridMouseMove(const QPoint& At) {
    if (!FToolsGridClickedOk)
        return;
    // The offset is clamped to the bar, and the width is never zero because ToolsGridMouseDown
    // rejects that case, so the division is defined.
    const int x = std::clamp(At.x() - FToolsGridColorCellLeft, 0, FToolsGridColorCellSize);
    // For example, a 100-pixel bar pressed 30 pixels in gives 30 * 100 / 100 = 30; anything past
    // the right end gives 100.
    SetRowTransparency(FToolsGridClickedRow, x * 100 / FToolsGridColorCellSize);
    FToolsGrid->viewport()->update();
}

// Returning true swallows the event. Grid key presses are swallowed when ToolsGridKeyDown used
// them, and otherwise only while compiling.
bool TGLSceneControlsFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FToolsGrid && Event->type() == QEvent::KeyPress) {
        if (ToolsGridKeyDown(static_cast<QKeyEvent*>(Event)->key()))
            return true;
        // Nothing moves the selection while compiling.
        return InCompiling();
    }
    if (Watched != FToolsGrid->viewport())
        return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    // After the drag handling, the press still reaches the table for selection and cellClicked,
    // except while compiling.
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (e->button() == Qt::LeftButton)
            ToolsGridMouseDown(e->position().toPoint());
        return InCompiling();
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(Event);
        if (e->buttons().testFlag(Qt::LeftButton))
            ToolsGridMouseMove(e->position().toPoint());
        return InCompiling();
    }
    // Release ends the drag, so later moves change nothing until the next press on a bar.
    case QEvent::MouseButtonRelease:
        FToolsGridClickedOk = false;
        return InCompiling();
    default:
        return QWidget::eventFilter(Watched, Event);
    }
}

/*
 * Builds the program edit page: eight button actions that all lead into ActionMainExecute, and a
 * containers area. That area's column holds the editor host above a bottom area, which holds the
 * information strip and a hideable tool bar, while a bordered machining information panel floats
 * over the right side. LayoutContainers sets the bottom height and the panel position; it runs on
 * each resize of the area (through eventFilter) and after each toggle. The enabled state of the
 * actions comes from the pure rule EvaluateProjectEditActions, fed by ReadInputs or the
 * OnReadInputs hook. UpdateConfiguration reads the edit right before the base class refreshes the
 * actions.
 */
#include "osPageProjectEditFrame.h"
#include "osStyledWidgets.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorToolsFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIDesktopManager.h"
#include "osIGCodeEditor.h"
#include "osIMachineControl.h"
#include "osMachiningInfoFrame.h"
#include "osProgramSettings.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The access-level feature that allows editing the program.
constexpr int32_t kFeatureEditGCode = 7;

// A one-pixel solid border around the machining information.
class TBorderShape : public QWidget {
public:
    using QWidget::QWidget;
    // The pen colour of the outline; UpdateTheme replaces it with the style's title background
    // colour, or with this same value when there is no style manager.
    TColor Color = 0x404040;

protected:
    // A one-pixel pen on the full rect would put its right and bottom lines just outside the
    // widget. Shrinking the rect by one keeps the whole outline visible: a 100×50 widget gets
    // lines at x 0 and 99 and at y 0 and 49.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(ColorToQColor(Color));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

// While compiling, every flag stays false. Otherwise WORK, WORK 3D and SIMULATE are on, and SAVE
// and ANALYSIS follow their own conditions. Example: CanEdit and Modified true, no run, but an
// empty FileName gives Save false. The plasma, edit tools and machining info actions are not part
// of the result, so UpdateActions never disables them.
TProjectEditEnables EvaluateProjectEditActions(const TProjectEditInputs& In) {
    TProjectEditEnables e;
    if (In.Compiling)
        return e;
    e.Work = e.Work3D = e.Simulate = true;
    e.Save = In.CanEdit && !In.InRun && In.Modified && !In.FileName.isEmpty();
    e.Analysis = !In.InRun && !In.EditorEmpty && In.CanExecuteProgramAnalysis;
    return e;
}

// The actions must exist before SetButtonsView(1), because AddViewButtons hands them to the
// buttons manager. UpdateConfiguration then sets FCanEdit and refreshes the page. Retranslating
// through the manager when one exists, or directly otherwise, gives the actions their captions at
// once.
TPageProjectEditFrame::TPageProjectEditFrame(QWidget* Parent, IMachineControl& Control,
                                             IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageProjectEditFrame"));
    CreateControls();
    SetButtonsView(1, false);
    UpdateConfiguration();
    RegisterRetranslate();
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Retranslate();
    else
        Retranslate();
}

// Switching to view 0 first leaves the buttons manager with nothing of this page, since
// AddViewButtons adds no buttons for any view but 1.
TPageProjectEditFrame::~TPageProjectEditFrame() {
    SetButtonsView(0, false);
    // The children go in the reverse order of their creation.
    delete FMachiningInfoPanel;
    delete FGCodeEditorToolsFrame;
    delete FBaseInfoFrame;
}

// Each table row pairs a member to fill with an object name. Every action's trigger calls
// ActionMainExecute with that action, and the handler tells the actions apart by pointer.
void TPageProjectEditFrame::CreateControls() {
    // clang-format off
    const struct { TAggButtonAction** Action; const char* Name; } actions[] = {
        {&FShowWorkAction,          "ShowWorkAction"},
        {&FShowWork3DAction,        "ShowWork3DAction"},
        {&FShowWorkPlasmaAction,    "ShowWorkPlasmaAction"},
        {&FShowWorkSimulateAction,  "ShowWorkSimulateAction"},
        {&FShowEditToolsAction,     "ShowEditToolsAction"},
        {&FFileSaveAction,          "FileSaveAction"},
        {&FShowMachiningInfoAction, "ShowMachiningInfoAction"},
        {&FAnalysisAction,          "AnalysisAction"},
    };
    // clang-format on
    for (const auto& a : actions) {
        // Parented to the page, so the actions are destroyed with it.
        TAggButtonAction* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1String(a.Name));
        connect(action, &QAction::triggered, this, [this, action] { ActionMainExecute(action); });
        *a.Action = action;
    }

    // Zero margins let the containers area fill the main client completely.
    auto* clientLayout = new QVBoxLayout(MainAreaClient());
    clientLayout->setContentsMargins(0, 0, 0, 0);
    FContainersArea = new QWidget(MainAreaClient());
    FContainersArea->setObjectName(QStringLiteral("ContainersArea"));
    // A resize of this area re-runs LayoutContainers through eventFilter, which keeps the floating
    // panel anchored to the right edge.
    FContainersArea->installEventFilter(this);
    clientLayout->addWidget(FContainersArea);

    auto* column = new QVBoxLayout(FContainersArea);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    FContainersAreaClient = new QWidget(FContainersArea);
    FContainersAreaClient->setObjectName(QStringLiteral("ContainersAreaClient"));
    auto* editorLayout = new QVBoxLayout(FContainersAreaClient);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the editor host all the height that the bottom area, whose height
    // LayoutContainers fixes, leaves over.
    column->addWidget(FContainersAreaClient, 1);

    FContainersAreaBottom = new QWidget(FContainersArea);
    FContainersAreaBottom->setObjectName(QStringLiteral("ContainersAreaBottom"));
    auto* bottom = new QVBoxLayout(FContainersAreaBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    column->addWidget(FContainersAreaBottom);

    FBaseInfoFrame = new TBaseInfoFrame(FControl, Desktop(), FContainersAreaBottom);
    // The strip keeps its own height; the bottom area grows by the tool bar's.
    FBaseInfoFrame->setFixedHeight(FBaseInfoFrame->height());
    bottom->addWidget(FBaseInfoFrame);
    FGCodeEditorToolsFrame = new TGCodeEditorToolsFrame(FContainersAreaBottom);
    FGCodeEditorToolsFrame->setObjectName(QStringLiteral("GCodeEditorToolsFrame"));
    // A fixed height, so LayoutContainers can add it to the strip's height when the tool bar is
    // shown.
    FGCodeEditorToolsFrame->setFixedHeight(TGCodeEditorToolsFrame::FrameHeight);
    // Null when the desktop has no active editor or when the active one is not a TGCodeEditor.
    FGCodeEditorToolsFrame->OnActiveEditor = [this]() -> TGCodeEditor* {
        return dynamic_cast<TGCodeEditor*>(FControl.ActiveGCodeEditor());
    };
    // Read again on each call, so the tool bar always sees the status of the current cycle rather
    // than a snapshot.
    FGCodeEditorToolsFrame->OnReadRunState = [this] {
        const TMachineStatus& status = FControl.Status();
        TGCodeEditorRunState state;
        state.InRun = status.InRun;
        state.Compiling = status.InCompiling;
        state.Loading = status.InProjectFileLoad;
        state.Saving = status.InProjectFileSave;
        state.EditorEmpty = status.EditorEmpty;
        return state;
    };
    bottom->addWidget(FGCodeEditorToolsFrame);
    // Starts hidden, so the first caption offers to show the tools.
    FGCodeEditorToolsFrame->hide();

    // Over the editor's right side: a sibling created after the editor's host
    // stays on top.
    FMachiningInfoPanel = new QWidget(FContainersArea);
    FMachiningInfoPanel->setObjectName(QStringLiteral("MachiningInfoPanel"));
    // The frame at (1, 1) in a panel two pixels wider and taller leaves a one-pixel ring on every
    // side for the border shape.
    FMachiningInfoFrame = new TMachiningInfoFrame(FMachiningInfoPanel, FControl);
    FMachiningInfoFrame->move(1, 1);
    AddPageFrame(FBaseInfoFrame);
    AddPageFrame(FMachiningInfoFrame);
    auto* shape = new TBorderShape(FMachiningInfoPanel);
    shape->setObjectName(QStringLiteral("MachiningInfoShape"));
    // The shape is created last and lies over the whole frame; without this it would take the
    // frame's mouse clicks.
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    FMachiningInfoShape = shape;
    FMachiningInfoPanel->resize(FMachiningInfoFrame->width() + 2, FMachiningInfoFrame->height() + 2);
    FMachiningInfoShape->setGeometry(FMachiningInfoPanel->rect());
    FMachiningInfoPanel->hide();
    // Places the bottom area and the panel once before any resize event arrives.
    LayoutContainers();
}

void TPageProjectEditFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    // Only view 1 has buttons. It gets ten slots with two blanks; the machining info button has no
    // image and centred text, while the others show images with text at the bottom.
    if (View != 1)
        return;
    // clang-format off
    Manager.AddButtons({
        TUIButtonInfo::Create(FShowWorkAction,          QStringLiteral("work"),           QStringLiteral("work"),           true, tatpBottom),
        TUIButtonInfo::Create(FShowWork3DAction,        QStringLiteral("work-3d"),        QStringLiteral("work-3d"),        true, tatpBottom),
        TUIButtonInfo::Create(FShowWorkPlasmaAction,    QStringLiteral("work-plasma"),    QStringLiteral("work-plasma"),    true, tatpBottom),
        TUIButtonInfo::Create(FShowWorkSimulateAction,  QStringLiteral("work-simulate"),  QStringLiteral("work-simulate"),  true, tatpBottom),
        TUIButtonInfo::Create(FShowEditToolsAction,     QStringLiteral("work-edit"),      QStringLiteral("work-edit"),      true, tatpBottom),
        BlankUIButtonInfo,
        TUIButtonInfo::Create(FFileSaveAction,          QStringLiteral("file-save"),      QStringLiteral("file-save"),      true, tatpBottom),
        BlankUIButtonInfo,
        TUIButtonInfo::Create(FShowMachiningInfoAction, QString(),                        QString(),                        true, tatpCenter),
        TUIButtonInfo::Create(FAnalysisAction,          QStringLiteral("gcode-analysis"), QStringLiteral("gcode-analysis"), true, tatpBottom),
    });
    // clang-format on
}

void TPageProjectEditFrame::Retranslate() {
    UpdateCaptions();
}

// Each caption is set only when it differs, because UpdateObjects calls this on every refresh.
void TPageProjectEditFrame::UpdateCaptions() {
    auto setText = [](TAggButtonAction* Action, const QString& Text) {
        if (Action->text() != Text)
            Action->setText(Text);
    };
    setText(FShowWorkAction, ZTr("WORK"));
    setText(FShowWork3DAction, ZTr("WORK 3D"));
    setText(FShowWorkPlasmaAction, ZTr("WORK PLASMA"));
    setText(FShowWorkSimulateAction, ZTr("SIMULATE"));
    // The toggle captions depend on the current visibility, which is why ActionMainExecute calls
    // UpdateCaptions after each toggle. The \r\n pairs break the text into lines on the button.
    setText(FShowEditToolsAction, ZTr(EditToolsShown() ? "HIDE EDIT\r\nTOOLS" : "SHOW EDIT\r\nTOOLS"));
    setText(FFileSaveAction, ZTr("SAVE"));
    setText(FShowMachiningInfoAction,
            ZTr(MachiningInfoShown() ? "HIDE\r\n\r\nMACHINING\r\nINFO" : "SHOW\r\n\r\nMACHINING\r\nINFO"));
    setText(FAnalysisAction, ZTr("ANALYSIS"));
}

bool TPageProjectEditFrame::EditToolsShown() const {
    // isVisibleTo the parent rather than isVisible answers from the tool bar's own hidden flag, so
    // captions and layout are right even while the page itself is not shown.
    return FGCodeEditorToolsFrame && FGCodeEditorToolsFrame->isVisibleTo(FContainersAreaBottom);
}

bool TPageProjectEditFrame::MachiningInfoShown() const {
    return FMachiningInfoPanel && FMachiningInfoPanel->isVisibleTo(FContainersArea);
}

void TPageProjectEditFrame::LayoutContainers() {
    // Example: a 40-pixel strip and a 30-pixel tool bar give a 70-pixel bottom area, or 40 while
    // the tools are hidden.
    int height = FBaseInfoFrame->height();
    if (EditToolsShown())
        height += FGCodeEditorToolsFrame->height();
    FContainersAreaBottom->setFixedHeight(height);
    // The panel sits MachiningInfoRight pixels in from the area's right edge and MachiningInfoTop
    // from its top. In a 1000-pixel-wide area, a 302-pixel-wide panel lands at x = 1000 − 38 − 302
    // = 660. Raising it keeps it over the editor host.
    FMachiningInfoPanel->move(FContainersArea->width() - MachiningInfoRight - FMachiningInfoPanel->width(),
                              MachiningInfoTop);
    FMachiningInfoPanel->raise();
}

bool TPageProjectEditFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FContainersArea && Event->type() == QEvent::Resize)
        LayoutContainers();
    // Events are always passed on, so this filter never consumes the resize.
    return TButtonsPageFrame::eventFilter(Watched, Event);
}

TProjectEditInputs TPageProjectEditFrame::ReadInputs() const {
    TProjectEditInputs in;
    in.CanEdit = FCanEdit;
    const TMachineStatus& status = FControl.Status();
    in.Compiling = status.InCompiling;
    in.InRun = status.InRun;
    in.EditorEmpty = status.EditorEmpty;
    // Nothing of the machine refuses an analysis here; the command checks the rest.
    in.CanExecuteProgramAnalysis = true;
    in.Modified = status.ProjectModified;
    in.FileName = status.ProjectFileName;
    return in;
}

// Returns early while the actions do not exist yet. The test hook replaces the machine reading,
// but CanEdit is always overwritten with the configured right.
void TPageProjectEditFrame::UpdateActions() {
    if (!FShowWorkAction)
        return;
    TProjectEditInputs in = OnReadInputs ? OnReadInputs() : ReadInputs();
    in.CanEdit = FCanEdit;
    const TProjectEditEnables e = EvaluateProjectEditActions(in);
    FShowWorkAction->setEnabled(e.Work);
    FShowWork3DAction->setEnabled(e.Work3D);
    FShowWorkSimulateAction->setEnabled(e.Simulate);
    FFileSaveAction->setEnabled(e.Save);
    FAnalysisAction->setEnabled(e.Analysis);
}

void TPageProjectEditFrame::ActionMainExecute(TAggButtonAction* Action) {
    // Checked again because ActionMainExecute is public and may be called directly, regardless of
    // the button state.
    if (!Action->isEnabled())
        return;
    if (Action == FShowWorkAction || Action == FShowWork3DAction || Action == FShowWorkSimulateAction ||
        Action == FShowWorkPlasmaAction) {
        // Each of the four work actions picks its own view mode; any of them that is not WORK,
        // WORK 3D or WORK PLASMA falls through to the simulate mode.
        Desktop().SetViewMode(Action == FShowWorkAction         ? vwmd_ProjectWork
                              : Action == FShowWork3DAction     ? vwmd_ProjectWork3D
                              : Action == FShowWorkPlasmaAction ? vwmd_ProjectWorkPlasma
                                                                : vwmd_ProjectSimulate);
    } else if (Action == FShowEditToolsAction) {
        // Toggles first, then lays out, then updates the captions, because both of the later steps
        // read the new visibility. Focus goes to the search field only when the tools have just
        // been shown.
        FGCodeEditorToolsFrame->setVisible(!EditToolsShown());
        LayoutContainers();
        UpdateCaptions();
        if (EditToolsShown())
            FGCodeEditorToolsFrame->SearchTextEdit()->setFocus();
    } else if (Action == FFileSaveAction) {
        // Saves under the file name the status currently reports.
        Desktop().ProjectFileSave(FControl.Status().ProjectFileName);
    } else if (Action == FShowMachiningInfoAction) {
        FMachiningInfoPanel->setVisible(!MachiningInfoShown());
        LayoutContainers();
        UpdateCaptions();
    } else if (Action == FAnalysisAction) {
        FControl.ExecuteProgramAnalysis();
    }
}

void TPageProjectEditFrame::UpdateAfterSoftOnShow() {
    // The base class shows first; the area's size may have changed meanwhile, so the layout is
    // redone after it.
    TButtonsPageFrame::UpdateAfterSoftOnShow();
    LayoutContainers();
}

void TPageProjectEditFrame::UpdateConfiguration() {
    const TProgramSettings* settings = FControl.ProgramSettings();
    // No settings or no access-level manager means no edit right. This must run before the base
    // call, which updates the actions that read FCanEdit.
    FCanEdit = settings && settings->AccessLevelManager &&
               settings->AccessLevelManager->IsFeatureEnabled(kFeatureEditGCode);
    // The base updates the actions, configures the alarms strip and the information frames
    // and ends with the theme and a refresh.
    TButtonsPageFrame::UpdateConfiguration();
}

void TPageProjectEditFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    const TUIStyleManager* s = UIStyleManager.get();
    // Without a style manager, fixed fallback colours are used.
    SetBackgroundColor(FContainersAreaBottom, s ? s->MainAndJogControlsBackgroundColor : TColor(0x202020));
    // The cast holds because CreateControls always makes FMachiningInfoShape a TBorderShape;
    // update() repaints it with the new colour.
    static_cast<TBorderShape*>(FMachiningInfoShape)->Color =
        s ? s->CNCInfoTitleBackgroundColor : TColor(0x404040);
    FMachiningInfoShape->update();
    UpdateFrameTheme(FGCodeEditorToolsFrame, false);
    // The refresh at the end re-reads the actions and captions under the new theme.
    UpdateObjects();
}

void TPageProjectEditFrame::UpdateObjects() {
    TButtonsPageFrame::UpdateObjects();
    UpdateActions();
    UpdateCaptions();
    // A hidden tool bar is not refreshed.
    if (EditToolsShown())
        FGCodeEditorToolsFrame->UpdateObjects();
}

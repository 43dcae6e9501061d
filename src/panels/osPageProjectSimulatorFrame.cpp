/*
 * Runs the simulator page. It has one button action per entry of kActions after spa_None,
 * addressed by TSimulatorPageAction, shown in a main view and a program view. Pure rules decide
 * the buttons, titles, captions, analysis modes and enabled states. CurrentState, or the
 * OnReadState hook, supplies the state, and FCommands carries the calls to the machine control.
 * The containers area is laid out by hand: a left column as wide as the DRO, with the read-out
 * above whatever the desktop hosts there, and a right column with the messages, the hosted view
 * and the playback bar. The information strip runs along the bottom. Resize and child-added events
 * re-run the layout.
 */
#include "osPageProjectSimulatorFrame.h"

#include "osAggButtons.h"
#include "osBaseInfoFrame.h"
#include "osCNCMessagesFrame.h"
#include "osCNCSimulatorManager.h"
#include "osDROFrame.h"
#include "osExceptionUtils.h"
#include "osIDesktopManager.h"
#include "osIGCodeEditor.h"
#include "osIMachineControl.h"
#include "osSimulatorControlsFrame.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Receives the exceptions that ExecuteAction catches.
Q_LOGGING_CATEGORY(lcSimulatorPage, "zc.panels.simulator")

// The gap between the editor's column and the right column.
constexpr int kRightMargin = 2;

// One row per action, indexed by TSimulatorPageAction. Name is the object name, also used in the
// log. Caption goes through translation, while Suffix is appended untranslated.
struct TActionDef {
    const char* Name;
    const char* Caption; // English
    const char* Suffix;  // kept as it is
};
// clang-format off
constexpr TActionDef kActions[SimulatorPageActionCount] = {
    {"",                                       "",                                ""},
    {"ProgramAction",                          "PROGRAM",                         ""},
    {"ShowWorkAction",                         "WORK",                            ""},
    {"ShowWork3DAction",                       "WORK 3D",                         ""},
    {"AnalysisMTAction",                       "ANALYSIS",                        "\r\nMT"},
    {"AnalysisRTAction",                       "ANALYSIS",                        "\r\nRT"},
    {"AnalysisRFAction",                       "ANALYSIS",                        "\r\nRF"},
    {"AnalysisRVAction",                       "ANALYSIS",                        "\r\nRV"},
    {"AnalysisRZAction",                       "ANALYSIS",                        "\r\nRZ"},
    {"BackAction",                             "BACK",                            ""},
    {"StartSimulatorFromThisLineAction",       "START\r\nFROM LINE",              ""},
    {"PlaceAndPauseSimulatorToThisLineAction", "PLACE && PAUSE\r\nTO LINE",       ""},
    {"FileNewAction",                          "NEW",                             ""},
    {"FileOpenAction",                         "OPEN",                            ""},
    {"FileSaveAction",                         "SAVE",                            ""},
    {"FileSaveAsAction",                       "SAVE AS",                         ""},
    {"LastFilesAction",                        "LAST FILES",                      ""},
};
// clang-format on

bool IsAnalysis(TSimulatorPageAction Action) {
    // Relies on the five analysis actions lying contiguously from spa_AnalysisMT to spa_AnalysisRZ
    // in the enum.
    return Action >= spa_AnalysisMT && Action <= spa_AnalysisRZ;
}

// A plain child with no layout; its geometry is always set by hand in MainAreaClientResize or
// PlaceHosted.
QWidget* MakeRegion(QWidget* Parent, const char* Name) {
    auto* w = new QWidget(Parent);
    w->setObjectName(QLatin1StringView(Name));
    return w;
}

} // namespace

// ---------------------------------------------------------------------------
// The rules.

TSimulatorPageButtons SimulatorPageViewButtons(TSimulatorButtonsView View) {
    // clang-format off
    switch (View) {
    case sibw_Main:
        // Only PROGRAM has SubView set, because it opens another button view; AddViewButtons marks
        // it with a corner triangle.
        return {{{spa_Program,             "gcode-folder",          true},
                 {spa_ShowWork,            "work",                  false},
                 {spa_ShowWork3D,          "work-3d",               false},
                 {spa_StartFromLine,       "simulator-place-start", false},
                 {spa_PlaceAndPauseToLine, "simulator-place-pause", false},
                 {spa_AnalysisMT,          "gcode-analysis",        false},
                 {spa_AnalysisRT,          "gcode-analysis",        false},
                 {spa_AnalysisRF,          "gcode-analysis",        false},
                 {spa_AnalysisRV,          "gcode-analysis",        false},
                 {spa_AnalysisRZ,          "gcode-analysis",        false}}};
    case sibw_Program:
        // The empty entries carry spa_None, for which Action returns null, so they become blank
        // buttons.
        return {{{spa_FileNew,    "file-new",     false},
                 {},
                 {spa_FileOpen,   "file-open",    false},
                 {},
                 {spa_FileSave,   "file-save",    false},
                 {spa_FileSaveAs, "file-save-as", false},
                 {},
                 {spa_LastFiles,  "mru-files",    false},
                 {},
                 {spa_Back,       "back",         false}}};
    case sibw_None:
        break;
    }
    // clang-format on
    return {};
}

// The program view's title is marked as a step down from the main view with a prefixed arrow.
QString SimulatorPageViewTitle(TSimulatorButtonsView View) {
    switch (View) {
    case sibw_Main:
        return ZTr("MAIN");
    case sibw_Program:
        return QStringLiteral("-> ") + ZTr("PROGRAM");
    case sibw_None:
        break;
    }
    return QString();
}

QString SimulatorPageActionCaption(TSimulatorPageAction Action) {
    // spa_None and anything out of range get an empty caption. Example: spa_AnalysisMT gives the
    // translation of "ANALYSIS" followed by "\r\nMT" as it is.
    if (Action <= spa_None || Action >= SimulatorPageActionCount)
        return QString();
    const TActionDef& def = kActions[Action];
    QString caption = ZTr(def.Caption) + QLatin1String(def.Suffix);
    // The buttons draw the text as it is: the doubled ampersand shows as one.
    return caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// spa_AnalysisMT, and any action that is not one of the four real modes, maps to the model tool
// path.
TToolPathMode SimulatorPageAnalysisMode(TSimulatorPageAction Action) {
    switch (Action) {
    case spa_AnalysisRT:
        return tpmd_RealTool;
    case spa_AnalysisRF:
        return tpmd_RealFeed;
    case spa_AnalysisRV:
        return tpmd_RealVelocity;
    case spa_AnalysisRZ:
        return tpmd_RealFeedZLevel;
    default:
        return tpmd_ModelTool;
    }
}

// BACK is always on. The file actions follow the desktop's flags only and stay usable while
// compiling; everything else is off during a compilation. The two line actions need the machine
// disconnected or idle, a compiled program, simulation data and samples on the caret line.
// Example: idle, compiled and with data, but the caret on a line without samples gives false.
// spa_None is never enabled.
bool SimulatorPageActionEnabled(TSimulatorPageAction Action, const TSimulatorPageState& S) {
    switch (Action) {
    case spa_None:
        return false;
    case spa_Back:
        return true;
    case spa_FileNew:
        return S.CanFileNew;
    case spa_FileOpen:
        return S.CanFileOpen;
    case spa_FileSave:
        return S.CanFileSave;
    case spa_FileSaveAs:
        return S.CanFileSaveAs;
    case spa_LastFiles:
        return S.CanLastFiles;
    default:
        break;
    }
    if (S.InCompiling)
        return false;
    if (IsAnalysis(Action))
        return !S.InRun && !S.EditorEmpty && S.CanExecuteProgramAnalysis;
    if (Action == spa_StartFromLine || Action == spa_PlaceAndPauseToLine)
        return S.CanExecuteProgramAnalysis &&
               (S.MachineState == smDisconnected || S.MachineState == smIdle) && S.Compiled && S.HasData &&
               S.CaretLineHasSamples;
    // PROGRAM, WORK, WORK 3D.
    return true;
}

// Each command captures a pointer to the control, so the control must outlive the returned
// commands. Tests can replace FCommands to watch the calls.
TSimulatorPageCommands ControlSimulatorPageCommands(IMachineControl& Control) {
    IMachineControl* control = &Control;
    TSimulatorPageCommands c;
    c.SetToolPathMode = [control](TToolPathMode Mode) { control->SetToolPathMode(Mode); };
    c.ExecuteProgramAnalysis = [control] { return control->ExecuteProgramAnalysis(); };
    c.PlaceAndPauseToLine = [control](int32_t Line) { control->SimulatorPlaceAndPauseToLine(Line); };
    c.Continue = [control] { control->SimulatorCommand(TSimulatorCommand::Continue); };
    return c;
}

// ---------------------------------------------------------------------------
// The page.

TPageProjectSimulatorFrame::TPageProjectSimulatorFrame(QWidget* Parent, IMachineControl& Control,
                                                       IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control),
      FCommands(ControlSimulatorPageCommands(Control)) {
    // Actions first, so SetButtonsView can look them up. Regions come before panels because the
    // panels are parented to them. UpdateConfiguration runs before the first Retranslate sets the
    // captions and reports the view.
    setObjectName(QStringLiteral("PageProjectSimulatorFrame"));
    CreateActions();
    CreateRegions();
    CreatePanels();
    SetButtonsView(sibw_Main, false);
    UpdateConfiguration();
    RegisterRetranslate();
    Retranslate();
}

TPageProjectSimulatorFrame::~TPageProjectSimulatorFrame() {
    // The base cannot reach this page's views from its own destructor.
    SetButtonsView(sibw_None, false);
    // The panels are deleted explicitly, in the reverse order of their creation, before Qt removes
    // the remaining children.
    delete FSimulatorControlsFrame;
    delete FDROFrame;
    // The alarms strip is the base's.
    delete FCNCMessagesFrame;
    delete FBaseInfoFrame;
}

void TPageProjectSimulatorFrame::CreateActions() {
    // The category is "Simulator" for the two line actions, "Program" for spa_FileNew and every
    // later action, and "Main" for the rest. spa_Back, which comes before spa_FileNew, is
    // therefore "Main". This relies on the file actions being last in the enum.
    for (int a = spa_None + 1; a < SimulatorPageActionCount; ++a) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1StringView(kActions[a].Name));
        const auto id = TSimulatorPageAction(a);
        action->setProperty("category",
                            id == spa_StartFromLine || id == spa_PlaceAndPauseToLine
                                ? QStringLiteral("Simulator")
                                : (id >= spa_FileNew ? QStringLiteral("Program") : QStringLiteral("Main")));
        // The id is captured by value, so each action triggers its own case in ExecuteAction.
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(a)] = action;
    }
}

void TPageProjectSimulatorFrame::CreateRegions() {
    QWidget* client = MainAreaClient();
    FContainersArea = MakeRegion(client, "ContainersArea");
    // A layout is added only when the main client has none, so the containers area fills the
    // client either way.
    if (!client->layout()) {
        auto* fill = new QVBoxLayout(client);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    client->layout()->addWidget(FContainersArea);
    FContainersAreaClient = MakeRegion(FContainersArea, "ContainersAreaClient");
    FContainersAreaClientTop = MakeRegion(FContainersAreaClient, "ContainersAreaClientTop");
    FContainersAreaRight = MakeRegion(FContainersArea, "ContainersAreaRight");
    FContainersAreaRightBottom = MakeRegion(FContainersAreaRight, "ContainersAreaRightBottom");
    FTitlePanel = MakeRegion(FContainersAreaRightBottom, "TitlePanel");
    FContainersAreaBottom = MakeRegion(FContainersArea, "ContainersAreaBottom");
    // The bottom and title regions get no filter because no event of theirs triggers a layout.
    for (QWidget* w : {FContainersArea, FContainersAreaClient, FContainersAreaRight})
        w->installEventFilter(this);
}

void TPageProjectSimulatorFrame::CreatePanels() {
    FBaseInfoFrame = new TBaseInfoFrame(FControl, Desktop(), FContainersAreaBottom);
    FCNCMessagesFrame = new TCNCMessagesFrame(FControl, FContainersAreaRight);
    // The message strip here shows no HUD user message.
    FCNCMessagesFrame->SetShowHUDUserMessage(false);
    FDROFrame = new TDROFrame(FContainersAreaClient, FControl, Desktop(), drocm_System, true, drovm_AllAxes);
    FDROFrame->move(0, 0);
    FSimulatorControlsFrame = new TSimulatorControlsFrame(FContainersAreaRightBottom, FControl);
    FSimulatorControlsFrame->move(0, 0);
    // The refresh order: information strip, messages, DRO, simulator controls.
    for (QWidget* panel : {static_cast<QWidget*>(FBaseInfoFrame), static_cast<QWidget*>(FCNCMessagesFrame),
                           static_cast<QWidget*>(FDROFrame), static_cast<QWidget*>(FSimulatorControlsFrame)})
        AddPageFrame(panel);
}

TAggButtonAction* TPageProjectSimulatorFrame::Action(TSimulatorPageAction Action) const {
    // Null for spa_None and for out-of-range values; AddViewButtons turns a null into a blank
    // button.
    return int(Action) > 0 && int(Action) < SimulatorPageActionCount ? FActions[Action] : nullptr;
}

int32_t TPageProjectSimulatorFrame::CaretLine() const {
    const IGCodeEditor* editor = FControl.ActiveGCodeEditor();
    // −1 without an active editor, which CurrentState reads as a line without samples.
    return editor ? editor->GetCaretY() : -1;
}

TSimulatorPageState TPageProjectSimulatorFrame::CurrentState() const {
    if (OnReadState)
        return OnReadState();
    TSimulatorPageState s;
    const TMachineStatus& status = FControl.Status();
    s.InCompiling = status.InCompiling;
    s.InRun = status.InRun;
    s.EditorEmpty = status.EditorEmpty;
    // The manager refuses no analysis of its own; the command checks the rest.
    s.CanExecuteProgramAnalysis = true;
    s.MachineState = status.State;
    s.Compiled = status.Compiled;
    // Without a simulator manager, HasData and CaretLineHasSamples keep their defaults.
    if (const TCNCSimulatorManager* sim = FControl.SimulatorManager()) {
        s.HasData = sim->HasData();
        const int32_t line = CaretLine();
        s.CaretLineHasSamples = line >= 0 && sim->HasLineSimlationInfo(line);
    }
    s.CanFileNew = Desktop().CanFileNew();
    s.CanFileOpen = Desktop().CanFileOpen();
    s.CanFileSave = Desktop().CanFileSave();
    s.CanFileSaveAs = Desktop().CanFileSaveAs();
    s.CanLastFiles = Desktop().CanLastFiles();
    return s;
}

// ---------------------------------------------------------------------------
// IUpdateFrame

void TPageProjectSimulatorFrame::UpdateAfterSoftOnShow() {
    // The regions are placed before the base class shows the page.
    MainAreaClientResize();
    TButtonsPageFrame::UpdateAfterSoftOnShow();
}

void TPageProjectSimulatorFrame::UpdateConfiguration() {
    // The actions, the alarms strip, the panels, the theme and the values.
    TButtonsPageFrame::UpdateConfiguration();
    // Re-laid out after the base configuration, which may change the panels' sizes.
    MainAreaClientResize();
}

void TPageProjectSimulatorFrame::UpdateObjects() {
    // The actions follow the refresh tick.
    UpdateActions();
    // The captions are refreshed on every tick too, but only changed text is set.
    UpdateCaptions();
    TButtonsPageFrame::UpdateObjects();
}

void TPageProjectSimulatorFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    // Without a style manager, the region backgrounds keep what they had.
    if (const TUIStyleManager* s = UIStyleManager.get()) {
        for (QWidget* region : {FContainersAreaClient, FContainersArea, FContainersAreaRight})
            SetBackgroundColor(region, s->AxisBackgroundColor);
        SetBackgroundColor(FContainersAreaBottom, s->BaseInfoColor);
        SetBackgroundColor(FContainersAreaRightBottom, s->CNCInfoBackgroundColor);
        SetBackgroundColor(FTitlePanel, s->CNCInfoTitleBackgroundColor);
    }
}

// ---------------------------------------------------------------------------
// Actions

void TPageProjectSimulatorFrame::UpdateActions() {
    // Nothing to update until CreateActions has filled the array. The state is read once for the
    // whole pass, and setEnabled is called only on a change.
    if (!FActions[spa_Back])
        return;
    const TSimulatorPageState state = CurrentState();
    for (int a = spa_None + 1; a < SimulatorPageActionCount; ++a) {
        const bool enabled = SimulatorPageActionEnabled(TSimulatorPageAction(a), state);
        if (FActions[size_t(a)]->isEnabled() != enabled)
            FActions[size_t(a)]->setEnabled(enabled);
    }
}

void TPageProjectSimulatorFrame::UpdateCaptions() {
    for (int a = spa_None + 1; a < SimulatorPageActionCount; ++a) {
        const QString text = SimulatorPageActionCaption(TSimulatorPageAction(a));
        if (FActions[size_t(a)]->text() != text)
            FActions[size_t(a)]->setText(text);
    }
}

void TPageProjectSimulatorFrame::Retranslate() {
    UpdateCaptions();
    // A language change must also re-report the view, because its title is translated text.
    UpdateButtonsViewReport();
}

QString TPageProjectSimulatorFrame::ButtonsViewTitle(int View) const {
    return SimulatorPageViewTitle(TSimulatorButtonsView(View));
}

void TPageProjectSimulatorFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    // A null action becomes a blank slot. Buttons that open a sub-view get the corner triangle.
    for (const TSimulatorPageButton& b : SimulatorPageViewButtons(TSimulatorButtonsView(View))) {
        TAggButtonAction* action = Action(b.Action);
        if (!action) {
            Manager.AddButton(BlankUIButtonInfo);
            continue;
        }
        Manager.AddButton(TUIButtonInfo::Create(action, QString(), QLatin1StringView(b.Image), true,
                                                tatpBottom, b.SubView ? tadtRightTopTriangle : tadtNone));
    }
}

void TPageProjectSimulatorFrame::ExecuteAction(TSimulatorPageAction Action) {
    // The enabled check is repeated, since a trigger can come from outside the buttons.
    TAggButtonAction* action = this->Action(Action);
    if (!action || !action->isEnabled())
        return;
    try {
        switch (Action) {
        case spa_None:
            return;
        case spa_Program:
            SetButtonsView(sibw_Program, false);
            return;
        case spa_Back:
            SetButtonsView(sibw_Main, false);
            return;
        case spa_ShowWork:
        case spa_ShowWork3D:
            Desktop().SetViewMode(Action == spa_ShowWork ? vwmd_ProjectWork : vwmd_ProjectWork3D);
            return;
        case spa_AnalysisMT:
        case spa_AnalysisRT:
        case spa_AnalysisRF:
        case spa_AnalysisRV:
        case spa_AnalysisRZ:
            // The tool path mode is set before the analysis runs, so the analysis uses the chosen
            // mode.
            FCommands.SetToolPathMode(SimulatorPageAnalysisMode(Action));
            FCommands.ExecuteProgramAnalysis();
            return;
        case spa_PlaceAndPauseToLine:
        case spa_StartFromLine:
            // Both line actions place and pause at the caret line; START FROM LINE then continues
            // from there. The controls frame is refreshed at once instead of waiting for the next
            // tick.
            FCommands.PlaceAndPauseToLine(CaretLine());
            if (Action == spa_StartFromLine)
                FCommands.Continue();
            UpdateFrameObjects(FSimulatorControlsFrame, false);
            return;
        case spa_FileNew:
        case spa_FileOpen:
        case spa_FileSave:
        case spa_FileSaveAs:
        case spa_LastFiles:
            if (Action == spa_FileNew)
                Desktop().FileNew();
            else if (Action == spa_FileOpen)
                Desktop().FileOpen(vwmd_ProjectSimulate);
            else if (Action == spa_FileSave)
                Desktop().FileSave();
            else if (Action == spa_FileSaveAs)
                Desktop().FileSaveAs(vwmd_ProjectSimulate);
            else
                Desktop().LastFiles(vwmd_ProjectSimulate);
            // After any file action, the buttons return to the main view.
            SetButtonsView(sibw_Main, false);
            return;
        }
    } catch (...) {
        // Any exception from a command or the desktop is logged with the action's name and goes no
        // further.
        qCWarning(lcSimulatorPage).noquote()
            << "Simulator page:" << kActions[Action].Name << "raised:" << CurrentExceptionText();
    }
}

// ---------------------------------------------------------------------------
// Layout

bool TPageProjectSimulatorFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // A resize of the whole area redoes the full layout. A resize of either column only re-places
    // what the columns host, and a child added to a column is re-placed after the event loop's
    // next pass. The event is always passed on to the base class.
    if (Event->type() == QEvent::Resize) {
        if (Watched == FContainersArea)
            MainAreaClientResize();
        else if (Watched == FContainersAreaClient || Watched == FContainersAreaRight)
            PlaceHosted();
    } else if (Event->type() == QEvent::ChildAdded &&
               (Watched == FContainersAreaClient || Watched == FContainersAreaRight)) {
        // The desktop lays the editor or the 3D view over the whole host after adding it.
        QTimer::singleShot(0, this, [this] { PlaceHosted(); });
    }
    return TButtonsPageFrame::eventFilter(Watched, Event);
}

void TPageProjectSimulatorFrame::MainAreaClientResize() {
    // Until all three panels exist there is nothing to measure.
    if (!FDROFrame || !FBaseInfoFrame || !FSimulatorControlsFrame)
        return;
    // Example: an area of 1200×800, a 60-pixel strip and a 500-pixel-wide DRO put the bottom area
    // at y 740, the left column at 500×740, and the right column at x 502 with width 698. The
    // clamps keep the sizes at 0 in a too-small area.
    const QSize area = FContainersArea->size();
    const int bottomHeight = FBaseInfoFrame->height();
    const int droWidth = FDROFrame->width();
    const int height = std::max(0, area.height() - bottomHeight);
    FContainersAreaBottom->setGeometry(0, height, area.width(), bottomHeight);
    FBaseInfoFrame->setGeometry(0, 0, area.width(), bottomHeight);
    FContainersAreaClient->setGeometry(0, 0, droWidth, height);
    const int rightWidth = std::max(0, area.width() - droWidth - kRightMargin);
    FContainersAreaRight->setGeometry(droWidth + kRightMargin, 0, rightWidth, height);
    PlaceHosted();
}

void TPageProjectSimulatorFrame::PlaceHosted() {
    if (!FDROFrame || !FSimulatorControlsFrame)
        return;
    // Left: the read-out on top, whatever the desktop put here (the editor) under it.
    const QRect client = FContainersAreaClient->rect();
    // The top region is a band as high as the DRO, behind it; raising the DRO keeps it over any
    // hosted widget.
    const int droHeight = FDROFrame->height();
    FContainersAreaClientTop->setGeometry(0, 0, client.width(), droHeight);
    FDROFrame->raise();
    // Right: the message strip, the playback bar centred at the bottom, the 3D view
    // between them.
    const QRect right = FContainersAreaRight->rect();
    const int top = FCNCMessagesFrame->height();
    const int controlsHeight = FSimulatorControlsFrame->height();
    FCNCMessagesFrame->setGeometry(0, 0, right.width(), top);
    FContainersAreaRightBottom->setGeometry(0, std::max(0, right.height() - controlsHeight), right.width(),
                                            controlsHeight);
    FTitlePanel->setGeometry(0, 0, right.width(), TSimulatorControlsFrame::TitleHeight);
    // Centred horizontally in the bottom region, above the title strip of TitleHeight.
    FSimulatorControlsFrame->move((right.width() - FSimulatorControlsFrame->width()) / 2, 0);
    FSimulatorControlsFrame->raise();
    // Every child widget of Host that is neither a top-level window nor one of the page's own
    // widgets gets Rect. This is how the editor and the 3D view, which the desktop adds, come to
    // fill the free space.
    auto place = [](QWidget* Host, std::initializer_list<QWidget*> Own, const QRect& Rect) {
        for (QObject* child : Host->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w->isWindow() || std::find(Own.begin(), Own.end(), w) != Own.end())
                continue;
            w->setGeometry(Rect);
        }
    };
    // Example: a 740-pixel-high column with a 300-pixel DRO gives hosted widgets the rect (0, 300,
    // 500, 440).
    place(FContainersAreaClient, {FDROFrame, FContainersAreaClientTop},
          QRect(0, droHeight, client.width(), std::max(0, client.height() - droHeight)));
    // Example: a 698×740 right column with a 40-pixel message strip and a 120-pixel bar puts the
    // bar at y 620 and gives hosted widgets (0, 40, 698, 580).
    place(FContainersAreaRight, {FCNCMessagesFrame, FContainersAreaRightBottom},
          QRect(0, top, right.width(), std::max(0, right.height() - top - controlsHeight)));
}

/*
 * Edits the work-coordinate parameters on a private copy of the run's NGC parameter table. The
 * page shows a read-out, the editing grid and jog controls in a left column, with a hosted 3D view
 * on the right. The constructor clones the run table and notes its values in FSeen; each
 * UpdateObjects then pulls into the copy only the values the run changed since last noted, before
 * refreshing the actions. Two button views drive it: MAIN with EDIT and END, and EDIT, where the
 * grid may edit and reset, SAVE and CANCEL are offered. SAVE sends the active origin to the board
 * when linked and writes the page's parameters to file; CANCEL reloads the copy from the run.
 */
#include "osPageWorkCoordinatesEditFrame.h"

#include "osAggButtons.h"
#include "osDesktopFrame.h"
#include "osDialogUtils.h"
#include "osDROFrame.h"
#include "osExceptionUtils.h"
#include "osIDesktopManager.h"
#include "osIMachineControl.h"
#include "osJogControlsFrame.h"
#include "osNGCParameters.h"
#include "osProjectManager.h"
#include "osStyledWidgets.h"
#include "osTranslate.h"
#include "osUIButtonsManager.h"
#include "osUIStyleManager.h"
#include "osWorkCoordinatesFrame.h"
#include "osWorkOriginWriter.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Receives warnings from failed actions and from saves that did not go through.
Q_LOGGING_CATEGORY(lcWorkCoordinatesPage, "zc.panels.workcoordinates.page")

// The grid is this much narrower than the read-out above it.
constexpr int kGridNarrower = 6;
// The gap between the left column and the 3D view.
constexpr int kRightMargin = 2;

// Name becomes the action's object name and appears in the warning when an action throws. Caption
// passes through ZTr when shown, and \r\n splits it over two lines. The table is indexed by
// TWorkCoordinatesAction, so entry 0 stands for wca_None.
struct TActionDef {
    const char* Name;
    const char* Caption; // English
};
// clang-format off
constexpr TActionDef kActions[WorkCoordinatesActionCount] = {
    {"",                ""},
    {"EditAction",      "EDIT"},
    {"EndAction",       "END"},
    {"ResetLineAction", "RESET\r\nLINE"},
    {"ResetAllAction",  "RESET\r\nALL"},
    {"SaveAction",      "SAVE"},
    {"CancelAction",    "CANCEL"},
};
// clang-format on

const char* const kAxisNames[6] = {"X", "Y", "Z", "A", "B", "C"};

// A region is identified only by its object name. The name of the right region must match the
// GLSceneHost string set in RegisterWorkCoordinatesPage.
QWidget* MakeRegion(QWidget* Parent, const char* Name) {
    auto* w = new QWidget(Parent);
    w->setObjectName(QLatin1StringView(Name));
    return w;
}

// Equal, NaN included: a parameter left at NaN has not changed.
bool SameValue(double A, double B) {
    // NaN never equals itself, so without the second test a parameter left at NaN would count as
    // changed on every update and refresh the grid each time.
    return A == B || (std::isnan(A) && std::isnan(B));
}

} // namespace

// ---- rules -----------------------------------------------------------------------------

TWorkCoordinatesPageButtons WorkCoordinatesViewButtons(TWorkCoordinatesButtonsView View) {
    // clang-format off
    switch (View) {
    case wcbw_Main:
        // Ten slots: EDIT in the first with the sub-view marker, END in the last, the rest blank.
        return {{{wca_Edit, "edit", true}, {}, {}, {}, {}, {}, {}, {}, {}, {wca_End, "back-to-menu", false}}};
    case wcbw_Edit:
        // The resets take slots 0 and 1, SAVE and CANCEL slots 8 and 9.
        return {{{wca_ResetLine, "reset-line",  false},
                 {wca_ResetAll,  "reset-all",   false},
                 {}, {}, {}, {}, {}, {},
                 {wca_Save,      "data-save",   false},
                 {wca_Cancel,    "data-cancel", false}}};
    case wcbw_None:
        break;
    }
    // clang-format on
    return {};
}

// MAIN is plain, EDIT comes under an arrow, and NONE gives an empty title.
QString WorkCoordinatesViewTitle(TWorkCoordinatesButtonsView View) {
    switch (View) {
    case wcbw_Main:
        return ZTr("MAIN");
    case wcbw_Edit:
        return QStringLiteral("-> ") + ZTr("EDIT");
    case wcbw_None:
        break;
    }
    return QString();
}

QString WorkCoordinatesActionCaption(TWorkCoordinatesAction Action) {
    // Guards the table index: wca_None and any out-of-range value give an empty caption.
    if (Action <= wca_None || Action >= WorkCoordinatesActionCount)
        return QString();
    return ZTr(kActions[Action].Caption);
}

// While the grid's editor is open, the resets, CANCEL and SAVE are disabled, and SAVE also needs
// the grid's CanSave. EDIT and END stay enabled.
bool WorkCoordinatesActionEnabled(TWorkCoordinatesAction Action, bool EditorOpen, bool CanSave) {
    switch (Action) {
    case wca_None:
        return false;
    case wca_Edit:
    case wca_End:
        return true;
    case wca_ResetLine:
    case wca_ResetAll:
    case wca_Cancel:
        return !EditorOpen;
    case wca_Save:
        return !EditorOpen && CanSave;
    }
    return false;
}

// The page is built on demand through Create and registered for the work-coordinates view mode.
void RegisterWorkCoordinatesPage() {
    TDesktopViewPage page;
    page.Create = [](QWidget* Parent, IMachineControl& Control, IDesktopManager& Desktop) -> QWidget* {
        return new TPageWorkCoordinatesEditFrame(Parent, Control, Desktop);
    };
    // Edits not saved go with the page.
    page.FreeOnLeave = true;
    // Must match the object name given to the right region in CreateRegions.
    page.GLSceneHost = QStringLiteral("ContainersAreaRight");
    page.OwnCamera = true;
    RegisterDesktopView(vwmd_WorkCoordinatesEdit, page);
}

// ---- the page --------------------------------------------------------------------------

TPageWorkCoordinatesEditFrame::TPageWorkCoordinatesEditFrame(QWidget* Parent, IMachineControl& Control,
                                                             IDesktopManager& Desktop)
    : TButtonsPageFrame(Control, Desktop, Parent), FControl(Control) {
    setObjectName(QStringLiteral("PageWorkCoordinatesEditFrame"));
    // The copy is made before the panels because the grid is built on *FNGCParameters. Without a
    // run table it starts as a new, empty table.
    const TNGCParameters* run = FControl.NGCParameters();
    FNGCParameters.reset(run ? run->Clone() : new TNGCParameters());
    // FSeen must be filled before any UpdateObjects, since TakeOutsideChanges indexes it by
    // parameter position.
    NoteRunValues();
    // Actions must exist before a buttons view is set, because AddViewButtons maps each button to
    // its action.
    CreateActions();
    CreateRegions();
    CreatePanels();
    SetButtonsView(wcbw_Main, false);
    UpdateConfiguration();
    RegisterRetranslate();
    // Sets the captions, which CreateActions leaves unset.
    Retranslate();
}

TPageWorkCoordinatesEditFrame::~TPageWorkCoordinatesEditFrame() {
    // The base cannot reach this page's views from its own destructor.
    SetButtonsView(wcbw_None, false);
    // The panels are deleted in the reverse of their creation order: jog, grid, then read-out.
    delete FJogControlsFrame;
    delete FWorkCoordinatesFrame;
    delete FDROFrame;
}

void TPageWorkCoordinatesEditFrame::CreateActions() {
    // Creates one action per id from 1 upward, stored at its own index. Each lambda captures its
    // id by value, so a trigger runs that action.
    for (int a = wca_None + 1; a < WorkCoordinatesActionCount; ++a) {
        auto* action = new TAggButtonAction(this);
        action->setObjectName(QLatin1StringView(kActions[a].Name));
        const auto id = TWorkCoordinatesAction(a);
        connect(action, &QAction::triggered, this, [this, id] { ExecuteAction(id); });
        FActions[size_t(a)] = action;
    }
}

void TPageWorkCoordinatesEditFrame::CreateRegions() {
    QWidget* client = MainAreaClient();
    FContainersArea = MakeRegion(client, "ContainersArea");
    // A vertical layout makes the containers area fill the client, created only if the client has
    // none. The two regions inside have no layout and are placed by MainAreaClientResize.
    if (!client->layout()) {
        auto* fill = new QVBoxLayout(client);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    client->layout()->addWidget(FContainersArea);
    FContainersAreaClient = MakeRegion(FContainersArea, "ContainersAreaClient");
    FContainersAreaRight = MakeRegion(FContainersArea, "ContainersAreaRight");
    // Resizes of these two widgets reach eventFilter, which redoes the layout or refits the 3D
    // view.
    for (QWidget* w : {FContainersArea, FContainersAreaRight})
        w->installEventFilter(this);
}

void TPageWorkCoordinatesEditFrame::CreatePanels() {
    // The read-out sits at the origin; the grid and jog controls get their places from
    // MainAreaClientResize.
    FDROFrame = new TDROFrame(FContainersAreaClient, FControl, Desktop(), drocm_System, false, drovm_AllAxes);
    FDROFrame->move(0, 0);
    // The grid edits the page's copy, never the run table directly.
    FWorkCoordinatesFrame = new TWorkCoordinatesFrame(FContainersAreaClient, FControl, *FNGCParameters);
    FJogControlsFrame = new TJogControlsFrame(FContainersAreaClient, FControl);
    for (QWidget* panel : {static_cast<QWidget*>(FDROFrame), static_cast<QWidget*>(FJogControlsFrame),
                           static_cast<QWidget*>(FWorkCoordinatesFrame)})
        AddPageFrame(panel);
}

TAggButtonAction* TPageWorkCoordinatesEditFrame::Action(TWorkCoordinatesAction Action) const {
    // Returns null for wca_None and out-of-range ids; AddViewButtons turns these into blank
    // buttons and ExecuteAction ignores them.
    return int(Action) > 0 && int(Action) < WorkCoordinatesActionCount ? FActions[Action] : nullptr;
}

// ---- keeping up with the run's table ---------------------------------------------------

void TPageWorkCoordinatesEditFrame::NoteRunValues() {
    // Records, for each page parameter, the run table's value, or the copy's value when there is
    // no run table. FSeen stays aligned by index with WorkCoordinatesPageParameters.
    const TNGCParameters* run = FControl.NGCParameters();
    const std::vector<int32_t>& ids = WorkCoordinatesPageParameters();
    FSeen.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        FSeen[i] = run ? run->GetValue(ids[i]) : FNGCParameters->GetValue(ids[i]);
}

// Only values the run changed since they were noted enter the copy, and such a change replaces
// that parameter even if it was edited on the page. For example, FSeen[i] = 10 and run 12 sets the
// copy and FSeen[i] to 12 and refreshes the grid.
void TPageWorkCoordinatesEditFrame::TakeOutsideChanges() {
    const TNGCParameters* run = FControl.NGCParameters();
    if (!run)
        return;
    const std::vector<int32_t>& ids = WorkCoordinatesPageParameters();
    bool taken = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        const double now = run->GetValue(ids[i]);
        if (SameValue(now, FSeen[i]))
            continue;
        FSeen[i] = now;
        FNGCParameters->SetValue(ids[i], now);
        taken = true;
    }
    // The grid is refreshed once, however many values changed.
    if (taken && FWorkCoordinatesFrame)
        FWorkCoordinatesFrame->Refresh();
}

// ---- IUpdateFrame ----------------------------------------------------------------------

void TPageWorkCoordinatesEditFrame::UpdateAfterSoftOnShow() {
    // The layout is fixed before the base's on-show update.
    MainAreaClientResize();
    TButtonsPageFrame::UpdateAfterSoftOnShow();
}

void TPageWorkCoordinatesEditFrame::UpdateConfiguration() {
    // The actions, the alarms strip, the panels, the theme and the values.
    TButtonsPageFrame::UpdateConfiguration();
    MainAreaClientResize();
}

void TPageWorkCoordinatesEditFrame::UpdateObjects() {
    // Outside changes enter the copy before the base update refreshes the panels.
    TakeOutsideChanges();
    // The read-out's height is taken before the base update, to compare with afterwards.
    const int droHeight = FDROFrame ? FDROFrame->height() : 0;
    TButtonsPageFrame::UpdateObjects();
    // The read-out's height follows the configured axes.
    if (FDROFrame && FDROFrame->height() != droHeight)
        MainAreaClientResize();
    // After the grid's refresh, which sets what SAVE may do.
    UpdateActions();
}

void TPageWorkCoordinatesEditFrame::UpdateTheme() {
    TButtonsPageFrame::UpdateTheme();
    // Without a style manager the regions keep their colours.
    if (const TUIStyleManager* s = UIStyleManager.get())
        for (QWidget* region : {FContainersArea, FContainersAreaClient, FContainersAreaRight})
            SetBackgroundColor(region, s->AxisBackgroundColor);
    // The layout is redone because the grid's height can come from the style's
    // WorkCoordinatesHeight.
    MainAreaClientResize();
}

// ---- actions ---------------------------------------------------------------------------

void TPageWorkCoordinatesEditFrame::UpdateActions() {
    // Returns early until the actions and the grid exist; FActions[wca_End] stands for the whole
    // set. setEnabled is called only when the state differs.
    if (!FActions[wca_End] || !FWorkCoordinatesFrame)
        return;
    const bool editorOpen = FWorkCoordinatesFrame->EditorOpen();
    const bool canSave = FWorkCoordinatesFrame->CanSave();
    for (int a = wca_None + 1; a < WorkCoordinatesActionCount; ++a) {
        const bool enabled = WorkCoordinatesActionEnabled(TWorkCoordinatesAction(a), editorOpen, canSave);
        if (FActions[size_t(a)]->isEnabled() != enabled)
            FActions[size_t(a)]->setEnabled(enabled);
    }
}

void TPageWorkCoordinatesEditFrame::UpdateCaptions() {
    // The text is set only when it differs, as in UpdateActions.
    for (int a = wca_None + 1; a < WorkCoordinatesActionCount; ++a) {
        const QString text = WorkCoordinatesActionCaption(TWorkCoordinatesAction(a));
        if (FActions[size_t(a)]->text() != text)
            FActions[size_t(a)]->setText(text);
    }
}

void TPageWorkCoordinatesEditFrame::Retranslate() {
    // Captions come first, then the view report with its translated title.
    UpdateCaptions();
    UpdateButtonsViewReport();
}

QString TPageWorkCoordinatesEditFrame::ButtonsViewTitle(int View) const {
    return WorkCoordinatesViewTitle(TWorkCoordinatesButtonsView(View));
}

void TPageWorkCoordinatesEditFrame::AddViewButtons(int View, TUIButtonsManager& Manager) {
    // Each slot becomes a button. An id with no action adds a blank button, and SubView entries
    // get the top-right triangle marker.
    for (const TWorkCoordinatesPageButton& b :
         WorkCoordinatesViewButtons(TWorkCoordinatesButtonsView(View))) {
        TAggButtonAction* action = Action(b.Action);
        if (!action) {
            Manager.AddButton(BlankUIButtonInfo);
            continue;
        }
        Manager.AddButton(TUIButtonInfo::Create(action, QString(), QLatin1StringView(b.Image), true,
                                                tatpBottom, b.SubView ? tadtRightTopTriangle : tadtNone));
    }
}

void TPageWorkCoordinatesEditFrame::ButtonsViewChanged(int View) {
    // The grid accepts edits only while the EDIT view is shown, so CANCEL's return to MAIN ends
    // editing.
    if (FWorkCoordinatesFrame)
        FWorkCoordinatesFrame->SetCanEdit(View == wcbw_Edit);
}

void TPageWorkCoordinatesEditFrame::ExecuteAction(TWorkCoordinatesAction Action) {
    // The enabled state is recomputed from the grid before the check, so the check reflects the
    // current editor and save state rather than the last update's.
    UpdateActions();
    TAggButtonAction* action = this->Action(Action);
    if (!action || !action->isEnabled())
        return;
    try {
        switch (Action) {
        case wca_None:
            return;
        case wca_Edit:
            SetButtonsView(wcbw_Edit, false);
            return;
        case wca_End:
            Desktop().SetViewMode(vwmd_Home);
            return;
        case wca_ResetLine:
            // Resets the grid's current row.
            FWorkCoordinatesFrame->ResetLine(FWorkCoordinatesFrame->CurrentRow());
            return;
        case wca_ResetAll:
            FWorkCoordinatesFrame->ResetAll();
            return;
        case wca_Cancel:
            // With a run table, the copy is reloaded from it and FSeen renoted, discarding the
            // edits. Without one the copy stays as it is; either way the grid is refreshed and
            // MAIN is shown.
            if (const TNGCParameters* run = FControl.NGCParameters()) {
                FNGCParameters->Assign(*run);
                NoteRunValues();
            }
            FWorkCoordinatesFrame->Refresh();
            SetButtonsView(wcbw_Main, false);
            return;
        case wca_Save:
            // The page goes home only when the board and the file took everything; else it
            // stays in EDIT so that SAVE can be repeated.
            if (Save())
                Desktop().SetViewMode(vwmd_Home);
            return;
        }
    } catch (...) {
        qCWarning(lcWorkCoordinatesPage).noquote()
            << "Work coordinates page:" << kActions[Action].Name << "raised:" << CurrentExceptionText();
    }
}

bool TPageWorkCoordinatesEditFrame::Save() {
    // Returns false with no message when either the run table or the project manager is missing.
    if (!FControl.NGCParameters() || !FControl.ProjectManager())
        return false;
    QStringList problems;
    // A link in error is still this board's: saving only the file there would go home as
    // if the board had the new origin, so the write is tried and its refusal told.
    const TConnectionState link = FControl.Status().ConnectionState;
    // In any other link state the board is skipped and only the file is written.
    if (link == cncs_Connected || link == cncs_Error) {
        int32_t number = 0;
        std::array<int32_t, 6> offsets{};
        int bad = -1;
        // Fills the origin number and six offsets from the copy. On failure, bad = -1 means no
        // active system; otherwise it indexes kAxisNames, so bad = 2 names Z.
        if (!WorkOriginMicrometres(*FNGCParameters, number, offsets, bad)) {
            // Nothing is written: the board and the file keep agreeing.
            qCWarning(lcWorkCoordinatesPage)
                << "Work coordinates: the active origin cannot be sent, axis" << bad;
            ShowErrorMessage(
                ZTr("WORK COORDINATES"), ZTr("Press OK button to continue"),
                bad < 0 ? ZTr("No work coordinate system is active.")
                        : FormatS(ZTr("The work offset of the %s axis cannot be sent to the CNC board."),
                                  {QLatin1String(kAxisNames[bad])}),
                QString());
            return false;
        }
        // Any count below 7 adds a problem naming WorkOriginSymbol of that count. The file is
        // written regardless.
        const int written = FControl.WriteWorkOrigin(number, offsets);
        if (written < 7)
            problems << FormatS(ZTr("The CNC board did not take %s."),
                                {QLatin1String(WorkOriginSymbol(written))});
    }
    // Only the page's parameters: what changed elsewhere in the rest of the table stays.
    QString file;
    // file receives the name that the message shows when writing fails.
    if (!FControl.ApplyWorkOrigins(*FNGCParameters, WorkCoordinatesPageParameters(), file))
        problems << FormatS(ZTr("The file ' %s ' could not be saved."), {file});
    // Runs whether or not anything failed, so the run's present values count as seen and are not
    // pulled back as outside changes on the next update.
    NoteRunValues();
    if (problems.isEmpty())
        return true;
    qCWarning(lcWorkCoordinatesPage).noquote()
        << "Work coordinates not saved:" << problems.join(QStringLiteral("; "));
    // Every problem goes into a single message, board and file together.
    ShowErrorMessage(ZTr("WORK COORDINATES"), ZTr("Press OK button to continue"),
                     problems.join(QStringLiteral("\\n")), QString());
    return false;
}

// ---- layout ----------------------------------------------------------------------------

bool TPageWorkCoordinatesEditFrame::eventFilter(QObject* Watched, QEvent* Event) {
    // A resize of the containers area redoes the whole layout; a resize of the right region only
    // refits the hosted widgets.
    if (Event->type() == QEvent::Resize) {
        if (Watched == FContainersArea)
            MainAreaClientResize();
        else if (Watched == FContainersAreaRight)
            PlaceHosted();
    } else if (Event->type() == QEvent::ChildAdded && Watched == FContainersAreaRight) {
        // The desktop lays the 3D view over the whole host after adding it.
        QTimer::singleShot(0, this, [this] { PlaceHosted(); });
    }
    // Events always go on to the base filter, none are consumed here.
    return TButtonsPageFrame::eventFilter(Watched, Event);
}

// Example: area 1000×700, read-out 400 wide and 180 high. The left column is 0,0,400,700 and the
// right region is x 402, width 598. Jog controls 200 high sit at y 500, so top is 180 and room is
// 320. A style height of 250 gives the grid 3,180,394,250; with no style height it gets 320.
void TPageWorkCoordinatesEditFrame::MainAreaClientResize() {
    if (!FDROFrame || !FWorkCoordinatesFrame || !FJogControlsFrame)
        return;
    const QSize area = FContainersArea->size();
    const int droWidth = FDROFrame->width();
    FContainersAreaClient->setGeometry(0, 0, droWidth, area.height());
    const int rightWidth = std::max(0, area.width() - droWidth - kRightMargin);
    FContainersAreaRight->setGeometry(droWidth + kRightMargin, 0, rightWidth, area.height());
    const int jogHeight = FJogControlsFrame->height();
    FJogControlsFrame->move(0, area.height() - jogHeight);
    const int top = FDROFrame->geometry().bottom() + 1;
    const int room = std::max(0, area.height() - jogHeight - top);
    const TUIStyleManager* s = UIStyleManager.get();
    const int height = s && s->WorkCoordinatesHeight > 0 ? std::min(s->WorkCoordinatesHeight, room) : room;
    FWorkCoordinatesFrame->setGeometry(kGridNarrower / 2, top, std::max(0, droWidth - kGridNarrower), height);
    PlaceHosted();
}

void TPageWorkCoordinatesEditFrame::PlaceHosted() {
    // Every child widget that is not a window, such as the hosted 3D view, is sized to fill the
    // right region.
    const QRect r = FContainersAreaRight->rect();
    for (QObject* child : FContainersAreaRight->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow())
            w->setGeometry(r);
    }
}

#include "osDesktopFrame.h"

#include "osAboutView.h"
#include "osAccessLevelView.h"
#include "osAggButtons.h"
#include "osAPIVMManager.h"
#include "osApplicationDimmer.h"
#include "osBaseInfoFrame.h"
#include "osBesideMainThread.h"
#include "osCarouselView.h"
#include "osControllerSettings.h"
#include "osDesktopActions.h"
#include "osDesktopLog.h"
#include "osDesktopSceneFeed.h"
#include "osDesktopViewStates.h"
#include "osDialogUtils.h"
#include "osExceptionUtils.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorFrame.h"
#include "osGLSceneControlsFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneMenuFrame.h"
#include "osGLSceneViewer.h"
#include "osGNUGetTextUtils.h"
#include "osIMachineControl.h"
#include "osIUpdateFrame.h"
#include "osIUpdateManager.h"
#include "osKeyboardState.h"
#include "osMainMenuFrame.h"
#include "osMainThread.h"
#include "osPageHomeFrame.h"
#include "osPlasmaInfoFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osProjectPreviewFrame.h"
#include "osScan3DActivityManager.h"
#include "osScan3DSceneView.h"
#include "osStartup.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUnitsUtils.h"
#include "osVMManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The refresh period of the screen.
constexpr int UpdateIntervalMs = 50;
// Height of the main menu's band until the menu tells its own.
constexpr int MainAreaTopHeight = 60;
constexpr int EditorHeight = 400;

// The customize folder's files that replace built-in icons, in load order.
QStringList CustomIconNames() {
    QStringList names;
    for (int i = 1; i <= 8; ++i) {
        names << QStringLiteral("aux-%1-off.svg").arg(i) << QStringLiteral("aux-%1-on.svg").arg(i);
    }
    for (int i = 1; i <= 8; ++i)
        names << QStringLiteral("external-program-%1.svg").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 8; ++i)
        names << QStringLiteral("macro-%1.svg").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}

bool RuntimeCompileMode(TCompileMode Mode) {
    return Mode == cmmd_MDI || Mode == cmmd_Macro || Mode == cmmd_Program || Mode == cmmd_ProgramForAnalysis;
}

void SetPanelColor(QWidget* Panel, QColor Color) {
    QPalette pal = Panel->palette();
    pal.setColor(QPalette::Window, Color);
    Panel->setPalette(pal);
    Panel->setAutoFillBackground(true);
}

TDesktopManagerSteps& ManagerSteps() {
    static TDesktopManagerSteps steps;
    return steps;
}

std::function<QWidget*(QWidget*, IDesktopManager&)> gUIStyleDesignerFactory;

TGoToPositionDialog& GoToPositionDialog() {
    static TGoToPositionDialog dialog;
    return dialog;
}

} // namespace

void SetGoToPositionDialog(TGoToPositionDialog Dialog) {
    GoToPositionDialog() = std::move(Dialog);
}

void TDesktopFrame::GoToPosition() {
    if (!GoToPositionDialog())
        return;
    try {
        // The kept targets follow a change of units made since (100 mm stays 100 mm).
        TGoToPositionValues values = GoToPositionValuesIn(FGoToPosition, GetCurrentUnitsMode());
        // Kept only after the board took the go-to: a cancel or a failure keeps the old ones.
        if (GoToPositionDialog()(ModalParent(), FControl, values))
            FGoToPosition = values;
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Desktop: the go-to raised:" << CurrentExceptionText();
    }
}

void SetUIStyleDesignerFactory(std::function<QWidget*(QWidget* Parent, IDesktopManager& Desktop)> Factory) {
    gUIStyleDesignerFactory = std::move(Factory);
}

void SetDesktopManagerSteps(TDesktopManagerSteps Steps) {
    ManagerSteps() = std::move(Steps);
}

const TDesktopManagerSteps& DesktopManagerSteps() {
    return ManagerSteps();
}

TDesktopFrame::TDesktopFrame(IMachineControl& Control, QWidget* AParent)
    : QWidget(AParent), FControl(Control) {
    // 1. Fields; the 3D states read from the settings file start from their defaults.
    setObjectName(QStringLiteral("DesktopFrame"));
    FInitPendingStates = std::make_unique<TGLSceneFrameInitPendingStates>();
    FInitPendingStates->Init();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FMainAreaTop = new QWidget(this);
    FMainAreaTop->setObjectName(QStringLiteral("MainAreaTop"));
    FMainAreaTop->setFixedHeight(MainAreaTopHeight);
    FMainAreaClient = new QWidget(this);
    FMainAreaClient->setObjectName(QStringLiteral("MainAreaClient"));
    layout->addWidget(FMainAreaTop);
    layout->addWidget(FMainAreaClient, 1);
    FMainAreaClient->installEventFilter(this);
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(UpdateIntervalMs);
    FUpdateTimer->setTimerType(Qt::PreciseTimer);
    connect(FUpdateTimer, &QTimer::timeout, this, &TDesktopFrame::RefreshScreen);
    for (int v = int(vwmd_Home) + 1; v < ViewCount; ++v)
        if (const TDesktopViewPage* page = RegisteredDesktopView(TViewMode(v)))
            FViews[v] = *page;

    // 2. (The desktop hands itself to what it makes.)

    // 3. The main menu in its band; its home button is the home action.
    FActions = std::make_unique<TDesktopActions>(FControl, *this, *this);
    FActions->ShowAccessLevelView = [this] {
        const TProgramSettings* settings = FControl.ProgramSettings();
        if (!settings || !settings->AccessLevelManager)
            return;
        TAccessLevelView view(window());
        view.SetAccessLevelManager(settings->AccessLevelManager.get());
        view.SetTouchKeyboardVisible(true);
        view.exec();
    };
    FMainMenuFrame = new TMainMenuFrame(FControl, *this, FMainAreaTop);
    FMainAreaTop->setFixedHeight(FMainMenuFrame->height());
    auto* topLayout = new QVBoxLayout(FMainAreaTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(FMainMenuFrame);
    FMainMenuFrame->show();
    if (TAggButton* home = FMainMenuFrame->HomeButton())
        home->SetAction(qobject_cast<TAggButtonAction*>(FActions->Action(dact_MainHome)));

    // 4. The home page, hidden until the first show.
    FPageHomeFrame = new TPageHomeFrame(FControl, FMainAreaClient);
    FPageHomeFrame->hide();
    FPageHomeFrame->OnGetSceneBuffer = [this]() -> TGLRenderWidget* {
        return FGLSceneFrame ? FGLSceneFrame->GLSceneViewer() : nullptr;
    };
    FPageHomeFrame->OnShowAbout = [this] {
        TAboutView about(FControl.Status().Folders.Customize, this);
        about.exec();
    };
    FPages[vwmd_Home] = FPageHomeFrame;
    TDesktopViewPage& home = FViews[vwmd_Home];
    home.Create = [this](QWidget*, IMachineControl&, IDesktopManager&) -> QWidget* { return FPageHomeFrame; };
    home.GLSceneHost = QStringLiteral("AreaClient");
    home.OwnCamera = true;

    // 5. The one program editor, without a page until an editor view shows it.
    FGCodeEditorFrame =
        new TGCodeEditorFrame(FControl.ProjectManager(), &FControl, FControl.Status().Folders.UserData, this);
    FGCodeEditorFrame->setObjectName(QStringLiteral("GCodeEditorFrame"));
    FGCodeEditorFrame->resize(FGCodeEditorFrame->width(), EditorHeight);
    FGCodeEditorFrame->hide();
    FGCodeEditorFrame->setParent(nullptr);

    // 6. to 10. The 3D view and its frames.
    CreateGLScene();

    // 11. The update manager, its source configured by the program's factory.
    FUpdateManager = CreateUpdateManager();

    // 12. The manager's program text is the editor's; the path goes to the 3D view.
    FControl.SetActiveGCodeEditor(FGCodeEditorFrame->GCodeEditor());
    FControl.SetGLSceneFrame(FGLSceneFrame);
    // The API reads and edits the machine model of this one view.
    if (FGLSceneFrame)
        SetAPIVMManager(FGLSceneFrame->VMManager());

    // 13.
    HookManagerEvents();

    // 14. The 3D scan draws into the 3D view, once the view is there.
    AttachScan3DView();

    // 15. The board connection reports its state changes to the desktop.
    FControl.SetOnConnectionStateChange([this](TConnectionState State) { ConnectionStateChange(State); },
                                        ZTr("CNC Board"));

    // 16.
    LoadCustomIcons();

    // 17. The busy view: no owner, hidden; its ABORT ends the compilation through the
    // control.
    FCarouselView = std::make_unique<TCarouselView>();
    FCarouselView->SetOnAbort([this] { FControl.AbortCompile(); });
    FInputHold = std::make_unique<TDesktopInputHold>(this);

    // 18. Every modal window darkens the program.
    if (TApplicationDimmer* dimmer = ApplicationDimmer())
        dimmer->SetDimmerMode(CommandLineSwitches.DisableDimmerOnShowModal ? apdm_None : apdm_Form);

    // 19.
    UpdateFramesConfiguration();

    // 20. Captions are the frames' own; the desktop only repaints.
    if (TGNURetranslateManager* r = GNURetranslateManager()) {
        r->Add(this, [this] { update(); });
        r->Retranslate();
    }
}

TDesktopFrame::~TDesktopFrame() {
    FDestroying = true;
    if (TGNURetranslateManager* r = GNURetranslateManager())
        r->Remove(this);
    FUpdateTimer->stop();
    if (FSceneFeed)
        FSceneFeed->DetachFromView();
    UnhookManagerEvents();
    // The polling thread may still report a change: from now on only the manager keeps it
    // (the link goes with the manager, so the handler never outlives it).
    FControl.SetOnConnectionStateChange(nullptr);
    // The scan's workers end here, while the board link and the 3D view still serve them.
    DetachScan3DView();
    if (FSceneFeed)
        FSceneFeed->FreePositionLog();
    FCarouselView.reset();
    // Its worker ends here (a running check is aborted).
    FUpdateManager.reset();
    // Stops the cycle and the compile-runtime thread, clears the tool path (still in the
    // 3D view), saves the board settings and disconnects.
    SetAPIVMManager(nullptr);
    if (const std::function<void()>& detach = DesktopManagerSteps().DetachActivities)
        detach();
    FControl.SetGLSceneFrame(nullptr);
    FControl.SetActiveGCodeEditor(nullptr);
    // The editor and the 3D view are the desktop's, wherever they sit now: they go
    // before the pages that may hold them.
    if (FGLSceneFrame) {
        FGLSceneFrame->UpdateTimer()->stop();
        delete FGLSceneFrame;
        FGLSceneFrame = nullptr;
    }
    delete FGCodeEditorFrame;
    FGCodeEditorFrame = nullptr;
    for (QPointer<QWidget>& page : FPages)
        delete page.data();
    FActions.reset();
    FSceneFeed.reset();
}

void TDesktopFrame::CreateGLScene() {
    // 6. Hidden in the client area until a view shows it.
    FGLSceneFrame = new TGLSceneFrame(&FControl, FMainAreaClient);
    FGLSceneFrame->setObjectName(QStringLiteral("GLSceneFrame"));
    FGLSceneFrame->ScreenCursor = GetCustomCursor;
    FGLSceneFrame->OnToolPathChanged = [this] { FrameNewToolPath(); };
    FGLSceneFrame->hide();
    FSceneFeed = std::make_unique<TDesktopSceneFeed>(&FControl, FGLSceneFrame);
    FSceneFeed->AttachToView();
    // 7. The controls, hidden until the menu opens them.
    FGLSceneControlsFrame = new TGLSceneControlsFrame(FGLSceneFrame);
    FGLSceneControlsFrame->hide();
    // The controls ask inside the compile events, which the cycle's record lags behind:
    // they read the control's live flag.
    FGLSceneControlsFrame->SetOnInCompiling([this] { return FControl.InCompiling(); });
    FGLSceneControlsFrame->SetOnActiveGCodeEditor([this] { return FControl.ActiveGCodeEditor(); });
    FGLSceneControlsFrame->UpdateToolsList();
    // 8. The menu at the top right corner.
    FGLSceneMenuFrame = new TGLSceneMenuFrame(FGLSceneFrame);
    FGLSceneMenuFrame->SetControlsFrame(FGLSceneControlsFrame);
    FGLSceneMenuFrame->show();
    // 9. The position log, when the program was started with its switch.
    FSceneFeed->CreatePositionLog();
    // 10. The plasma overlay at the bottom right corner; the refresh shows it.
    FPlasmaInfoFrame = new TPlasmaInfoFrame(FControl, FGLSceneFrame);
    FPlasmaInfoFrame->show();
    PlaceGLSceneOverlays();
    FGLSceneFrame->installEventFilter(this);
}

void TDesktopFrame::PlaceGLSceneOverlays() {
    if (!FGLSceneFrame || !FGLSceneMenuFrame)
        return;
    const QSize view = FGLSceneFrame->size();
    // The controls hang under the menu and move with it.
    const QPoint menu(view.width() - FGLSceneMenuFrame->width() - 12, 8);
    FGLSceneControlsFrame->move(FGLSceneControlsFrame->pos() + menu - FGLSceneMenuFrame->pos());
    FGLSceneMenuFrame->move(menu);
    FPlasmaInfoFrame->move(view.width() - FPlasmaInfoFrame->width() - 12,
                           view.height() - FPlasmaInfoFrame->height() - 8);
}

bool TDesktopFrame::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FGLSceneFrame && Event->type() == QEvent::Resize)
        PlaceGLSceneOverlays();
    // Every page fills the client area.
    if (Watched == FMainAreaClient && Event->type() == QEvent::Resize)
        for (const QPointer<QWidget>& page : FPages)
            if (page)
                page->setGeometry(FMainAreaClient->rect());
    return QWidget::eventFilter(Watched, Event);
}

void TDesktopFrame::HookManagerEvents() {
    FControl.SetOnCompileBegin([this](TProjectManager*, TCompileMode Mode) { CompileBegin(Mode); });
    FControl.SetOnCompileClear([this](TProjectManager*) { CompileClear(); });
    FControl.SetOnCompileEnd([this](TProjectManager*, TCompileMode Mode) { CompileEnd(Mode); });
    FControl.SetOnCompileProgress(nullptr);
    FControl.SetOnSimulatorUpdate(nullptr);
    FControl.SetOnCompileMessage([this](TProjectManager*, int32_t Line, int32_t Code, int32_t, const QString&,
                                        const QString& Msg) { CompileMessage(Line, Code, Msg); });
    FControl.SetToolPathMode(tpmd_ModelTool);
}

void TDesktopFrame::UnhookManagerEvents() {
    FControl.SetOnCompileBegin(nullptr);
    FControl.SetOnCompileClear(nullptr);
    FControl.SetOnCompileEnd(nullptr);
    FControl.SetOnCompileProgress(nullptr);
    FControl.SetOnSimulatorUpdate(nullptr);
    FControl.SetOnCompileMessage(nullptr);
}

bool TDesktopFrame::BusyViewAllowed() const {
    return !CommandLineSwitches.HideCarouselView && FCarouselView;
}

bool TDesktopFrame::CompileBusyViewAllowed() const {
    const TProjectManager* project = FControl.ProjectManager();
    return BusyViewAllowed() && (!project || project->CompileOrigin() == TCommandOrigin::Operator);
}

void TDesktopFrame::SetWorkExtentsNone() {
    ::SetWorkExtentsNone(FGLSceneFrame);
}

void TDesktopFrame::CompileBegin(TCompileMode Mode) {
    // No input while compiling, also when the busy view is not shown.
    FInputHold->Begin();
    if (RuntimeCompileMode(Mode)) {
        if (FGLSceneFrame)
            FGLSceneFrame->UpdateTimer()->stop();
        FUpdateTimer->stop();
        if (FGLSceneControlsFrame)
            FGLSceneControlsFrame->UpdateToolsList();
        if (FSceneFeed)
            FSceneFeed->CompileBegin();
    }
    if (CompileBusyViewAllowed() && Mode != cmmd_None) {
        FCarouselView->TitleLabel()->setText(Mode == cmmd_ProgramForAnalysis ? ZTr("Analyzing G-Code")
                                                                             : ZTr("Compiling G-Code"));
        FCarouselView->show();
    }
    // The view paints at the wait's first turn of the event loop, right after.
}

void TDesktopFrame::CompileEnd(TCompileMode Mode) {
    FInputHold->End();
    if (Mode == cmmd_ProgramFromLine || Mode == cmmd_ProgramForResume ||
        Mode == cmmd_ProgramForResumeFromLine) {
        if (FGLSceneControlsFrame)
            FGLSceneControlsFrame->UpdateToolsList();
    } else if (RuntimeCompileMode(Mode)) {
        if (FGLSceneControlsFrame)
            FGLSceneControlsFrame->UpdateToolsList();
        if (FSceneFeed)
            FSceneFeed->CompileEnd();
        StartTicks(FShown, FGLSceneFrame && FGLSceneFrame->isVisible());
    }
    if (CompileBusyViewAllowed())
        FCarouselView->hide();
}

void TDesktopFrame::CompileClear() {
    if (const std::function<void()>& reset = DesktopManagerSteps().ResetExecutionTime)
        reset();
    if (FGLSceneControlsFrame)
        FGLSceneControlsFrame->UpdateToolsList();
    SetCompileMessage(0, QString());
    SetWorkExtentsNone();
}

void TDesktopFrame::CompileMessage(int32_t Line, int32_t Code, const QString& Msg) {
    SetCompileMessage(Line, Msg);
    if (Line == 0 && Code == 0 && FCarouselView && FCarouselView->isVisible())
        FCarouselView->PhaseLabel()->setText(Msg);
}

void TDesktopFrame::AttachScan3DView() {
    const TScan3DActivityManager* scan = FControl.Scan3DJob();
    if (!FGLSceneFrame || !scan)
        return;
    FScan3DView = std::make_unique<TScan3DSceneView>(TScan3DSceneObjects::FromSceneFrame(*FGLSceneFrame));
    TScan3DHostEvents events;
    events.Begin = [this](TScan3DActivityManager*) { Scan3DCalculateBegin(); };
    events.End = [this](TScan3DActivityManager*) { Scan3DCalculateEnd(); };
    events.Message = [this](TScan3DActivityManager*, const QString& Msg) { Scan3DCalculateMessage(Msg); };
    FControl.SetScan3DView(FScan3DView.get(), events);
    if (FSceneFeed)
        FSceneFeed->SetScanActivity(scan);
    qCInfo(lcDesktop) << "Desktop: the 3D scan draws into the 3D view, phase"
                      << ScanPhaseName(scan->ScanPhase());
}

void TDesktopFrame::DetachScan3DView() {
    if (!FScan3DView)
        return;
    if (FSceneFeed)
        FSceneFeed->SetScanActivity(nullptr);
    // Its workers end here, while the board link and the 3D view still serve them.
    FControl.SetScan3DView(nullptr, {});
    FScan3DView.reset();
    qCInfo(lcDesktop) << "Desktop: the 3D scan no longer draws into the 3D view";
}

void TDesktopFrame::Scan3DCalculateBegin() {
    setEnabled(false);
    // The mesh is rebuilt in the scene meanwhile: the view does not move it.
    if (FGLSceneFrame)
        FGLSceneFrame->UpdateTimer()->stop();
    if (BusyViewAllowed()) {
        FCarouselView->TitleLabel()->setText(ZTr("Analyzing Scanned Data"));
        FCarouselView->show();
    }
    // One turn, so the view paints before the first step's message.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TDesktopFrame::Scan3DCalculateEnd() {
    setEnabled(true);
    StartTicks(false, FGLSceneFrame && FGLSceneFrame->isVisible());
    if (BusyViewAllowed())
        FCarouselView->hide();
}

void TDesktopFrame::Scan3DCalculateMessage(const QString& Msg) {
    if (FCarouselView && FCarouselView->isVisible())
        FCarouselView->PhaseLabel()->setText(Msg);
}

void TDesktopFrame::SetCompileMessage(int Line, const QString& Msg) {
    FCompileErrorLine = Line;
    FCompileMessage = Msg;
    // Only the message lines show it now: the rest of the screen waits for its own tick.
    // A whole refresh at every phase of a compilation repaints what the phase did not
    // change (the pages' buttons), which costs the screen more than the phase itself.
    if (!FShown || FDestroying)
        return;
    for (TBaseInfoFrame* line : findChildren<TBaseInfoFrame*>())
        if (line->isVisible())
            line->UpdateObjects();
}

void TDesktopFrame::ConnectionStateChange(TConnectionState State) {
    FControl.SetConnectionState(State);
    if (IsMainThread())
        ShowConnectionState();
    else
        PostConnectionState();
}

void TDesktopFrame::PostConnectionState() {
    // Queued on the frame: dropped if the frame goes first, delivered in posting order.
    QMetaObject::invokeMethod(this, &TDesktopFrame::ShowConnectionState, Qt::QueuedConnection);
}

void TDesktopFrame::ShowConnectionState() {
    // The page reads the cycle's record, not the state that was posted.
    if (FPageHomeFrame)
        FPageHomeFrame->ShowConnectionState();
}

void TDesktopFrame::LoadCustomIcons() {
    const QString folder = FControl.Status().Folders.Customize;
    if (folder.isEmpty())
        return;
    try {
        QStringList files;
        for (const QString& name : CustomIconNames()) {
            const QString file = folder + name;
            if (QFileInfo::exists(file))
                files << file;
        }
        if (!files.isEmpty())
            LoadSVGFiles(files);
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Desktop: loading the custom icons raised:" << CurrentExceptionText();
    }
}

void TDesktopFrame::UpdateFramesConfiguration() {
    const TProgramSettings* settings = FControl.ProgramSettings();
    FCanEdit = settings && settings->AccessLevelManager && settings->AccessLevelManager->IsFeatureEnabled(7);
    UpdateFrameConfiguration(FGCodeEditorFrame, false);
    UpdateFrameConfiguration(FGLSceneMenuFrame, false);
    UpdateFrameConfiguration(FGLSceneControlsFrame, false);
    UpdateFrameConfiguration(FMainMenuFrame, false);
    for (const QPointer<QWidget>& page : FPages)
        UpdateFrameConfiguration(page, false);
    UpdateFrameConfiguration(FPlasmaInfoFrame, false);
    UpdateFramesTheme();
    RefreshScreen();
}

void TDesktopFrame::UpdateFramesTheme() {
    SetPanelColor(FMainAreaTop, QColor(31, 31, 31));
    SetPanelColor(FMainAreaClient, QColor(37, 37, 37));
    UpdateFrameTheme(FGCodeEditorFrame, false);
    UpdateFrameTheme(FGLSceneMenuFrame, false);
    UpdateFrameTheme(FGLSceneControlsFrame, false);
    UpdateFrameTheme(FMainMenuFrame, false);
    for (const QPointer<QWidget>& page : FPages)
        UpdateFrameTheme(page, false);
    UpdateFrameTheme(FPlasmaInfoFrame, false);
    UpdateMachineConfiguration();
}

void TDesktopFrame::UpdateMachineConfiguration() {
    if (!FSceneFeed)
        return;
    try {
        FSceneFeed->UpdateMachineConfiguration();
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Desktop: configuring the 3D view raised:" << CurrentExceptionText();
    }
}

void TDesktopFrame::StartTicks(bool Refresh, bool Scene) {
    // Restarted together with the machine cycle's, the precise timers of one interval keep
    // one deadline: one wake-up, the cycle first and the screen after it. Each runs on
    // only if it ran or is asked for.
    const bool refresh = Refresh || FUpdateTimer->isActive();
    const bool scene = FGLSceneFrame && (Scene || FGLSceneFrame->UpdateTimer()->isActive());
    if (refresh || scene)
        FControl.RestartCycleTimer();
    if (refresh)
        FUpdateTimer->start();
    if (scene)
        FGLSceneFrame->UpdateTimer()->start();
}

bool TDesktopFrame::UpdateTimerEnabled() const {
    return FUpdateTimer->isActive();
}

void TDesktopFrame::SetUpdateTimerEnabled(bool Value) {
    // Nothing runs before the first show.
    if (Value && FShown)
        StartTicks(true, false);
    else if (!Value)
        FUpdateTimer->stop();
}

QObject* TDesktopFrame::GoToMainHomeQuerySender() const {
    return FMainMenuFrame;
}

void TDesktopFrame::OnShow() {
    if (FShown)
        return;
    // 1. The periodic update check.
    ArmUpdateCheck();
    // 2. The machine and the scan probe in one batch.
    if (FGLSceneFrame) {
        const QString vmPath = FControl.Status().Folders.Vm;
        FGLSceneFrame->BeginUpdate();
        try {
            // Large parts take seconds to read: the start goes on and the machine shows
            // when it is read.
            FGLSceneFrame->LoadMachineBeside(vmPath + QStringLiteral("vm.xml"), [this](TVMManager* VM, bool) {
                // Framed as the page would have been, had the machine been there at once.
                RestoreCamera(FViewMode);
                // Told once per start: a part left out is otherwise a silent gap in the
                // machine.
                if (!VM->SkippedParts().isEmpty())
                    ShowCustomMessage(
                        ZTr("Machine Model"), ZTr("Press OK button to continue"),
                        ZTr("These parts of the machine model could not be loaded and are not shown:") +
                            QStringLiteral("\\n\\n - ") + VM->SkippedParts().join(QStringLiteral("\\n - ")),
                        QString(), {ZTr("OK")}, tiWarning);
            });
            FGLSceneFrame->LoadScanAnalogModel(vmPath + QStringLiteral("scan_analog.stl"));
        } catch (...) {
            qCWarning(lcDesktop).noquote()
                << "Desktop: loading the machine model raised:" << CurrentExceptionText();
        }
        FGLSceneFrame->EndUpdate();
        // 3.
        FGLSceneFrame->SetBackgroundColor(TColor(53 | 53 << 8 | 53 << 16));
        FGLSceneFrame->SetAntiAliasing(aa16x);
    }
    // 4.
    UpdateMachineConfiguration();
    FShown = true;
    // 5. and 6.: a start page without a page leaves the home view.
    SetViewMode(vwmd_Home);
    if (const TProgramSettings* settings = FControl.ProgramSettings()) {
        const TControllerSettings* board = FControl.ControllerSettings();
        const TViewMode start =
            StartPageView(settings->PageAtControlSoftwareOpening,
                          board ? board->GetValueByName(std::string_view("PTorchEnabled")) : 0,
                          board ? board->GetValueByName(std::string_view("PTorchHeightControlMode")) : 0);
        if (start != vwmd_Home)
            SetViewMode(start);
    }
    // 7.
    if (FGLSceneFrame)
        FInitPendingStates->ApplyTo(*FGLSceneFrame);
    // 8. and 9.
    UpdateFramesConfiguration();
    StartTicks(true, false);
    // 10.
    if (CommandLineSwitches.ShowUIStyleDesigner && !FUIStyleDesigner && gUIStyleDesignerFactory) {
        FUIStyleDesigner = gUIStyleDesignerFactory(this, *this);
        if (FUIStyleDesigner)
            FUIStyleDesigner->show();
    }
    // 11. The first ".ngc" argument, once the event loop runs.
    for (const QString& arg : GetCommandLineArguments()) {
        if (QFileInfo(arg).suffix().compare(QLatin1String("ngc"), Qt::CaseInsensitive) == 0) {
            FProjectToOpenAtStartup = arg;
            PostOpenStartupProject();
            break;
        }
    }
    // 12. Esc held at this moment keeps the board offline.
    const TProgramSettings* settings = FControl.ProgramSettings();
    if (!EscapeKeyHeld() && settings && settings->EnableAutoConnection)
        PostConnect();
}

bool TDesktopFrame::WriteProgramSettingsFile(QString& FileName) {
    return ProgramSettingsWriter && ProgramSettingsWriter(FileName);
}

void TDesktopFrame::PostConnect() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            FFastMode = true;
            if (QAction* connect = FActions ? FActions->Action(dact_Connect) : nullptr)
                connect->trigger();
        },
        Qt::QueuedConnection);
}

void TDesktopFrame::PostOpenStartupProject() {
    QMetaObject::invokeMethod(this, &TDesktopFrame::OpenStartupProject, Qt::QueuedConnection);
}

void TDesktopFrame::OpenStartupProject() {
    if (!FProjectToOpenAtStartup.isEmpty() && QFileInfo::exists(FProjectToOpenAtStartup))
        ProjectFileLoad(FProjectToOpenAtStartup, true);
}

bool TDesktopFrame::TakeFastMode() {
    const bool fast = FFastMode;
    FFastMode = false;
    return fast;
}

bool TDesktopFrame::LoadFromMemento(const IMementoPtr& Memento) {
    try {
        IMementoPtr desktop = Memento ? Memento->GetChild(QStringLiteral("desktop")) : nullptr;
        if (!desktop)
            return true;
        if (IMementoPtr language = desktop->GetChild(QStringLiteral("language_info"))) {
            QString name;
            if (language->GetString(QStringLiteral("name"), name))
                ChangeLanguage(name);
        }
        FInitPendingStates->Init();
        if (IMementoPtr states = desktop->GetChild(QLatin1String(kViewStatesElementName)))
            FInitPendingStates->LoadFromMemento(*states);
        return true;
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Desktop: reading the desktop section raised:" << CurrentExceptionText();
        return false;
    }
}

bool TDesktopFrame::SaveToMemento(const IMementoPtr& Memento) {
    try {
        if (!Memento)
            return false;
        IMementoPtr desktop = Memento->CreateChild(QStringLiteral("desktop"));
        IMementoPtr language = desktop->CreateChild(QStringLiteral("language_info"));
        language->PutString(QStringLiteral("name"), GetTranslationLanguage());
        IMementoPtr states = desktop->CreateChild(QLatin1String(kViewStatesElementName));
        // What the live 3D view shows at closing, whatever was loaded.
        const TGLSceneFrameInitPendingStates live =
            FGLSceneFrame ? TGLSceneFrameInitPendingStates::FromView(*FGLSceneFrame) : *FInitPendingStates;
        live.SaveToMemento(*states);
        return true;
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Desktop: writing the desktop section raised:" << CurrentExceptionText();
        return false;
    }
}

void TDesktopFrame::wheelEvent(QWheelEvent* event) {
    // The wheel zooms the 3D view wherever the focus is, when the pointer is over it.
    if (FGLSceneFrame && FGLSceneFrame->isVisible() &&
        FGLSceneFrame->rect().contains(FGLSceneFrame->mapFromGlobal(event->globalPosition().toPoint()))) {
        bool handled = false;
        FGLSceneFrame->GLSceneMouseWheel(event->modifiers(), event->angleDelta().y(), handled);
        event->setAccepted(handled);
        return;
    }
    event->ignore();
}

// ---- IDesktopManager ----

void TDesktopFrame::ChangeLanguage(const QString& Language) {
    TGNURetranslateManager::ChangeCurrentLanguage(Language);
    if (TGNURetranslateManager* r = GNURetranslateManager())
        r->Retranslate();
}

void TDesktopFrame::ApplyMessages(TMessagesManager& Messages) {
    FActions->ApplyMessages(Messages);
}

void TDesktopFrame::ApplyNGCParameters(TNGCParameters& Parameters) {
    FActions->ApplyNGCParameters(Parameters);
}

void TDesktopFrame::ApplyNGCTools(TNGCTools& Tools) {
    FActions->ApplyNGCTools(Tools);
}

void TDesktopFrame::ApplyControllerSettings(TControllerSettings& Settings, TMessagesManager& Messages,
                                            const QString& ToolChangeMacro) {
    FActions->ApplyControllerSettings(Settings, Messages, ToolChangeMacro);
}

void TDesktopFrame::ApplyProgramSettings(TProgramSettings& Settings, TMessagesManager& Messages) {
    FActions->ApplyProgramSettings(Settings, Messages);
}

void TDesktopFrame::DefineToolInSpindle() {
    FActions->DefineToolInSpindle();
}

void TDesktopFrame::CheckForUpdates() {
    FActions->CheckForUpdates();
}

bool TDesktopFrame::ScanStart() {
    return FControl.ScanStart();
}

bool TDesktopFrame::ScanStop() {
    return FControl.ScanStop();
}

bool TDesktopFrame::DisconnectBoard() {
    return FActions->DisconnectBoard();
}

bool TDesktopFrame::GetHasUpdate() const {
    return FUpdateManager && FUpdateManager->HasUpdate();
}

void TDesktopFrame::ArmUpdateCheck() {
    const TProgramSettings* settings = FControl.ProgramSettings();
    if (FUpdateManager)
        FUpdateManager->CheckForUpdateTimed(settings && settings->AutoUpdateCheck ? AutoUpdateCheckIntervalMs
                                                                                  : 0);
}

bool TDesktopFrame::ProjectFileLoad(const QString& FileName, bool Repaint) {
    // A double tap must not reach the page behind.
    FlushMouseMessages();
    // No input while the file is read and the editor filled (the event loop turns
    // meanwhile); the busy view names the phase, the analysis after it keeps it up.
    const TDesktopInputHold::TGuard hold(*FInputHold);
    const bool showBusy = BusyViewAllowed() && !FCarouselView->isVisible();
    if (showBusy) {
        FCarouselView->TitleLabel()->setText(ZTr("Analyzing G-Code"));
        FCarouselView->PhaseLabel()->clear();
        FCarouselView->show();
    }
    // What changed on the screen (the page left, the busy view) shows before the file
    // is read; what did not change is not painted again.
    if (Repaint)
        TurnMainEventLoop();
    // The load analyses the program before it returns: its tool path is framed.
    const bool framing = FFrameNextToolPath;
    FFrameNextToolPath = true;
    const bool loaded = FControl.ProjectFileLoad(FileName);
    if (!loaded)
        FFrameNextToolPath = framing;
    if (showBusy)
        FCarouselView->hide();
    return loaded;
}

TGoToMainHomeQueryEvent TDesktopFrame::GetOnGoToMainHomeQuery() const {
    return FMainMenuFrame ? FMainMenuFrame->GetOnGoToMainHomeQuery() : TGoToMainHomeQueryEvent();
}

void TDesktopFrame::SetOnGoToMainHomeQuery(TGoToMainHomeQueryEvent Value) {
    if (FMainMenuFrame)
        FMainMenuFrame->SetOnGoToMainHomeQuery(std::move(Value));
}

TUIStyleMode TDesktopFrame::GetStyleMode() const {
    return UIStyleManager ? UIStyleManager->StyleMode() : uism_Dark;
}

void TDesktopFrame::SetStyleMode(TUIStyleMode Value) {
    if (UIStyleManager)
        UIStyleManager->SetStyleMode(Value);
    UpdateFramesTheme();
}

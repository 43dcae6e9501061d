#include "osDesktopView.h"

#include "osAlarmsWarningsView.h"
#include "osApplicationDimmer.h"
#include "osBaseInfoFrame.h"
#include "osCarouselView.h"
#include "osCNCManager.h"
#include "osCNCMessagesFrame.h"
#include "osControllerSettings.h"
#include "osDefineToolInSpindleView.h"
#include "osDesktopLog.h"
#include "osDesktopSceneFeed.h"
#include "osDialogUtils.h"
#include "osGCodeEditor.h"
#include "osGCodeEditorFrame.h"
#include "osGCodeEditorToolsFrame.h"
#include "osGLSceneControlsFrame.h"
#include "osGLSceneFrame.h"
#include "osGLSceneMenuFrame.h"
#include "osGNUGetTextUtils.h"
#include "osIPersistable.h"
#include "osIUpdateFrame.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "osMRUManager.h"
#include "osNGCParameters.h"
#include "osNumberFormat.h"
#include "osPlasmaInfoFrame.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osStartup.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osXMLMemento.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {
const char* const kRootName = "zelvane_cnc";
const char* const kSettingsVersion = "1.0.1";
// Percent; the initial value of the desktop's saved 3D states.
constexpr int DefaultMachineTransparency = 50;
} // namespace

TDesktopView::TDesktopView(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    FormCreate();
}

TDesktopView::~TDesktopView() {
    FormDestroy();
}

int TDesktopView::ChooseMonitor(const QList<QRect>& monitors, int monitorIndex) {
    for (int i = 0; i < monitors.size(); ++i) {
        if (monitors[i].width() == 1920 && monitors[i].height() == 1080 &&
            (monitorIndex < 0 || monitorIndex == i))
            return i;
    }
    return -1;
}

int TDesktopView::RequestedMonitorIndex() {
    QString value;
    if (!GetCommandLineSwitchValue(QStringLiteral("/use_monitor"), value))
        return -1;
    int32_t index = -1;
    if (!ParseInt32(value.trimmed(), index))
        return -1;
    return index;
}

QString TDesktopView::SettingsFileName() {
    return CNCManager ? CNCManager->MachinePath() + QStringLiteral("zelvanecnc1.xml") : QString();
}

void TDesktopView::FormCreate() {
    DesktopManager = this;
    setWindowTitle(QStringLiteral("ZelvaneCNC"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(37, 37, 37));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("Tahoma")));

    // Screens in device pixels: high-DPI scaling is off for the whole program.
    QList<QRect> monitors;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        monitors.append(screen->geometry());
    const int chosen = ChooseMonitor(monitors, RequestedMonitorIndex());
    FMonitorFound = chosen >= 0;
    if (FMonitorFound) {
        // No window manager may be there to maximise: the geometry is set explicitly.
        setGeometry(monitors[chosen]);
    } else {
        ShowErrorMessage(
            ZTr("Important Message"), ZTr("Press OK button to quit application"),
            ZTr("This application is made to work with a FullHD monitor in Landscape mode ONLY!"),
            ZTr("If your monitor is a FullHD, switch to Landscape mode and restart the application."));
        hide();
        // quit() before the loop runs would be lost: post it to the loop's first turn.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }

    if (CNCManager)
        UIStyleManager =
            std::make_unique<TUIStyleManager>(CNCManager->MachineCustomizePath(), CNCManager->UserDataPath());

    // The desktop frame's step: every modal window darkens the program from here on.
    if (TApplicationDimmer* dimmer = ApplicationDimmer())
        dimmer->SetDimmerMode(CommandLineSwitches.DisableDimmerOnShowModal ? apdm_None : apdm_Form);
    // Shown before the settings are read, so their notice stands over the darkened window.
    if (FMonitorFound)
        show();

    IMementoPtr root = LoadMementoFromFile(SettingsFileName());
    if (!root || root->GetName() != QLatin1String(kRootName)) {
        root = CreateMemento(QLatin1String(kRootName));
        ShowCustomMessage(ZTr("CNC Board Settings"), ZTr("Press OK button to continue"),
                          ZTr("The Control Software was not able to find or load program settings file.\\n\\n"
                              "Default settings will be loaded!"),
                          QString(), {ZTr("OK")}, tiInformation);
    }
    LoadSettingsFromMemento(root);

    // The desktop frame's busy view, until the frame exists: no owner, hidden.
    FCarouselView = std::make_unique<TCarouselView>();
    if (CNCManager)
        FCarouselView->SetProjectManager(CNCManager->ProjectManager());
    HookCompileEvents();

    FInterimRefreshTimer = new QTimer(this);
    FInterimRefreshTimer->setInterval(50);
    connect(FInterimRefreshTimer, &QTimer::timeout, this, &TDesktopView::InterimRefreshTimerTimer);
    FInterimRefreshTimer->start();

    // The program editor: loads show in it, saves and compiles take its text. The manager
    // lets go of it in FormDestroy, before the window's children go.
    if (CNCManager) {
        FGCodeEditorFrame =
            new TGCodeEditorFrame(CNCManager->ProjectManager(), CNCManager->UserDataPath(), this);
        FGCodeEditorFrame->setObjectName(QStringLiteral("GCodeEditorFrame"));
        CNCManager->SetActiveGCodeEditor(FGCodeEditorFrame->GCodeEditor());
        AddInterimFrame(FGCodeEditorFrame, iaEditor, true);
        FGCodeEditorFrame->show();
    }

    // The editor's tool bar under the editor; it acts on the manager's active editor.
    auto* editorTools = new TGCodeEditorToolsFrame(this);
    editorTools->OnActiveEditor = []() -> TGCodeEditor* {
        return CNCManager ? dynamic_cast<TGCodeEditor*>(CNCManager->ActiveGCodeEditor()) : nullptr;
    };
    editorTools->OnReadRunState = [] {
        TGCodeEditorRunState state;
        if (CNCManager) {
            state.InRun = CNCManager->GetInRun();
            state.Compiling = CNCManager->InCompiling();
            state.Loading = CNCManager->InProjectFileLoad();
            state.Saving = CNCManager->InProjectFileSave();
            state.EditorEmpty = CNCManager->GetActiveGCodeEditorEmpty();
        }
        return state;
    };
    AddInterimFrame(editorTools, iaEditorTools, true);
    editorTools->show();
    CreateStrips();
    FCreated = true;
    if (isVisible())
        CreateGLSceneFrame();
}

void TDesktopView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown during FormCreate before the settings are read: the view waits for them.
    if (FCreated)
        CreateGLSceneFrame();
}

void TDesktopView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutInterimFrames();
}

QRect TDesktopView::InterimAreaRect(TInterimArea Area, const QSize& ClientSize) {
    // Strips across the top and along the bottom; between them the editor with its tool
    // bar under it on the left, at the tool bar's width; the 3D view takes the rest.
    const int stripsHeight = 80, toolsWidth = 1080, toolsHeight = 293;
    const int alarmsWidth = 113, alarmsHeight = 60, messageHeight = 36, infoHeight = 34;
    const int w = ClientSize.width(), h = ClientSize.height();
    const int left = qMin(toolsWidth, w / 2 + w / 4);
    const int bottom = qMax(stripsHeight, h - messageHeight - infoHeight);
    switch (Area) {
    case iaStrips:
        return QRect(0, 0, w, stripsHeight);
    case iaAlarmsStrip:
        return QRect(qMax(0, w - alarmsWidth), (stripsHeight - alarmsHeight) / 2, alarmsWidth, alarmsHeight);
    case iaMessageStrip:
        return QRect(0, bottom, w, messageHeight);
    case iaInfoStrip:
        return QRect(0, bottom + messageHeight, w, infoHeight);
    case iaEditor:
        return QRect(0, stripsHeight, left, qMax(0, bottom - stripsHeight - toolsHeight));
    case iaEditorTools:
        return QRect(0, qMax(stripsHeight, bottom - toolsHeight), left, toolsHeight);
    case iaScene:
        return QRect(left, stripsHeight, qMax(0, w - left), qMax(0, bottom - stripsHeight));
    }
    return QRect();
}

void TDesktopView::AddInterimFrame(QWidget* Frame, TInterimArea Area, bool RefreshObjects) {
    if (!Frame)
        return;
    FInterimFrames.append({Frame, Area, RefreshObjects});
    Frame->setGeometry(InterimAreaRect(Area, size()));
}

void TDesktopView::LayoutInterimFrames() {
    for (const TInterimFrame& f : std::as_const(FInterimFrames))
        if (f.Frame)
            f.Frame->setGeometry(InterimAreaRect(f.Area, size()));
}

void TDesktopView::InterimRefreshTimerTimer() {
    // A running program's head-up text; the setter ignores an unchanged text.
    if (FGLSceneFrame && CNCManager)
        FGLSceneFrame->SetUserMessage(CNCManager->GetHUDUserMessage());
    for (const TInterimFrame& f : std::as_const(FInterimFrames))
        if (f.RefreshObjects)
            UpdateFrameObjects(f.Frame, true);
    UpdateGLSceneSideFrames();
    if (FDesktopSceneFeed)
        FDesktopSceneFeed->UpdatePositionLog();
}

void TDesktopView::CreateGLSceneFrame() {
    if (FGLSceneFrame || FDestroyed || !CNCManager)
        return;
    FGLSceneFrame = new TGLSceneFrame(CNCManager, this);
    FGLSceneFrame->setObjectName(QStringLiteral("GLSceneFrame"));
    FDesktopSceneFeed = std::make_unique<TDesktopSceneFeed>(CNCManager, FGLSceneFrame);
    FGLSceneFrame->ScreenCursor = GetCustomCursor;

    // The machine and the scan probe in one batch.
    const QString vmPath = CNCManager->MachineVmPath();
    FGLSceneFrame->BeginUpdate();
    try {
        FGLSceneFrame->LoadMachine(vmPath + QStringLiteral("vm.xml"));
        FGLSceneFrame->LoadScanAnalogModel(vmPath + QStringLiteral("scan_analog.stl"));
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Desktop: loading the machine model raised:" << CurrentExceptionText();
    }
    FGLSceneFrame->EndUpdate();
    // The 3D states saved with the desktop's settings are not read yet: the machine shows
    // at the opacity those states start with.
    FGLSceneFrame->SetMachineTransparency(DefaultMachineTransparency);

    try {
        FDesktopSceneFeed->UpdateMachineConfiguration();
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Desktop: configuring the 3D view raised:" << CurrentExceptionText();
    }
    FDesktopSceneFeed->AttachToView();
    FDesktopSceneFeed->CreatePositionLog();
    if (TProjectManager* project = CNCManager->ProjectManager())
        project->SetGLSceneFrame(FGLSceneFrame);

    // The view refreshes on its own timer.
    AddInterimFrame(FGLSceneFrame, iaScene, false);
    FGLSceneFrame->show();
    FGLSceneFrame->UpdateTimer()->start();

    // The floating frames over the view: the controls (hidden), the menu linked to them,
    // the plasma panel; placed at their corners by UpdateGLSceneSideFrames.
    FGLSceneControlsFrame = new TGLSceneControlsFrame(FGLSceneFrame);
    FGLSceneControlsFrame->hide();
    FGLSceneControlsFrame->SetOnInCompiling([] { return CNCManager && CNCManager->InCompiling(); });
    FGLSceneControlsFrame->SetOnActiveGCodeEditor(
        []() -> IGCodeEditor* { return CNCManager ? CNCManager->ActiveGCodeEditor() : nullptr; });
    FGLSceneMenuFrame = new TGLSceneMenuFrame(FGLSceneFrame);
    FGLSceneMenuFrame->SetControlsFrame(FGLSceneControlsFrame);
    FGLSceneMenuFrame->show();
    FPlasmaInfoFrame = new TPlasmaInfoFrame(CNCManager, FGLSceneFrame);
    FPlasmaInfoFrame->hide();
    UpdateGLSceneSideFrames();
    FGLSceneControlsFrame->UpdateToolsList();
    const TProgramSettings* settings = CNCManager->ProgramSettings();
    const int initialView = settings ? int(settings->InitialView) : int(glzm_ISO_1);
    FGLSceneFrame->ZoomToFit(initialView > int(glzm_ISO_8) ? glzm_ISO_1 : TGLZoomMode(initialView));
}

void TDesktopView::UpdateGLSceneSideFrames() {
    if (!FGLSceneFrame || !FGLSceneMenuFrame)
        return;
    const QSize view = FGLSceneFrame->size();
    // Menu and controls keep their distance to the right edge, the plasma panel to the
    // bottom right corner.
    const QPoint menu(view.width() - FGLSceneMenuFrame->width() - 12, 8);
    FGLSceneControlsFrame->move(FGLSceneControlsFrame->pos() + menu - FGLSceneMenuFrame->pos());
    FGLSceneMenuFrame->move(menu);
    FPlasmaInfoFrame->move(view.width() - FPlasmaInfoFrame->width() - 12,
                           view.height() - FPlasmaInfoFrame->height() - 8);
    UpdateFrameObjects(FGLSceneMenuFrame, true);
    UpdateFrameObjects(FGLSceneControlsFrame, true);
    const TControllerSettings* board = CNCManager ? CNCManager->ControllerSettings() : nullptr;
    const bool plasma = board && board->GetValueByName(std::string_view("PTorchEnabled")) != 0 &&
                        FGLSceneFrame->ToolInfo().Info.ToolType == ngctty_Plasma;
    FPlasmaInfoFrame->setVisible(plasma);
    if (plasma)
        FPlasmaInfoFrame->UpdateObjects();
}

void TDesktopView::DestroyGLSceneFrame() {
    if (!FGLSceneFrame)
        return;
    if (CNCManager && CNCManager->ProjectManager())
        CNCManager->ProjectManager()->SetGLSceneFrame(nullptr);
    FGLSceneFrame->UpdateTimer()->stop();
    FGLSceneFrame->SetOnUpdatePositionsAndToolInfo(nullptr);
    // The side frames are the view's children.
    FGLSceneControlsFrame = nullptr;
    FGLSceneMenuFrame = nullptr;
    FPlasmaInfoFrame = nullptr;
    delete FGLSceneFrame;
    FGLSceneFrame = nullptr;
    FDesktopSceneFeed.reset();
}

void TDesktopView::HookCompileEvents() {
    if (!CNCManager || FCompileEventsHooked)
        return;
    CNCManager->SetOnCompileBegin([this](TProjectManager*, TCompileMode Mode) {
        if (FDesktopSceneFeed)
            FDesktopSceneFeed->CompileBegin();
        CompileBegin(Mode);
    });
    CNCManager->SetOnCompileEnd([this](TProjectManager*, TCompileMode Mode) {
        if (FDesktopSceneFeed)
            FDesktopSceneFeed->CompileEnd();
        CompileEnd(Mode);
    });
    CNCManager->SetOnCompileMessage([this](TProjectManager*, int32_t Line, int32_t Code, int32_t,
                                           const QString&,
                                           const QString& Msg) { CompileMessage(Line, Code, Msg); });
    FCompileEventsHooked = true;
}

void TDesktopView::UnhookCompileEvents() {
    if (!CNCManager || !FCompileEventsHooked)
        return;
    CNCManager->SetOnCompileBegin(nullptr);
    CNCManager->SetOnCompileEnd(nullptr);
    CNCManager->SetOnCompileMessage(nullptr);
    FCompileEventsHooked = false;
}

void TDesktopView::CompileBegin(TCompileMode Mode) {
    // No input while compiling, also when the busy view is not shown.
    setEnabled(false);
    if (!CommandLineSwitches.HideCarouselView && FCarouselView && Mode != cmmd_None) {
        FCarouselView->TitleLabel()->setText(Mode == cmmd_ProgramForAnalysis ? ZTr("Analyzing G-Code")
                                                                             : ZTr("Compiling G-Code"));
        FCarouselView->show();
    }
    if (FGLSceneControlsFrame)
        FGLSceneControlsFrame->UpdateToolsList();
    // One turn, so the view paints before the compilation takes the thread.
    QCoreApplication::processEvents();
}

void TDesktopView::CompileEnd(TCompileMode) {
    setEnabled(true);
    if (FGLSceneControlsFrame)
        FGLSceneControlsFrame->UpdateToolsList();
    if (!CommandLineSwitches.HideCarouselView && FCarouselView)
        FCarouselView->hide();
}

void TDesktopView::CompileMessage(int32_t Line, int32_t Code, const QString& Msg) {
    SetCompileMessage(Line, Msg);
    if (Line == 0 && Code == 0 && FCarouselView && FCarouselView->isVisible())
        FCarouselView->PhaseLabel()->setText(Msg);
}

void TDesktopView::CreateStrips() {
    if (!CNCManager)
        return;
    FAlarmsStrip = new TMainMenuAlarmsWarningsFrame(CNCManager, this);
    TMainMenuAlarmsWarningsFrame::ShowAlarmsWarningsView = [](bool Warnings) {
        ExecuteAlarmsWarningsView(CNCManager, Warnings ? awmd_WarningsCurrent : awmd_AlarmsCurrent);
    };
    FMessageStrip = new TCNCMessagesFrame(CNCManager, this);
    FMessageStrip->SetShowHUDUserMessage(true);
    FInfoStrip = new TBaseInfoFrame(CNCManager, this);
    AddInterimFrame(FAlarmsStrip, iaAlarmsStrip, true);
    AddInterimFrame(FMessageStrip, iaMessageStrip, true);
    AddInterimFrame(FInfoStrip, iaInfoStrip, true);
    for (QWidget* strip : {static_cast<QWidget*>(FAlarmsStrip), static_cast<QWidget*>(FMessageStrip),
                           static_cast<QWidget*>(FInfoStrip)}) {
        strip->show();
        UpdateFrameAfterSoftOnShow(strip, false);
    }
}

void TDesktopView::SetCompileMessage(int Line, const QString& Msg) {
    FCompileErrorLine = Line;
    FCompileMessage = Msg;
    // Visible at once, not only at the next tick.
    InterimRefreshTimerTimer();
}

void TDesktopView::ChangeLanguage(const QString& Language) {
    TGNURetranslateManager::ChangeCurrentLanguage(Language);
    if (TGNURetranslateManager* r = GNURetranslateManager())
        r->Retranslate();
}

void TDesktopView::DefineToolInSpindle() {
    if (!CNCManager)
        return;
    TDefineToolInSpindleView view(CNCManager);
    const TNGCParameters* parameters = CNCManager->GetNGCParameters();
    // Offered checked when the length compensation in force is G43 (parameter 5108).
    view.SetEnableG43Compensation(parameters && parameters->GetValue(5108) == 43);
    view.SetTouchKeyboardVisible(true);
    if (view.exec() != QDialog::Accepted)
        return;
    // The compiled program was made for the tool that was in the spindle.
    if (TProjectManager* project = CNCManager->ProjectManager())
        project->ClearCompiledData();
    if (FGLSceneFrame)
        FGLSceneFrame->UpdatePositions(true);
}

void TDesktopView::FormDestroy() {
    if (FDestroyed)
        return;
    FDestroyed = true;
    if (CNCManager && FGCodeEditorFrame)
        CNCManager->SetActiveGCodeEditor(nullptr);
    if (DesktopManager == this)
        DesktopManager = nullptr;
    UnhookCompileEvents();
    if (FInterimRefreshTimer)
        FInterimRefreshTimer->stop();
    // The strips drop their board subscriptions while the manager is still attached.
    delete FAlarmsStrip;
    delete FMessageStrip;
    delete FInfoStrip;
    FAlarmsStrip = nullptr;
    FMessageStrip = nullptr;
    FInfoStrip = nullptr;
    FCarouselView.reset();
    // The view goes before the manager is detached: nothing may reach it afterwards.
    DestroyGLSceneFrame();
    if (!CNCManager)
        return;
    SaveSettingsToFile(SettingsFileName());
    // The desktop frame's last step once it exists.
    CNCManager->DetachActivities(false);
}

bool TDesktopView::LoadSettingsFromMemento(const IMementoPtr& memento) {
    if (!memento || !CNCManager)
        return false;
    // Each reader falls back to its own defaults; the answers are not looked at.
    if (CNCManager->ProgramSettings())
        CNCManager->ProgramSettings()->LoadFromMemento(memento);
    if (CNCManager->MRUManager())
        CNCManager->MRUManager()->LoadFromMemento(memento);
    return true;
}

bool TDesktopView::SaveSettingsToMemento(const IMementoPtr& memento) {
    if (!memento || !CNCManager)
        return false;
    memento->PutString(QStringLiteral("version"), QLatin1String(kSettingsVersion));
    bool ok = true;
    if (CNCManager->ProgramSettings())
        ok = CNCManager->ProgramSettings()->SaveToMemento(memento) && ok;
    if (CNCManager->MRUManager())
        ok = CNCManager->MRUManager()->SaveToMemento(memento) && ok;
    return ok;
}

bool TDesktopView::SaveSettingsToFile(const QString& fileName) {
    IMementoPtr root = CreateMemento(QLatin1String(kRootName));
    if (!root || !SaveSettingsToMemento(root))
        return false;
    return SaveMementoToFile(root, fileName);
}

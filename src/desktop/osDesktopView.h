#pragma once
// The program's one main window: it takes the full-HD monitor, creates the UI style
// manager and reads the main settings file "zelvanecnc1.xml" of the machine folder;
// when it goes it writes that file back and detaches the central manager.

#include "osIDesktopManager.h"
#include "osIMemento.h"
#include "osProjectManagerTypes.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class TDesktopSceneFeed;
class TGCodeEditorFrame;
class TGLSceneFrame;
class TCarouselView;
class TGLSceneControlsFrame;
class TGLSceneMenuFrame;
class TPlasmaInfoFrame;
class QTimer;
class TBaseInfoFrame;
class TCNCMessagesFrame;
class TMainMenuAlarmsWarningsFrame;

// Until the desktop frame exists, the window is the registered IDesktopManager.
class TDesktopView : public QWidget, public IDesktopManager {
    Q_OBJECT
public:
    // Runs the whole start of the shell (FormCreate). Without a qualifying monitor the
    // window stays hidden and the application is told to quit at the first turn of the
    // event loop.
    explicit TDesktopView(QWidget* parent = nullptr);
    // Writes the settings file and detaches the manager (FormDestroy).
    ~TDesktopView() override;

    // The first monitor, in the given order, of exactly 1920 x 1080 whose index is
    // monitorIndex (-1: any); -1 when none qualifies.
    static int ChooseMonitor(const QList<QRect>& monitors, int monitorIndex);
    // The value of "/use_monitor" as an index; -1 when missing or not an integer.
    static int RequestedMonitorIndex();

    bool MonitorFound() const { return FMonitorFound; }
    // The busy view shown around compilations (hidden between them).
    TCarouselView* CarouselView() const { return FCarouselView.get(); }

    bool LoadSettingsFromMemento(const IMementoPtr& memento);
    bool SaveSettingsToMemento(const IMementoPtr& memento);
    bool SaveSettingsToFile(const QString& fileName);
    // The settings file of the machine folder.
    static QString SettingsFileName();

    // The one 3D view, made at the window's first show once the settings are read.
    TGLSceneFrame* GLSceneFrame() const { return FGLSceneFrame; }
    TDesktopSceneFeed* DesktopSceneFeed() const { return FDesktopSceneFeed.get(); }

    // Until the desktop frame and its pages exist, the window itself hosts the screen
    // frames in fixed areas and refreshes them every 50 ms.
    // iaStrips is the top band; the alarms strip stands at its right end. The message
    // and information strips run along the bottom edge.
    enum TInterimArea {
        iaStrips,
        iaEditor,
        iaEditorTools,
        iaScene,
        iaAlarmsStrip,
        iaMessageStrip,
        iaInfoStrip
    };
    static QRect InterimAreaRect(TInterimArea Area, const QSize& ClientSize);
    // Places Frame in Area at every resize and, when RefreshObjects, calls its
    // IUpdateFrame::UpdateObjects on every refresh tick while it is visible.
    void AddInterimFrame(QWidget* Frame, TInterimArea Area, bool RefreshObjects);
    QTimer* InterimRefreshTimer() const { return FInterimRefreshTimer; }
    // The program editor: its editor is the manager's program text while the window lives.
    TGCodeEditorFrame* GCodeEditorFrame() const { return FGCodeEditorFrame; }

    // IDesktopManager until the desktop frame takes it over. There are no pages yet:
    // SetViewMode does nothing.
    void ChangeLanguage(const QString& Language) override;
    int GetCompileErrorLine() const override { return FCompileErrorLine; }
    QString GetCompileMessage() const override { return FCompileMessage; }
    void SetViewMode(TViewMode) override {}
    void DefineToolInSpindle() override;
    // The rest waits for the desktop frame, which replaces this window's part.
    void ApplyMessages(TMessagesManager&) override {}
    void ApplyNGCParameters(TNGCParameters&) override {}
    void ApplyNGCTools(TNGCTools&) override {}
    void ApplyControllerSettings(TControllerSettings&, TMessagesManager&, const QString&) override {}
    void ApplyProgramSettings(TProgramSettings&, TMessagesManager&) override {}
    void CheckForUpdates() override {}
    void FileNew() override {}
    void FileOpen(TViewMode) override {}
    bool FileSave() override { return false; }
    void FileSaveAs(TViewMode) override {}
    void LastFiles(TViewMode) override {}
    bool CanFileNew() override { return false; }
    bool CanFileOpen() override { return false; }
    bool CanFileSave() override { return false; }
    bool CanFileSaveAs() override { return false; }
    bool CanLastFiles() override { return false; }
    TCoordinatesMode GetCoordinatesMode() const override { return comdProgram; }
    bool GetHasUpdate() const override { return false; }
    TGoToMainHomeQueryEvent GetOnGoToMainHomeQuery() const override { return {}; }
    TScan3DActivityManager* GetScan3DActivityManager() const override { return nullptr; }
    TUIStyleMode GetStyleMode() const override { return TUIStyleMode(0); }
    TViewMode GetViewModeStack() const override { return vwmd_Home; }
    bool ProjectFileLoad(const QString&, bool) override { return false; }
    void ProjectNew() override {}
    bool ProjectFileSave(const QString&) override { return false; }
    void SetCoordinatesMode(TCoordinatesMode) override {}
    void SetOnGoToMainHomeQuery(TGoToMainHomeQueryEvent) override {}
    void SetStyleMode(TUIStyleMode) override {}
    void GoToPosition() override {}

    TMainMenuAlarmsWarningsFrame* AlarmsStrip() const { return FAlarmsStrip; }
    TCNCMessagesFrame* MessageStrip() const { return FMessageStrip; }
    TBaseInfoFrame* InfoStrip() const { return FInfoStrip; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void CreateGLSceneFrame();
    void DestroyGLSceneFrame();
    // The manager's compile events.
    void HookCompileEvents();
    void UnhookCompileEvents();
    void CompileBegin(TCompileMode Mode);
    void CompileEnd(TCompileMode Mode);
    void CompileMessage(int32_t Line, int32_t Code, const QString& Msg);

    bool FMonitorFound = false;
    bool FCreated = false;
    bool FDestroyed = false;
    TGLSceneFrame* FGLSceneFrame = nullptr;
    std::unique_ptr<TDesktopSceneFeed> FDesktopSceneFeed;
    std::unique_ptr<TCarouselView> FCarouselView;
    bool FCompileEventsHooked = false;

    struct TInterimFrame {
        QPointer<QWidget> Frame;
        TInterimArea Area;
        bool RefreshObjects;
    };
    void LayoutInterimFrames();
    void InterimRefreshTimerTimer();
    QList<TInterimFrame> FInterimFrames;
    QTimer* FInterimRefreshTimer = nullptr;
    TGCodeEditorFrame* FGCodeEditorFrame = nullptr;

    // The strips in the interim host, and the last compile message they show.
    void CreateStrips();
    void SetCompileMessage(int Line, const QString& Msg);
    TMainMenuAlarmsWarningsFrame* FAlarmsStrip = nullptr;
    TCNCMessagesFrame* FMessageStrip = nullptr;
    TBaseInfoFrame* FInfoStrip = nullptr;
    int FCompileErrorLine = 0;
    QString FCompileMessage;

    // The 3D view's floating frames (children of the view), until the desktop frame
    // takes them: kept at their corners and refreshed on the interim tick.
    void UpdateGLSceneSideFrames();
    TGLSceneControlsFrame* FGLSceneControlsFrame = nullptr;
    TGLSceneMenuFrame* FGLSceneMenuFrame = nullptr;
    TPlasmaInfoFrame* FPlasmaInfoFrame = nullptr;
};

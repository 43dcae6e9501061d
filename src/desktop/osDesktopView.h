#pragma once
// The program's one main window: it takes the full-HD monitor, creates the UI style
// manager and reads the main settings file "zelvanecnc1.xml" of the machine folder;
// when it goes it writes that file back and detaches the central manager.

#include "osIMemento.h"
#include "osProjectManagerTypes.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

class TDesktopGLScene;
class TGLSceneFrame;
class TCarouselView;
class TGLSceneControlsFrame;
class TGLSceneMenuFrame;
class TPlasmaInfoFrame;
class QTimer;

class TDesktopView : public QWidget {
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
    TDesktopGLScene* DesktopGLScene() const { return FDesktopGLScene.get(); }

    // Until the desktop frame and its pages exist, the window itself hosts the screen
    // frames in fixed areas and refreshes them every 50 ms.
    enum TInterimArea { iaStrips, iaEditor, iaEditorTools, iaScene };
    static QRect InterimAreaRect(TInterimArea Area, const QSize& ClientSize);
    // Places Frame in Area at every resize and, when RefreshObjects, calls its
    // IUpdateFrame::UpdateObjects on every refresh tick while it is visible.
    void AddInterimFrame(QWidget* Frame, TInterimArea Area, bool RefreshObjects);
    QTimer* InterimRefreshTimer() const { return FInterimRefreshTimer; }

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
    std::unique_ptr<TDesktopGLScene> FDesktopGLScene;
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

    // The 3D view's floating frames (children of the view), until the desktop frame
    // takes them: kept at their corners and refreshed on the interim tick.
    void UpdateGLSceneSideFrames();
    TGLSceneControlsFrame* FGLSceneControlsFrame = nullptr;
    TGLSceneMenuFrame* FGLSceneMenuFrame = nullptr;
    TPlasmaInfoFrame* FPlasmaInfoFrame = nullptr;
};

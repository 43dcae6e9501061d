#pragma once
// The base of every page that carries the right-hand button column: a client area for the
// page's own frames, and a column of the UI style's width with the home/alarms strip at its
// top, a one-line title naming the current button view and ten touch-button places built by
// a TUIButtonsManager.
//
// A page derives from TButtonsPageFrame, puts its frames into MainAreaClient(), and describes
// the buttons of each of its views in AddViewButtons. SetButtonsView parks the old manager
// (the click that switched the view may still be running in one of its buttons) and builds
// the new column. View 0 is always "no buttons"; view 1 is the page's MAIN view.
//
// The page's own frames are listed once with AddPageFrame: the base passes every refresh on
// to them. Its own texts go in Retranslate, which runs on each change of language once the
// page called RegisterRetranslate.
//
// A subclass must call SetButtonsView(0, false) in its own destructor: the virtuals it
// overrides no longer dispatch to it in the base's destructor.

#include "osIUpdateFrame.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class IDesktopManager;
class IMachineControl;
class QLabel;
class TMainMenuAlarmsWarningsFrame;
class TUIButtonsManager;

class TButtonsPageFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    static constexpr int ButtonsViewNone = 0;
    static constexpr int ButtonsViewMain = 1;

    // Control is what the alarms strip reads and resets; Desktop is where its home button
    // and the page's own view changes go.
    TButtonsPageFrame(IMachineControl& Control, IDesktopManager& Desktop, QWidget* Parent = nullptr);
    // Parks the current manager.
    ~TButtonsPageFrame() override;

    // The regions, with these object names: "MainAreaClient", "MainAreaRight",
    // "MainAreaRightTop", "ButtonsArea", "ButtonsViewReport", "ButtonsViewArea".
    QWidget* MainAreaClient() const { return FMainAreaClient; }
    QWidget* MainAreaRight() const { return FMainAreaRight; }
    QWidget* MainAreaRightTop() const { return FMainAreaRightTop; }
    QWidget* ButtonsArea() const { return FButtonsArea; }
    QLabel* ButtonsViewReport() const { return FButtonsViewReport; }
    QWidget* ButtonsViewArea() const { return FButtonsViewArea; }
    // Made by the base, filling MainAreaRightTop.
    TMainMenuAlarmsWarningsFrame* AlarmsWarningsFrame() const { return FAlarmsWarningsFrame; }
    IDesktopManager& Desktop() const { return FDesktop; }

    // The view shown; 0 (none) at creation.
    int ButtonsView() const { return FButtonsView; }
    // The current column's manager; null for view 0.
    TUIButtonsManager* ButtonsManager() const { return FButtonsManager.get(); }

    // Nothing when View is the view shown and Force is false. Otherwise parks the current
    // manager; for View != 0 makes a vertical manager and, within one update batch, styles
    // it, runs UpdateActions, adds AddViewButtons(View) and creates the buttons in
    // ButtonsViewArea. Then ButtonsViewChanged(View), then the title.
    void SetButtonsView(int View, bool Force);
    // The style's UIButton... fields onto the current manager (nothing without one).
    void ApplyButtonsStyle();
    // The column's own theme: report colours, font and height, area colours, column width,
    // then ApplyButtonsStyle. A page's UpdateTheme calls it first.
    void UpdateColumnTheme();
    // Sets the title of the current view again (after a change of language).
    void UpdateButtonsViewReport();

    // IUpdateFrame: the base passes each call on to the alarms strip and then to the page's
    // frames; UpdateTheme applies the column theme first, UpdateConfiguration runs
    // UpdateActions first and ends with UpdateTheme and UpdateObjects. Pages that override
    // them call the base's.
    void UpdateAfterSoftOnShow() override;
    void UpdateConfiguration() override;
    void UpdateObjects() override;
    void UpdateTheme() override;

protected:
    // The buttons of one view (View != 0), top to bottom; a view has ten places, an empty one
    // is BlankUIButtonInfo.
    virtual void AddViewButtons(int View, TUIButtonsManager& Manager) = 0;
    // The title of a view: the translated "MAIN" for view 1, empty otherwise.
    virtual QString ButtonsViewTitle(int View) const;
    // Runs the update handlers of the actions the column shows.
    virtual void UpdateActions() {}
    // After the column of View was built (also for view 0).
    virtual void ButtonsViewChanged(int View) { Q_UNUSED(View); }

    // Appends Frame to the frames the refreshes reach, in this order; one deleted before the
    // page is passed over.
    void AddPageFrame(QWidget* Frame);
    // The page's own texts after a change of language; the column's title follows.
    virtual void Retranslate() {}
    // Registers the page for changes of language until it goes. Called at the end of the
    // page's constructor, so that its frames retranslate before it.
    void RegisterRetranslate();

    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    IDesktopManager& FDesktop;
    QWidget* FMainAreaClient;
    QWidget* FMainAreaRight;
    QWidget* FMainAreaRightTop;
    QWidget* FButtonsArea;
    QLabel* FButtonsViewReport;
    QWidget* FButtonsViewArea;
    TMainMenuAlarmsWarningsFrame* FAlarmsWarningsFrame;
    std::unique_ptr<TUIButtonsManager> FButtonsManager;
    int FButtonsView = ButtonsViewNone;
    std::vector<QPointer<QWidget>> FPageFrames;
};

#pragma once
// The program as its entry makes it, looked at by the screen audit: the UI kit's services,
// every page registered, the main window (its palette, font and the shipped style of the
// theme) over the central manager and an emulated board of its own, brought into one state.
// The world is made once per theme and state and outlives the cases that look at it.

#include "DesktopRoadFixture.h"
#include "ZcScreenAudit.h"

#include "osDesktopTypes.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplicationDimmer;
class TGNURetranslateManager;
class TSVGImagesRepository;
class TUIButtonsManagerPurgatoryManager;

namespace screens {

// The two switched themes build the desktop dark, visit every page, then change the theme
// by the main menu's button (to light, and for the second back to dark) before the pages
// are looked at: a page built before the switch must take the new theme at once.
enum TScreenTheme { thDark, thLight, thDarkToLight, thDarkToLightToDark };
// The states that change the screens' layout.
enum TScreenState { stDisconnected, stConnected, stPlasma, stScan, stRunning };
std::string ThemeName(TScreenTheme Theme);
std::string StateName(TScreenState State);
const std::vector<TScreenState>& AllStates();

// One look at the screen: where (page, section or window), the picture and the findings.
struct TSeen {
    QString Where;
    QImage Grab;
    std::vector<zctest::TScreenFinding> Findings;
};

class TWorld;
// A page or window of the table, the states it is looked at in, and how it is looked at.
struct TScreen {
    std::string Name;
    std::vector<TScreenState> States;
    std::function<void(TWorld& World, std::vector<TSeen>& Seen)> Look;
    // A page of the desktop (built once, kept), not a window.
    bool Page = false;
};

class TWorld : public DesktopRoadTest {
public:
    TWorld(TScreenTheme Theme, TScreenState State);
    ~TWorld() override;
    void TestBody() override {}

    TScreenTheme Theme() const { return FTheme; }
    TScreenState ScreenState() const { return FState; }
    // The build failed half-way.
    bool Broken() const { return FBroken; }

    // VisitPages, for a switched theme: every page of the state entered once before each
    // switch (its look, whatever it finds).
    void Build(const std::function<void(TWorld&)>& VisitPages = {});
    void Visit(const TScreen& Screen, std::vector<TSeen>& Seen);

    // ---- for the table's looks ----
    // A few machine cycles and screen refreshes, the posted events through.
    void Settle();
    // The main window as it stands now.
    void LookAtMainWindow(const QString& Where, std::vector<TSeen>& Seen);
    // The page of View entered, then looked at.
    void LookAtPage(TViewMode View, const QString& Where, std::vector<TSeen>& Seen);
    // The page of View entered, then looked at with each item of its section tree (the
    // QTreeWidget named Tree) chosen in turn.
    void LookAtSections(TViewMode View, const QString& Tree, const QString& Where, std::vector<TSeen>& Seen);
    // The page of View entered, then looked at in each of its button views (Views: the
    // view's number and name).
    void LookAtButtonViews(TViewMode View, const std::vector<std::pair<int, QString>>& Views,
                           const QString& Where, std::vector<TSeen>& Seen);
    // Open starts what opens a window (a tap, an action); the window is looked at once it
    // shows, from inside its own loop when it is modal, then closed. Steps, when given,
    // brings the window into each of its states and looks at it there through Look (the
    // state's name).
    using TLook = std::function<void(const QString& State)>;
    using TWindowSteps = std::function<void(QWidget* Window, const TLook& Look)>;
    void LookAtWindow(const std::function<void()>& Open, const QString& Where, std::vector<TSeen>& Seen,
                      const TWindowSteps& Steps = {});
    // A window the test made itself, shown over the main window.
    void LookAt(QWidget* Window, const QString& Where, std::vector<TSeen>& Seen);

    TCNCManager& Manager() { return *manager; }
    TDesktopFrame& Desktop() { return *frame; }
    // The desktop's action, enabled for the moment when its rule keeps it off (the window it
    // opens is what is looked at, not the rule).
    void Trigger(int Action);
    boardsim::Board& Board() { return board(); }
    void Control(const std::string& Json);

private:
    void Connect();
    void PlasmaBoard();
    void Home();
    void OpenScanSession();
    void Run();
    // Home, then the main menu's theme button tapped; the new theme shows.
    void SwitchTheme();

    TScreenTheme FTheme;
    TScreenState FState;
    bool FBroken = true;
    QString FProgram;
    QTimer* FCycle = nullptr;
    std::unique_ptr<TSVGImagesRepository> FImages;
    std::unique_ptr<TGNURetranslateManager> FRetranslate;
    std::unique_ptr<TUIButtonsManagerPurgatoryManager> FParking;
    std::unique_ptr<TApplicationDimmer> FDimmer;
};

} // namespace screens

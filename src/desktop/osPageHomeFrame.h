#pragma once
// The home page: a grid of tiles (title, icon, large touch buttons), the preview tile that
// hosts the 3D view and the connection tile. The desktop binds most buttons to its own
// actions; the page binds and runs the cycle buttons, the application buttons and the
// configured external programs and macros. The unit also holds the external program
// launcher, which the work pages use too.

#include "osAvailableFeatures.h"
#include "osIUpdateFrame.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class IMachineControl;
class QAction;
class TGLRenderWidget;
class QUrl;
class TAggButton;
class TAggButtonAction;
class TProgramSettings;
class TProjectPreviewFrame;
enum TStateMachine : uint8_t;
struct TMachineStatus;

// ---------------------------------------------------------------------------
// The external program launcher. It never builds a command line and never runs a shell:
// a program is started with its arguments as a list, a document is handed to the desktop's
// URL opener.

// How the launcher starts a program and opens a document. Tests install their own, so
// that no desktop handler ever runs from a test.
struct TExternalProgramSeams {
    // Starts Program with Arguments in WorkingDirectory, detached; on success stores the
    // new process's id in Pid.
    std::function<bool(const QString& Program, const QStringList& Arguments, const QString& WorkingDirectory,
                       qint64* Pid)>
        StartDetached;
    // Opens a file with the desktop's handler for its type.
    std::function<bool(const QUrl& Url)> OpenUrl;
};
// Installs the seams and answers the ones replaced; an empty member falls back to
// QProcess::startDetached or QDesktopServices::openUrl.
TExternalProgramSeams SetExternalProgramSeams(TExternalProgramSeams Seams);

// Why nothing opened a document, in the operator's words.
using TDocumentOpenFailed = std::function<void(const QString& Reason)>;
// Opens a file or folder with the desktop's handler for it, through the launcher's URL
// opener. The desktop's opener (xdg-open) is watched: it starts at once and may give up
// later, when it finds no program for the document. Failed hears of either failure (on
// the main thread, the later one once the opener has ended). False when it failed at once.
bool OpenExternalDocument(const QString& FileName, TDocumentOpenFailed Failed = {});

// The window show code of a normal window (kept for the callers' sake: the started
// program chooses its own window).
constexpr int ExternalProgramShowNormal = 1;
// The interpreter folder of the home page's Python scripts, under
// "<per-user data folder>/Programs".
inline constexpr const char* ExternalProgramPythonFolder = "ZelvaneCNCkvd.python";
// "<per-user data folder>/Programs/<PythonFolder>/bin/python3".
QString ExternalProgramPythonInterpreter(const QString& PythonFolder);

// Runs an external program named by the program settings:
// - "python=<script>" or "pythonw=<script>" (prefix in any letter case, only at the start
//   of the trimmed name): the interpreter of PythonFolder with the script, then Parameters
//   split into arguments (QProcess::splitCommand), in the script's folder;
// - an executable file: the file with Parameters split into arguments, in Directory when
//   given, else in the file's own folder;
// - any other file: opened by the URL opener, without parameters.
// Answers the started process's id, 1 for an opened document, 0 when nothing ran (an
// empty name, the prefix found anywhere but at the start, a failure). With ShowHourglass
// the wait cursor shows until it returns. ShowCmd is not used here.
qint64 ExecuteExternalProgram(const QString& FileName, const QString& Parameters, const QString& Directory,
                              bool ShowHourglass, int ShowCmd, const QString& PythonFolder);

// ---------------------------------------------------------------------------
// The page's rules, without widgets.

// The button (0..7) that each of the eight entries gets, or -1: the shown entries fill
// the buttons in order, starting at the fifth button when fewer than five are shown.
std::array<int, 8> HomeSlotButtons(const std::array<bool, 8>& Shown);
// Which external programs have a button: their Visible setting.
std::array<bool, 8> HomeExternalProgramsShown(const TProgramSettings& Settings);
// Which macros have a button: their Visible setting, and their file exists in MacrosPath.
std::array<bool, 8> HomeMacrosShown(const TProgramSettings& Settings, const QString& MacrosPath);

// What the page's own actions are enabled by.
struct THomeActionsState {
    bool InCompiling = false;
    bool InRun = false;
    TStateMachine MachineState{};
    TUserControlMode UserControlMode = ucmdMachine;
    TCNCAvailableFeatures Features;
};
struct THomeActionsEnabled {
    bool Start = false;
    bool Stop = false;
    bool Pause = false;
    bool Continue = false;
    bool About = false;
    bool OpenGL = false;
    bool Minimize = false;
    bool Close = false;
    bool Macros = false;
    bool operator==(const THomeActionsEnabled&) const = default;
};
THomeActionsEnabled HomeActionsEnabled(const THomeActionsState& State);
// The state as the cycle's record holds it.
THomeActionsState ReadHomeActionsState(const TMachineStatus& Status);

// The exit question's HTML; the unsaved-changes lines only when ProjectModified.
QString HomeExitQuestionText(bool ProjectModified);

// The icon name a desktop action carries for the home buttons it drives (a property of
// the action); empty when it carries none, and the button keeps its own icon.
QString ActionImageName(const QAction* Action);
void SetActionImageName(QAction* Action, const QString& Name);

// ---------------------------------------------------------------------------

class TPageHomeFrame : public QWidget, public IUpdateFrame {
    Q_OBJECT
public:
    // Control is the machine the page shows and commands; it outlives the page.
    explicit TPageHomeFrame(IMachineControl& Control, QWidget* Parent = nullptr);
    ~TPageHomeFrame() override;

    // IUpdateFrame
    void UpdateAfterSoftOnShow() override {}
    // Lays out the external programs, then the macros, runs the page's action updates,
    // then UpdateTheme (which ends with UpdateObjects).
    void UpdateConfiguration() override;
    // The fixed actions' captions and the connection state on CNConnectButton.
    void UpdateObjects() override;
    // The UI style's home colours and fonts on every tile; a button without an action
    // is hidden, every other one shown.
    void UpdateTheme() override;
    // Runs the update of the page's own actions (the desktop's refresh calls it).
    void UpdateActions();

    // The connection state of the cycle's record on CNConnectButton: icon, caption
    // position and caption.
    void ShowConnectionState();

    // Binds one of the desktop's actions to a button of the page (nullptr unbinds). A
    // TAggButtonAction is linked as it is and IconName goes on the button; a plain action
    // drives the button through a stand-in action of the page that follows its caption,
    // enabled and visible state, triggers it, and carries IconName for the theme. The
    // connect button's caption stays the connection state's.
    void BindDesktopAction(TAggButton* Button, QAction* Action, const QString& IconName);
    // The desktop action bound to a button through BindDesktopAction (the plain action,
    // not its stand-in); null for none.
    QAction* DesktopAction(const TAggButton* Button) const;

    // Any button or tile icon of the page by its name; null for none.
    TAggButton* Button(const QString& Name) const;
    // Every touch button of the page (tile icons included), in creation order.
    const QList<TAggButton*>& Buttons() const { return FButtonList; }

    // clang-format off
    // The buttons the desktop binds to its actions.
    TAggButton* PMFree01Button() const { return Button(QStringLiteral("PMFree01Button")); }
    TAggButton* PMFree02Button() const { return Button(QStringLiteral("PMFree02Button")); }
    TAggButton* PMFree03Button() const { return Button(QStringLiteral("PMFree03Button")); }
    TAggButton* PMFree04Button() const { return Button(QStringLiteral("PMFree04Button")); }
    TAggButton* PMFree05Button() const { return Button(QStringLiteral("PMFree05Button")); }
    TAggButton* WCFree01Button() const { return Button(QStringLiteral("WCFree01Button")); }
    TAggButton* TMFree01Button() const { return Button(QStringLiteral("TMFree01Button")); }
    TAggButton* TMFree02Button() const { return Button(QStringLiteral("TMFree02Button")); }
    TAggButton* TMFree04Button() const { return Button(QStringLiteral("TMFree04Button")); }
    TAggButton* PLFree01Button() const { return Button(QStringLiteral("PLFree01Button")); }
    TAggButton* WRFree01Button() const { return Button(QStringLiteral("WRFree01Button")); }
    TAggButton* WRFree02Button() const { return Button(QStringLiteral("WRFree02Button")); }
    TAggButton* WRFree03Button() const { return Button(QStringLiteral("WRFree03Button")); }
    TAggButton* WRFree04Button() const { return Button(QStringLiteral("WRFree04Button")); }
    TAggButton* WRFree05Button() const { return Button(QStringLiteral("WRFree05Button")); }
    TAggButton* WRFree06Button() const { return Button(QStringLiteral("WRFree06Button")); }
    TAggButton* AWFree01Button() const { return Button(QStringLiteral("AWFree01Button")); }
    TAggButton* AWFree03Button() const { return Button(QStringLiteral("AWFree03Button")); }
    TAggButton* AWFree04Button() const { return Button(QStringLiteral("AWFree04Button")); }
    TAggButton* AWFree06Button() const { return Button(QStringLiteral("AWFree06Button")); }
    TAggButton* MSFree01Button() const { return Button(QStringLiteral("MSFree01Button")); }
    TAggButton* MSFree02Button() const { return Button(QStringLiteral("MSFree02Button")); }
    TAggButton* MSFree03Button() const { return Button(QStringLiteral("MSFree03Button")); }
    TAggButton* MSFree04Button() const { return Button(QStringLiteral("MSFree04Button")); }
    TAggButton* MSFree05Button() const { return Button(QStringLiteral("MSFree05Button")); }
    TAggButton* MSFree06Button() const { return Button(QStringLiteral("MSFree06Button")); }
    TAggButton* MSFree07Button() const { return Button(QStringLiteral("MSFree07Button")); }
    TAggButton* CNConnectButton() const { return FCNConnectButton; }
    // clang-format on
    // The external program and macro buttons, Index 1 to 8.
    TAggButton* EPFreeButton(int Index) const;
    TAggButton* MMFreeButton(int Index) const;

    // The page's own actions.
    TAggButtonAction* CNCStartAction() const { return FCNCStartAction; }
    TAggButtonAction* CNCStopAction() const { return FCNCStopAction; }
    TAggButtonAction* CNCPauseAction() const { return FCNCPauseAction; }
    TAggButtonAction* CNCContinueAction() const { return FCNCContinueAction; }
    TAggButtonAction* OpenGLAction() const { return FOpenGLAction; }
    TAggButtonAction* AboutAction() const { return FAboutAction; }
    TAggButtonAction* MinimizeApplicationAction() const { return FMinimizeApplicationAction; }
    TAggButtonAction* CloseApplicationAction() const { return FCloseApplicationAction; }
    // Index 1 to 8.
    TAggButtonAction* ExternalProgramAction(int Index) const;
    TAggButtonAction* MacroAction(int Index) const;

    // The project preview; the 3D view goes into its AreaClient on this page.
    TProjectPreviewFrame* ProjectPreviewFrame() const { return FProjectPreviewFrame; }

    // The settings the page lays out and runs from; null (the default) takes the
    // control's.
    void SetProgramSettings(const TProgramSettings* Settings) { FProgramSettings = Settings; }
    const TProgramSettings* ProgramSettings() const;

    // What the desktop provides: the 3D view's viewer buffer for the OpenGL information
    // window. OnShowAbout replaces the About window of the machine's customize folder
    // (tests); it returns once its window closed.
    std::function<TGLRenderWidget*()> OnGetSceneBuffer;
    std::function<void()> OnShowAbout;
    // Ends the application once the exit question is answered YES; default
    // QCoreApplication::quit.
    std::function<void()> OnTerminate;
    // Where the enable rules read the machine; default ReadHomeActionsState of the
    // control's record.
    std::function<THomeActionsState()> OnReadActionsState;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void CreateTiles();
    void LayoutTiles();
    void BindFixedButtons();
    void LayoutExternalPrograms();
    void LayoutMacros();
    void Retranslate();
    void ActionExecute(TAggButtonAction* Action);
    void ExecuteCloseApplication();
    void ExecuteExternalProgramAction(int Index);
    void ExecuteMacroAction(int Index);

    struct TTile;
    // The stand-ins of plain desktop actions, by button.
    IMachineControl& FControl;
    QHash<const TAggButton*, QPair<TAggButtonAction*, QAction*>> FDesktopBindings;
    QList<TTile*> FTiles;
    QHash<QString, TAggButton*> FButtons;
    QList<TAggButton*> FButtonList;
    TAggButton* FCNConnectButton = nullptr;
    TProjectPreviewFrame* FProjectPreviewFrame = nullptr;
    const TProgramSettings* FProgramSettings = nullptr;

    TAggButtonAction* FCNCStartAction;
    TAggButtonAction* FCNCStopAction;
    TAggButtonAction* FCNCPauseAction;
    TAggButtonAction* FCNCContinueAction;
    TAggButtonAction* FOpenGLAction;
    TAggButtonAction* FAboutAction;
    TAggButtonAction* FMinimizeApplicationAction;
    TAggButtonAction* FCloseApplicationAction;
    std::array<TAggButtonAction*, 8> FExternalProgramActions{};
    std::array<TAggButtonAction*, 8> FMacroActions{};
};

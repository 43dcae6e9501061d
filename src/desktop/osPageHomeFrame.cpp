/*
 * The home page and the launcher behind its external-program buttons. The page is a grid of tiles
 * built from a fixed table. Their slot buttons are bound to the page's own actions (job start,
 * stop, pause and continue, about, OpenGL info, minimize, exit), to eight external-program and
 * eight macro slots read from the program settings, and to actions the desktop hands in through
 * BindDesktopAction. Small free functions hold the rules: slot placement, which slots show, which
 * actions are enabled, and the exit question. They take plain inputs, so they can be checked apart
 * from the widgets. UpdateConfiguration lays out the slots, then updates the actions and the
 * theme, and the theme pass ends in UpdateObjects, which sets the captions, the enabled states and
 * the connection look.
 */
#include "osPageHomeFrame.h"
#include "osStyledWidgets.h"

#include "osAboutView.h"
#include "osAggButtons.h"
#include "osDesktopLog.h"
#include "osDialogUtils.h"
#include "osGNUGetTextUtils.h"
#include "osGradientArea.h"
#include "osIMachineControl.h"
#include "osOpenGLInfoView.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osProjectPreviewFrame.h"
#include "osShellFolders.h"
#include "osSVGImagesRepository.h"
#include "osTranslate.h"
#include "osUIStyleManager.h"
#include "osUserQuestionView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <mutex>

// ---------------------------------------------------------------------------
// Launcher

namespace {

// Guards gSeams. SetExternalProgramSeams swaps it and each launch copies it under this lock, so a
// launch never reads the pair while it is being replaced.
std::mutex gSeamsLock;
TExternalProgramSeams gSeams;

// Returns a copy, so one launch works with the seams as they were when it began, even if they are
// swapped meanwhile.
TExternalProgramSeams CurrentSeams() {
    std::lock_guard<std::mutex> guard(gSeamsLock);
    return gSeams;
}

// The wait cursor for one launch, taken back on every way out.
class TWaitCursor {
public:
    // Shown only when asked for and when the application is a QGuiApplication, since the override
    // cursor belongs to the GUI application and a core-only instance has none.
    explicit TWaitCursor(bool Show)
        : FShown(Show && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (FShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Restores only what the constructor set, so an early return or a caught exception in
    // ExecuteExternalProgram never leaves a wait cursor stacked.
    ~TWaitCursor() {
        if (FShown)
            QGuiApplication::restoreOverrideCursor();
    }
    // Not copyable: a copy would restore the cursor a second time.
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool FShown;
};

// Starts the program detached, through the seam when one is set, else through
// QProcess::startDetached. Returns the process id, or 0 when the start failed or no positive id
// came back (pid starts at 0 and may stay there).
qint64 StartProgram(const QString& Program, const QStringList& Arguments, const QString& WorkingDirectory) {
    const TExternalProgramSeams seams = CurrentSeams();
    qint64 pid = 0;
    const bool started = seams.StartDetached
                             ? seams.StartDetached(Program, Arguments, WorkingDirectory, &pid)
                             : QProcess::startDetached(Program, Arguments, WorkingDirectory, &pid);
    if (!started) {
        qCWarning(lcDesktop).noquote()
            << "External program: could not start" << Program << "in" << WorkingDirectory;
        return 0;
    }
    qCInfo(lcDesktop).noquote() << "External program: started" << Program << Arguments << "in"
                                << WorkingDirectory << "as process" << pid;
    return pid > 0 ? pid : 0;
}

// One text for every way of finding no handler: an opener that cannot run, xdg-open's code 3, and
// a failed QDesktopServices::openUrl.
QString NoHandlerText() {
    return ZTr("No program to open it was found on this computer.");
}

// xdg-open's answer once it has ended: 0 opened; 3 found no program; other codes failed.
QString OpenerFailureText(const QString& Opener, int ExitCode, bool Crashed) {
    // Code 3 counts only after a normal exit, because a crashed process's exit code means nothing.
    // For example, a normal exit with code 4 reads "(code 4)", and a crash reads "(code -)".
    if (!Crashed && ExitCode == 3)
        return NoHandlerText();
    return FormatS(ZTr("The desktop's opener ' %s ' gave up (code %s)."),
                   {QFileInfo(Opener).fileName(), Crashed ? QStringLiteral("-") : QString::number(ExitCode)});
}

// Qt's own opener only starts xdg-open and calls that success. Run here as a child, its
// end says whether a program took the document. A child that still runs at the program's
// end is only the opener: what it started goes on.
void StartWatchedOpener(const QString& Opener, const QString& FileName, TDocumentOpenFailed Failed) {
    // Parented to the application so it outlives this call; each handler below frees it with
    // deleteLater once it has an outcome. All three standard streams go to the null device, so the
    // opener never waits on this program's console.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Logs the failure, then reports it to Failed only when one was given. It is copied into both
    // handlers.
    const auto fail = [FileName, Failed](const QString& Reason) {
        qCWarning(lcDesktop).noquote() << "External program: nothing opened" << FileName << "-" << Reason;
        if (Failed)
            Failed(Reason);
    };
    // Only a failed start is handled here, because in that case finished is never emitted. A crash
    // is followed by finished, which reports it, so handling it here as well would report it
    // twice.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, fail](QProcess::ProcessError Error) {
                         if (Error != QProcess::FailedToStart)
                             return;
                         // An opener found on the path that still cannot run is reported like a
                         // missing handler.
                         fail(NoHandlerText());
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, Opener, FileName, fail](int ExitCode, QProcess::ExitStatus Status) {
                         // Only a normal exit with code 0 counts as opened. A non-zero code or a
                         // crash goes to OpenerFailureText.
                         const bool crashed = Status != QProcess::NormalExit;
                         if (crashed || ExitCode != 0)
                             fail(OpenerFailureText(Opener, ExitCode, crashed));
                         else
                             qCInfo(lcDesktop).noquote()
                                 << "External program:" << Opener << "opened" << FileName;
                         process->deleteLater();
                     });
    // The start is asynchronous. The caller has already been told true, and a failure reaches it
    // later, only through Failed.
    process->start(Opener, {FileName});
}

// Prefers xdg-open found on the path, run as a watched child whose end tells whether a program
// took the file. Setting the OpenUrl seam skips that search, so no real opener runs under it. Only
// then does it fall back to openUrl, whose answer is known at once. Returns true once a watched
// opener is started, before its outcome is known.
bool OpenDocument(const QString& FileName, const TDocumentOpenFailed& Failed = {}) {
    const TExternalProgramSeams seams = CurrentSeams();
    const QUrl url = QUrl::fromLocalFile(FileName);
    const QString opener =
        seams.OpenUrl ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        StartWatchedOpener(opener, FileName, Failed);
        return true;
    }
    // The fallback's answer is final. A false is logged and sent to Failed right away.
    const bool opened = seams.OpenUrl ? seams.OpenUrl(url) : QDesktopServices::openUrl(url);
    if (!opened) {
        qCWarning(lcDesktop).noquote() << "External program: no handler opened" << FileName;
        if (Failed)
            Failed(NoHandlerText());
    }
    return opened;
}

// The prefixes of the interpreted scripts, tested on the lower-cased trimmed name.
constexpr QLatin1StringView kPythonPrefixes[] = {QLatin1StringView("python="), QLatin1StringView("pythonw=")};

} // namespace

// Failed may be empty, in which case failures are only logged.
bool OpenExternalDocument(const QString& FileName, TDocumentOpenFailed Failed) {
    return OpenDocument(FileName, Failed);
}

// Swaps under the lock and hands back the previous seams, so whoever set them can put the old ones
// back.
TExternalProgramSeams SetExternalProgramSeams(TExternalProgramSeams Seams) {
    std::lock_guard<std::mutex> guard(gSeamsLock);
    std::swap(gSeams, Seams);
    return Seams;
}

// Builds "<local app data>/Programs/<PythonFolder>/bin/python3" without checking that it exists. A
// missing interpreter shows up as StartProgram's failed start and a 0 result.
QString ExternalProgramPythonInterpreter(const QString& PythonFolder) {
    return GetSpecialFolderPath(CSIDL_LOCAL_APPDATA) + QStringLiteral("/Programs/") + PythonFolder +
           QStringLiteral("/bin/python3");
}

// Returns a process id when a program started, 1 when a document was handed to an opener, and 0
// otherwise. Three routes are taken by name: a "python=" or "pythonw=" prefix runs the script
// under the interpreter, an executable file runs directly, and anything else is opened as a
// document. ShowCmd plays no part. Any exception is logged and turned into 0.
qint64 ExecuteExternalProgram(const QString& FileName, const QString& Parameters, const QString& Directory,
                              bool ShowHourglass, int ShowCmd, const QString& PythonFolder) {
    Q_UNUSED(ShowCmd);
    TWaitCursor cursor(ShowHourglass);
    try {
        // A blank name (spaces only) starts nothing and returns 0.
        const QString name = FileName.trimmed();
        if (name.isEmpty())
            return 0;
        // Lower-cased only to test the prefixes. The script's name is cut from name, so it keeps
        // its case.
        const QString lower = name.toLower();
        // Split, never joined: no text of the settings reaches a shell.
        const QStringList arguments = QProcess::splitCommand(Parameters.trimmed());
        // The two prefixes never both match: "pythonw=" has 'w' where "python=" has '='. For
        // example, "Python= tools/run.py" runs the interpreter with arguments "run.py" plus the
        // parameters, in the absolute path of "tools".
        for (QLatin1StringView prefix : kPythonPrefixes) {
            if (!lower.startsWith(prefix))
                continue;
            // The prefixes are ASCII, so their length marks the same position in name as in lower.
            // A prefix with no script after it returns 0.
            const QString script = name.mid(prefix.size()).trimmed();
            if (script.isEmpty())
                return 0;
            // The interpreter gets the bare file name and runs in the script's folder. A relative
            // script path is resolved against this program's current directory by absolutePath.
            const QFileInfo info(script);
            return StartProgram(ExternalProgramPythonInterpreter(PythonFolder),
                                QStringList{info.fileName()} + arguments, info.absolutePath());
        }
        // A prefix that appears elsewhere in the name, as in "run.py python=x", is refused and
        // logged rather than opened as a document.
        for (QLatin1StringView prefix : kPythonPrefixes)
            if (lower.contains(prefix)) {
                qCWarning(lcDesktop).noquote()
                    << "External program: the interpreter prefix must lead the name:" << name;
                return 0;
            }
        // A relative name resolves against the current directory here, too.
        const QFileInfo info(name);
        // An empty Directory makes the program's own folder its working directory.
        if (info.isFile() && info.isExecutable())
            return StartProgram(info.absoluteFilePath(), arguments,
                                Directory.isEmpty() ? info.absolutePath() : Directory);
        // Anything that is not an executable file, including a missing one, goes to the opener. No
        // Failed is passed, so failures are only logged, and 1 means handed over, not opened.
        return OpenDocument(info.absoluteFilePath()) ? 1 : 0;
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "External program: the launch raised:" << CurrentExceptionText();
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Rules

namespace {

// Pointers to the settings' members for one numbered slot, so the eight numbered groups of fields
// can be read by index.
struct TExternalProgramFields {
    bool TProgramSettings::*Visible;
    QString TProgramSettings::*FileName;
    QString TProgramSettings::*Parameters;
    QString TProgramSettings::*Hint;
};
struct TMacroFields {
    bool TProgramSettings::*Visible;
    QString TProgramSettings::*FileName;
    QString TProgramSettings::*Hint;
};

// clang-format off
#define ZC_EXTERNAL_PROGRAM(n) {&TProgramSettings::ExternalProgram##n##Visible, &TProgramSettings::ExternalProgram##n##FileName, \
                                &TProgramSettings::ExternalProgram##n##Parameters, &TProgramSettings::ExternalProgram##n##Hint}
#define ZC_MACRO(n) {&TProgramSettings::Macro##n##Visible, &TProgramSettings::Macro##n##FileName, &TProgramSettings::Macro##n##Hint}
// Entry i holds the fields of slot i + 1. kMacros below follows the same order.
const TExternalProgramFields kExternalPrograms[8] = {
    ZC_EXTERNAL_PROGRAM(1), ZC_EXTERNAL_PROGRAM(2), ZC_EXTERNAL_PROGRAM(3), ZC_EXTERNAL_PROGRAM(4),
    ZC_EXTERNAL_PROGRAM(5), ZC_EXTERNAL_PROGRAM(6), ZC_EXTERNAL_PROGRAM(7), ZC_EXTERNAL_PROGRAM(8)};
const TMacroFields kMacros[8] = {ZC_MACRO(1), ZC_MACRO(2), ZC_MACRO(3), ZC_MACRO(4),
                                 ZC_MACRO(5), ZC_MACRO(6), ZC_MACRO(7), ZC_MACRO(8)};
#undef ZC_EXTERNAL_PROGRAM
#undef ZC_MACRO
// clang-format on

constexpr int kSlotCount = 8;
// Fewer shown entries than this start at the fifth button.
constexpr int kSlotsUpperHalfLimit = 5;
// The fifth button, as an index. See HomeSlotButtons.
constexpr int kSlotsUpperHalfStart = 4;

} // namespace

// Maps each slot to a 0-based button index, or -1 when the slot is hidden. Shown slots keep their
// order and are packed with no gaps, starting at index 4 when fewer than five show and at 0
// otherwise. For example, with slots 2 and 7 shown, the count is 2, so buttons[1] = 4, buttons[6]
// = 5, and the rest are -1. With six shown they take 0 to 5. Either way the last index stays
// within 0 to 7.
std::array<int, 8> HomeSlotButtons(const std::array<bool, 8>& Shown) {
    std::array<int, 8> buttons;
    buttons.fill(-1);
    int count = 0;
    for (bool shown : Shown)
        count += shown ? 1 : 0;
    int next = count < kSlotsUpperHalfLimit ? kSlotsUpperHalfStart : 0;
    for (int i = 0; i < kSlotCount; ++i)
        if (Shown[i])
            buttons[i] = next++;
    return buttons;
}

// Only the Visible flag decides here. A visible slot with an empty file name still takes a button.
std::array<bool, 8> HomeExternalProgramsShown(const TProgramSettings& Settings) {
    std::array<bool, 8> shown{};
    for (int i = 0; i < kSlotCount; ++i)
        shown[i] = Settings.*kExternalPrograms[i].Visible;
    return shown;
}

// A macro shows only when it is visible, named, and its file exists. The name is joined to
// MacrosPath by QDir::filePath, which keeps an absolute name as it is. The file is checked again
// at each layout.
std::array<bool, 8> HomeMacrosShown(const TProgramSettings& Settings, const QString& MacrosPath) {
    std::array<bool, 8> shown{};
    for (int i = 0; i < kSlotCount; ++i) {
        const QString& file = Settings.*kMacros[i].FileName;
        shown[i] = Settings.*kMacros[i].Visible && !file.trimmed().isEmpty() &&
                   QFileInfo(QDir(MacrosPath).filePath(file)).isFile();
    }
    return shown;
}

// The job actions follow the controller's feature set. About and OpenGL info are off while
// compiling, and Minimize is always on.
THomeActionsEnabled HomeActionsEnabled(const THomeActionsState& State) {
    THomeActionsEnabled e;
    e.Start = State.Features.Contains(cncf_ProgramStart);
    e.Stop = State.Features.Contains(cncf_ProgramStop);
    e.Pause = State.Features.Contains(cncf_ProgramPause);
    e.Continue = State.Features.Contains(cncf_ProgramContinue);
    e.About = !State.InCompiling;
    e.OpenGL = !State.InCompiling;
    e.Minimize = true;
    // Leaving would drop the link under a running job; a simulation may be left.
    e.Close = !State.InCompiling && (!State.InRun || State.MachineState == smSimulator);
    // Macros also need the machine under machine control mode and idle, so none is started under a
    // job or in another control mode.
    e.Macros = !State.InCompiling && State.UserControlMode == ucmdMachine && State.MachineState == smIdle;
    return e;
}

// Copies just the status fields the rules read. UpdateActions uses a default-built state instead
// when no reader is set.
THomeActionsState ReadHomeActionsState(const TMachineStatus& Status) {
    THomeActionsState s;
    s.InCompiling = Status.InCompiling;
    s.InRun = Status.InRun;
    s.MachineState = Status.State;
    s.UserControlMode = Status.UserControlMode;
    s.Features = Status.Features;
    return s;
}

// The question as HTML. The warning paragraph about unsaved edits is appended only when
// ProjectModified is true.
QString HomeExitQuestionText(bool ProjectModified) {
    QString html = UserQuestionHTML(ZTr("Are you sure you want to Exit ?"));
    if (ProjectModified)
        html += QStringLiteral(
                    "<P align=\"center\">&nbsp;</P><P align=\"center\"><FONT face=\"Tahoma\" size=\"12\">") +
                ZTr("The current project has been edited but not saved.") + QStringLiteral("<BR>") +
                ZTr("By pressing <B>YES</B> button the changes will be lost.") +
                QStringLiteral("</FONT></P>");
    return html;
}

namespace {
constexpr const char* kActionImageNameProperty = "ImageName";
}

// A null action or one without the property gives an empty string, which UpdateTheme takes as
// "keep the button's icons".
QString ActionImageName(const QAction* Action) {
    return Action ? Action->property(kActionImageNameProperty).toString() : QString();
}

void SetActionImageName(QAction* Action, const QString& Name) {
    if (Action)
        Action->setProperty(kActionImageNameProperty, Name);
}

// ---------------------------------------------------------------------------
// The page

namespace {

// A tile's border line, drawn over the tile and transparent to touches.
class THomeTileShape : public QWidget {
public:
    // Transparent to the mouse: it is raised above the tile's buttons, and taps must still reach
    // them.
    explicit THomeTileShape(QWidget* Parent) : QWidget(Parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // clNone hides the shape rather than painting a pen with no colour.
    void SetPenColor(TColor Value) {
        FPenColor = Value;
        setVisible(Value != clNone);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(ColorToQColor(FPenColor), 1));
        // Shrunk by one pixel so the right and bottom lines of a 1-pixel pen fall inside the
        // widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    TColor FPenColor = clNone;
};

// One row of kTiles: the names of the tile and its parts, the header, the slot grid, and the
// tile's place and span in the page grid.
struct TTileLayout {
    const char* Name;   // "PMTile"; its parts are "PMIcon", "PMTitle", "PMSeparator", "PMShape"
    const char* Prefix; // buttons "<Prefix>Free01Button" ..
    const char* Title;  // empty: no header
    const char* Icon;
    // The slot buttons fill Columns columns row by row. For example, WR has 10 buttons in 5
    // columns, so WRFree07 is index 6, at row 1, column 1.
    int ButtonCount;
    int Columns;
    int Row, Column, RowSpan, ColumnSpan;
};

// clang-format off
const TTileLayout kTiles[] = {
    // name      prefix title                        icon                  n   cols row col rs cs
    {"PMTile", "PM", "Program Management",          "file-open",          6,  3,   0,  0,  1, 1},
    {"WOTile", "WO", "Work Order Management",       "gcode-folder",       4,  2,   1,  0,  1, 1},
    {"WCTile", "WC", "Work Coordinates",            "work-part-zero-x",   2,  2,   2,  0,  1, 1},
    {"PLTile", "PL", "Parameter Library",           "functions",          2,  2,   3,  0,  1, 1},
    {"AWTile", "AW", "Alarms & Warnings",           "alarms",             6,  3,   0,  1,  1, 1},
    {"TMTile", "TM", "Tool Management",             "tool-management",    4,  2,   1,  1,  1, 1},
    {"MCTile", "MC", "Measurement Cycles",          "machine",            4,  2,   2,  1,  1, 1},
    {"MMTile", "MM", "Macros",                      "macro",              8,  4,   3,  1,  1, 1},
    {"WRTile", "WR", "Work",                        "work-3d",           10,  5,   0,  2,  1, 2},
    {"PPTile", "PP", "",                            "",                   0,  0,   1,  2,  3, 2},
    {"CNTile", "CN", "",                            "",                   0,  0,   0,  4,  1, 1},
    {"STTile", "MS", "Monitors & Settings",         "monitor-b",         12,  4,   1,  4,  2, 1},
    {"EPTile", "EP", "External Programs",           "functions",          8,  4,   3,  4,  1, 1},
};
// clang-format on

constexpr int kPageMargin = 10;
constexpr int kTileSpacing = 10;
constexpr int kTileInnerMargin = 8;
constexpr int kTileIconSize = 40;
// The height in pixels of the gradient line under a tile's header.
constexpr int kSeparatorHeight = 3;

// Sets the Window colour and turns on auto-fill, without which the palette's background is not
// painted.
void SetWidgetColor(QWidget* Widget, TColor Color) {
    QPalette pal = Widget->palette();
    pal.setColor(QPalette::Window, ColorToQColor(Color));
    Widget->setPalette(pal);
    Widget->setAutoFillBackground(true);
}

// For example, ("EP", 3) gives "EPFree03Button". The two digits are zero-padded, so the names
// match the fixed table in BindFixedButtons.
QString SlotName(const char* Prefix, int Index) {
    return QStringLiteral("%1Free%2Button")
        .arg(QLatin1StringView(Prefix))
        .arg(Index, 2, 10, QLatin1Char('0'));
}

// For example, ("macro-", 1) gives "macro-01". The same padding names the slot actions and icons.
QString NumberedName(const char* Base, int Index) {
    return QLatin1StringView(Base) + QStringLiteral("%1").arg(Index, 2, 10, QLatin1Char('0'));
}

} // namespace

// The widgets of one tile, all children of Panel, so Qt frees them with the page. The struct
// itself is freed in the destructor. Header parts stay null on tiles without a title, and
// GradientLabel is set only on WR.
struct TPageHomeFrame::TTile {
    QWidget* Panel = nullptr;
    THomeTileShape* Shape = nullptr;
    TAggButton* Icon = nullptr;
    QLabel* Title = nullptr;
    QLabel* GradientLabel = nullptr;
    TGradientArea* Separator = nullptr;
};

// The order matters: every action exists before the connection loop finds them, the tiles exist
// before buttons are bound by name, and the first configuration runs last.
TPageHomeFrame::TPageHomeFrame(IMachineControl& Control, QWidget* Parent)
    : QWidget(Parent), FControl(Control), FCNCStartAction(new TAggButtonAction(this)),
      FCNCStopAction(new TAggButtonAction(this)), FCNCPauseAction(new TAggButtonAction(this)),
      FCNCContinueAction(new TAggButtonAction(this)), FOpenGLAction(new TAggButtonAction(this)),
      FAboutAction(new TAggButtonAction(this)), FMinimizeApplicationAction(new TAggButtonAction(this)),
      FCloseApplicationAction(new TAggButtonAction(this)) {
    setObjectName(QStringLiteral("PageHomeFrame"));
    // The default state reader. It is a public member, so another reader can replace it.
    OnReadActionsState = [this] { return ReadHomeActionsState(FControl.Status()); };

    // clang-format off
    const struct { TAggButtonAction* Action; const char* Name; const char* Category; } actions[] = {
        {FCNCStartAction,            "CNCStartAction",            "Work"},
        {FCNCStopAction,             "CNCStopAction",             "Work"},
        {FCNCPauseAction,            "CNCPauseAction",            "Work"},
        {FCNCContinueAction,         "CNCContinueAction",         "Work"},
        {FOpenGLAction,              "OpenGLAction",              "MonitorSettings"},
        {FAboutAction,               "AboutAction",               "MonitorSettings"},
        {FMinimizeApplicationAction, "MinimizeApplicationAction", "MonitorSettings"},
        {FCloseApplicationAction,    "CloseApplicationAction",    "MonitorSettings"},
    };
    // clang-format on
    for (const auto& a : actions) {
        a.Action->setObjectName(QLatin1StringView(a.Name));
        // A dynamic "Category" property naming the tile group of each fixed action.
        a.Action->setProperty("Category", QLatin1StringView(a.Category));
    }
    // Objects named "ExternalProgram01Action" and on, and "Macro01Action" and on. Slot i + 1 sits
    // at index i.
    for (int i = 0; i < kSlotCount; ++i) {
        FExternalProgramActions[i] = new TAggButtonAction(this);
        FExternalProgramActions[i]->setObjectName(NumberedName("ExternalProgram", i + 1) +
                                                  QStringLiteral("Action"));
        FMacroActions[i] = new TAggButtonAction(this);
        FMacroActions[i]->setObjectName(NumberedName("Macro", i + 1) + QStringLiteral("Action"));
    }
    for (TAggButtonAction* action : findChildren<TAggButtonAction*>(Qt::FindDirectChildrenOnly))
        connect(action, &QAction::triggered, this, [this, action] { ActionExecute(action); });

    CreateTiles();
    // Only the fixed texts (tile titles) are translated from their English sources: the
    // captions set later come from the settings or are translated where they are set.
    TranslateComponent(this);
    // Needs the tiles: Button looks each fixed name up in FButtons.
    BindFixedButtons();
    // Lays out the slots and applies the theme, which ends in UpdateObjects, so the page is
    // complete before it is first shown.
    UpdateConfiguration();
    // Retranslates on a language change. The destructor removes the entry, so the manager never
    // calls back into a freed page.
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Add(this, [this] { Retranslate(); });
}

TPageHomeFrame::~TPageHomeFrame() {
    if (TGNURetranslateManager* manager = GNURetranslateManager())
        manager->Remove(this);
    // TTile is not a QObject and has to be freed by hand. Its widgets go with the page as
    // children.
    qDeleteAll(FTiles);
}

// One panel per kTiles row goes into the page grid. A header (icon, title, separator) is added
// only when the title is non-empty. Then the tile gets a slot button grid, the project preview
// (PP) or the connect button (CN). Last comes the border shape.
void TPageHomeFrame::CreateTiles() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    grid->setSpacing(kTileSpacing);
    for (const TTileLayout& layout : kTiles) {
        auto* tile = new TTile;
        FTiles.append(tile);
        const QString prefix = QLatin1StringView(layout.Prefix);
        tile->Panel = new QWidget(this);
        tile->Panel->setObjectName(QLatin1StringView(layout.Name));
        auto* column = new QVBoxLayout(tile->Panel);
        column->setContentsMargins(kTileInnerMargin, kTileInnerMargin, kTileInnerMargin, kTileInnerMargin);
        column->setSpacing(6);
        // An empty title marks the PP and CN tiles, which have no header.
        if (*layout.Title) {
            auto* header = new QHBoxLayout;
            tile->Icon = new TAggButton(tile->Panel);
            tile->Icon->setObjectName(prefix + QStringLiteral("Icon"));
            tile->Icon->setFixedSize(kTileIconSize, kTileIconSize);
            tile->Icon->SetShowCaption(false);
            tile->Icon->SetImageEnabledName(QLatin1StringView(layout.Icon));
            tile->Icon->SetImageDisabledName(QLatin1StringView(layout.Icon));
            tile->Icon->setFocusPolicy(Qt::NoFocus);
            // A picture, not a control: drawn in the theme's icon colour.
            tile->Icon->setEnabled(false);
            // Registered by object name for Button. FButtonList keeps creation order for the theme
            // passes, which pick header icons out by "Icon" in the name.
            FButtons.insert(tile->Icon->objectName(), tile->Icon);
            FButtonList.append(tile->Icon);
            header->addWidget(tile->Icon);
            tile->Title = new QLabel(QLatin1StringView(layout.Title), tile->Panel);
            tile->Title->setObjectName(prefix + QStringLiteral("Title"));
            header->addWidget(tile->Title, 1);
            // Only the WR tile carries the extra label in its header.
            if (prefix == QLatin1StringView("WR")) {
                tile->GradientLabel = new QLabel(QStringLiteral("  Quick Commands  "), tile->Panel);
                tile->GradientLabel->setObjectName(QStringLiteral("WRQuickCommandsLabel"));
                header->addWidget(tile->GradientLabel);
            }
            column->addLayout(header);
            tile->Separator = new TGradientArea(tile->Panel);
            tile->Separator->setObjectName(prefix + QStringLiteral("Separator"));
            tile->Separator->setFixedHeight(kSeparatorHeight);
            column->addWidget(tile->Separator);
        }
        if (layout.ButtonCount > 0) {
            auto* buttons = new QGridLayout;
            buttons->setSpacing(6);
            for (int i = 0; i < layout.ButtonCount; ++i) {
                auto* button = new TAggButton(tile->Panel);
                button->setObjectName(SlotName(layout.Prefix, i + 1));
                button->setFocusPolicy(Qt::NoFocus);
                button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                // Unbound buttons are hidden and keep their places.
                QSizePolicy policy = button->sizePolicy();
                policy.setRetainSizeWhenHidden(true);
                button->setSizePolicy(policy);
                button->setMinimumSize(60, 60);
                FButtons.insert(button->objectName(), button);
                FButtonList.append(button);
                // Row by row: button i goes to row i / Columns, column i % Columns.
                buttons->addWidget(button, i / layout.Columns, i % layout.Columns);
            }
            column->addLayout(buttons, 1);
        } else if (prefix == QLatin1StringView("PP")) {
            FProjectPreviewFrame = new TProjectPreviewFrame(tile->Panel);
            // A 1-pixel margin lets the preview fill the tile inside its border line.
            column->setContentsMargins(1, 1, 1, 1);
            column->addWidget(FProjectPreviewFrame, 1);
        } else if (prefix == QLatin1StringView("CN")) {
            // Not a slot button: it is a member of its own, and the theme passes treat it apart
            // from the slot buttons.
            FCNConnectButton = new TAggButton(tile->Panel);
            FCNConnectButton->setObjectName(QStringLiteral("CNConnectButton"));
            FCNConnectButton->setFocusPolicy(Qt::NoFocus);
            FCNConnectButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            FCNConnectButton->SetCaptionPosition(tatpBottom);
            FButtons.insert(FCNConnectButton->objectName(), FCNConnectButton);
            FButtonList.append(FCNConnectButton);
            column->addWidget(FCNConnectButton, 1);
        }
        // Made last among the panel's children. LayoutTiles sizes it to the panel and raises it.
        tile->Shape = new THomeTileShape(tile->Panel);
        tile->Shape->setObjectName(prefix + QStringLiteral("Shape"));
        grid->addWidget(tile->Panel, layout.Row, layout.Column, layout.RowSpan, layout.ColumnSpan);
    }
    // Five columns and four rows cover the spans in kTiles (WR over columns 2 and 3, PP over rows
    // 1 to 3, column 4 on the right), all with equal stretch.
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, 1);
    for (int r = 0; r < 4; ++r)
        grid->setRowStretch(r, 1);
}

void TPageHomeFrame::resizeEvent(QResizeEvent* Event) {
    // Qt's own handling first, then the border shapes are resized to their panels.
    QWidget::resizeEvent(Event);
    LayoutTiles();
}

void TPageHomeFrame::LayoutTiles() {
    for (TTile* tile : FTiles) {
        // Each shape covers its whole panel and is raised, so the border is drawn above the
        // buttons.
        tile->Shape->setGeometry(tile->Panel->rect());
        tile->Shape->raise();
    }
}

// Binds the fixed actions to buttons by name. The names must exist, since Button returns null for
// an unknown one: WR has 10 slots and MS has 12.
void TPageHomeFrame::BindFixedButtons() {
    // clang-format off
    const struct { const char* Button; TAggButtonAction* Action; const char* Icon; } fixed[] = {
        {"WRFree07Button", FCNCStartAction,            "cnc-start"},
        {"WRFree08Button", FCNCStopAction,             "cnc-stop"},
        {"WRFree09Button", FCNCPauseAction,            "cnc-pause"},
        {"WRFree10Button", FCNCContinueAction,         "cnc-continue"},
        {"MSFree08Button", FOpenGLAction,              "open-gl"},
        {"MSFree09Button", FAboutAction,               "about"},
        {"MSFree10Button", FMinimizeApplicationAction, "minimize-application"},
        {"MSFree12Button", FCloseApplicationAction,    "close-application"},
    };
    // clang-format on
    for (const auto& f : fixed) {
        TAggButton* button = Button(QLatin1StringView(f.Button));
        button->SetAction(f.Action);
        button->SetImageEnabledName(QLatin1StringView(f.Icon));
        button->SetImageDisabledName(QLatin1StringView(f.Icon));
    }
}

void TPageHomeFrame::BindDesktopAction(TAggButton* Button, QAction* Action, const QString& IconName) {
    if (!Button)
        return;
    if (auto old = FDesktopBindings.take(Button); old.first) {
        Button->SetAction(nullptr);
        delete old.first;
    }
    if (!Action) {
        Button->SetAction(nullptr);
        return;
    }
    // No record is kept, so DesktopAction then reports the button's own action, which is this one.
    if (auto* agg = qobject_cast<TAggButtonAction*>(Action)) {
        Button->SetAction(agg);
        Button->SetImageEnabledName(IconName);
        Button->SetImageDisabledName(IconName);
        return;
    }
    auto* standIn = new TAggButtonAction(this);
    standIn->setObjectName(Action->objectName());
    // The icon name travels in the property, so each theme pass applies it again.
    SetActionImageName(standIn, IconName);
    // The connect button keeps the connection-state caption that ShowConnectionState writes,
    // rather than the desktop's text.
    const bool followText = Button != FCNConnectButton;
    const auto follow = [standIn, Action, followText] {
        if (followText)
            standIn->setText(Action->text());
        standIn->setEnabled(Action->isEnabled());
        standIn->setVisible(Action->isVisible());
    };
    // Mirrors once now, then on each change of the desktop action.
    follow();
    connect(Action, &QAction::changed, standIn, follow);
    // With Action as the context, this connection ends when the desktop action is destroyed.
    connect(standIn, &QAction::triggered, Action, [Action] { Action->trigger(); });
    // A desktop action freed before the page leaves the button unbound.
    connect(Action, &QObject::destroyed, standIn, [this, Button, standIn] {
        FDesktopBindings.remove(Button);
        Button->SetAction(nullptr);
        standIn->deleteLater();
    });
    FDesktopBindings.insert(Button, {standIn, Action});
    Button->SetAction(standIn);
}

QAction* TPageHomeFrame::DesktopAction(const TAggButton* Button) const {
    if (auto it = FDesktopBindings.constFind(Button); it != FDesktopBindings.cend())
        return it->second;
    return Button ? Button->Action() : nullptr;
}

// Null for a name that is not registered.
TAggButton* TPageHomeFrame::Button(const QString& Name) const {
    return FButtons.value(Name, nullptr);
}

// Slots count from 1. Any index outside 1 to 8 gives null, and so does MMFreeButton below.
TAggButton* TPageHomeFrame::EPFreeButton(int Index) const {
    return Index >= 1 && Index <= kSlotCount ? Button(SlotName("EP", Index)) : nullptr;
}

TAggButton* TPageHomeFrame::MMFreeButton(int Index) const {
    return Index >= 1 && Index <= kSlotCount ? Button(SlotName("MM", Index)) : nullptr;
}

TAggButtonAction* TPageHomeFrame::ExternalProgramAction(int Index) const {
    return Index >= 1 && Index <= kSlotCount ? FExternalProgramActions[Index - 1] : nullptr;
}

TAggButtonAction* TPageHomeFrame::MacroAction(int Index) const {
    return Index >= 1 && Index <= kSlotCount ? FMacroActions[Index - 1] : nullptr;
}

// The override FProgramSettings when set, else the control's settings. It may be null, and callers
// then do nothing.
const TProgramSettings* TPageHomeFrame::ProgramSettings() const {
    if (FProgramSettings)
        return FProgramSettings;
    return FControl.ProgramSettings();
}

// All eight buttons are unbound first, so a slot that is now hidden keeps no old binding, and
// UpdateTheme hides buttons without an action. The icon is named after the slot, not the button:
// slot 3 placed on EPFree05 still uses "external-program-03".
void TPageHomeFrame::LayoutExternalPrograms() {
    for (int i = 1; i <= kSlotCount; ++i)
        EPFreeButton(i)->SetAction(nullptr);
    try {
        const TProgramSettings* settings = ProgramSettings();
        if (!settings)
            return;
        const std::array<int, 8> buttons = HomeSlotButtons(HomeExternalProgramsShown(*settings));
        for (int i = 0; i < kSlotCount; ++i) {
            if (buttons[i] < 0)
                continue;
            // The slot's Hint from the settings becomes the caption.
            FExternalProgramActions[i]->setText(settings->*kExternalPrograms[i].Hint);
            TAggButton* button = EPFreeButton(buttons[i] + 1);
            const QString icon = NumberedName("external-program-", i + 1);
            button->SetAction(FExternalProgramActions[i]);
            button->SetImageEnabledName(icon);
            button->SetImageDisabledName(icon);
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Home page: the external programs' layout raised:" << CurrentExceptionText();
        // Unbinds everything again, so a half-done layout is not left behind.
        for (int i = 1; i <= kSlotCount; ++i)
            EPFreeButton(i)->SetAction(nullptr);
    }
}

void TPageHomeFrame::LayoutMacros() {
    for (int i = 1; i <= kSlotCount; ++i)
        MMFreeButton(i)->SetAction(nullptr);
    try {
        const TProgramSettings* settings = ProgramSettings();
        if (!settings)
            return;
        // The macros folder is read from the current status at each layout.
        const QString macros = FControl.Status().Folders.Macros;
        const std::array<int, 8> buttons = HomeSlotButtons(HomeMacrosShown(*settings, macros));
        for (int i = 0; i < kSlotCount; ++i) {
            if (buttons[i] < 0)
                continue;
            FMacroActions[i]->setText(settings->*kMacros[i].Hint);
            TAggButton* button = MMFreeButton(buttons[i] + 1);
            const QString icon = NumberedName("macro-", i + 1);
            button->SetAction(FMacroActions[i]);
            button->SetImageEnabledName(icon);
            button->SetImageDisabledName(icon);
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Home page: the macros' layout raised:" << CurrentExceptionText();
        for (int i = 1; i <= kSlotCount; ++i)
            MMFreeButton(i)->SetAction(nullptr);
    }
}

// The layouts bind actions first, then UpdateActions sets their enabled states and UpdateTheme
// shows or hides each button by its action.
void TPageHomeFrame::UpdateConfiguration() {
    LayoutExternalPrograms();
    LayoutMacros();
    UpdateActions();
    UpdateTheme();
}

// With no reader set, the rules see a default state. External-program actions are always enabled,
// while macros follow e.Macros. A failure is logged and leaves the states as they were.
void TPageHomeFrame::UpdateActions() {
    try {
        const THomeActionsEnabled e =
            HomeActionsEnabled(OnReadActionsState ? OnReadActionsState() : THomeActionsState{});
        FCNCStartAction->setEnabled(e.Start);
        FCNCStopAction->setEnabled(e.Stop);
        FCNCPauseAction->setEnabled(e.Pause);
        FCNCContinueAction->setEnabled(e.Continue);
        FAboutAction->setEnabled(e.About);
        FOpenGLAction->setEnabled(e.OpenGL);
        FMinimizeApplicationAction->setEnabled(e.Minimize);
        FCloseApplicationAction->setEnabled(e.Close);
        for (TAggButtonAction* action : FExternalProgramActions)
            action->setEnabled(true);
        for (TAggButtonAction* action : FMacroActions)
            action->setEnabled(e.Macros);
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Home page: the action update raised:" << CurrentExceptionText();
    }
}

// The captions go through ZTr on each refresh, so they follow the current language. Then come the
// enabled states and the connection look.
void TPageHomeFrame::UpdateObjects() {
    try {
        FAboutAction->setText(ZTr("ABOUT"));
        FCloseApplicationAction->setText(ZTr("EXIT"));
        FCNCPauseAction->setText(ZTr("PAUSE"));
        FCNCContinueAction->setText(ZTr("CONTINUE"));
        FCNCStartAction->setText(ZTr("START"));
        FCNCStopAction->setText(ZTr("STOP"));
        FMinimizeApplicationAction->setText(ZTr("MINIMIZE"));
        FOpenGLAction->setText(ZTr("ABOUT"));
        UpdateActions();
        ShowConnectionState();
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Home page: the refresh raised:" << CurrentExceptionText();
    }
}

// Any state other than the three named ones keeps the ERROR look.
void TPageHomeFrame::ShowConnectionState() {
    // clang-format off
    struct TLook { const char* Icon; const char* Caption; };
    const TLook disconnected{"connection-state-01", "DISCONNECTED"};
    const TLook connecting  {"connection-state-02", "CONNECTING"};
    const TLook connected   {"connection-state-03", "CONNECTED"};
    const TLook error       {"connection-state-04", "ERROR"};
    // clang-format on
    TLook look = error;
    switch (FControl.Status().ConnectionState) {
    case cncs_Disconnected:
        look = disconnected;
        break;
    case cncs_Connecting:
        look = connecting;
        break;
    case cncs_Connected:
        look = connected;
        break;
    default:
        break;
    }
    FCNConnectButton->BeginUpdate();
    FCNConnectButton->SetImageEnabledName(QLatin1StringView(look.Icon));
    FCNConnectButton->SetImageDisabledName(QLatin1StringView(look.Icon));
    FCNConnectButton->SetCaptionPosition(tatpBottom);
    if (TAggButtonAction* action = FCNConnectButton->Action())
        action->setText(ZTr(look.Caption));
    else
        FCNConnectButton->setText(ZTr(look.Caption));
    FCNConnectButton->EndUpdate();
}

// Three passes. The first colours each button by kind: header icon, connect button or slot button.
// The second shows or hides each slot button by its action and places icon and caption. The third
// colours the panels, borders, separators and titles. Without a style manager only the second pass
// runs. UpdateObjects follows even after a failure.
void TPageHomeFrame::UpdateTheme() {
    try {
        const TUIStyleManager* s = UIStyleManager.get();
        TSVGIconImageCollection* images = SharedSVGImages();
        if (s)
            SetWidgetColor(this, s->HomeBackgroundColor);
        for (TAggButton* button : FButtonList) {
            if (!s)
                break;
            button->BeginUpdate();
            // Header icons are named "<prefix>Icon". They are disabled, so only the disabled image
            // colour matters for them.
            if (button->objectName().contains(QLatin1StringView("Icon"))) {
                button->SetColor(s->HomeTileColor);
                button->SetButtonColor(s->HomeTileColor);
                button->SetButtonDownColor(s->HomeTileColor);
                button->SetImageCollection(images);
                button->SetImageDisabledColor(s->HomeTileIconColor);
            } else if (button == FCNConnectButton) {
                // Not a tile button: the connection state draws it on the tile itself.
                button->SetColor(s->HomeTileColor);
                button->SetButtonColor(s->HomeTileColor);
                button->SetButtonDownColor(s->HomeTileButtonDownColor);
                button->SetImageCollection(images);
                button->SetImageEnabledColor(s->HomeTileButtonImageEnabledColor);
                button->SetImageDisabledColor(s->HomeTileButtonImageDisabledColor);
                button->SetFontColor(s->HomeTileTitleFontColor);
                button->setFont(
                    StyleFont(s->HomeTileTitleFontName, s->HomeTileTitleFontSize, s->HomeTileTitleFontStyle));
            } else {
                button->SetColor(s->HomeTileColor);
                button->SetButtonBorderColor(s->HomeTileButtonBorderColor);
                button->SetButtonBorderColorTo(clNone);
                button->SetButtonBorderOffset(1);
                button->SetButtonBorderRadius(6);
                button->SetButtonBorderSize(1);
                button->SetButtonInnerOffset(6);
                button->SetButtonColor(s->HomeTileButtonColor);
                button->SetButtonColorTo(clNone);
                button->SetButtonDownColor(s->HomeTileButtonDownColor);
                button->SetButtonDownColorTo(clNone);
                button->SetButtonHotColor(s->HomeTileButtonHotColor);
                button->SetButtonHotColorTo(clNone);
                button->SetCaptionEnabledColor(s->HomeTileButtonCaptionEnabledColor);
                button->SetCaptionDisabledColor(s->HomeTileButtonCaptionDisabledColor);
                button->SetFontColor(s->HomeTileButtonFontColor);
                // A non-zero height sets the pixel size from its absolute value, so -12 and 12
                // both give 12 pixels. Zero keeps what StyleFont returns for size 0.
                QFont font = StyleFont(s->HomeTileButtonFontName, 0, s->HomeTileButtonFontStyle);
                if (s->HomeTileButtonFontHeight != 0)
                    font.setPixelSize(std::abs(s->HomeTileButtonFontHeight));
                button->setFont(font);
                button->SetImageCollection(images);
                button->SetImageEnabledColor(s->HomeTileButtonImageEnabledColor);
                button->SetImageDisabledColor(s->HomeTileButtonImageDisabledColor);
            }
            button->EndUpdate();
        }
        // Header icons and the connect button are skipped. An unbound slot button is hidden, but
        // its place in the grid is kept.
        for (TAggButton* button : FButtonList) {
            if (button->objectName().contains(QLatin1StringView("Icon")) || button == FCNConnectButton)
                continue;
            TAggButtonAction* action = button->Action();
            if (!action) {
                button->hide();
                continue;
            }
            button->BeginUpdate();
            if (const QString icon = ActionImageName(action); !icon.isEmpty()) {
                button->SetImageEnabledName(icon);
                button->SetImageDisabledName(icon);
            }
            // An action without text shows no caption.
            button->SetShowCaption(!action->text().isEmpty());
            // The caption goes under the icon when the collection has that icon. It is centred
            // when the icon is missing or there is no collection, so a text-only button still
            // reads well.
            const bool iconExists = images && images->IndexOf(button->ImageEnabledName()) >= 0;
            button->SetCaptionPosition(iconExists ? tatpBottom : tatpCenter);
            button->EndUpdate();
            // Visibility follows the action, so hiding a desktop action also hides its button.
            button->setVisible(action->isVisible());
        }
        for (TTile* tile : FTiles) {
            if (!s)
                break;
            SetWidgetColor(tile->Panel, s->HomeTileColor);
            tile->Shape->SetPenColor(s->HomeTileBorderColor);
            if (tile->Separator) {
                tile->Separator->SetColor(s->HomeTileSeparatorColor);
                tile->Separator->SetColorTo(s->HomeTileSeparatorColor);
                tile->Separator->SetColorMiddle(s->HomeTileSeparatorMiddleColor);
            }
            if (tile->GradientLabel) {
                SetWidgetColor(tile->GradientLabel, s->HomeTileSeparatorMiddleColor);
                QPalette pal = tile->GradientLabel->palette();
                pal.setColor(QPalette::WindowText, ColorToQColor(s->HomeTileTitleFontColor));
                tile->GradientLabel->setPalette(pal);
            }
            if (tile->Title) {
                tile->Title->setFont(
                    StyleFont(s->HomeTileTitleFontName, s->HomeTileTitleFontSize, s->HomeTileTitleFontStyle));
                QPalette pal = tile->Title->palette();
                pal.setColor(QPalette::WindowText, ColorToQColor(s->HomeTileTitleFontColor));
                tile->Title->setPalette(pal);
            }
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote() << "Home page: the theme raised:" << CurrentExceptionText();
    }
    UpdateObjects();
}

// RetranslateComponent redoes the fixed texts, and UpdateObjects redoes the captions set in code.
void TPageHomeFrame::Retranslate() {
    RetranslateComponent(this);
    UpdateObjects();
}

// Dispatches on the action's identity. About uses OnShowAbout when set, else a modal view. The
// OpenGL view gets its scene buffer from OnGetSceneBuffer, or null. A thrown exception is logged
// with the action's object name.
void TPageHomeFrame::ActionExecute(TAggButtonAction* Action) {
    try {
        if (Action == FCNCStartAction) {
            FControl.ExecuteProgram();
        } else if (Action == FCNCStopAction) {
            FControl.JobStop();
        } else if (Action == FCNCPauseAction) {
            FControl.JobPause();
        } else if (Action == FCNCContinueAction) {
            FControl.JobContinue();
        } else if (Action == FAboutAction) {
            if (OnShowAbout) {
                OnShowAbout();
            } else {
                TAboutView view(FControl.Status().Folders.Customize, window());
                view.exec();
            }
        } else if (Action == FOpenGLAction) {
            TOpenGLInfoView view(window());
            view.SceneBuffer = OnGetSceneBuffer ? OnGetSceneBuffer() : nullptr;
            view.exec();
        } else if (Action == FMinimizeApplicationAction) {
            window()->showMinimized();
        } else if (Action == FCloseApplicationAction) {
            ExecuteCloseApplication();
        } else {
            // The slot actions: a match at index i runs slot i + 1.
            for (int i = 0; i < kSlotCount; ++i) {
                if (Action == FExternalProgramActions[i])
                    ExecuteExternalProgramAction(i + 1);
                else if (Action == FMacroActions[i])
                    ExecuteMacroAction(i + 1);
            }
        }
    } catch (...) {
        qCWarning(lcDesktop).noquote()
            << "Home page:" << Action->objectName() << "raised:" << CurrentExceptionText();
    }
}

// Asks yes or no, and goes on only when the answer is Accepted. Then it calls OnTerminate when
// set, else quits the application.
void TPageHomeFrame::ExecuteCloseApplication() {
    // The project itself, not the cycle's record: an edit of the last moment is warned of.
    bool modified = false;
    // No project manager counts as unmodified, so the warning is left out.
    if (const TProjectManager* project = FControl.ProjectManager())
        modified = project->Modified();
    if (AskUserQuestion(window(), HomeExitQuestionText(modified), usqmYesNo) != QDialog::Accepted)
        return;
    if (OnTerminate)
        OnTerminate();
    else
        QCoreApplication::quit();
}

// Index runs from 1 to 8, and ActionExecute passes i + 1. An empty directory makes the launcher
// use the program's own folder, and the wait cursor is shown.
void TPageHomeFrame::ExecuteExternalProgramAction(int Index) {
    const TProgramSettings* settings = ProgramSettings();
    if (!settings)
        return;
    const TExternalProgramFields& f = kExternalPrograms[Index - 1];
    // The result is not looked at: the launcher logs what went wrong.
    ExecuteExternalProgram(settings->*f.FileName, settings->*f.Parameters, QString(), true,
                           ExternalProgramShowNormal, QLatin1StringView(ExternalProgramPythonFolder));
}

void TPageHomeFrame::ExecuteMacroAction(int Index) {
    const TProgramSettings* settings = ProgramSettings();
    if (!settings)
        return;
    const TMacroFields& f = kMacros[Index - 1];
    // The macro's Hint goes to the start-requirements check, and the macro file runs only when
    // that check returns true.
    if (FControl.EvaluateStartMacroRequirements(settings->*f.Hint, false))
        FControl.ExecuteMacro(settings->*f.FileName);
}

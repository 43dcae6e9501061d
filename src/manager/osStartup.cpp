/*
 * Carries the program's start and stop around the central manager. It parses command-line switches
 * into globals, swaps in waiting translation catalogs, and in CNCMainInit creates the manager,
 * checks its paths and modules, takes the per-machine instance lock and installs fonts and
 * cursors, quitting at once when a step refuses. CNCMainDone clears the firmware view provider,
 * removes the fonts and frees the manager, while the lock goes only through ReleaseInstanceLock.
 * For tests, dialog answers and a dialog log come from environment variables, and SIGTERM or
 * SIGINT reach the Qt event loop through a socket pair.
 */
#include "osStartup.h"

#include "osAtomicFile.h"
#include "osCNCManager.h"
#include "osDialogUtils.h"
#include "osFirmwareManagerViewContext.h"
#include "osFontStandIns.h"
#include "osInstanceLock.h"
#include "osManagerLog.h"
#include "osSysUtils.h"
#include "osTranslate.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHostAddress>
#include <QLocale>
#include <QMutex>
#include <QPixmap>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

// Filled by ParseCommandLineSwitches, which resets every switch to its default first.
TCommandLineSwitches CommandLineSwitches;
// The executable's folder, normalized by NormalizeFolderPath.
QString ProgramFolder;
#ifdef ZC_PRERELEASE_BUILD
bool IsPreRelease = true;
#else
bool IsPreRelease = false;
#endif
// Set only when /log_cnc_info_file is given; cleared on every parse otherwise.
QString CNCInfoLogFileName;

namespace {

// Never freed by the stop routine: the lock lasts until the process ends, whatever its
// close still waits for (worker threads, a model load), so no second run of the machine
// starts beside it.
TInstanceLock* gInstanceLock = nullptr;
// Application font ids, -1 when the font is not shipped or cannot be added.
int gFontIds[5] = {-1, -1, -1, -1, -1};
// Index i here pairs with gFontIds[i].
const char* const kFontResources[5] = {":/fonts/CASCADIA.ttf", ":/fonts/CONSOLAS.ttf",
                                       ":/fonts/INCONSOLATA.otf", ":/fonts/HACK_REGULAR.ttf",
                                       ":/fonts/KLARTEXT.ttf"};

// True when either form is present; with no short form only the long one is checked, as for "/dt".
bool Flag(const char* longForm, const char* shortForm = nullptr) {
    return HasCommandLineSwitch(QLatin1String(longForm)) ||
           (shortForm && HasCommandLineSwitch(QLatin1String(shortForm)));
}

// Quits at once: a refused start runs none of the shut-down steps and writes nothing.
[[noreturn]] void EndProcessNow() {
    // std::_Exit also skips atexit handlers, static destructors and stream flushing; the exit
    // status is StartupFailedExitCode.
    std::_Exit(StartupFailedExitCode);
}

// Made once the application exists: a cursor made before it (a plain global) has no data,
// and copying it crashes.
std::optional<QCursor> gCustomCursors[2];

// A font that cannot be added stores -1, which RemoveFonts and InstalledFontCount skip.
void InstallFontsAndCursors() {
    for (int i = 0; i < 5; ++i)
        gFontIds[i] = QFontDatabase::addApplicationFont(QLatin1String(kFontResources[i]));
    // The stand-ins the entry installed, chosen again beside the fonts just added and named
    // in the log, whose file is open now.
    LogFontStandIns(InstallFontStandIns());
    const char* const cursors[2] = {":/cursors/OPACITY13.png", ":/cursors/OPACITY04.png"};
    for (int i = 0; i < 2; ++i) {
        // A missing image gives a null pixmap and the slot then holds the default QCursor;
        // otherwise the hotspot is the centre, e.g. (16, 16) for a 32 by 32 image.
        const QPixmap pixmap(QLatin1String(cursors[i]));
        gCustomCursors[i] =
            pixmap.isNull() ? QCursor() : QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
    }
}

void RemoveFonts() {
    // Removes in the reverse order of adding and resets each id to -1, so a second call does
    // nothing.
    for (int i = 4; i >= 0; --i) {
        if (gFontIds[i] >= 0)
            QFontDatabase::removeApplicationFont(gFontIds[i]);
        gFontIds[i] = -1;
    }
}

} // namespace

// Each call starts from default switches and a cleared log name, so nothing from an earlier call
// survives.
void ParseCommandLineSwitches(const QString& executablePath) {
    ProgramFolder = NormalizeFolderPath(QFileInfo(executablePath).absolutePath());
    CNCInfoLogFileName.clear();

    TCommandLineSwitches& s = CommandLineSwitches;
    s = TCommandLineSwitches();
    s.CreateCanonHexFile = Flag("/create_canon_hex_file", "/cchf");
    s.CreateGCodeCanFile = Flag("/create_gcode_can_file", "/cgcf");
    s.CreateGCodeErrFile = Flag("/create_gcode_err_file", "/cgef");
    s.CreateGCodeHexFile = Flag("/create_gcode_hex_file", "/cghf");
    s.SimulatorUnlimitedTime = Flag("/simulator_unlimited_time", "/sut");
    s.UseFastWay = Flag("/use_fast_way", "/ufw");
    s.UseThreadRealtimeDynamics = Flag("/use_thread_realtime_dynamics", "/utrd");
    s.DT = Flag("/dt");
    s.DisableDimmerOnShowModal = Flag("/disable_dimmer_on_show_modal", "/ddsm");
    s.DisableHIDManagement = Flag("/disable_hid_management", "/dhm");
    s.HideAboutView = Flag("/hide_about_view", "/hav");
    s.HideCarouselView = Flag("/hide_carousel_view", "/hcv");
    s.ShowUIStyleDesigner = Flag("/show_ui_style_designer", "/suisd");
    QString logName;
    // logName is only used when the switch was found.
    s.LogCNCInfoFile = ReadCommandLineSwitch(QStringLiteral("/log_cnc_info_file"), logName, 0);
    if (s.LogCNCInfoFile)
        CNCInfoLogFileName = logName;
}

// The writable generic data location with a trailing separator, followed by the program's own
// locale subfolder.
QString DefaultLocaleFolder() {
    return NormalizeFolderPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("ZelvaneCNCKVD-1/locale/");
}

// For each language folder, hidden ones included, a waiting LC_MESSAGES/default.mo_NEW replaces
// default.mo: read fully, written atomically, then removed. Folders without a waiting file are
// skipped.
void SwapTranslationCatalogs(const QString& localeFolder) {
    const QDir root(localeFolder);
    const QStringList languages = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& language : languages) {
        const QString folder = root.filePath(language) + QStringLiteral("/LC_MESSAGES/");
        const QString waiting = folder + QStringLiteral("default.mo_NEW");
        if (!QFileInfo(waiting).isFile())
            continue;
        QFile source(waiting);
        // The first failure to read, write or remove ends the whole pass and leaves the remaining
        // languages' waiting files for a later call. The write comes before the remove, so a
        // failed remove leaves both files holding the same content.
        if (!source.open(QIODevice::ReadOnly))
            return;
        const QByteArray data = source.readAll();
        source.close();
        if (!WriteFileAtomic(folder + QStringLiteral("default.mo"), data))
            return;
        if (!QFile::remove(waiting))
            return;
    }
}

bool IsValidIPAddress(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() == 4) {
        bool ok = true;
        for (const QString& part : parts) {
            bool digits = !part.isEmpty() && part.size() <= 3;
            for (QChar c : part)
                digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
            if (!digits || part.toInt() > 255) {
                ok = false;
                break;
            }
        }
        if (ok)
            return true;
    }
    if (!text.contains(QLatin1Char(':')))
        return false;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

// ---------------------------------------------------------------------------

QCursor GetCustomCursor(int slot) {
    // Slots are 1-based. Slot 1 or 2 maps to one of the two cursor images; any other slot, or any
    // slot before InstallFontsAndCursors ran, gives a default QCursor.
    return slot >= 1 && slot <= 2 && gCustomCursors[slot - 1] ? *gCustomCursors[slot - 1] : QCursor();
}

// Counts only fonts actually added: 0 before installation and after RemoveFonts.
int InstalledFontCount() {
    int count = 0;
    for (int id : gFontIds)
        count += id >= 0 ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------

void CNCMainInit() {
    // An exception here is only logged and the function returns with whatever steps had completed;
    // a refused step instead ends the process inside the try.
    try {
        // Numbers always with "." whatever the user's locale.
        QLocale::setDefault(QLocale::c());
        // The C library's numeric locale too, for printf and strtod style conversions that QLocale
        // does not govern.
        std::setlocale(LC_NUMERIC, "C");

        // Created before the checks; on a refused start the process exits without freeing it.
        CNCManager = new TCNCManager();
        if (!CNCManager->InitAndCheckPaths())
            EndProcessNow();
        if (!CNCManager->InitAndCheckModules())
            EndProcessNow();

        // Drops any lock left by an earlier call first, so only one TInstanceLock exists at a
        // time.
        ReleaseInstanceLock();
        // The lock is tied to the machine path, which is why it is taken only after
        // InitAndCheckPaths has succeeded.
        gInstanceLock = new TInstanceLock(CNCManager->MachinePath());
        // Only ilrAcquired continues; both other results show a dialog and end the process.
        switch (gInstanceLock->TryAcquire()) {
        case ilrAcquired:
            break;
        case ilrHeldElsewhere:
            qCWarning(lcManager).noquote()
                << "Start refused: another instance holds the lock of" << gInstanceLock->FolderName();
            ShowErrorMessage(
                ZTr("Application already running"), ZTr("Press OK button to quit application"),
                ZTr("Instance of this application is already running !"),
                ZTr("For each computer, or virtual machine, is allowed to start a single instance of "
                    "the Control Software. If you see this message it means that an application "
                    "instance is already loaded and running."));
            EndProcessNow();
        case ilrUnavailable:
            // Without the lock nothing would keep a second program off the same board.
            qCWarning(lcManager).noquote()
                << "Start refused: no instance lock can be made:" << gInstanceLock->ErrorText();
            ShowErrorMessage(ZTr("Application start error"), ZTr("Press OK button to quit application"),
                             ZTr("The lock that allows a single instance of the application for this machine "
                                 "could not be created."),
                             gInstanceLock->ErrorText());
            EndProcessNow();
        }

        // Runs only after the lock is held, since every refused start quits before reaching it;
        // the cursors also need the application object to exist already.
        InstallFontsAndCursors();
        // The provider reads the CNCManager global on each call; CNCMainDone clears it before
        // freeing the manager.
        TFirmwareManagerViewContext::SetDefaultProvider(
            [] { return CNCManager->FirmwareManagerViewContext(); });
    } catch (...) {
        qCWarning(lcManager).noquote() << "The start routine raised:" << CurrentExceptionText();
    }
}

// Answers false only when clearing the provider or removing the fonts raised; the manager is freed
// in either case, outside the try.
bool CNCMainDone() {
    bool ok = true;
    try {
        TFirmwareManagerViewContext::SetDefaultProvider(nullptr);
        RemoveFonts();
    } catch (...) {
        qCWarning(lcManager).noquote() << "The stop routine raised:" << CurrentExceptionText();
        ok = false;
    }
    // Freed after the provider is cleared, so no provider call reaches a freed manager.
    SafeFreeAndNil(CNCManager);
    return ok;
}

// Deleting a null pointer does nothing, so this may be called any number of times.
void ReleaseInstanceLock() {
    delete gInstanceLock;
    gInstanceLock = nullptr;
}

// ---------------------------------------------------------------------------

QString DialogLogLine(const QString& kind, const QString& title, const QString& instruction,
                      const QString& content, const QString& answer) {
    // The backslash is escaped first so that escaped line breaks stay distinguishable: a real line
    // break becomes backslash-n, while a literal backslash-n becomes backslash-backslash-n. CRLF
    // is replaced before lone CR and LF, so it yields one \n rather than two. Tabs become spaces
    // so the five fields stay tab-separated.
    auto flat = [](QString text) {
        text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        text.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        return text;
    };
    return flat(kind) + QLatin1Char('\t') + flat(title) + QLatin1Char('\t') + flat(instruction) +
           QLatin1Char('\t') + flat(content) + QLatin1Char('\t') + flat(answer);
}

void InstallDialogAnswersFromEnvironment() {
    const QString answers = qEnvironmentVariable("ZC_TEST_DIALOG_ANSWERS");
    const QString logFile = qEnvironmentVariable("ZC_TEST_DIALOG_LOG");
    const bool showOthers = qEnvironmentVariable("ZC_TEST_DIALOG_OTHERS") == QLatin1String("show");
    // With neither answers nor a log file nothing is installed and dialogs go to the operator; the
    // "show" setting alone does nothing.
    if (answers.isEmpty() && logFile.isEmpty())
        return;
    struct TAnswer {
        QString Title;
        QString Button;
    };
    // Shared by the answerer's copies and kept alive as long as the answerer is.
    auto queue = std::make_shared<std::deque<TAnswer>>();
    // Items are "Title=Button" separated by ';', for example "Quit?=OK;Save=No". The split is at
    // the last '=', so a title may contain '=' but a button may not; an item with no '=' or one
    // starting with '=' is dropped.
    for (const QString& item : answers.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.lastIndexOf(QLatin1Char('='));
        if (eq > 0)
            queue->push_back({item.left(eq), item.mid(eq + 1)});
    }
    SetDialogAnswerer([queue, showOthers](const TDialogRequest& request) {
        // Takes the first queued entry with a matching title and removes it, so a title asked
        // twice must be listed twice. Order only matters between entries with the same title.
        for (auto it = queue->begin(); it != queue->end(); ++it) {
            if (it->Title != request.Title)
                continue;
            const qsizetype index = request.Buttons.indexOf(it->Button);
            queue->erase(it);
            // The first button maps to TaskDialogFirstButtonResult, the second to one more, and so
            // on. A listed button that is not among the request's buttons answers cancelled, and
            // the entry is still used up.
            return index >= 0 ? TaskDialogFirstButtonResult + int(index) : TaskDialogCancelled;
        }
        // Not one of the listed questions: the operator's (a run nobody watches), or
        // cancelled (a test, which must not hang on it).
        return showOthers ? TaskDialogNotAnswered : TaskDialogCancelled;
    });
    // Answers can be given without a log; the observer exists only when a log file is named.
    if (logFile.isEmpty())
        return;
    SetDialogObserver([logFile](const TDialogRequest& request, const QString& answer) {
        // Opened and closed per line, so the log is complete even when the process ends
        // at once after the dialog.
        QFile file(logFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // Any kind other than dlgkError is logged as "custom".
            const QString line =
                DialogLogLine(request.Kind == dlgkError ? QStringLiteral("error") : QStringLiteral("custom"),
                              request.Title, request.Instruction, request.Content, answer);
            // One UTF-8 line per dialog; if the file cannot be opened the line is dropped without
            // a report.
            file.write(line.toUtf8() + '\n');
            file.close();
        }
    });
}

// ---------------------------------------------------------------------------

namespace {
// The handler writes to end 0 and the notifier reads end 1; the pair is made once and reused on
// later calls.
int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int signal) {
    // The signal number is truncated to a char; SIGINT and SIGTERM fit.
    const char byte = char(signal);
    // Only async-signal-safe calls here; a full pipe just drops the repeat.
    [[maybe_unused]] ssize_t n = ::write(gSignalPipe[0], &byte, 1);
}
} // namespace

void InstallTerminationSignalHandler(QObject* context, std::function<void()> onSignal) {
    if (gSignalPipe[0] < 0) {
        // If the pair cannot be made nothing is installed, and both signals keep their default
        // action.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalPipe) != 0)
            return;
    }
    // Owned by context, so it goes away with that object.
    auto* notifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(onSignal)] {
        char buffer[16];
        int signal = 0;
        // Drains every pending byte in chunks of 16 until the non-blocking read fails; without
        // this the notifier would fire again. Only the last byte is kept, so SIGTERM followed by
        // SIGINT reports SIGINT.
        for (ssize_t n; (n = ::read(gSignalPipe[1], buffer, sizeof buffer)) > 0;)
            signal = buffer[n - 1];
        // Whoever sent it waits for the end (a service manager, a terminal): what would
        // ask the operator from here on goes to the log instead.
        qCInfo(lcManager).noquote() << "Stopping on" << (signal == SIGINT ? "SIGINT" : "SIGTERM")
                                    << "without waiting for the operator";
        // Set before the handler runs, so any dialog its shutdown would show goes to the log
        // instead.
        SetDialogsUnattended(true);
        handler();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR, and the empty mask blocks no
    // other signal while the handler runs.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

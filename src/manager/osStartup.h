#pragma once
// The program's first and last steps: the start-up globals read from the command line,
// the swap of waiting translation catalogs, the single-instance lock and the start and
// stop routines around the central manager.

#include <QString>

#include <functional>
#include <memory>

class QCursor;
class QObject;

// One flag per command-line switch (long form or short form, any case).
struct TCommandLineSwitches {
    bool CreateCanonHexFile = false;        // "/create_canon_hex_file", "/cchf"
    bool CreateGCodeCanFile = false;        // "/create_gcode_can_file", "/cgcf"
    bool CreateGCodeErrFile = false;        // "/create_gcode_err_file", "/cgef"
    bool CreateGCodeHexFile = false;        // "/create_gcode_hex_file", "/cghf"
    bool SimulatorUnlimitedTime = false;    // "/simulator_unlimited_time", "/sut"
    bool UseFastWay = false;                // "/use_fast_way", "/ufw"
    bool UseThreadRealtimeDynamics = false; // "/use_thread_realtime_dynamics", "/utrd"
    bool DT = false;                        // "/dt"
    bool DisableDimmerOnShowModal = false;  // "/disable_dimmer_on_show_modal", "/ddsm"
    bool DisableHIDManagement = false;      // "/disable_hid_management", "/dhm"
    bool HideAboutView = false;             // "/hide_about_view", "/hav"
    bool HideCarouselView = false;          // "/hide_carousel_view", "/hcv"
    bool ShowUIStyleDesigner = false;       // "/show_ui_style_designer", "/suisd"
    // "/log_cnc_info_file=<name>": the position log is written to that file.
    bool LogCNCInfoFile = false;
};

extern TCommandLineSwitches CommandLineSwitches;
// The executable's folder with one trailing "/".
extern QString ProgramFolder;
// Set by the build (ZC_PRERELEASE); read by the board settings transfer and About.
extern bool IsPreRelease;
// The file name given with "/log_cnc_info_file".
extern QString CNCInfoLogFileName;

// Fills the globals above from the command line (SetCommandLineArguments first).
void ParseCommandLineSwitches(const QString& executablePath);

// Folder of the translation catalogs: always under the per-user data folder,
// whatever "/user_data_path" says. Ends with "/".
QString DefaultLocaleFolder();
// In every language folder of localeFolder a waiting "LC_MESSAGES/default.mo_NEW"
// replaces "default.mo" and is removed. Silent; a failure leaves the rest as it was.
void SwapTranslationCatalogs(const QString& localeFolder);

// True for a dotted IPv4 address (four decimal parts 0..255) or an IPv6 address.
bool IsValidIPAddress(const QString& text);

// Exit code of a start that was refused or abandoned (folders, files check, second
// instance, installation settings).
constexpr int StartupFailedExitCode = 1;

// The start routine: number format, the central manager with its folders and
// managers, the single-instance lock, fonts and cursors. Needs the application object.
// Ends the process at once, without any shut-down step, when the start is refused
// (another instance holds the lock, or no lock can be made).
void CNCMainInit();
// The stop routine: releases the fonts and frees the manager; false when a step raised.
// The single-instance lock stays until the process ends.
bool CNCMainDone();
// Lets go of the single-instance lock before the process ends: only for a program that
// starts its own successor (after an update).
void ReleaseInstanceLock();

// Custom cursor 1 ("OPACITY13") or 2 ("OPACITY04"), nearly transparent for the touch
// screen; a default cursor before the start routine or for another slot.
QCursor GetCustomCursor(int slot);
// Private fonts added by the start routine (fonts that may not be shipped are absent).
int InstalledFontCount();

// Test support read from the environment: ZC_TEST_DIALOG_ANSWERS="Title=Button;..."
// answers the dialogs by title in order, each entry once; any other dialog is cancelled,
// or, with ZC_TEST_DIALOG_OTHERS=show, shown to the operator. ZC_TEST_DIALOG_LOG=<file>
// gets one line per dialog with its answer. Does nothing when neither the answers nor the
// log is set.
void InstallDialogAnswersFromEnvironment();
// One line of the dialog log: kind, title, instruction, content and the answer's
// caption, separated by tabs, line breaks written as "\n".
QString DialogLogLine(const QString& kind, const QString& title, const QString& instruction,
                      const QString& content, const QString& answer);

// SIGTERM and SIGINT call onSignal on the main thread (through a self-pipe), so the
// program closes in order; from then on no dialog waits for the operator
// (SetDialogsUnattended). context bounds the handler's life.
void InstallTerminationSignalHandler(QObject* context, std::function<void()> onSignal);

#pragma once
// The one road from the screens and the API to the machine. A screen or an API request
// commands through these operations and reads the machine from Status(), the record of
// the last machine cycle; none takes the board lock or writes a board symbol itself. The
// central manager implements it; the main window, the pages and the API server get it
// when they are made.
//
// Commands run on the main thread. Each answers true when done and false on a refused
// condition or a failure; the operator has then been told through the dialog service
// where the command's rules say so. A command that has an available feature runs only
// while the set evaluated at the command holds it: the rule that enables its button and
// its entry in the API's "enabled.commands". The rule is asked first, before anything
// that may show a window. A command that may show a window takes its origin: asked by a
// client (TCommandOrigin::Client) it never shows one nor waits for the operator. A
// command that only stops or lets go of something is never refused.

#include "osAtomicFile.h"
#include "osMachineControlTypes.h"
#include "osMachineStatus.h"
#include "osOverrideWriter.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IBoardDiagnostics;
class IGCodeEditor;
class IMemento;
class ILogManager;
class TCNCSimulatorManager;
class TControllerSettings;
class TGLSceneFrame;
class TMessagesManager;
class TMRUManager;
class TNGCParameters;
class TNGCPositions;
class TNGCTools;
class TProgramSettings;
class TProjectManager;
class IScan3DView;
class TScan3DActivityManager;
struct TScan3DHostEvents;
enum TScanSetting : uint8_t;
struct TConnectContext;
struct TFirmwareManagerViewContext;
struct TSettingsTransferFailure;

// What a transfer of board settings to the board did.
struct TSettingsTransferResult {
    // False when nothing was tried: not connected, or the board refuses parameter updates.
    bool Tried = false;
    bool Saved = false;
    // The board's set read back after the save.
    bool ReadBack = false;
};

// What the board settings page's SAVE did: the transfer, what the board changed of the
// set it was sent, and the store on the PC.
struct TSettingsApplyResult {
    TSettingsTransferResult Transfer;
    // The set read back differs from the one sent: the run keeps the board's.
    bool Corrected = false;
    // The settings that differ, "name: sent -> kept" each.
    QStringList Corrections;
    // The run took the set and every file was written.
    bool Stored = false;
    // When not stored: the file that was not written, or what failed.
    QString Failure;
};

class IMachineControl {
public:
    // ---- state ----
    // The record of the last machine cycle. Main thread.
    virtual const TMachineStatus& Status() const = 0;
    // The available features of the last cycle, from any thread (the API's connection
    // threads).
    virtual TCNCAvailableFeatures AvailableFeatures() const = 0;
    // The member in the set evaluated now: what a command with that feature checks before
    // it runs. Main thread.
    virtual bool FeatureEnabled(TCNCAvailableFeature Feature) = 0;
    // A compilation runs now: the record lags behind inside the compile events, which ask
    // this. Any thread.
    virtual bool InCompiling() const = 0;
    // The tools library has a tool of that number. Main thread.
    virtual bool GetToolInLibrary(int32_t ToolID) const = 0;

    // ---- the run's objects, owned by the manager (never null once it has started) ----
    // Read-only: a screen or the API changes them through the control's operations, which
    // hold their rules.
    virtual const TProgramSettings* ProgramSettings() const = 0;
    virtual const TControllerSettings* ControllerSettings() const = 0;
    virtual const TMessagesManager* MessagesManager() const = 0;
    virtual const TMRUManager* MRUManager() const = 0;
    virtual const TNGCParameters* NGCParameters() const = 0;
    virtual const TNGCTools* NGCTools() const = 0;
    virtual const TNGCPositions* NGCPositions() const = 0;
    virtual const TProjectManager* ProjectManager() const = 0;
    virtual const TCNCSimulatorManager* SimulatorManager() const = 0;
    virtual const ILogManager* LogManager() const = 0;
    // The surface scan job; a 3D view lends it the view it draws into (SetScan3DView).
    virtual const TScan3DActivityManager* Scan3DJob() const = 0;

    // ---- events, one handler each, raised on the main thread ----
    virtual void SetOnCompileBegin(TCompileBeginEvent Event) = 0;
    virtual void SetOnCompileClear(TCompileClearEvent Event) = 0;
    virtual void SetOnCompileEnd(TCompileEndEvent Event) = 0;
    virtual void SetOnCompileMessage(TCompileMessageEvent Event) = 0;
    virtual void SetOnCompileProgress(TCompileProgressEvent Event) = 0;
    virtual void SetOnSimulatorUpdate(TCNCSimulatorUpdateEvent Event) = 0;

    // ---- the machine cycle ----
    // Restarts the cycle's timer now, so that a screen timer of the same interval started
    // right after it ticks in the same wake-up, just after the cycle. A tick already due
    // still runs at the next turn of the event loop: restarts in quick succession never
    // hold the cycle off. False when the cycle does not run.
    virtual bool RestartCycleTimer() = 0;

    // ---- program starts and job commands ----
    virtual bool ExecuteProgram(TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    virtual bool ExecuteProgramFromLine(uint32_t Line, TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    // Point is 1-based.
    virtual bool ExecuteProgramFromPoint(uint32_t Point,
                                         TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    virtual bool ExecuteProgramResume(TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    virtual bool ExecuteProgramResumeFromLine(uint32_t Line,
                                              TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    virtual bool ExecuteProgramResumeFromPoint(uint32_t Point,
                                               TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    virtual bool ExecuteProgramAnalysis(TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    // Raises the abort request of a running compilation (the busy view's ABORT); never
    // refused: with nothing compiling the request is dropped as the next one begins.
    virtual bool AbortCompile() = 0;
    // Pause and stop are written to the board whatever the state (never refused); true
    // when the board took the write.
    virtual bool JobPause() = 0;
    virtual bool JobContinue() = 0;
    virtual bool JobResume() = 0;
    virtual bool JobStop() = 0;
    virtual bool ExecuteHoming(int8_t AxesMask) = 0;
    virtual bool ExecuteMDI(const QString& GCode, TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    // Asks the operator when the settings want it; false when the macro may not run.
    virtual bool EvaluateStartMacroRequirements(const QString& Info, bool Silent) = 0;
    virtual bool ExecuteMacro(const QString& FileName) = 0;
    virtual bool DefineToolInSpindle(int16_t ToolID, bool EnableG43Compensation) = 0;
    // The surface scan's start, only while the set holds the feature of its mode, and its
    // stop, which is never refused: a scan must always be stoppable.
    virtual bool ScanStart() = 0;
    virtual bool ScanStop() = 0;
    // The scan page's set-up of the next scan: a new scan (only while the job allows one)
    // and the scan's mode (probe or laser, mapping or surface), which the scan axis follows.
    virtual bool ScanNew() = 0;
    virtual bool SetScanMode(int8_t Mode) = 0;
    // The scan page is shown or left. The machine cycle ticks a running scan wherever the
    // operator is; one at rest (no phase, or made ready) only while its page is shown,
    // which also keeps the scan's area box drawn. Never refused.
    virtual void SetScanPageShown(bool Shown) = 0;
    // The 3D view the scan job draws into and the host's events (not owned; null: none,
    // and the events dropped). A change of view ends the work of the old one first.
    virtual bool SetScan3DView(IScan3DView* View, const TScan3DHostEvents& Events) = 0;
    // The scan page's settings: the file the scan writes (the mesh; the point file beside
    // it), one of the operator's settings (micrometres, mm/min), and what the scan derives
    // from them (with BoardParameters the board's scan parameters first, then the
    // resolutions in use, the area box and the expected points).
    virtual bool SetScanFileName(const QString& FileName) = 0;
    virtual bool SetScanSetting(TScanSetting Setting, int32_t Value) = 0;
    virtual bool UpdateScanSettings(bool BoardParameters) = 0;
    virtual bool ResetAlarms() = 0;
    virtual bool ResetAlarmsHistory() = 0;
    virtual bool ResetWarnings() = 0;
    virtual bool ResetWarningsHistory() = 0;

    // ---- jog ----
    // A jog button pressed: every jog in progress is let go first, whatever comes next;
    // then the command starts when its axis may jog (a continuous jog runs until the
    // next command; jgcmNone only lets go and is never refused).
    virtual bool JogCommand(TJogCommand Command) = 0;
    // The jog button came up: releases the command in progress.
    virtual void JogRelease() = 0;
    virtual void SetJogSpaceMode(TJogSpaceMode Mode) = 0;
    virtual void SetJogSpaceCustom(int32_t Value) = 0;

    // ---- machine functions and overrides ----
    virtual bool FunctionStateChange(TCNCFunctionStateName Name, TCNCFunctionStateMode State) = 0;
    virtual bool ToggleAuxOutput(int Index) = 0;
    virtual bool ToogleSpindle(TSpindleDirection Direction) = 0;
    // The board takes the value at once (its change counter raised). False when not
    // connected or an exchange failed.
    virtual bool WriteOverride(TOverrideKind Kind, int16_t Value) = 0;
    // A plasma trim, written as an override is (the board's own counter raised). False when
    // not connected or an exchange failed.
    virtual bool WritePlasmaTrim(TPlasmaTrim Trim, int16_t Value) = 0;
    // The go-to: the six machine targets X..C (micrometres, thousandths of a degree) and
    // the axes mask that starts the move, in one hold of the board lock. False when not
    // connected or an exchange failed.
    virtual bool WriteGoToPosition(const std::array<int32_t, 6>& Targets, int AxesMask) = 0;
    // The work coordinates: the board's active origin number (1..9), read with its retries;
    // false when not connected or the read failed.
    virtual bool ReadActiveOriginNumber(int32_t& Number) = 0;
    // The active origin number, then its offsets X..C (micrometres, thousandths of a
    // degree), each an exchange of its own, stopping at the first the board did not take.
    // Answers how many were written (7: all; 0 when not connected).
    virtual int WriteWorkOrigin(int32_t Number, const std::array<int32_t, 6>& Offsets) = 0;

    // ---- program zero ----
    virtual bool ProgramPositionSet(int AxisID, double Value) = 0;
    virtual bool ProgramPositionZero(int AxisID) = 0;
    virtual bool ProgramPositionZeroAll() = 0;
    virtual bool SetAllPositions(int Left, int Top) = 0;
    virtual bool SetPosition(int AxisID, int Left, int Top) = 0;

    // ---- the program and its files ----
    // Links: TLinkRule::Refuse for a name a client resolved beforehand.
    virtual bool ProjectFileLoad(const QString& FileName, TLinkRule Links = TLinkRule::Follow,
                                 TCommandOrigin Origin = TCommandOrigin::Operator) = 0;
    virtual bool ProjectFileSave(const QString& FileName, TLinkRule Links = TLinkRule::Follow) = 0;
    // A new empty program: the editor's text and the project cleared (file, watch, model,
    // compiled data). The caller has asked about unsaved changes. Both need an active
    // editor that takes text (it is disabled while it shows a running program).
    virtual bool ProjectNew() = 0;
    // The program's text, set in the active editor.
    virtual bool SetProgramText(const QString& Text) = 0;
    // The text of the program's editor changed (typed, or set): the program is modified,
    // its run-time compilation stops and what was compiled from it is dropped. Never
    // refused.
    virtual void ProgramTextChanged() = 0;
    // The editor whose text is the program (not owned; null: none).
    virtual IGCodeEditor* ActiveGCodeEditor() const = 0;
    virtual void SetActiveGCodeEditor(IGCodeEditor* Editor) = 0;
    // How compilations draw their tool path.
    virtual void SetToolPathMode(TToolPathMode Mode) = 0;
    // The 3D view the program's machine model and tool path go to (not owned; null: none,
    // the compilations keep their paths to themselves).
    virtual void SetGLSceneFrame(TGLSceneFrame* Frame) = 0;
    // The loaded file was changed by another program and the operator has been asked (or
    // the settings do not ask): the mark is taken off.
    virtual void ClearProjectFileChangedExternally() = 0;
    // The connect window compared the board's settings with the run's: changed ones make
    // the compiled program and its tool path wrong (dropped); else the compilation is
    // only marked stale, so that the next start compiles again. Never refused.
    virtual void BoardSettingsChecked(bool Changed) = 0;

    // ---- the simulator's playback (the simulator page) ----
    // Each is passed on to the simulator, which ignores what its state does not allow;
    // false when there is no simulator or it raised.
    virtual bool SimulatorCommand(TSimulatorCommand Command) = 0;
    // Places the playback at the first sample of Line and pauses there.
    virtual bool SimulatorPlaceAndPauseToLine(int32_t Line) = 0;
    // The playback's place on the tool path's time line.
    virtual bool SimulatorSetCurrentTime(uint32_t Milliseconds) = 0;
    // The playback's speed track (0: the middle, real time).
    virtual bool SimulatorSetSpeedTrack(int32_t Value) = 0;

    // ---- the recent files and the program settings file ----
    // Drops the recent files that are gone.
    virtual void ValidateRecentFiles() = 0;
    // Drops the recent file at Index (0: the newest); false for an index outside the list.
    virtual bool DeleteRecentFile(int Index) = 0;
    // Takes the program settings and the recent files from Root, the root of the program
    // settings file as the desktop reads it at its start (the desktop's own section is
    // the desktop's). Each falls back to its defaults; false, with ErrorText when given,
    // when the program settings did not read.
    virtual bool LoadProgramSettingsFile(const std::shared_ptr<IMemento>& Root, QString* ErrorText) = 0;

    // ---- the editing pages' stores ----
    // Each takes what a page edited into the run's own object (nothing to take when it is
    // that object), writes its file and drops what the change makes wrong. False, with
    // Failure naming the file that was not written or what failed (empty when the rule
    // refused), leaves the caller to show it and keep the page.
    virtual bool ApplyMessages(const TMessagesManager& Messages, QString& Failure) = 0;
    // The libraries only in a state in which their pages may save.
    virtual bool ApplyNGCParameters(const TNGCParameters& Parameters, QString& Failure) = 0;
    virtual bool ApplyNGCTools(const TNGCTools& Tools, QString& Failure) = 0;
    // A tools page's table becomes the run's without its file being written, so that a
    // macro the page starts runs on what the page shows; the compiled program is dropped
    // when the table changed. The rule of ApplyNGCTools.
    virtual bool UseNGCTools(const TNGCTools& Tools) = 0;
    // The work coordinates page's SAVE, after the board took the active origin: the values
    // of Ids in Edited become the run's (the rest of its table stays), the table's file is
    // written and the compiled program, made with the old origins, is dropped. False, with
    // Failure naming the file, when it was not written; the run keeps the values all the
    // same, since the board has them already.
    virtual bool ApplyWorkOrigins(const TNGCParameters& Edited, const std::vector<int32_t>& Ids,
                                  QString& Failure) = 0;
    // A client's parameter set: Values from parameter First on go into the run's table in
    // place (no file is written; read-only parameters keep theirs). False without the table.
    virtual bool WriteNGCParameters(int32_t First, const std::vector<double>& Values) = 0;
    // The operator defined the tool in the spindle: the compiled program, made for the tool
    // that was there, is dropped.
    virtual void ToolInSpindleDefined() = 0;
    // Settings go to the board first when it takes them, silently and under the board
    // lock (TransferFailure says what went wrong there); a set the board changed replaces
    // Settings. Then the run takes them with Messages and the tool change macro (a null
    // text leaves its file as it is). Nothing is stored when the board refused the set.
    virtual TSettingsApplyResult ApplyControllerSettings(TControllerSettings& Settings,
                                                         const TMessagesManager& Messages,
                                                         const QString& ToolChangeMacro,
                                                         TSettingsTransferFailure& TransferFailure) = 0;
    // The program settings' own file is the caller's to write (it holds the desktop's
    // state too).
    virtual bool ApplyProgramSettings(const TProgramSettings& Settings, const TMessagesManager& Messages,
                                      QString& Failure) = 0;

    // ---- the board link ----
    // What the connect and firmware windows take.
    virtual TConnectContext ConnectContext() const = 0;
    virtual TFirmwareManagerViewContext FirmwareManagerViewContext() const = 0;
    // Closes the board connection; a job running on the board (not the simulator) is
    // stopped first, so that the link never goes under moving axes. The caller has asked
    // the operator.
    virtual void Disconnect() = 0;
    // Reads the board's identity once per connection; true when it is there.
    virtual bool UpdateCNCSystemInfo() = 0;
    // Hands the board connection's state changes to Handler, on the thread that reports
    // them (the polling thread as a rule: the handler never waits there for the main
    // thread); the handler stores each with SetConnectionState. Null: the manager stores
    // them itself. BoardName, when not empty, names the board in the connection's messages.
    virtual void SetOnConnectionStateChange(std::function<void(TConnectionState)> Handler,
                                            const QString& BoardName = QString()) = 0;
    // Stores the board connection's new state (and drops the identity read for the old
    // connection). Any thread.
    virtual void SetConnectionState(TConnectionState State) = 0;
    // The diagnostic screens' own exchanges: subscriptions, forcing, block D, the field bus.
    virtual IBoardDiagnostics* BoardDiagnostics() = 0;

protected:
    ~IMachineControl() = default;
};

#pragma once
// The 3D surface scan as the operator runs it: a job of the machine control, which owns
// it; the 3D view lends it a view to draw into. The machine cycle advances the state
// machine one step per tick (UpdateObjects, main thread): checks, start values
// written to the board, the acquisition, then the calculation that writes the point file
// and the mesh. Three workers do the long work: the acquisition thread takes the board's
// point blocks into the scan store, the calculation and filtering jobs build the files
// and the mesh. Workers reach the view and the host's events only through synchronous
// hand-overs to the main thread.
//
// Every wait is a deadline on the program's clock (MonotonicMilliseconds), never a sleep
// inside a tick, so tests drive the whole machine with the manual clock.
//
// Lengths are integer micrometres as the board uses them (the 3D view gets millimetres),
// feeds millimetres per minute, times milliseconds.

#include "osCNCTypes.h"
#include "osIScan3DView.h"
#include "osKavroDataMonitor.h"
#include "osScan3DBoard.h"
#include "osScan3DManager.h"
#include "osTThreadWrapper.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class ICNCManager;
class IMemento;
class TKavroDataScan3DData;
class TScan3DActivityManager;
class TThreadWrapper;

// ---- enumerations ----------------------------------------------------------------------

enum TScanPhase : uint8_t {
    scph_None,
    scph_Ready,
    scph_Init,
    scph_AcquiringStart,
    scph_AcquiringCheck,
    scph_AcquiringRun,
    scph_CalculatingStart,
    scph_CalculatingInRun,
    scph_CalculatingStop,
    scph_FilteringStart,
    scph_FilteringInRun,
    scph_FilteringStop,
    scph_Done
};

// The phase's name ("scph_Ready"), for logs and test messages.
const char* ScanPhaseName(TScanPhase Phase);

enum TMeshShowMode : uint8_t { msmd_Points, msmd_Lines, msmd_Surface };

// What a filtering pass does; TFilteringActions is a set of them, one bit each.
enum TFilteringAction : uint8_t { flac_LoadData, flac_CreateMesh, flac_SaveMesh };
using TFilteringActions = uint8_t;
constexpr TFilteringActions FilteringActionBit(TFilteringAction Action) {
    return TFilteringActions(1u << Action);
}
constexpr TFilteringActions AllFilteringActions = FilteringActionBit(flac_LoadData) |
                                                  FilteringActionBit(flac_CreateMesh) |
                                                  FilteringActionBit(flac_SaveMesh);

// The scan's result codes (ScanPhaseError); 0 is none. 1 to 8 are the board's own scan
// codes, stored as the board reports them.
enum TScan3DErrorCode : int32_t {
    sc3e_None = 0,
    sc3e_BoardXResolution = 1,
    sc3e_BoardYResolution = 2,
    sc3e_BoardScanAxisMoves = 3,
    sc3e_BoardProbeNotReady = 4,
    sc3e_BoardBufferFull = 5,
    sc3e_BoardWrongMode = 6,
    sc3e_LaserNotEnabled = 7, // the board's, and the ready check of a laser mode
    sc3e_BoardProbeCollision = 8,
    sc3e_InitFailed = 100,
    sc3e_BoardLeftScan = 101,
    sc3e_AcquisitionFailed = 102,
    sc3e_CalculationFailed = 103,
    sc3e_FilteringFailed = 104,
    sc3e_Unknown = 105,
    sc3e_SaveFailed = 106,
    sc3e_NotConnected = 1000,
    sc3e_NotIdle = 1001,
    sc3e_AxesNotEnabled = 1002,
    sc3e_NotHomed = 1003,
    sc3e_SizeXBelowResolution = 1004,
    sc3e_SizeYBelowResolution = 1005,
    sc3e_OutOfBoundaries = 1006,
    sc3e_NotMachineMode = 1007,
    sc3e_BadFileName = 1008,
    sc3e_NoProbeTool = 1009,
    sc3e_TooManyPoints = 1010,
    sc3e_Unexpected = 2000
};

// The English source text the scan page shows (translated, in capitals) for a code; the
// unknown-error text for a code not in the table, empty for 0.
const char* Scan3DErrorText(int32_t Code);

// Host events. Raised on the main thread; a worker that raises one waits until it ran.
// Progress is declared for the host and never raised.
using TProbeScannerCalculateBeginEvent = std::function<void(TScan3DActivityManager* Sender)>;
using TProbeScannerCalculateEndEvent = std::function<void(TScan3DActivityManager* Sender)>;
using TProbeScannerCalculateMessageEvent =
    std::function<void(TScan3DActivityManager* Sender, const QString& Msg)>;
using TProbeScannerCalculateProgressEvent = std::function<void(TScan3DActivityManager* Sender, int Progress)>;

// The host's events, lent with the view.
struct TScan3DHostEvents {
    TProbeScannerCalculateBeginEvent Begin;
    TProbeScannerCalculateEndEvent End;
    TProbeScannerCalculateMessageEvent Message;
    TProbeScannerCalculateProgressEvent Progress;
};

// The operator's scan settings, one entry each.
enum TScanSetting : uint8_t {
    scst_SizeX,
    scst_SizeY,
    scst_SizeZ,
    scst_ResolutionX,
    scst_ResolutionY,
    scst_FeedInScanning,
    scst_FeedInRepositioning
};

// The file name with its extension (from the last "." of its last part) replaced, or
// Ext appended when it has none.
QString ChangeScanFileExt(const QString& FileName, const QString& Ext);

// ---- the acquisition thread --------------------------------------------------------------

class TAcquiringThreadWrapper : public TThreadWrapper {
public:
    // The snapshot is not owned; it is set before the thread can run.
    TAcquiringThreadWrapper(bool CreateSuspended, TKavroDataScan3DData* AKavroDataScan3DData);
    TKavroDataScan3DData* KavroDataScan3DData() const { return FKavroDataScan3DData; }

private:
    TKavroDataScan3DData* FKavroDataScan3DData;
};

// ---- the manager -------------------------------------------------------------------------

class TScan3DActivityManager {
public:
    // How long each phase waits on the clock, and how long a code stays shown.
    static constexpr int64_t AcquiringStartDelayMs = 500;
    static constexpr int64_t AcquiringCheckDelayMs = 500;
    static constexpr int64_t BoardIdleDelayMs = 500;
    static constexpr int64_t ErrorShowMs = 10000;
    static constexpr int64_t RateIntervalMs = 10000;
    // Without a connection, a valid block A or a valid scan block for this long, the
    // acquisition gives up (1000) and calculates what it has.
    static constexpr int64_t LinkLostTimeoutMs = 5000;
    // Each calculation or filtering step lasts at least this long, so its message can
    // be read.
    static constexpr int64_t JobStepPacingMs = 2000;

    // ABoard null: the manager's data monitor and board access. It draws nothing until
    // it is given a view.
    explicit TScan3DActivityManager(ICNCManager* ACNCManager, std::unique_ptr<IScan3DBoard> ABoard = nullptr);
    // Stops the workers (waiting for them), clears the view and frees the managers.
    ~TScan3DActivityManager();
    TScan3DActivityManager(const TScan3DActivityManager&) = delete;
    TScan3DActivityManager& operator=(const TScan3DActivityManager&) = delete;

    // The view it draws into (not owned; null: none). A change of view ends the work of
    // the old one first: the workers are stopped (waiting for them), a scan under way
    // goes back to no phase (the board is not told) and the old view is cleared. The
    // scan of the new view, or of none, starts from there.
    IScan3DView* View() const { return FView; }
    void SetView(IScan3DView* AView);

    // ---- properties ----
    // The laser beam's length: the laser's measure centre less its reading; 0 when
    // negative or not readable.
    int32_t BeamHeight() const;
    // X, Y, Z enabled and homed, the board idle, and no scan in progress.
    bool CanScanNew() const;
    // The same machine conditions, phase scph_Ready, no code shown and the last ready
    // step's verdict.
    bool CanScanStart() const;
    bool CanScanStop() const { return FScanPhase != scph_None; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }

    const TProbeScannerCalculateBeginEvent& OnCalculateBegin() const { return FOnCalculateBegin; }
    void SetOnCalculateBegin(TProbeScannerCalculateBeginEvent Value) { FOnCalculateBegin = std::move(Value); }
    const TProbeScannerCalculateEndEvent& OnCalculateEnd() const { return FOnCalculateEnd; }
    void SetOnCalculateEnd(TProbeScannerCalculateEndEvent Value) { FOnCalculateEnd = std::move(Value); }
    const TProbeScannerCalculateMessageEvent& OnCalculateMessage() const { return FOnCalculateMessage; }
    void SetOnCalculateMessage(TProbeScannerCalculateMessageEvent Value) {
        FOnCalculateMessage = std::move(Value);
    }
    const TProbeScannerCalculateProgressEvent& OnCalculateProgress() const { return FOnCalculateProgress; }
    void SetOnCalculateProgress(TProbeScannerCalculateProgressEvent Value) {
        FOnCalculateProgress = std::move(Value);
    }

    // The scan block's counters; 0 while it is not valid.
    int32_t Scan3DAcquiredPoints() const;
    int32_t Scan3DMovement() const;
    int32_t Scan3DTotalMovements() const;
    bool Scan3DAvailableData() const;
    int32_t ScanDataPointsPerHour() const { return FScanDataPointsPerHour; }
    bool ScanDone() const { return FScanDone; }
    const TScan3DManager* ScanManager() const { return FScanManager.get(); }
    TScan3DManager* ScanManager() { return FScanManager.get(); }
    const TScan3DManager* ScanFilteringManager() const { return FScanFilteringManager.get(); }
    TScan3DManager* ScanFilteringManager() { return FScanFilteringManager.get(); }
    const TKavroDataScan3DData* KavroDataScan3DData() const { return FKavroDataScan3DData.get(); }
    TKavroDataScan3DData* KavroDataScan3DData() { return FKavroDataScan3DData.get(); }
    // Stores one of the operator's settings (micrometres, mm/min); a resolution is also
    // remembered as the operator's.
    void SetSetting(TScanSetting Setting, int32_t Value);
    int64_t ScanMaxPoints() const { return FScanMaxPoints; }
    int8_t ScanMode() const { return FScanMode; }
    // Only in scph_Ready and on a change: stores the mode, then UpdateConfiguration,
    // EvaluateScanResolutions, UpdateScanCube, UpdateScanMaxPoints and UpdateObjects.
    void SetScanMode(int8_t Value);
    TScanPhase ScanPhase() const { return FScanPhase; }
    int32_t ScanPhaseError() const { return FScanPhaseError; }
    // The clock value until which the code stays shown; 0 when none runs.
    int64_t ScanPhaseErrorTimer() const { return FScanPhaseErrorTimer; }
    int32_t ScanResolutionXMemory() const { return FScanResolutionXMemory; }
    void SetScanResolutionXMemory(int32_t Value) { FScanResolutionXMemory = Value; }
    int32_t ScanResolutionYMemory() const { return FScanResolutionYMemory; }
    void SetScanResolutionYMemory(int32_t Value) { FScanResolutionYMemory = Value; }
    // The laser's measuring range (upper less lower end), from the last UpdateConfiguration.
    int32_t ProbeAnalogMeasureSize() const { return FProbeAnalogMeasureSize; }
    bool CanShowCube() const { return FCanShowCube; }
    TMeshShowMode GLScanMeshShowMode() const { return FGLScanMeshShowMode; }
    // What the next or running filtering pass does.
    TFilteringActions FilteringActions() const { return FFilteringActions; }
    const QString& FilteringFileName() const { return FFilteringFileName; }
    TScannedFilterMode FilteringMode() const { return FFilteringMode; }
    // Samples of the scan store already shown as live points.
    int BlockDataCount() const { return FBlockDataCount; }
    bool HasReferences() const { return FView != nullptr; }

    // ---- operations (main thread) ----
    // When CanScanNew: scph_Ready with the scan-done flag and any code cleared.
    bool ScanNew();
    // When CanScanStart: scph_Init with the scan-done flag and any code cleared.
    bool ScanStart();
    // scph_Ready goes back to scph_None; from scph_Init to scph_FilteringStop the board
    // is asked to stop ("INTFMON.StopJob") and the phases run on to the calculation; in
    // scph_Done nothing. False only in scph_None.
    bool ScanStop();
    // A filtering pass over a saved point file (its extension becomes ".txt"), accepted
    // in scph_None or scph_Done: enters scph_FilteringStart; the cycle's ticks run it. With
    // flac_LoadData absent the pass works on the last scan's copy.
    bool ScanFilter(const QString& AFileName, TScannedFilterMode AFilterMode, TFilteringActions AActions);

    // The board's scan parameters into the scan manager; the feeds limited.
    void UpdateConfiguration();
    // The resolutions in use from the operator's and, in mode 3, the feed.
    void EvaluateScanResolutions();
    // The expected number of points of the configured scan (ScanMaxPoints); 0 when it
    // cannot be told.
    void UpdateScanMaxPoints();
    // The scan area box: drawn while the ready step allows it and no scan is done.
    void UpdateScanCube();
    // One tick: the phase step, the rate step and the visibility step.
    void UpdateObjects();
    // The live points: prepared when the acquisition starts, fed every running tick.
    void UpdateScan3DBlockDataInit();
    void UpdateScan3DBlockData();
    // Empties the live points and the mesh; ...AndHide also hides the beam, the box,
    // the mesh and the points.
    void ClearData();
    void ClearDataAndHide();

    // The scan settings as the child "scan_3d_manager" of the memento.
    void LoadFromMemento(IMemento* Memento);
    void SaveToMemento(IMemento* Memento);

    // The expected number of points for a scan manager's settings in a mode, with the
    // acceleration parameters of the scan axis (micrometres per second squared); 0 when
    // it cannot be told (a resolution below 1, a negative or non-finite count).
    static int64_t ExpectedScanPoints(const TScan3DManager& Manager, int8_t Mode, int32_t XAcceleration,
                                      int32_t YAcceleration);
    // The travel time in seconds of one line of Distance millimetres at Feed mm/min with
    // Acceleration mm/s^2 (ramps included); 0 when it cannot be told.
    static double LineTravelTime(double Distance, double Feed, double Acceleration);

private:
    struct TTickInputs;

    void StopWorkers();
    bool MachineReadyToScan() const;
    void SetCode(int32_t Code, TScanPhase Phase);
    void CaptureScanOrigin();

    void StepNone(const TTickInputs& In);
    void StepReady(const TTickInputs& In);
    void StepInit();
    void StepAcquiringStart();
    void StepAcquiringCheck();
    void StepAcquiringRun(const TTickInputs& In);
    void StepCalculatingStart();
    void StepCalculatingInRun();
    void StepCalculatingStop();
    void StepFilteringStart();
    void StepFilteringInRun();
    void StepFilteringStop();
    void StepDone();
    void RateStep();
    void VisibilityStep();

    void DoCalculateBegin();
    void DoCalculateEnd();
    void DoCalculateMessage(const QString& Msg);

    // What a job takes from the main thread before it starts: the program settings and
    // the system identity into its manager, the mesh file name.
    void PrepareJob(TScan3DManager& Manager);
    void AcquiringThreadStart();
    void AcquiringThreadStop();
    void CalculatingThreadStart();
    void CalculatingThreadStop();
    void FilteringThreadStart();
    void FilteringThreadStop();
    void AcquiringLoop(TThreadWrapper* AThread);
    void CalculatingJob(TThreadWrapper* AThread);
    void FilteringJob(TThreadWrapper* AThread);
    // Raises the step's message, runs it and waits out the rest of the pacing; a false
    // answer or an exception records Code (the first one recorded stays). False when the
    // thread was asked to stop.
    bool RunJobStep(TThreadWrapper* AThread, const QString& Msg, int32_t Code,
                    const std::function<bool()>& Step);
    int WriteStopJob();

    ICNCManager* FCNCManager;
    std::unique_ptr<IScan3DBoard> FBoard;

    std::unique_ptr<TAcquiringThreadWrapper> FAcquiringThread;
    bool FAxisZColored = false;
    int FBlockDataCount = 0;
    std::unique_ptr<TThreadWrapper> FCalculatingThread;
    bool FCanScanStartInternal = false;
    bool FCanShowCube = false;
    QString FFileName;
    TFilteringActions FFilteringActions = 0;
    QString FFilteringFileName;
    TScannedFilterMode FFilteringMode = scfm_None;
    std::unique_ptr<TThreadWrapper> FFilteringThread;
    IScan3DView* FView = nullptr;
    TMeshShowMode FGLScanMeshShowMode = msmd_Surface;
    // The colour of the live points drawn in one colour.
    TRGBA FPointsColour{255, 255, 255, 255};
    TProbeScannerCalculateBeginEvent FOnCalculateBegin;
    TProbeScannerCalculateEndEvent FOnCalculateEnd;
    TProbeScannerCalculateMessageEvent FOnCalculateMessage;
    TProbeScannerCalculateProgressEvent FOnCalculateProgress;
    int32_t FProbeAnalogMeasureSize = 0;
    std::unique_ptr<TKavroDataScan3DData> FKavroDataScan3DData;
    int64_t FScanDataElapsedTime = 0;
    int32_t FScanDataPointsLastTime = 0;
    int32_t FScanDataPointsPerHour = 0;
    bool FScanDone = false;
    std::unique_ptr<TScan3DManager> FScanFilteringManager;
    std::unique_ptr<TScan3DManager> FScanManager;
    int64_t FScanMaxPoints = 0;
    int8_t FScanMode = 1;
    int64_t FScanningStartTime = 0;
    TScanPhase FScanPhase = scph_None;
    int32_t FScanPhaseError = 0;
    int64_t FScanPhaseErrorTimer = 0;
    int32_t FScanResolutionXMemory = 500;
    int32_t FScanResolutionYMemory = 500;

    // The deadline of the running phase's wait (acquisition start and check, the board
    // idle); 0 when none runs.
    int64_t FPhaseDeadline = 0;
    // When the link was first seen down during the acquisition; 0 while it is up.
    int64_t FLinkLostSince = 0;
    // The mesh file name of the running job, taken when it started (the page may edit
    // FFileName meanwhile).
    QString FJobMeshFileName;
    // The first failure a calculation or filtering job recorded (0: none).
    std::atomic<int32_t> FJobError{0};
};

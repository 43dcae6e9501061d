/*
 * Runs a 3D scan as a phase machine that moves one step on each call of UpdateObjects: idle
 * checks, ready checks, start values written to the board, acquisition, mesh calculation and
 * optional filtering of saved data. A worker thread reads the board's scan blocks into the shared
 * block store under its lock. Each tick copies the new rows into the view as live points.
 * Calculation and filtering run as jobs on their own threads; their steps post messages to the
 * main thread and keep the first failing code in FJobError, which the stop phases then show. The
 * commands ScanNew, ScanStart, ScanStop and ScanFilter only set the phase that the next tick acts
 * on.
 */
#include "osScan3DActivityManager.h"

#include "osBoardSymbols.h"
#include "osClock.h"
#include "osControllerSettings.h"
#include "osICNCManager.h"
#include "osIMemento.h"
#include "osKavroDataScan3DData.h"
#include "osLinkLog.h"
#include "osMainThread.h"
#include "osProgramSettings.h"
#include "osScan3DUtils.h"
#include "osTranslate.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Axis indices as passed to IsAxisEnabled, JointPosition, ToolOffset and AxisOffset; the loops run
// from X to Z, so the three must stay consecutive.
constexpr int kAxisX = 0;
constexpr int kAxisY = 1;
constexpr int kAxisZ = 2;
// IsAxisEnabled's mask: all six axes.
constexpr int kAllAxesMask = 63;
// Compared as given: all three low bits of HomingDone must be set, bit 8 of FeatureInfo1 admits
// the laser modes, and the probe modes need ActiveToolType equal to this value.
constexpr int32_t kHomedXYZ = 7;
constexpr int32_t kLaserFeatureBit = 256;
constexpr int32_t kProbeToolType = 4;

namespace Intfmon = BoardSymbols::Intfmon;

// Samples reserved for ExpectedPoints expected points: the capacity never goes beyond
// what the budget allows.
int64_t BoundedReservation(int64_t ExpectedPoints, int64_t Factor) {
    // Negative counts reserve nothing, and counts above Scan3DPointsBudget are cut to it before
    // multiplying, so with Factor 2 no request reserves more than twice the budget.
    return std::clamp<int64_t>(ExpectedPoints, 0, Scan3DPointsBudget) * Factor;
}

// ---- the ready checks ---------------------------------------------------------------------

// Answers the first failing check's code, 0 when all hold.
template <class... Checks> int32_t FirstFailing(Checks&&... checks) {
    // The fold calls the checks left to right and skips every later one once a code is non-zero,
    // so side effects in a check happen only when all earlier checks passed. With checks answering
    // 0, 7 and 3 the result is 7 and the third never runs.
    int32_t code = 0;
    ((code == 0 ? (code = checks()) : 0), ...);
    return code;
}

} // namespace

// The name with its extension (the part after the last "." of the file name) replaced.
QString ChangeScanFileExt(const QString& FileName, const QString& Ext) {
    // The later of the last forward and last back slash marks where the file name begins (-1
    // without either). For "scans.v2/part" the dot at 5 lies before the slash at 8, so ".txt" is
    // appended; for "C:\scans\part.stl" the dot after the slash is cut, giving
    // "C:\scans\part.txt".
    const qsizetype slash =
        std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash)
        return FileName.left(dot) + Ext;
    return FileName + Ext;
}

// ---- the unit's names and texts ------------------------------------------------------------

const char* ScanPhaseName(TScanPhase Phase) {
    // Indexed by the enum value, so the entries must follow TScanPhase's order; values past
    // scph_Done answer "scph_?".
    static constexpr const char* Names[] = {"scph_None",
                                            "scph_Ready",
                                            "scph_Init",
                                            "scph_AcquiringStart",
                                            "scph_AcquiringCheck",
                                            "scph_AcquiringRun",
                                            "scph_CalculatingStart",
                                            "scph_CalculatingInRun",
                                            "scph_CalculatingStop",
                                            "scph_FilteringStart",
                                            "scph_FilteringInRun",
                                            "scph_FilteringStop",
                                            "scph_Done"};
    return Phase <= scph_Done ? Names[Phase] : "scph_?";
}

// Searched in order; sc3e_None answers an empty text, and a code not in the table answers the same
// text as sc3e_Unknown.
const char* Scan3DErrorText(int32_t Code) {
    // clang-format off
    static constexpr struct { int32_t Code; const char* Text; } Texts[] = {
        {sc3e_BoardXResolution,       "X RESOLUTION IS MINOR THAN SYSTEM AXES RESOLUTION"},
        {sc3e_BoardYResolution,       "Y RESOLUTION IS MINOR THAN SYSTEM AXES RESOLUTION"},
        {sc3e_BoardScanAxisMoves,     "MOVEMENTS FOR SCAN AXIS MUST BE AT LEAST TWO"},
        {sc3e_BoardProbeNotReady,     "PROBE NOT READY DUE TO DIGITAL INPUT STATUS"},
        {sc3e_BoardBufferFull,        "CNC ACQUIRING BUFFER IS FULL (PC IS TOO SLOW TO DOWNLOAD DATA)"},
        {sc3e_BoardWrongMode,         "REQUIRED A WRONG SCAN MODE"},
        {sc3e_LaserNotEnabled,        "LASER ACQUISITION FUNCTIONALITY NOT ENABLED IN THE CNC"},
        {sc3e_BoardProbeCollision,    "PROBE COLLISION DURING POSITIONING MOVEMENT"},
        {sc3e_InitFailed,             "SCANNING INTERNAL SERVICE ERROR A"},
        {sc3e_BoardLeftScan,          "SCANNING INTERNAL SERVICE ERROR B"},
        {sc3e_AcquisitionFailed,      "SCANNING INTERNAL SERVICE ERROR C"},
        {sc3e_CalculationFailed,      "SCANNING INTERNAL SERVICE ERROR D"},
        {sc3e_FilteringFailed,        "SCANNING INTERNAL SERVICE ERROR F"},
        {sc3e_Unknown,                "SCANNING INTERNAL SERVICE UNKNOWN ERROR"},
        {sc3e_SaveFailed,             "SCAN DATA COULD NOT BE SAVED"},
        {sc3e_NotConnected,           "SCANNING REQUIRES CONNECTION TO THE CNC"},
        {sc3e_NotIdle,                "SCANNING REQUIRES THE CNC TO BE IN IDLE STATE"},
        {sc3e_AxesNotEnabled,         "SCANNING REQUIRES A CNC CONFIGURATION WITH X/Y/Z AXES ENABLED"},
        {sc3e_NotHomed,               "SCANNING REQUIRES THE X/Y/Z AXES HOMING DONE"},
        {sc3e_SizeXBelowResolution,   "X-AXIS AREA DIMENSION MUST BE >= THAN X-AXIS RESOLUTION"},
        {sc3e_SizeYBelowResolution,   "Y-AXIS AREA DIMENSION MUST BE >= THAN Y-AXIS RESOLUTION"},
        {sc3e_OutOfBoundaries,        "SCAN BLOCK OUT OF BOUNDARIES"},
        {sc3e_NotMachineMode,         "SCANNING REQUIRES THE MACHINE MODE"},
        {sc3e_BadFileName,            "SCANNING REQUIRES A VALID FILE NAME"},
        {sc3e_NoProbeTool,            "SCANNING WITH PROBE REQUIRES A LOADED & G43 COMPENSED PROBE TOOL"},
        {sc3e_TooManyPoints,          "SCAN AREA HAS TOO MANY POINTS"},
        {sc3e_Unexpected,             "SOMETHING WENT WRONG (SHOULD NEVER HAPPEN)"},
    };
    // clang-format on
    if (Code == sc3e_None)
        return "";
    for (const auto& t : Texts)
        if (t.Code == Code)
            return t.Text;
    return "SCANNING INTERNAL SERVICE UNKNOWN ERROR";
}

// The base thread is always built suspended, and CreateSuspended only decides whether Start is
// called here. AcquiringThreadStart passes true and starts the thread itself after setting the
// entry point.
TAcquiringThreadWrapper::TAcquiringThreadWrapper(bool CreateSuspended,
                                                 TKavroDataScan3DData* AKavroDataScan3DData)
    : TThreadWrapper(true), FKavroDataScan3DData(AKavroDataScan3DData) {
    // Started only now, so the snapshot is in place before the thread can look at it.
    if (!CreateSuspended)
        Start();
}

// ---- construction ----------------------------------------------------------------------------

// What a tick reads of the machine once, before its phase step.
struct TScan3DActivityManager::TTickInputs {
    // The defaults are failing values: if a read throws in UpdateObjects, the fields not yet read
    // stay disconnected, invalid, not idle and not enabled, so the checks fail instead of passing.
    TConnectionState Connection = cncs_Disconnected;
    bool BlockAValid = false;
    TStateMachine State = smDisconnected;
    bool AxesEnabled = false;
};

// FBoard is the injected board, or one created from the CNC manager when none is given.
TScan3DActivityManager::TScan3DActivityManager(ICNCManager* ACNCManager, std::unique_ptr<IScan3DBoard> ABoard)
    : FCNCManager(ACNCManager), FBoard(ABoard ? std::move(ABoard) : CreateScan3DBoard(ACNCManager)) {
    FKavroDataScan3DData = std::make_unique<TKavroDataScan3DData>();
    FScanFilteringManager = std::make_unique<TScan3DManager>();
    FScanManager = std::make_unique<TScan3DManager>();
}

// SetView(nullptr) stops the workers only if a view is set, so StopWorkers runs again for the case
// without one. Workers end before the managers and the snapshot are released, because the
// acquiring loop and the jobs use them through references.
TScan3DActivityManager::~TScan3DActivityManager() {
    try {
        SetView(nullptr);
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: letting go of the view at the end:" << CurrentExceptionText();
    }
    StopWorkers();
    FScanManager.reset();
    FScanFilteringManager.reset();
    FKavroDataScan3DData.reset();
}

void TScan3DActivityManager::StopWorkers() {
    // Each waits for its thread (serving its hand-overs to the main thread); no body
    // waits for this object.
    AcquiringThreadStop();
    CalculatingThreadStop();
    FilteringThreadStop();
}

void TScan3DActivityManager::SetView(IScan3DView* AView) {
    // Setting the same view again changes nothing, so the phase and the data survive.
    if (AView == FView)
        return;
    if (FView) {
        // The workers draw into the view they started with: they end before it goes.
        StopWorkers();
        // Ready and Done keep their phase; any phase in between has just lost its workers, so it
        // drops to scph_None without passing through the calculation.
        if (FScanPhase != scph_None && FScanPhase != scph_Ready && FScanPhase != scph_Done) {
            qCWarning(lcLink).noquote()
                << "scan: the view went during" << ScanPhaseName(FScanPhase) << "; the scan ends here";
            FScanPhase = scph_None;
        }
        ClearData();
    }
    FView = AView;
}

// ---- properties --------------------------------------------------------------------------------

int32_t TScan3DActivityManager::BeamHeight() const {
    try {
        // Example: a measure centre of 5000 and a laser reading of 3200 give 1800; a reading above
        // the centre gives 0, and so does a throwing board read, after it is logged.
        const int32_t h = FScanManager->ScanLaserMeasureCenter - FBoard->LaserHMeasure();
        return std::max(h, 0);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TScan3DActivityManager::BeamHeight:" << CurrentExceptionText();
        return 0;
    }
}

bool TScan3DActivityManager::MachineReadyToScan() const {
    // A missing CNC manager fails on the first axis; after the axes, all three low homing bits and
    // the idle state are required.
    for (int axis = kAxisX; axis <= kAxisZ; ++axis)
        if (!FCNCManager || !FCNCManager->IsAxisEnabled(axis, kAllAxesMask))
            return false;
    return (FBoard->HomingDone() & kHomedXYZ) == kHomedXYZ && FBoard->StateMachine() == smIdle;
}

bool TScan3DActivityManager::CanScanNew() const {
    try {
        // A new setup may begin only from scph_None or scph_Done; a throwing board read answers
        // false.
        return MachineReadyToScan() && (FScanPhase == scph_None || FScanPhase == scph_Done);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TScan3DActivityManager::CanScanNew:" << CurrentExceptionText();
        return false;
    }
}

bool TScan3DActivityManager::CanScanStart() const {
    try {
        // FCanScanStartInternal is cleared at the top of every tick and set again only by a
        // StepReady that passed every check, so this holds only right after such a tick.
        return MachineReadyToScan() && FScanPhase == scph_Ready && FScanPhaseError == 0 &&
               FCanScanStartInternal;
    } catch (...) {
        qCWarning(lcLink).noquote() << "TScan3DActivityManager::CanScanStart:" << CurrentExceptionText();
        return false;
    }
}

bool TScan3DActivityManager::Scan3DAvailableData() const {
    // The counts below answer 0 whenever the snapshot's value state is not valid, so fields of an
    // unread block are never shown.
    return IsValidSymbolValueState(FKavroDataScan3DData->ValueState());
}

int32_t TScan3DActivityManager::Scan3DAcquiredPoints() const {
    return Scan3DAvailableData() ? FKavroDataScan3DData->Scan3DAcquiredPoints() : 0;
}

int32_t TScan3DActivityManager::Scan3DMovement() const {
    return Scan3DAvailableData() ? FKavroDataScan3DData->Scan3DMovement() : 0;
}

int32_t TScan3DActivityManager::Scan3DTotalMovements() const {
    return Scan3DAvailableData() ? FKavroDataScan3DData->Scan3DTotalMovements() : 0;
}

void TScan3DActivityManager::SetScanMode(int8_t Value) {
    // Only a real change during scph_Ready takes effect. The derived values are recomputed in this
    // order, and a tick runs at once so the ready checks see the new mode.
    if (FScanPhase != scph_Ready || Value == FScanMode)
        return;
    FScanMode = Value;
    UpdateConfiguration();
    EvaluateScanResolutions();
    UpdateScanCube();
    UpdateScanMaxPoints();
    UpdateObjects();
}

// ---- commands ------------------------------------------------------------------------------

bool TScan3DActivityManager::ScanNew() {
    if (!CanScanNew())
        return false;
    // Clearing FScanDone keeps the previous mesh hidden if this setup is dropped back to
    // scph_None.
    FScanDone = false;
    FScanPhase = scph_Ready;
    FScanPhaseError = 0;
    FScanPhaseErrorTimer = 0;
    return true;
}

bool TScan3DActivityManager::ScanStart() {
    if (!CanScanStart())
        return false;
    FScanDone = false;
    // Only the phase changes here; StepInit writes the start values on the next tick.
    FScanPhase = scph_Init;
    FScanPhaseError = 0;
    FScanPhaseErrorTimer = 0;
    return true;
}

bool TScan3DActivityManager::ScanStop() {
    if (!CanScanStop())
        return false;
    // From scph_Ready the setup is simply dropped. From an active phase only the board is told to
    // stop; a failing write is only logged, and the call still answers true.
    if (FScanPhase == scph_Ready) {
        FScanDone = false;
        FScanPhase = scph_None;
        FScanPhaseError = 0;
        FScanPhaseErrorTimer = 0;
    } else if (FScanPhase >= scph_Init && FScanPhase <= scph_FilteringStop) {
        // The board ends its scan; the phases then take their way to the calculation.
        try {
            WriteStopJob();
        } catch (...) {
            qCWarning(lcLink).noquote() << "scan: stop request:" << CurrentExceptionText();
        }
    }
    return true;
}

bool TScan3DActivityManager::ScanFilter(const QString& AFileName, TScannedFilterMode AFilterMode,
                                        TFilteringActions AActions) {
    // Filtering starts only from scph_None or scph_Done. Action bits outside AllFilteringActions
    // are masked off, and the next tick's StepFilteringStart starts the job.
    if (FScanPhase != scph_None && FScanPhase != scph_Done)
        return false;
    FFilteringFileName = AFileName;
    FFilteringMode = AFilterMode;
    FFilteringActions = AActions & AllFilteringActions;
    FScanPhase = scph_FilteringStart;
    return true;
}

int TScan3DActivityManager::WriteStopJob() {
    // Returns the board's result; ScanStop and StepCalculatingStart do not look at it.
    return FBoard->WriteValues({{Intfmon::StopJob, 1, s3vt_Flag}});
}

void TScan3DActivityManager::SetCode(int32_t Code, TScanPhase Phase) {
    // The code stays shown until now plus ErrorShowMs, since StepNone clears a code only after
    // that moment.
    FScanPhaseErrorTimer = MonotonicMilliseconds() + ErrorShowMs;
    FScanPhaseError = Code;
    FScanPhase = Phase;
}

void TScan3DActivityManager::CaptureScanOrigin() {
    // Takes the current joint positions as the origin. In probe mode, origin Z 50000 and tool
    // offset Z 12000 give a data top of 38000. In laser mode the top is the absolute upper measure
    // plus origin Z plus the laser Z offset, minus the measure centre.
    TScan3DManager& m = *FScanManager;
    m.ScanOriginX = FBoard->JointPosition(kAxisX);
    m.ScanOriginY = FBoard->JointPosition(kAxisY);
    m.ScanOriginZ = FBoard->JointPosition(kAxisZ);
    if (ScanProbeMode(FScanMode)) {
        m.ScanProbeOffsetX = FBoard->ToolOffset(kAxisX);
        m.ScanProbeOffsetY = FBoard->ToolOffset(kAxisY);
        m.ScanProbeOffsetZ = FBoard->ToolOffset(kAxisZ);
        m.ScanDataTop = m.ScanOriginZ - m.ScanProbeOffsetZ;
    } else {
        m.ScanProbeOffsetX = 0;
        m.ScanProbeOffsetY = 0;
        m.ScanProbeOffsetZ = 0;
        m.ScanDataTop = std::abs(m.ScanLaserMeasureAtUpper) + m.ScanOriginZ + m.ScanLaserOffsetZ -
                        m.ScanLaserMeasureCenter;
    }
}

// ---- one tick ------------------------------------------------------------------------------------

void TScan3DActivityManager::UpdateObjects() {
    try {
        // The machine is read once per tick, so every check and step of the tick sees the same
        // values.
        TTickInputs in;
        try {
            in.Connection = FCNCManager ? FCNCManager->GetConnectionState() : cncs_Disconnected;
            in.BlockAValid = FBoard->BlockAValid();
            in.State = FBoard->StateMachine();
            in.AxesEnabled = FCNCManager != nullptr;
            for (int axis = kAxisX; axis <= kAxisZ && in.AxesEnabled; ++axis)
                in.AxesEnabled = FCNCManager->IsAxisEnabled(axis, kAllAxesMask);
        } catch (...) {
            qCWarning(lcLink).noquote() << "scan: reading the machine:" << CurrentExceptionText();
        }
        // The scan axis follows the current mode on every tick.
        FScanManager->ScanAxis =
            ScanProbeMode(FScanMode) ? FScanManager->ScanProbeAxis : FScanManager->ScanLaserAxis;
        FCanScanStartInternal = false;

        switch (FScanPhase) {
        case scph_None:
            StepNone(in);
            break;
        case scph_Ready:
            StepReady(in);
            break;
        case scph_Init:
            StepInit();
            break;
        case scph_AcquiringStart:
            StepAcquiringStart();
            break;
        case scph_AcquiringCheck:
            StepAcquiringCheck();
            break;
        case scph_AcquiringRun:
            StepAcquiringRun(in);
            break;
        case scph_CalculatingStart:
            StepCalculatingStart();
            break;
        case scph_CalculatingInRun:
            StepCalculatingInRun();
            break;
        case scph_CalculatingStop:
            StepCalculatingStop();
            break;
        case scph_FilteringStart:
            StepFilteringStart();
            break;
        case scph_FilteringInRun:
            StepFilteringInRun();
            break;
        case scph_FilteringStop:
            StepFilteringStop();
            break;
        case scph_Done:
            StepDone();
            break;
        }
        // Rate and visibility run after the step, so they see the phase the step just set.
        RateStep();
        VisibilityStep();
    } catch (...) {
        // An exception that escapes a step, the rate or the visibility update is logged here and
        // ends the tick; the phase keeps whatever value it had when the exception was thrown.
        qCWarning(lcLink).noquote() << "scan: tick in" << ScanPhaseName(FScanPhase) << ":"
                                    << CurrentExceptionText();
    }
}

void TScan3DActivityManager::StepNone(const TTickInputs& In) {
    FCanShowCube = false;
    try {
        // The first failing check decides the code. Such a code has no timer of its own and is
        // cleared on the first passing tick after any pending timer has run out. A missing CNC
        // manager already fails the connection check, so UserControlMode is never called on a null
        // pointer.
        const int32_t code = FirstFailing(
            [&] { return In.Connection == cncs_Connected ? 0 : sc3e_NotConnected; },
            [&] { return In.BlockAValid ? 0 : sc3e_NotConnected; },
            [&] { return In.State == smIdle ? 0 : sc3e_NotIdle; },
            [&] { return In.AxesEnabled ? 0 : sc3e_AxesNotEnabled; },
            [&] { return (FBoard->HomingDone() & kHomedXYZ) == kHomedXYZ ? 0 : sc3e_NotHomed; },
            [&] { return FCNCManager->UserControlMode() == ucmdMachine ? 0 : sc3e_NotMachineMode; });
        if (code != 0) {
            FScanPhaseError = code;
            return;
        }
        // A code set with its timer stays shown until the timer has passed.
        if (FScanPhaseErrorTimer == 0 || MonotonicMilliseconds() >= FScanPhaseErrorTimer) {
            FScanPhaseError = 0;
            FScanPhaseErrorTimer = 0;
        }
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: idle checks:" << CurrentExceptionText();
        // Any exception shows sc3e_Unexpected for ErrorShowMs.
        FScanPhaseError = sc3e_Unexpected;
        FScanPhaseErrorTimer = MonotonicMilliseconds() + ErrorShowMs;
    }
}

void TScan3DActivityManager::StepReady(const TTickInputs& In) {
    FCanShowCube = false;
    try {
        TScan3DManager& m = *FScanManager;
        // A missing parameter set throws and ends as sc3e_Unexpected through the catch below.
        const TControllerSettings* board = FCNCManager->ControllerSettings();
        if (!board)
            throw EException(QStringLiteral("no board parameters"));
        // Limits are read by name and widened to 64 bits, so origin plus size cannot overflow.
        const auto limit = [board](std::string_view Name) { return int64_t(board->GetValueByName(Name)); };
        const int32_t code = FirstFailing(
            [&] { return In.Connection == cncs_Connected ? 0 : sc3e_NotConnected; },
            [&] { return In.BlockAValid ? 0 : sc3e_NotConnected; },
            [&] { return In.State == smIdle ? 0 : sc3e_NotIdle; },
            [&] { return (FBoard->HomingDone() & kHomedXYZ) == kHomedXYZ ? 0 : sc3e_NotHomed; },
            [&] {
                return ScanProbeMode(FScanMode) || (FBoard->FeatureInfo1() & kLaserFeatureBit) != 0
                           ? 0
                           : sc3e_LaserNotEnabled;
            },
            [&] { return FCNCManager->UserControlMode() == ucmdMachine ? 0 : sc3e_NotMachineMode; },
            [&] { return In.AxesEnabled ? 0 : sc3e_AxesNotEnabled; },
            [&] { return m.ScanSizeX >= m.ScanResolutionX ? 0 : sc3e_SizeXBelowResolution; },
            [&] { return m.ScanSizeY >= m.ScanResolutionY ? 0 : sc3e_SizeYBelowResolution; },
            // An area of more points than the budget would not fit the reservations.
            [&] {
                return FScanMaxPoints >= 1 && FScanMaxPoints <= Scan3DPointsBudget ? 0 : sc3e_TooManyPoints;
            },
            [&] {
                // The origin is captured only once the connection, state, homing, mode, axis, size
                // and point checks have passed, and before the boundary checks that use it.
                CaptureScanOrigin();
                return 0;
            },
            [&] { return m.ScanOriginX >= limit("XMinLimit") ? 0 : sc3e_OutOfBoundaries; },
            [&] {
                // Example: origin X 10000 and size X 200000 reach 210000, so an XMaxLimit of
                // 150000 gives sc3e_OutOfBoundaries.
                return int64_t(m.ScanOriginX) + m.ScanSizeX <= limit("XMaxLimit") ? 0 : sc3e_OutOfBoundaries;
            },
            [&] { return m.ScanOriginY >= limit("YMinLimit") ? 0 : sc3e_OutOfBoundaries; },
            [&] {
                return int64_t(m.ScanOriginY) + m.ScanSizeY <= limit("YMaxLimit") ? 0 : sc3e_OutOfBoundaries;
            },
            [&] {
                return !ScanProbeMode(FScanMode) || FBoard->ActiveToolType() == kProbeToolType
                           ? 0
                           : sc3e_NoProbeTool;
            },
            [&] {
                if (!ScanProbeMode(FScanMode))
                    return 0;
                // The lowest probe point is origin Z less the tool's Z offset less the scan depth:
                // 50000 − 12000 − 30000 = 8000, which must not be below ZMinLimit.
                const int64_t bottom = int64_t(m.ScanOriginZ) - FBoard->ToolOffset(kAxisZ) - m.ScanSizeZ;
                return bottom >= limit("ZMinLimit") ? 0 : sc3e_OutOfBoundaries;
            },
            [&] {
                // The cube becomes showable once the geometry checks pass, even when a file name
                // check after it fails.
                FCanShowCube = true;
                return 0;
            },
            [&] { return !FFileName.isEmpty() ? 0 : sc3e_BadFileName; },
            [&] {
                // The name must be absolute and its folder must already exist; the file itself
                // need not.
                const QFileInfo file(FFileName);
                return file.isAbsolute() && file.absoluteDir().exists() ? 0 : sc3e_BadFileName;
            });
        if (code != 0) {
            FScanPhaseError = code;
            return;
        }
        FScanPhaseError = 0;
        FScanPhaseErrorTimer = 0;
        FCanScanStartInternal = true;
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: ready checks:" << CurrentExceptionText();
        FScanPhaseError = sc3e_Unexpected;
        FScanPhaseErrorTimer = MonotonicMilliseconds() + ErrorShowMs;
    }
}

void TScan3DActivityManager::StepInit() {
    TScan3DManager& m = *FScanManager;
    // ScanTime restarts, and the manager takes the mode chosen at this moment.
    m.ScanTime = 0;
    m.ScanMode = FScanMode;
    try {
        m.ScanAxisOffsetX = FBoard->AxisOffset(kAxisX);
        m.ScanAxisOffsetY = FBoard->AxisOffset(kAxisY);
        m.ScanAxisOffsetZ = FBoard->AxisOffset(kAxisZ);
        // The origin is captured again, so the values written below match the position at start.
        CaptureScanOrigin();
        // Both the data kept from the previous scan for filtering and the view are cleared before
        // the new acquisition.
        FScanFilteringManager->ScanData()->Clear();
        ClearData();
        FScanDone = false;
        FScanPhaseError = 0;
        FScanPhaseErrorTimer = 0;
        FBoard->SubscribeScanBlock();

        // The start values in the board's order; the laser feeds only in the laser modes,
        // the start flag last.
        std::vector<TScan3DBoardValue> values = {
            {Intfmon::Scan3DXOrigin, m.ScanOriginX}, {Intfmon::Scan3DYOrigin, m.ScanOriginY},
            {Intfmon::Scan3DZOrigin, m.ScanOriginZ}, {Intfmon::Scan3DXSize, m.ScanSizeX},
            {Intfmon::Scan3DYSize, m.ScanSizeY},     {Intfmon::Scan3DZSize, m.ScanSizeZ},
        };
        // A mode outside 0 to 3 still sends the origin and sizes, then throws. The catch sends the
        // phase to scph_CalculatingStart, which with no data ends in scph_Done showing
        // sc3e_InitFailed.
        if (FScanMode < 0 || FScanMode > 3) {
            // A wrong mode fails after the sizes, before the resolutions.
            FBoard->WriteValues(values);
            throw EException(QStringLiteral("scan mode %1").arg(FScanMode));
        }
        values.push_back({Intfmon::Scan3DXPrecision, m.ScanResolutionX});
        values.push_back({Intfmon::Scan3DYPrecision, m.ScanResolutionY});
        if (ScanLaserMode(FScanMode)) {
            values.push_back({Intfmon::Scan3DLaserVelInScanning, m.ScanFeedInScanning});
            values.push_back({Intfmon::Scan3DLaserVelInRepositioning, m.ScanFeedInRepositioning});
        }
        values.push_back({Intfmon::Scan3DMode, FScanMode, s3vt_Byte});
        values.push_back({Intfmon::StartScan3D, 1, s3vt_Byte});
        // A non-zero result from the board throws into the catch and ends as sc3e_InitFailed.
        if (const int result = FBoard->WriteValues(values); result != 0)
            throw EException(QStringLiteral("start values: %1").arg(result));

        TScan3DBlockDataStorage& store = *m.ScanData();
        store.Clear();
        // Two samples are reserved per expected point, bounded by the budget.
        store.SetCapacity(0, int(BoundedReservation(FScanMaxPoints, 2)));
        UpdateScan3DBlockDataInit();
        // The first rate update falls RateIntervalMs after start, and the reader thread starts
        // before the start delay begins.
        const int64_t now = MonotonicMilliseconds();
        FScanningStartTime = now;
        FScanDataPointsPerHour = 0;
        FScanDataPointsLastTime = 0;
        FScanDataElapsedTime = now + RateIntervalMs;
        AcquiringThreadStart();
        FPhaseDeadline = now + AcquiringStartDelayMs;
        // A value of 0 means the link has not been seen lost.
        FLinkLostSince = 0;
        FScanPhase = scph_AcquiringStart;
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: start:" << CurrentExceptionText();
        SetCode(sc3e_InitFailed, scph_CalculatingStart);
    }
}

void TScan3DActivityManager::StepAcquiringStart() {
    // Both waiting phases only advance ScanTime until their deadline; the board's state and codes
    // are first looked at in scph_AcquiringRun.
    const int64_t now = MonotonicMilliseconds();
    FScanManager->ScanTime = now - FScanningStartTime;
    if (now < FPhaseDeadline)
        return;
    FPhaseDeadline = now + AcquiringCheckDelayMs;
    FScanPhase = scph_AcquiringCheck;
}

void TScan3DActivityManager::StepAcquiringCheck() {
    const int64_t now = MonotonicMilliseconds();
    FScanManager->ScanTime = now - FScanningStartTime;
    if (now < FPhaseDeadline)
        return;
    FPhaseDeadline = 0;
    FScanPhase = scph_AcquiringRun;
}

void TScan3DActivityManager::StepAcquiringRun(const TTickInputs& In) {
    const int64_t now = MonotonicMilliseconds();
    FScanManager->ScanTime = now - FScanningStartTime;
    try {
        // New rows are drawn on every run tick, including the wait after the board went idle, so
        // the last blocks still reach the view.
        UpdateScan3DBlockData();
        const bool linkValid = In.Connection == cncs_Connected && In.BlockAValid && Scan3DAvailableData();
        // A non-zero FPhaseDeadline means the board went idle; its error code is taken from the
        // snapshot only once BoardIdleDelayMs has passed.
        if (FPhaseDeadline != 0) {
            // The board has finished: its last blocks and its code come after the delay.
            if (now >= FPhaseDeadline) {
                FPhaseDeadline = 0;
                FScanPhaseError = FKavroDataScan3DData->Scan3DErrorCode();
                FScanPhase = scph_CalculatingStart;
            }
        } else if (linkValid) {
            FLinkLostSince = 0;
            // While the link holds, a board code ends the run, idle starts the final delay, and
            // any state other than idle or smScan3D counts as leaving the scan.
            if (const int8_t boardCode = FKavroDataScan3DData->Scan3DErrorCode(); boardCode != 0)
                FScanPhaseError = boardCode;
            else if (In.State == smIdle)
                FPhaseDeadline = now + BoardIdleDelayMs;
            else if (In.State != smScan3D)
                FScanPhaseError = sc3e_BoardLeftScan;
        } else if (FLinkLostSince == 0) {
            // The first invalid tick records the time. Only LinkLostTimeoutMs of unbroken loss
            // gives sc3e_NotConnected, and one valid tick resets the count.
            FLinkLostSince = now;
        } else if (now - FLinkLostSince >= LinkLostTimeoutMs) {
            // Neither the end nor a stop can reach us: calculate what was taken.
            FScanPhaseError = sc3e_NotConnected;
        }
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: acquisition step:" << CurrentExceptionText();
        FScanPhaseError = sc3e_AcquisitionFailed;
    }
    // Every error, whether from the board or from this step, sends the scan to the calculation
    // with the code shown for ErrorShowMs, so the points already taken are still processed.
    if (FScanPhaseError != 0) {
        FPhaseDeadline = 0;
        FScanPhaseErrorTimer = now + ErrorShowMs;
        FScanPhase = scph_CalculatingStart;
    }
}

void TScan3DActivityManager::StepCalculatingStart() {
    try {
        // The reader stops first, so no blocks are added while the store is counted and handed to
        // the calculation; a failing stop write is only logged.
        AcquiringThreadStop();
        try {
            WriteStopJob();
        } catch (...) {
            qCWarning(lcLink).noquote() << "scan: stop at the end:" << CurrentExceptionText();
        }
        FBoard->UnsubscribeScanBlock();
        // With no rows there is nothing to calculate, and the scan goes straight to scph_Done.
        if (FScanManager->ScanData()->Count() > 0) {
            DoCalculateBegin();
            CalculatingThreadStart();
            FScanPhase = scph_CalculatingInRun;
        } else {
            FScanPhase = scph_Done;
        }
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: calculation start:" << CurrentExceptionText();
        SetCode(sc3e_CalculationFailed, scph_CalculatingStop);
    }
}

void TScan3DActivityManager::StepCalculatingInRun() {
    // The phase waits while the thread runs; with no thread it moves on at once.
    if (FCalculatingThread && !FCalculatingThread->Finished())
        return;
    try {
        CalculatingThreadStop();
        FScanPhase = scph_CalculatingStop;
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: calculation end:" << CurrentExceptionText();
        SetCode(sc3e_CalculationFailed, scph_CalculatingStop);
    }
}

void TScan3DActivityManager::StepCalculatingStop() {
    try {
        DoCalculateEnd();
        // The filtering manager takes a copy of this scan's manager, so a later ScanFilter works
        // on it, and the acquisition store is then emptied.
        FScanFilteringManager->Assign(*FScanManager);
        FScanManager->ScanData()->Clear();
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: calculation stop:" << CurrentExceptionText();
    }
    // The phase ends in scph_Done even when the end event or the copy threw.
    FScanPhase = scph_Done;
    // FJobError is read and reset in one step; a non-zero job code is shown for ErrorShowMs while
    // the phase stays scph_Done.
    if (const int32_t code = FJobError.exchange(0); code != 0)
        SetCode(code, scph_Done);
}

void TScan3DActivityManager::StepFilteringStart() {
    try {
        // A filtering thread left from before is stopped first; a failure jumps to
        // scph_FilteringStop, which still sends the end event.
        FilteringThreadStop();
        DoCalculateBegin();
        FilteringThreadStart();
        FScanPhase = scph_FilteringInRun;
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: filtering start:" << CurrentExceptionText();
        SetCode(sc3e_FilteringFailed, scph_FilteringStop);
    }
}

void TScan3DActivityManager::StepFilteringInRun() {
    if (FFilteringThread && !FFilteringThread->Finished())
        return;
    try {
        FilteringThreadStop();
        FScanPhase = scph_FilteringStop;
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: filtering end:" << CurrentExceptionText();
        SetCode(sc3e_FilteringFailed, scph_FilteringStop);
    }
}

void TScan3DActivityManager::StepFilteringStop() {
    try {
        DoCalculateEnd();
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: filtering stop:" << CurrentExceptionText();
    }
    FScanPhase = scph_Done;
    if (const int32_t code = FJobError.exchange(0); code != 0)
        SetCode(code, scph_Done);
}

void TScan3DActivityManager::StepDone() {
    // Done lasts one tick: FScanDone marks the finished scan for VisibilityStep, and scph_None
    // admits new scans and filtering again.
    FScanDone = true;
    FScanPhase = scph_None;
}

void TScan3DActivityManager::RateStep() {
    if (FScanPhase != scph_AcquiringRun)
        return;
    const int64_t now = MonotonicMilliseconds();
    if (now < FScanDataElapsedTime)
        return;
    FScanDataElapsedTime = now + RateIntervalMs;
    // Example: 1200 points at the last update and 1500 now give 300 × 360 = 108000 points an hour.
    const int32_t acquired = Scan3DAcquiredPoints();
    // Points in 10 s times 360: points an hour.
    FScanDataPointsPerHour = (acquired - FScanDataPointsLastTime) * 360;
    FScanDataPointsLastTime = acquired;
}

void TScan3DActivityManager::VisibilityStep() {
    if (!FView)
        return;
    bool points = false;
    bool mesh = false;
    // Points show only in the three acquiring phases, and the mesh only in scph_None after a
    // finished scan; every other phase hides both.
    if (FScanPhase == scph_None) {
        mesh = FScanDone;
    } else if (FScanPhase >= scph_AcquiringStart && FScanPhase <= scph_AcquiringRun) {
        points = true;
    }
    FView->SetPointsVisible(points);
    FView->SetMeshVisible(mesh);
}

// ---- live points -------------------------------------------------------------------------------

void TScan3DActivityManager::UpdateScan3DBlockDataInit() {
    // The shown-row count restarts at 0 even without a view, so live drawing begins at the first
    // row.
    FBlockDataCount = 0;
    if (!FView)
        return;
    const TProgramSettings* settings = FCNCManager ? FCNCManager->ProgramSettings() : nullptr;
    FAxisZColored = settings && settings->ScanPointsColorMode == sccm_FullSpectrum;
    std::optional<TColor> fixed;
    // In full-spectrum mode no fixed colour is passed and each point gets its own colour.
    // Otherwise every point takes the colour from the settings, or a fixed default when there are
    // no settings.
    if (!FAxisZColored) {
        fixed = settings ? settings->ScanPointsColor : TColor(0xFFFFFF);
        FPointsColour = ColorToRGBA(*fixed, 1.0f);
    }
    // The view reserves one point per expected point, bounded by the budget.
    FView->StartPoints(size_t(BoundedReservation(FScanMaxPoints, 1)), fixed);
}

void TScan3DActivityManager::UpdateScan3DBlockData() {
    try {
        TScan3DBlockDataStorage& store = *FScanManager->ScanData();
        std::vector<TScan3DBlockData> fresh;
        // Only rows added since the last tick are copied, under the lock shared with the acquiring
        // loop; a throw unlocks and rethrows to the outer catch.
        store.Lock();
        try {
            const int rows = store.CountRows(0);
            if (rows > FBlockDataCount) {
                fresh.reserve(size_t(rows - FBlockDataCount));
                for (int row = FBlockDataCount; row < rows; ++row)
                    if (const TScan3DBlockData* d = store.Data(0, row))
                        fresh.push_back(*d);
                FBlockDataCount = rows;
            }
        } catch (...) {
            store.Unlock();
            throw;
        }
        store.Unlock();
        if (fresh.empty() || !FView)
            return;
        // The view is fed only outside the store's lock, and once a tick: the viewer then
        // uploads the new tail alone.
        const TScan3DManager& m = *FScanManager;
        const TRGBA fixed = FPointsColour;
        std::vector<TScanPoint> nodes;
        nodes.reserve(fresh.size());
        for (const TScan3DBlockData& d : fresh) {
            // Stored coordinates are divided by 1000 before they become floats.
            const float x = float(d.MachineCoordX / 1000.0);
            const float y = float(d.MachineCoordY / 1000.0);
            const float z = float(d.MachineCoordZ / 1000.0);
            if (!FAxisZColored) {
                nodes.push_back(TScanPoint{x, y, z, fixed});
                continue;
            }
            // The top of the scan volume red, its bottom violet.
            double f = std::abs(double(d.MachineCoordZ) - m.ScanDataTop) / double(m.ScanSizeZ);
            // Example: top 38000, point Z 33000 and depth 10000 give f = 0.5, the middle of the
            // spectrum. The negated test also turns a NaN into 1, and the next test keeps f at or
            // above 0.
            if (!(f <= 1))
                f = 1;
            if (f < 0)
                f = 0;
            nodes.push_back(TScanPoint{x, y, z, ColorToRGBA(SpectrumValueToColor(1 - f), 1.0f)});
        }
        FView->AddPoints(nodes);
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: live points:" << CurrentExceptionText();
    }
}

void TScan3DActivityManager::ClearData() {
    if (FView)
        FView->ClearPointsAndMesh();
}

void TScan3DActivityManager::ClearDataAndHide() {
    ClearData();
    if (FView)
        FView->HideAll();
}

// ---- events --------------------------------------------------------------------------------------

void TScan3DActivityManager::DoCalculateBegin() {
    // Each handler is optional and is called through RunOnMainThread, so the worker threads reach
    // it only by way of the main thread.
    RunOnMainThread([this] {
        if (FOnCalculateBegin)
            FOnCalculateBegin(this);
    });
}

void TScan3DActivityManager::DoCalculateEnd() {
    RunOnMainThread([this] {
        if (FOnCalculateEnd)
            FOnCalculateEnd(this);
    });
}

void TScan3DActivityManager::DoCalculateMessage(const QString& Msg) {
    RunOnMainThread([this, &Msg] {
        if (FOnCalculateMessage)
            FOnCalculateMessage(this, Msg);
    });
}

// ---- workers -------------------------------------------------------------------------------------

void TScan3DActivityManager::AcquiringThreadStart() {
    // A previous reader is stopped first; the wrapper is created suspended, so the entry point is
    // set before Start.
    AcquiringThreadStop();
    FAcquiringThread = std::make_unique<TAcquiringThreadWrapper>(true, FKavroDataScan3DData.get());
    FAcquiringThread->MainEntryPoint = [this](TThreadWrapper* AThread) { AcquiringLoop(AThread); };
    FAcquiringThread->Start();
}

void TScan3DActivityManager::AcquiringThreadStop() {
    if (!FAcquiringThread)
        return;
    FAcquiringThread->Terminate();
    FAcquiringThread.reset();
}

void TScan3DActivityManager::PrepareJob(TScan3DManager& Manager) {
    // The mesh name is copied before the thread starts, so the job keeps it even if FFileName
    // changes meanwhile.
    FJobMeshFileName = FFileName;
    // Read here on the main thread: the job only uses what its manager holds.
    if (const TProgramSettings* settings = FCNCManager ? FCNCManager->ProgramSettings() : nullptr) {
        Manager.SetScanMeshColorMode(settings->ScanMeshColorMode);
        Manager.SetScanMeshColor(settings->ScanMeshColor);
    }
    if (FCNCManager)
        Manager.SetCNCSystemInfo(FCNCManager->CNCSystemInfo());
}

void TScan3DActivityManager::CalculatingThreadStart() {
    CalculatingThreadStop();
    PrepareJob(*FScanManager);
    // The code is reset before the thread starts, because RunJobStep stores a code only while it
    // is 0.
    FJobError = 0;
    FCalculatingThread = std::make_unique<TThreadWrapper>(true);
    FCalculatingThread->MainEntryPoint = [this](TThreadWrapper* AThread) { CalculatingJob(AThread); };
    FCalculatingThread->Start();
}

void TScan3DActivityManager::CalculatingThreadStop() {
    if (!FCalculatingThread)
        return;
    FCalculatingThread->Terminate();
    FCalculatingThread.reset();
}

void TScan3DActivityManager::FilteringThreadStart() {
    FilteringThreadStop();
    PrepareJob(*FScanFilteringManager);
    FJobError = 0;
    FFilteringThread = std::make_unique<TThreadWrapper>(true);
    FFilteringThread->MainEntryPoint = [this](TThreadWrapper* AThread) { FilteringJob(AThread); };
    FFilteringThread->Start();
}

void TScan3DActivityManager::FilteringThreadStop() {
    if (!FFilteringThread)
        return;
    FFilteringThread->Terminate();
    FFilteringThread.reset();
}

void TScan3DActivityManager::AcquiringLoop(TThreadWrapper* AThread) {
    TKavroDataScan3DData& snapshot = *FKavroDataScan3DData;
    TScan3DBlockDataStorage& store = *FScanManager->ScanData();
    // The last block number taken; a block repeated with the same number is skipped.
    int32_t lastBlock = 0;
    JZW_LONG_DynArray block;
    while (!AThread->Terminated()) {
        try {
            // Each round reads the block into the snapshot that the ticks also read; a round's
            // errors are logged and the loop goes on about every millisecond until terminated.
            const TSymbolValueState state = FBoard->ReadScanBlock(block);
            snapshot.SetData(block, state);
            if (IsValidSymbolValueState(snapshot.ValueState()) && snapshot.Scan3DBlockNum() != lastBlock) {
                lastBlock = snapshot.Scan3DBlockNum();
                // A board claiming more points than the block holds gives what it holds.
                const int points =
                    std::clamp<int>(snapshot.Scan3DPoints(), 0, TKavroDataScan3DData::MaxBlockPoints);
                // Points are added under the store's lock; a throw unlocks and rethrows to the
                // round's catch.
                store.Lock();
                try {
                    for (int i = 0; i < points; ++i)
                        store.AddData(0, snapshot.GetScan3DBlockData(i));
                } catch (...) {
                    store.Unlock();
                    throw;
                }
                store.Unlock();
                // Tells the board the block was taken; a lost acknowledgement repeats the
                // block, which the number check above then skips.
                FBoard->WriteValues({{Intfmon::Scan3DReadBlock, lastBlock}});
            }
        } catch (...) {
            qCWarning(lcLink).noquote() << "scan: acquisition round:" << CurrentExceptionText();
        }
        SleepMilliseconds(1);
    }
}

bool TScan3DActivityManager::RunJobStep(TThreadWrapper* AThread, const QString& Msg, int32_t Code,
                                        const std::function<bool()>& Step) {
    // A thread that is already terminated runs nothing and answers false.
    if (AThread->Terminated())
        return false;
    // The step's time counts from its message, which the operator reads meanwhile.
    const int64_t deadline = MonotonicMilliseconds() + JobStepPacingMs;
    try {
        DoCalculateMessage(Msg);
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: job message:" << CurrentExceptionText();
    }
    bool ok = false;
    try {
        ok = Step();
    } catch (...) {
        qCWarning(lcLink).noquote() << "scan: job step" << Msg << ":" << CurrentExceptionText();
    }
    // The code is stored only while none is set, so FJobError keeps the first failing step's code.
    if (!ok) {
        int32_t none = 0;
        FJobError.compare_exchange_strong(none, Code);
        qCWarning(lcLink).noquote() << "scan: job step failed:" << Msg;
    }
    // The operator reads each message for at least the pacing time.
    while (!AThread->Terminated() && MonotonicMilliseconds() < deadline)
        SleepMilliseconds(1);
    // A failed step still answers true unless the thread was terminated, so the later steps of a
    // job still run; only termination cuts the chain.
    return !AThread->Terminated();
}

void TScan3DActivityManager::CalculatingJob(TThreadWrapper* AThread) {
    TScan3DManager& m = *FScanManager;
    // The name is copied once; the acquired points go to the same name with the extension ".txt".
    const QString meshFileName = FJobMeshFileName;
    const bool going =
        RunJobStep(AThread, ZTr("Finalizing acquired data..."), sc3e_CalculationFailed,
                   [&] { return m.RemoveScanDataZigZagAfterAcquiring(); }) &&
        RunJobStep(
            AThread, ZTr("Saving acquired data to file..."), sc3e_SaveFailed,
            [&] { return m.SaveAcquiredData(ChangeScanFileExt(meshFileName, QStringLiteral(".txt"))); }) &&
        RunJobStep(AThread, ZTr("Creating mesh data..."), sc3e_CalculationFailed,
                   [&] { return m.CreateMesh(FView, true, scfm_None); }) &&
        RunJobStep(AThread, ZTr("Saving mesh to file..."), sc3e_SaveFailed,
                   [&] { return FView && m.SaveAcquiredMesh(FView->MeshObjects(), meshFileName); });
    (void)going;
    AThread->Terminate();
}

void TScan3DActivityManager::FilteringJob(TThreadWrapper* AThread) {
    TScan3DManager& m = *FScanFilteringManager;
    const QString meshFileName = FJobMeshFileName;
    // The points to load come from the filtering file's ".txt", while the mesh is saved under the
    // name copied by PrepareJob.
    const QString pointFileName = ChangeScanFileExt(FFilteringFileName, QStringLiteral(".txt"));
    const TScannedFilterMode mode = FFilteringMode;
    const TFilteringActions actions = FFilteringActions;
    bool going = true;
    // Each action runs only if its bit is set and no earlier step found the thread terminated.
    if (going && (actions & FilteringActionBit(flac_LoadData)))
        going = RunJobStep(AThread, ZTr("Loading data..."), sc3e_FilteringFailed,
                           [&] { return m.LoadAcquiredData(pointFileName); });
    if (going && (actions & FilteringActionBit(flac_CreateMesh)))
        going = RunJobStep(AThread, ZTr("Creating filtered mesh data..."), sc3e_FilteringFailed,
                           [&] { return m.CreateMesh(FView, true, mode); });
    if (going && (actions & FilteringActionBit(flac_SaveMesh)))
        RunJobStep(AThread, ZTr("Saving filtered mesh data..."), sc3e_SaveFailed,
                   [&] { return FView && m.SaveAcquiredMesh(FView->MeshObjects(), meshFileName); });
    AThread->Terminate();
}

#pragma once
// The live board read-outs of the board settings editor as pure decisions: the scan
// laser rows (reading, linearised measure, capture buttons) and the 16 MPG counters and
// 16 analog inputs of the Overrides section, from one record of what the board and the
// editor hold now. The editor reads the board once per refresh and applies the answer.

#include "osKavroDataMonitorReadings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class TControllerSettings;

constexpr int BoardLinearizationPointsMax = 20;
constexpr int BoardOverrideInputCount = 16;
// The two input symbols the Overrides section subscribes while the board is live.
QString BoardAnalogInputsSymbol();
QString BoardMPGInputsSymbol();

// What one refresh reads.
struct TBoardLiveRecord {
    TStateMachine State = smDisconnected;
    int16_t LaserReading = 0;
    bool OverridesShown = false; // the Overrides section is the one selected
    bool Subscribed = false;     // the two input symbols are subscribed
    bool LaserRowsEnabled = true;
    bool InputsEnabled = true;
    // The editor's arrays as they are, and what the symbol cache answered (only read
    // while subscribed; an invalid answer keeps the array).
    std::vector<double> Analog;
    std::vector<uint16_t> MPG;
    bool AnalogCacheValid = false;
    std::vector<double> AnalogCache;
    bool MPGCacheValid = false;
    std::vector<uint16_t> MPGCache;
};

enum TBoardSubscription : uint8_t { bsubKeep, bsubAdd, bsubRemove };

struct TBoardLiveDisplay {
    bool Live = false;
    // Set only on a change of liveness.
    std::optional<bool> LaserRowsEnabled;
    std::optional<QString> LaserAnalogText;
    std::optional<QString> LaserMeasureText;
    std::optional<QString> LaserTCPZText;
    // Capture buttons 1 to CaptureButtonsEnabled are enabled, the others disabled.
    int CaptureButtonsEnabled = 0;

    TBoardSubscription Subscription = bsubKeep;
    bool Subscribed = false;
    std::vector<double> Analog;
    std::vector<uint16_t> MPG;
    // Set only when the inputs' enabled state must change.
    std::optional<bool> InputsEnabled;
    QStringList MPGTexts;    // 16
    QStringList AnalogTexts; // 16
};

// The board answers live values in these states only.
bool BoardIsLive(TStateMachine State);

// The measure of reading R by the first Points (at most 20) pairs of Ms and Ps, in
// millimetres; nothing for fewer than two points or a segment with equal M or equal P.
// Readings outside the table extrapolate along its end segments.
std::optional<double> LinearizedMeasure(int Points, const std::vector<int>& Ms, const std::vector<int>& Ps,
                                        int R);

// A reading may become a calibration point only inside the range a typed M takes.
bool LaserReadingCapturable(int R);

TBoardLiveDisplay LiveReadoutsRules(const TBoardLiveRecord& Record, const TControllerSettings& Settings);

// The page's buttons: nothing while the editor starts; SAVE also needs the board to take
// parameters (always while disconnected, never in the simulator).
struct TBoardSettingsPageActions {
    bool Import = false;
    bool Export = false;
    bool Save = false;
    bool Cancel = false;
};
TBoardSettingsPageActions BoardSettingsPageActions(bool InInit, bool ParametersUpdateAllowed);

/*
 * Computes the board settings editor's live read-outs as pure functions of one TBoardLiveRecord
 * and the stored settings. LiveReadoutsRules uses BoardIsLive for the state and LinearizedMeasure
 * for the laser calibration table to fill the scan laser rows' texts and capture-button count. It
 * also fills the override inputs' subscription request and their 16 texts. Many fields are filled
 * only when something must change, so the caller applies each optional field only when it is set
 * and adds or removes the two input symbols as Subscription says. BoardSettingsPageActions
 * separately gives the page buttons' states.
 */
#include "osControllerSettingsReadouts.h"

#include "osControllerSettings.h"

#include <algorithm>
#include <numeric>

namespace {

// Shown where no live value exists; kDegenerate is shown instead when the calibration table cannot
// give a measure.
const QString kNoValue = QStringLiteral("***  ");
const QString kDegenerate = QStringLiteral("- - - -  ");
// Upper end of a capturable reading, the same 0..4096 range CommitBoardSetting accepts for a typed
// M.
constexpr int kMaxLaserM = 4096;

} // namespace

QString BoardAnalogInputsSymbol() {
    return QStringLiteral("I_O.AnalogInputsValue[1, 16]");
}

QString BoardMPGInputsSymbol() {
    return QStringLiteral("I_O.MPGInputsValue[1, 16]");
}

// The states listed give no live values; every other state counts as live.
bool BoardIsLive(TStateMachine State) {
    switch (State) {
    case smDisconnected:
    case smSimulator:
    case smInit:
    case smInitFieldBus:
    case smWaitMainPower:
        return false;
    default:
        return true;
    }
}

std::optional<double> LinearizedMeasure(int Points, const std::vector<int>& Ms, const std::vector<int>& Ps,
                                        int R) {
    // Only as many pairs as the point count, the 20-point limit and both vectors allow are used:
    // Points 5 with 20-element vectors uses 5.
    const int n = std::min({Points, BoardLinearizationPointsMax, int(Ms.size()), int(Ps.size())});
    if (n < 2)
        return std::nullopt;
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Points are ordered by their reading M through an index vector, so Ps stay paired with their
    // Ms; equal Ms keep entry order and then refuse their segment.
    std::stable_sort(order.begin(), order.end(),
                     [&Ms](int a, int b) { return Ms[std::size_t(a)] < Ms[std::size_t(b)]; });
    // The segment that brackets R; the search ends at the last segment, so a reading past
    // the table extrapolates along it.
    int i = 0;
    // i advances while the next point's M is below R and stops at n-2 at the latest: Ms 100, 200,
    // 300 with R 250 give the segment 200..300.
    while (i + 2 < n && Ms[std::size_t(order[std::size_t(i + 1)])] < R)
        ++i;
    const double m0 = Ms[std::size_t(order[std::size_t(i)])];
    const double m1 = Ms[std::size_t(order[std::size_t(i + 1)])];
    const double p0 = Ps[std::size_t(order[std::size_t(i)])];
    const double p1 = Ps[std::size_t(order[std::size_t(i + 1)])];
    // Equal Ms would divide by zero; equal Ps give a flat segment, which is also refused.
    if (m0 == m1 || p0 == p1)
        return std::nullopt;
    // P is in thousandths: Ms 200..300, Ps 2000..4000 and R 250 give 3000, returned as 3.0.
    return (p0 + (R - m0) * (p1 - p0) / (m1 - m0)) / 1000.0;
}

bool LaserReadingCapturable(int R) {
    return R >= 0 && R <= kMaxLaserM;
}

TBoardLiveDisplay LiveReadoutsRules(const TBoardLiveRecord& Record, const TControllerSettings& Settings) {
    TBoardLiveDisplay d;
    d.Live = BoardIsLive(Record.State);

    // Scan laser rows.
    if (!d.Live) {
        // The laser texts are written only when the rows switch from enabled to disabled, so a
        // steady non-live state changes nothing.
        if (Record.LaserRowsEnabled) {
            d.LaserRowsEnabled = false;
            d.LaserAnalogText = d.LaserMeasureText = d.LaserTCPZText = kNoValue;
        }
    } else {
        if (!Record.LaserRowsEnabled)
            d.LaserRowsEnabled = true;
        const int points = Settings.GetValueByName(std::string_view("ScanLaserLinearizationPoints"));
        // The stored point count, limited to 0..20, is the number of enabled capture buttons.
        d.CaptureButtonsEnabled = std::clamp(points, 0, BoardLinearizationPointsMax);
        d.LaserAnalogText = QString::number(Record.LaserReading) + QLatin1String("  ");
        std::vector<int> ms, ps;
        // All 20 pairs are read; LinearizedMeasure then keeps only the first Points.
        for (int k = 0; k < BoardLinearizationPointsMax; ++k) {
            ms.push_back(Settings.GetScanLaserLinearizationMs(k));
            ps.push_back(Settings.GetScanLaserLinearizationPs(k));
        }
        if (const std::optional<double> mm = LinearizedMeasure(points, ms, ps, Record.LaserReading)) {
            d.LaserMeasureText = QString::number(*mm, 'f', 2) + QLatin1String("  ");
            // While a measure exists, the TCP Z text is fixed at 0.000.
            d.LaserTCPZText = QString::number(0.0, 'f', 3) + QLatin1String("  ");
        } else {
            d.LaserMeasureText = d.LaserTCPZText = kDegenerate;
        }
    }

    // Override inputs.
    const bool active = d.Live && Record.OverridesShown;
    d.Analog = Record.Analog;
    d.MPG = Record.MPG;
    d.Subscribed = Record.Subscribed;
    if (active) {
        // An add is requested only once; the next refresh sees Subscribed and keeps it.
        if (!Record.Subscribed) {
            d.Subscription = bsubAdd;
            d.Subscribed = true;
        }
        // An invalid cache answer keeps the editor's own array.
        if (Record.AnalogCacheValid)
            d.Analog = Record.AnalogCache;
        if (Record.MPGCacheValid)
            d.MPG = Record.MPGCache;
        // An array of the wrong length is dropped, so the text loop below never reads past its
        // end.
        if (int(d.Analog.size()) != BoardOverrideInputCount)
            d.Analog.clear();
        if (int(d.MPG.size()) != BoardOverrideInputCount)
            d.MPG.clear();
    } else {
        // A remove is requested only if the symbols were subscribed.
        if (Record.Subscribed)
            d.Subscription = bsubRemove;
        d.Subscribed = false;
        d.Analog.clear();
        d.MPG.clear();
    }
    const bool shown = !d.Analog.empty() && !d.MPG.empty();
    // InputsEnabled is set only when the enabled state must change.
    if (Record.InputsEnabled != shown)
        d.InputsEnabled = shown;
    for (int k = 0; k < BoardOverrideInputCount; ++k) {
        if (shown) {
            d.MPGTexts << QString::number(d.MPG[std::size_t(k)]) + QLatin1String("  ");
            // Analog values are in tenths and shown with two decimals: 123 becomes "12.30  ".
            d.AnalogTexts << QString::number(d.Analog[std::size_t(k)] / 10.0, 'f', 2) + QLatin1String("  ");
        } else {
            d.MPGTexts << kNoValue;
            d.AnalogTexts << kNoValue;
        }
    }
    return d;
}

TBoardSettingsPageActions BoardSettingsPageActions(bool InInit, bool ParametersUpdateAllowed) {
    TBoardSettingsPageActions a;
    // While the editor starts, every button stays off.
    if (InInit)
        return a;
    a.Import = a.Export = a.Cancel = true;
    a.Save = ParametersUpdateAllowed;
    return a;
}

// The scan settings of the activity manager: the board's parameters, the resolutions in
// use, the expected number of points and the area box, and the settings' memento.

#include "osScan3DActivityManager.h"

#include "osControllerSettings.h"
#include "osICNCManager.h"
#include "osIMemento.h"
#include "osLinkLog.h"
#include "osProgramSettings.h"

#include <algorithm>
#include <cmath>

namespace {

// Feeds are never taken below this (mm/min).
constexpr int32_t kMinFeed = 15;
// Mode 3 samples every 4 ms: 250 samples a second.
constexpr double kLaserSamplesPerSecond = 250;
// Counts beyond this do not fit what the callers compute with.
constexpr double kMaxCount = 4.0e18;

// A count computed in floating point, 0 when negative, non-finite or too large.
int64_t CountOrZero(double Count) {
    if (!std::isfinite(Count) || Count < 0 || Count > kMaxCount)
        return 0;
    return int64_t(Count);
}

} // namespace

// ---- settings ------------------------------------------------------------------------------------

void TScan3DActivityManager::UpdateConfiguration() {
    const TControllerSettings* board = FCNCManager ? FCNCManager->ControllerSettings() : nullptr;
    if (!board)
        return;
    TScan3DManager& m = *FScanManager;
    const auto value = [board](std::string_view Name) { return board->GetValueByName(Name); };
    m.ScanProbeTipRadius = 0;
    m.ScanProbeAxis = int8_t(value("ScanProbeAxis"));
    m.ScanProbeAccDecOverride = int16_t(value("ScanProbeAccDecOverride"));
    m.ScanProbeApproachVelocity = value("ScanProbeApproachVelocity");
    m.ScanProbeDetachVelocity = value("ScanProbeDetachVelocity");
    m.ScanLaserAxis = int8_t(value("ScanLaserAxis"));
    m.ScanLaserOffsetX = value("ScanLaserOffsetX");
    m.ScanLaserOffsetY = value("ScanLaserOffsetY");
    m.ScanLaserOffsetZ = value("ScanLaserOffsetZ");
    m.ScanLaserAccDecOverride = int16_t(value("ScanLaserAccDecOverride"));
    m.ScanLaserMaxVelInScanning = value("ScanLaserMaxVelInScanning");
    m.ScanLaserMaxVelInRepositioning = value("ScanLaserMaxVelInRepositioning");
    m.ScanLaserAnalogFilterTime = int16_t(value("ScanLaserAnalogFilterTime"));
    m.ScanLaserMeasureCenter = value("ScanLaserMeasureCenter");
    m.ScanLaserMeasureAtUpper = value("ScanLaserMeasureAtUpper");
    m.ScanLaserMeasureAtLower = value("ScanLaserMeasureAtLower");
    m.ScanLaserLinearizationPoints = int8_t(value("ScanLaserLinearizationPoints"));
    m.ScanLaserLinearizationMs.resize(size_t(board->ScanLaserLinearizationMsCount()));
    for (int i = 0; i < board->ScanLaserLinearizationMsCount(); ++i)
        m.ScanLaserLinearizationMs[size_t(i)] = uint16_t(board->GetScanLaserLinearizationMs(i));
    m.ScanLaserLinearizationPs.resize(size_t(board->ScanLaserLinearizationPsCount()));
    for (int i = 0; i < board->ScanLaserLinearizationPsCount(); ++i)
        m.ScanLaserLinearizationPs[size_t(i)] = board->GetScanLaserLinearizationPs(i);
    // Both limits hold in every mode.
    m.ScanFeedInScanning = std::max(std::min(m.ScanFeedInScanning, m.ScanLaserMaxVelInScanning), kMinFeed);
    m.ScanFeedInRepositioning =
        std::max(std::min(m.ScanFeedInRepositioning, m.ScanLaserMaxVelInRepositioning), kMinFeed);
    FProbeAnalogMeasureSize = m.ScanLaserMeasureAtUpper - m.ScanLaserMeasureAtLower;
    if (ScanLaserMode(FScanMode))
        m.ScanSizeZ = FProbeAnalogMeasureSize;
}

void TScan3DActivityManager::SetSetting(TScanSetting Setting, int32_t Value) {
    TScan3DManager& m = *FScanManager;
    switch (Setting) {
    case scst_SizeX:
        m.ScanSizeX = Value;
        break;
    case scst_SizeY:
        m.ScanSizeY = Value;
        break;
    case scst_SizeZ:
        m.ScanSizeZ = Value;
        break;
    case scst_ResolutionX:
        m.ScanResolutionX = Value;
        FScanResolutionXMemory = Value;
        break;
    case scst_ResolutionY:
        m.ScanResolutionY = Value;
        FScanResolutionYMemory = Value;
        break;
    case scst_FeedInScanning:
        m.ScanFeedInScanning = Value;
        break;
    case scst_FeedInRepositioning:
        m.ScanFeedInRepositioning = Value;
        break;
    }
}

void TScan3DActivityManager::EvaluateScanResolutions() {
    TScan3DManager& m = *FScanManager;
    if (FScanMode == 3) {
        // The distance covered at the scanning feed in one 4 ms sample, micrometres.
        const int32_t r =
            int32_t(std::nearbyint(std::max<double>(m.ScanFeedInScanning, kMinFeed) / 15000.0 * 1000.0));
        if (m.ScanAxis == 0) {
            m.ScanResolutionX = r;
            m.ScanResolutionY = FScanResolutionYMemory;
        } else if (m.ScanAxis == 1) {
            m.ScanResolutionX = FScanResolutionXMemory;
            m.ScanResolutionY = r;
        }
    } else {
        m.ScanResolutionX = FScanResolutionXMemory;
        m.ScanResolutionY = FScanResolutionYMemory;
    }
    if (m.ScanResolutionX < 1)
        m.ScanResolutionX = 500;
    if (m.ScanResolutionY < 1)
        m.ScanResolutionY = 500;
}

double TScan3DActivityManager::LineTravelTime(double Distance, double Feed, double Acceleration) {
    // The highest feed F, F - 1, F - 2, ... (not below the first at or under the minimum)
    // whose two ramps fit within the distance; found directly rather than a step at a time,
    // since a feed may be huge.
    const auto fits = [&](double v) { return Distance > (v / 60) * (v / 60) / Acceleration; };
    double v = Feed;
    if (Feed > 0 && Acceleration > 0 && !fits(v)) {
        // The steps down to the first feed at or under the minimum, at least one.
        const double toMinimum = std::max(1.0, std::ceil(Feed - kMinFeed));
        // The steps down to the first feed that fits (the limit feed solves the ramp
        // equation); rounding is mended by looking one step either way.
        const double limit = Distance > 0 ? 60 * std::sqrt(Distance * Acceleration) : 0;
        double toFit = std::max(1.0, std::floor(Feed - limit));
        while (toFit > 1 && fits(Feed - (toFit - 1)))
            --toFit;
        while (!fits(Feed - toFit) && toFit < toMinimum)
            ++toFit;
        v = Feed - std::min(toFit, toMinimum);
    }
    if (Acceleration == 0 || v == 0)
        return 0;
    const double ramp = (v / 60) * (v / 60) / Acceleration;
    const double rampTime = 2 * v / (60 * Acceleration);
    const double constantTime = (Distance - ramp) / (v / 60);
    const double t = rampTime + constantTime;
    return std::isfinite(t) ? t : 0;
}

int64_t TScan3DActivityManager::ExpectedScanPoints(const TScan3DManager& Manager, int8_t Mode,
                                                   int32_t XAcceleration, int32_t YAcceleration) {
    if (Manager.ScanAxis != 0 && Manager.ScanAxis != 1)
        return 0;
    const bool alongX = Manager.ScanAxis == 0;
    const int64_t sizeA = alongX ? Manager.ScanSizeX : Manager.ScanSizeY;
    const int64_t resA = alongX ? Manager.ScanResolutionX : Manager.ScanResolutionY;
    const int64_t sizeB = alongX ? Manager.ScanSizeY : Manager.ScanSizeX;
    const int64_t resB = alongX ? Manager.ScanResolutionY : Manager.ScanResolutionX;
    if (resA < 1 || resB < 1)
        return 0;
    const int64_t nA = sizeA / resA + 1 + (sizeA % resA != 0 ? 1 : 0);
    const int64_t nB = sizeB / resB + 1;
    if (Mode >= 0 && Mode <= 2) {
        // Each factor lies within 32 bits and a sign, so the product fits.
        const int64_t n = nA * nB;
        return n > 0 ? n : 0;
    }
    if (Mode != 3)
        return 0;
    const double acceleration =
        (alongX ? XAcceleration : YAcceleration) / 1000.0 * Manager.ScanLaserAccDecOverride / 100.0;
    const double t = LineTravelTime(double(sizeA) / 1000.0, Manager.ScanFeedInScanning, acceleration);
    return CountOrZero(std::nearbyint(t * double(nB) * kLaserSamplesPerSecond) + 2.0 * double(nB));
}

void TScan3DActivityManager::UpdateScanMaxPoints() {
    const TControllerSettings* board = FCNCManager ? FCNCManager->ControllerSettings() : nullptr;
    try {
        FScanMaxPoints =
            ExpectedScanPoints(*FScanManager, FScanMode, board ? board->GetValueByName("XAcceleration") : 0,
                               board ? board->GetValueByName("YAcceleration") : 0);
    } catch (...) {
        qCWarning(lcLink).noquote() << "TScan3DActivityManager::UpdateScanMaxPoints:"
                                    << CurrentExceptionText();
        FScanMaxPoints = 0;
    }
}

void TScan3DActivityManager::UpdateScanCube() {
    if (!FView)
        return;
    if (!FCanShowCube || FScanDone) {
        FView->HideArea();
        return;
    }
    const TScan3DManager& m = *FScanManager;
    const TProgramSettings* settings = FCNCManager ? FCNCManager->ProgramSettings() : nullptr;
    double x, y, z, depth;
    if (ScanProbeMode(FScanMode)) {
        x = m.ScanOriginX - m.ScanProbeOffsetX;
        y = m.ScanOriginY - m.ScanProbeOffsetY;
        z = m.ScanOriginZ - m.ScanProbeOffsetZ;
        depth = m.ScanSizeZ;
    } else {
        x = double(m.ScanOriginX) + m.ScanLaserOffsetX;
        y = double(m.ScanOriginY) + m.ScanLaserOffsetY;
        z = std::abs(double(m.ScanLaserMeasureAtUpper)) + m.ScanOriginZ + m.ScanLaserOffsetZ -
            m.ScanLaserMeasureCenter;
        depth = FProbeAnalogMeasureSize;
    }
    FView->ShowArea(
        QVector3D(float(x / 1000.0), float(y / 1000.0), float(z / 1000.0)),
        QVector3D(float(m.ScanSizeX / 1000.0), float(m.ScanSizeY / 1000.0), float(-depth / 1000.0)),
        settings ? settings->ScanAreaBlockColor : TColor(0xFFFFFF));
}

void TScan3DActivityManager::SaveToMemento(IMemento* Memento) {
    if (!Memento)
        return;
    const IMementoPtr root = Memento->CreateChildIfMissing(QStringLiteral("scan_3d_manager"));
    root->PutInteger(QStringLiteral("version"), 2);
    const IMementoPtr s = root->CreateChild(QStringLiteral("settings"));
    const TScan3DManager& m = *FScanManager;
    s->PutInteger(QStringLiteral("scan_mode"), FScanMode);
    s->PutInteger(QStringLiteral("scan_feed_in_scanning"), m.ScanFeedInScanning);
    s->PutInteger(QStringLiteral("scan_feed_in_repositioning"), m.ScanFeedInRepositioning);
    s->PutInteger(QStringLiteral("scan_size_x"), m.ScanSizeX);
    s->PutInteger(QStringLiteral("scan_size_y"), m.ScanSizeY);
    s->PutInteger(QStringLiteral("scan_size_z"), m.ScanSizeZ);
    s->PutInteger(QStringLiteral("scan_resolution_x"), FScanResolutionXMemory);
    s->PutInteger(QStringLiteral("scan_resolution_y"), FScanResolutionYMemory);
    s->PutString(QStringLiteral("file_name"), FFileName);
}

void TScan3DActivityManager::LoadFromMemento(IMemento* Memento) {
    FScanManager->Init();
    FScanFilteringManager->Init();
    const IMementoPtr root = Memento ? Memento->GetChild(QStringLiteral("scan_3d_manager")) : nullptr;
    int32_t version = 0;
    const IMementoPtr s = root && root->GetInteger(QStringLiteral("version"), version) && version == 2
                              ? root->GetChild(QStringLiteral("settings"))
                              : nullptr;
    if (!s) {
        FScanManager->Init();
        FScanFilteringManager->Init();
        return;
    }
    TScan3DManager& m = *FScanManager;
    int32_t mode = 1;
    if (!s->GetInteger(QStringLiteral("scan_mode"), mode) || mode < 0 || mode > 3)
        mode = 1;
    FScanMode = int8_t(mode);
    s->GetInteger(QStringLiteral("scan_feed_in_scanning"), m.ScanFeedInScanning);
    s->GetInteger(QStringLiteral("scan_feed_in_repositioning"), m.ScanFeedInRepositioning);
    s->GetInteger(QStringLiteral("scan_size_x"), m.ScanSizeX);
    s->GetInteger(QStringLiteral("scan_size_y"), m.ScanSizeY);
    s->GetInteger(QStringLiteral("scan_size_z"), m.ScanSizeZ);
    s->GetInteger(QStringLiteral("scan_resolution_x"), FScanResolutionXMemory);
    s->GetInteger(QStringLiteral("scan_resolution_y"), FScanResolutionYMemory);
    s->GetString(QStringLiteral("file_name"), FFileName);
    for (int32_t* feed : {&m.ScanFeedInScanning, &m.ScanFeedInRepositioning})
        if (*feed < 1)
            *feed = 1000;
    for (int32_t* size : {&m.ScanSizeX, &m.ScanSizeY, &m.ScanSizeZ})
        if (*size < 1)
            *size = 7000;
    for (int32_t* resolution : {&FScanResolutionXMemory, &FScanResolutionYMemory})
        if (*resolution < 1)
            *resolution = 500;
    if (!FFileName.isEmpty())
        FFileName = ChangeScanFileExt(FFileName, QStringLiteral(".stl"));
    UpdateConfiguration();
    EvaluateScanResolutions();
    UpdateScanCube();
    UpdateScanMaxPoints();
    UpdateObjects();
}

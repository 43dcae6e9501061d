/*
 * Emulates the board side of a 3D surface scan. Start validates the scan symbols and parameters
 * and derives the node grid, the speeds and the laser range. Run then moves the joints along a
 * queue of legs. BuildNext builds that queue lazily, one line for the laser or one node for the
 * probe, and Take queues each measured point. TryPublish moves up to kScanBlockPoints queued
 * points into a numbered block once the program has acknowledged the previous one, and Publish
 * writes the whole data word vector. Fail, Stop and Abort end the scan at different points of this
 * path.
 */
#include "BsScan3D.h"

#include "BsBoard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace boardsim {

// clang-format off
const ScanSymbol kScanSymbols[] = {
    {"INTFMON.Scan3DXOrigin",                 SymType::Long, 0, true},
    {"INTFMON.Scan3DYOrigin",                 SymType::Long, 0, true},
    {"INTFMON.Scan3DZOrigin",                 SymType::Long, 0, true},
    {"INTFMON.Scan3DXSize",                   SymType::Long, 0, true},
    {"INTFMON.Scan3DYSize",                   SymType::Long, 0, true},
    {"INTFMON.Scan3DZSize",                   SymType::Long, 0, true},
    {"INTFMON.Scan3DXPrecision",              SymType::Long, 0, true},
    {"INTFMON.Scan3DYPrecision",              SymType::Long, 0, true},
    {"INTFMON.Scan3DLaserVelInScanning",      SymType::Long, 0, true},
    {"INTFMON.Scan3DLaserVelInRepositioning", SymType::Long, 0, true},
    {"INTFMON.Scan3DMode",                    SymType::Byte, 0, true},
    {kScanStartSymbol,                        SymType::Byte, 0, true},
    {kScanReadBlockSymbol,                    SymType::Long, 0, true},
    {kScanDataSymbol,                         SymType::Long, kScanDataWords, false},
};
// clang-format on
const std::size_t kScanSymbolCount = std::size(kScanSymbols);

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kCapHeightLimit = 0.29289321881345254; // 1 − 1/√2: the rim's slope is then 1

// mm/min to micrometres per ms; never standing still.
double UmPerMs(double mmPerMin) {
    // Dividing by 60 converts mm/min to µm/ms, so 600 mm/min gives 10 µm/ms. The floor of 1 mm/min
    // keeps every leg speed above zero, which Run relies on when it divides by the speed.
    return std::max(1.0, mmPerMin) / 60.0;
}

// llround rounds halves away from zero, so -2.5 gives -3, and the result is then narrowed to
// int32_t.
int32_t Round(double v) {
    return int32_t(std::llround(v));
}

} // namespace

// ---------------------------------------------------------------- surface

double ScanSurface::Z(double x, double y) const {
    switch (kind) {
    case SurfaceKind::Plane:
        // At (centerX, centerY) the plane is exactly at base, and it rises linearly from there.
        return base + slopeX * (x - centerX) + slopeY * (y - centerY);
    case SurfaceKind::Cap: {
        const double r2 = (x - centerX) * (x - centerX) + (y - centerY) * (y - centerY);
        const double above = radius * radius > r2 ? std::sqrt(radius * radius - r2) - (radius - height) : 0.0;
        return base + std::max(0.0, above);
    }
    case SurfaceKind::Step: {
        // u is the distance past the start of the flank, measured along X or along Y.
        const double u = (axis == 1 ? y : x) - at;
        // The flank is a linear ramp from 0 to height. With u = 2000, width 4000 and height 4000
        // this gives base + 2000. A width of 0 makes a sharp step at u = 0.
        return base + height * std::clamp(width > 0 ? u / width : (u >= 0 ? 1.0 : 0.0), 0.0, 1.0);
    }
    case SurfaceKind::Ripple:
        return base + amplitude * std::sin(kTwoPi * (x - centerX) / wavelengthX) *
                          std::sin(kTwoPi * (y - centerY) / wavelengthY);
    }
    // This is reached only for an enum value outside the four kinds.
    return base;
}

// Except for the cap height, every clamp runs whatever the kind, so unused fields are normalised
// too.
ScanSurface ScanSurface::Limited() const {
    ScanSurface s = *this;
    s.slopeX = std::clamp(s.slopeX, -1.0, 1.0);
    s.slopeY = std::clamp(s.slopeY, -1.0, 1.0);
    // A radius of at least 1 keeps the cap height limit and the sqrt in Z meaningful.
    s.radius = std::max(1.0, s.radius);
    if (s.kind == SurfaceKind::Cap)
        s.height = std::clamp(s.height, 0.0, s.radius * kCapHeightLimit);
    s.axis = s.axis == 1 ? 1 : 0;
    // A width of at least |height| keeps the step's slope height/width within ±1.
    s.width = std::max(s.width, std::fabs(s.height));
    s.wavelengthX = std::max(1.0, s.wavelengthX);
    s.wavelengthY = std::max(1.0, s.wavelengthY);
    // The ripple's steepest slope along an axis is amplitude·2π/λ, so capping amplitude at λ/2π
    // keeps it within 1. With λ = 8000 the cap is about 1273.2, so the default of 500 passes
    // unchanged.
    s.amplitude = std::clamp(s.amplitude, -std::min(s.wavelengthX, s.wavelengthY) / kTwoPi,
                             std::min(s.wavelengthX, s.wavelengthY) / kTwoPi);
    return s;
}

namespace {
// These are indexed by the SurfaceKind value, so their order must follow the enum.
constexpr const char* kSurfaceNames[] = {"plane", "cap", "step", "ripple"};
}

const char* SurfaceKindName(SurfaceKind kind) {
    return kSurfaceNames[int(kind)];
}

bool SurfaceKindByName(const std::string& name, SurfaceKind& out) {
    // The match is exact and case-sensitive. On a miss, `out` is left as it was.
    for (int i = 0; i < 4; ++i)
        if (name == kSurfaceNames[i]) {
            out = SurfaceKind(i);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- set-up and state

Scan3D::Scan3D(Board& board) : board_(board) {
    // The default surface is limited here, so it is in range even if SetSetup is never called.
    setup_.surface = setup_.surface.Limited();
}

void Scan3D::SetSetup(const ScanSetup& s) {
    setup_ = s;
    setup_.surface = setup_.surface.Limited();
    // With 0 or fewer buffer points, the first Take would fail at once with kScanBufferFull.
    setup_.bufferPoints = std::max(1, setup_.bufferPoints);
}

ScanStatus Scan3D::Status() const {
    ScanStatus s;
    s.active = active_;
    // Stopping is reported only while the scan is still active, that is, while the buffer drains.
    s.stopping = active_ && (stopping_ || motionDone_);
    s.mode = mode_;
    s.totalMoves = totalMoves_;
    s.move = move_;
    s.acquiredPoints = acquired_;
    s.error = error_;
    s.blockNum = blockNum_;
    s.blockPoints = int(block_.size());
    s.queued = int(queue_.size());
    s.publishedPoints = published_;
    s.lines = {nodesA_, lines_};
    return s;
}

int32_t Scan3D::ReadLong(const char* name) const {
    auto v = board_.Value(name);
    // A symbol the board lacks reads as 0. The stored double is truncated toward zero through
    // int64_t before it is narrowed.
    return v ? int32_t(int64_t(*v)) : 0;
}

int32_t Scan3D::Param(const char* name, int32_t fallback) const {
    auto v = board_.ParamValue(name);
    return v ? *v : fallback;
}

// ---------------------------------------------------------------- start

int Scan3D::Start(const std::array<double, 6>& joints, double rapidUmPerMin) {
    // All run state is reset before any check, so a refused start publishes zeros with its error
    // code.
    legs_.clear();
    queue_.clear();
    block_.clear();
    blockNum_ = acked_ = 0;
    repeatShown_ = repeatDone_ = false;
    published_ = 0;
    totalMoves_ = move_ = acquired_ = nextLine_ = nextNode_ = moveCounter_ = 0;
    nodesA_ = lines_ = 0;
    stopping_ = motionDone_ = false;
    active_ = false;
    pos_ = joints;
    // This zeroes the program's acknowledgement symbol to match acked_ = 0, so the first block can
    // be published.
    board_.SetValue(kScanReadBlockSymbol, 0);

    mode_ = ReadLong("INTFMON.Scan3DMode");
    // A refusal leaves active_ false and publishes the code so that it shows in word 3.
    const auto refuse = [this](int code) {
        error_ = code;
        Publish();
        return code;
    };
    // Modes 0 and 1 use the probe, and modes 2 and 3 use the laser (see Laser()).
    if (mode_ < 0 || mode_ > 3)
        return refuse(kScanWrongMode);
    if (Laser() && !(setup_.featureInfo1 & kLaserFeatureBit))
        return refuse(kScanNoLaser);
    const int32_t precX = ReadLong("INTFMON.Scan3DXPrecision"), precY = ReadLong("INTFMON.Scan3DYPrecision");
    if (precX < 1)
        return refuse(kScanXPrecision);
    if (precY < 1)
        return refuse(kScanYPrecision);

    scanAxis_ = Param(Laser() ? "ScanLaserAxis" : "ScanProbeAxis", 0);
    const double originX = ReadLong("INTFMON.Scan3DXOrigin"), originY = ReadLong("INTFMON.Scan3DYOrigin");
    const double originZ = ReadLong("INTFMON.Scan3DZOrigin");
    const int32_t sizeX = ReadLong("INTFMON.Scan3DXSize"), sizeY = ReadLong("INTFMON.Scan3DYSize");
    // A is the axis each line runs along, and B is the axis lines step across.
    const int32_t sizeA = scanAxis_ == 1 ? sizeY : sizeX, sizeB = scanAxis_ == 1 ? sizeX : sizeY;
    // A line needs both its ends: a scan axis of its own and an extent along it.
    if ((scanAxis_ != 0 && scanAxis_ != 1) || sizeA < 1 || sizeB < 0)
        return refuse(kScanTooFewMoves);
    if (!Laser() && setup_.faults.probeNotReady)
        return refuse(kScanProbeNotReady);

    // The area in tip (probe) or laser-spot coordinates.
    if (Laser())
        offsets_ = {double(Param("ScanLaserOffsetX", 0)), double(Param("ScanLaserOffsetY", 0)),
                    double(Param("ScanLaserOffsetZ", 0))};
    else
        offsets_ = {double(setup_.toolOffsets[0]), double(setup_.toolOffsets[1]),
                    double(setup_.toolOffsets[2])};
    // The origin is a joint position. The laser spot lies at joint + offset (see LaserReading),
    // and the probe joint lies at tip + offset (see BuildNext). So the area is origin + offset for
    // the laser and origin − offset for the probe.
    const double sign = Laser() ? 1.0 : -1.0;
    const double areaX = originX + sign * offsets_[0], areaY = originY + sign * offsets_[1];
    originA_ = scanAxis_ == 1 ? areaY : areaX;
    originB_ = scanAxis_ == 1 ? areaX : areaY;
    sizeA_ = sizeA;
    precisionA_ = scanAxis_ == 1 ? precY : precX;
    precisionB_ = scanAxis_ == 1 ? precX : precY;
    topZ_ = originZ;
    // topZ_ stays a joint Z, while bottomTipZ_ is a tip Z. A negative Z size counts as 0.
    bottomTipZ_ = originZ - offsets_[2] - std::max(0, ReadLong("INTFMON.Scan3DZSize"));

    // The rapid feed comes in µm/min, so dividing by 60000 gives µm/ms.
    rapid_ = std::max(1.0, rapidUmPerMin) / 60000.0;
    approach_ = UmPerMs(Param("ScanProbeApproachVelocity", 100));
    detach_ = UmPerMs(Param("ScanProbeDetachVelocity", 100));
    // The feed is capped at the parameter maximum, which is itself at least 15, and floored at 15.
    // A feed of 0 gives 15, and a feed of 5000 with a maximum of 3000 gives 3000.
    const auto feed = [this](const char* symbol, const char* maxParam) {
        const double f = ReadLong(symbol);
        return std::max(15.0, std::min(f, double(std::max(15, Param(maxParam, 999999)))));
    };
    const double scanFeed = feed("INTFMON.Scan3DLaserVelInScanning", "ScanLaserMaxVelInScanning");
    scanning_ = UmPerMs(scanFeed);
    repositioning_ = UmPerMs(feed("INTFMON.Scan3DLaserVelInRepositioning", "ScanLaserMaxVelInRepositioning"));
    center_ = Param("ScanLaserMeasureCenter", 100000);
    lower_ = Param("ScanLaserMeasureAtLower", -35000);
    upper_ = Param("ScanLaserMeasureAtUpper", 35000);
    // Swapping the bounds keeps std::clamp in LaserH valid when the parameters are given the wrong
    // way round.
    if (lower_ > upper_)
        std::swap(lower_, upper_);
    // Mode 3 samples every 4 ms of travel at the scanning feed.
    sampleStep_ = scanFeed / 15.0;

    // Outside mode 3 there are q + 1 nodes at multiples of the precision, plus one at the area's
    // end if a remainder is left. For size 1000 and precision 300, the nodes are 0, 300, 600, 900
    // and 1000, which makes 5. Mode 3 uses ceil(size/step) + 1, and the epsilon stops rounding
    // error from adding a node when the size is an exact multiple.
    const int64_t q = int64_t(sizeA) / int64_t(precisionA_);
    const int64_t nA = mode_ == 3 ? int64_t(std::ceil(sizeA / sampleStep_ - 1e-9)) + 1
                                  : q + 1 + (int64_t(sizeA) % int64_t(precisionA_) != 0 ? 1 : 0);
    // No partial line is added at the far B edge.
    const int64_t nB = int64_t(sizeB) / int64_t(precisionB_) + 1;
    nodesA_ = int32_t(std::min<int64_t>(nA, INT32_MAX));
    lines_ = int32_t(std::min<int64_t>(nB, INT32_MAX));
    // The laser numbers one move per line, on its repositioning leg, and the probe numbers one
    // move per node.
    totalMoves_ = int32_t(std::min<int64_t>(Laser() ? nB : nA * nB, INT32_MAX));
    error_ = kScanOk;
    active_ = true;
    Publish();
    return kScanOk;
}

// ---------------------------------------------------------------- geometry

std::array<double, 2> Scan3D::Node(int32_t line, int32_t j) const {
    const double step = mode_ == 3 ? sampleStep_ : precisionA_;
    // The last node is clamped to the area's end, which is where the extra remainder node lands.
    const double a = originA_ + std::min(sizeA_, double(j) * step);
    const double b = originB_ + double(line) * precisionB_;
    return scanAxis_ == 1 ? std::array<double, 2>{b, a} : std::array<double, 2>{a, b};
}

// The reading relative to the measuring centre, within the laser's range.
double Scan3D::LaserH(double surfaceZ, double headZ) const {
    // With center 100000, a surface at −20000 and the head at 80000, the reading is 0.
    return std::clamp(surfaceZ - headZ + center_, lower_, upper_);
}

Scan3D::Point Scan3D::LaserPoint(double x, double y) const {
    const double headZ = topZ_ + offsets_[2];
    // When the reading is not clamped, the z reported is exactly the surface Z. When it is
    // clamped, z is the edge of the measuring range.
    return {Round(x), Round(y), Round(headZ - center_ + LaserH(setup_.surface.Z(x, y), headZ))};
}

int32_t Scan3D::LaserReading(const std::array<double, 6>& joints) const {
    // Outside a laser scan, the value set through the control interface is returned.
    if (!active_ || !Laser())
        return setup_.laserReading;
    const double headZ = joints[2] + offsets_[2];
    return Round(LaserH(setup_.surface.Z(joints[0] + offsets_[0], joints[1] + offsets_[1]), headZ));
}

// The next legs: a whole line of the laser, one node of the probe. Zig-zag:
// odd lines run backwards.
void Scan3D::BuildNext() {
    const int32_t line = nextLine_;
    const bool back = line % 2 == 1;
    // On backward lines the index k counts from the far end, so each line starts where the
    // previous one ended.
    const auto nodeAt = [&](int32_t k) { return Node(line, back ? nodesA_ - 1 - k : k); };
    if (Laser()) {
        ++nextLine_;
        // Reposition to the line's start, then one scanning move with its samples.
        const auto first = nodeAt(0), last = nodeAt(nodesA_ - 1);
        Leg reposition;
        reposition.to = {first[0] - offsets_[0], first[1] - offsets_[1], topZ_};
        reposition.speed = repositioning_;
        // Only the repositioning leg carries a move number, so move_ advances once per line.
        reposition.move = ++moveCounter_;
        legs_.push_back(std::move(reposition));
        Leg scan;
        scan.to = {last[0] - offsets_[0], last[1] - offsets_[1], topZ_};
        scan.speed = scanning_;
        scan.samples.reserve(std::size_t(nodesA_));
        for (int32_t k = 0; k < nodesA_; ++k) {
            const auto n = nodeAt(k);
            // Each sample's distance is measured from the line's first node. Run takes it once the
            // scanning leg has travelled that far.
            scan.samples.push_back({std::hypot(n[0] - first[0], n[1] - first[1]), LaserPoint(n[0], n[1])});
        }
        legs_.push_back(std::move(scan));
        return;
    }
    // Probe: to the node at the top, down to the surface, up again.
    {
        const auto n = nodeAt(nextNode_);
        // The probe builds one node per call and moves to the next line after the last node.
        if (++nextNode_ == nodesA_) {
            nextNode_ = 0;
            ++nextLine_;
        }
        const double jx = n[0] + offsets_[0], jy = n[1] + offsets_[1];
        // A surface above the top leaves the tip at top height, so the down leg has zero length.
        const double tip = std::clamp(setup_.surface.Z(n[0], n[1]), bottomTipZ_, topZ_ - offsets_[2]);
        Leg over;
        over.to = {jx, jy, topZ_};
        over.speed = rapid_;
        over.move = ++moveCounter_;
        legs_.push_back(std::move(over));
        Leg down;
        down.to = {jx, jy, tip + offsets_[2]};
        down.speed = approach_;
        legs_.push_back(std::move(down));
        // The touch is taken where the move stops.
        legs_.back().samples.push_back(
            {std::numeric_limits<double>::infinity(), {Round(n[0]), Round(n[1]), Round(tip)}});
        Leg up;
        up.to = {jx, jy, topZ_};
        up.speed = detach_;
        legs_.push_back(std::move(up));
    }
}

// ---------------------------------------------------------------- motion

double Scan3D::FeedUmPerMin() const {
    // During draining or after a stop no leg moves, so the feed reads 0.
    if (!active_ || stopping_ || motionDone_ || legs_.empty())
        return 0;
    // Converts µm/ms back to µm/min.
    return legs_.front().speed * 60000.0;
}

bool Scan3D::Run(double ms, double speedFactor, std::array<double, 6>& pos, std::array<double, 6>& velocity) {
    if (!active_)
        return false;
    double budget = ms;
    const std::array<double, 3> before = {pos[0], pos[1], pos[2]};
    // These snapshots decide at the end whether progress words must be republished.
    const int32_t moveBefore = move_, acquiredBefore = acquired_, blockBefore = blockNum_;
    while (!stopping_ && !motionDone_ && active_) {
        if (legs_.empty()) {
            // Every line has been built and travelled.
            if (nextLine_ >= lines_) {
                motionDone_ = true;
                break;
            }
            // Legs are built one line or node at a time, so the deque never holds the whole scan.
            BuildNext();
            continue;
        }
        Leg& leg = legs_.front();
        if (!leg.started) {
            leg.started = true;
            // A leg starts from wherever the joints are when it first runs, so the first leg of a
            // scan starts at the start position.
            leg.from = {pos[0], pos[1], pos[2]};
            leg.length =
                std::hypot(leg.to[0] - leg.from[0], leg.to[1] - leg.from[1], leg.to[2] - leg.from[2]);
            if (leg.move != 0) {
                move_ = leg.move;
                // The collision fault triggers when the numbered move begins, before any distance
                // is travelled.
                if (setup_.faults.collisionAtMove == leg.move) {
                    Fail(kScanCollision);
                    break;
                }
            }
        }
        const double speed = leg.speed * speedFactor;
        const double left = leg.length - leg.done;
        // A leg of zero length still completes when no time is left, so its samples are taken in
        // the same call.
        if (left > 0 && budget <= 0)
            break;
        const double step = std::min(left, speed * budget);
        leg.done += step;
        // This charges the time spent. If the leg speed is 0, the whole budget is charged, which
        // ends the loop. For speed 10 µm/ms, a 20 ms budget and 150 µm left, the step is 150 and 5
        // ms remain for the next leg.
        budget -= speed > 0 ? step / speed : budget;
        const bool ended = leg.done >= leg.length - 1e-9;
        // On completion f is exactly 1, so the joints land on the target without rounding drift.
        const double f = leg.length > 0 && !ended ? leg.done / leg.length : 1.0;
        for (int i = 0; i < 3; ++i)
            pos[std::size_t(i)] =
                leg.from[std::size_t(i)] + (leg.to[std::size_t(i)] - leg.from[std::size_t(i)]) * f;
        // Samples are taken in order as their distance is reached. When the leg ends, all
        // remaining samples are taken, including the probe's infinite-distance touch.
        while (leg.next < leg.samples.size() && (ended || leg.samples[leg.next].distance <= leg.done)) {
            // A failed Take has already called Fail, which sets active_ false, so the check below
            // leaves the outer loop.
            if (!Take(leg.samples[leg.next++].p))
                break;
        }
        if (!active_)
            break;
        // The budget ran out mid-leg, and the leg resumes from `done` on the next call.
        if (!ended)
            break;
        legs_.pop_front();
    }
    // A step without time keeps the velocity of the last one.
    if (ms > 0)
        for (int i = 0; i < 3; ++i)
            velocity[std::size_t(i)] = (pos[std::size_t(i)] - before[std::size_t(i)]) / ms * 60000.0;
    // This keeps the joints for LaserReading.
    pos_ = pos;
    TryPublish();
    // Over once the motion is done and every point has been taken by the program.
    if (active_ && (stopping_ || motionDone_) && queue_.empty() && acked_ == blockNum_ &&
        !(repeatShown_ && !repeatDone_)) {
        active_ = false;
        Publish();
    } else if ((move_ != moveBefore || acquired_ != acquiredBefore) && blockNum_ == blockBefore) {
        Publish(); // the progress words follow the motion
    }
    if (!active_)
        velocity = {};
    return active_;
}

bool Scan3D::Take(const Point& p) {
    // The buffer counts only points not yet moved into a block.
    if (int(queue_.size()) >= setup_.bufferPoints) {
        Fail(kScanBufferFull);
        return false;
    }
    queue_.push_back(p);
    ++acquired_;
    return true;
}

// block_ is kept, so the last block's points stay in the data words alongside the error code.
void Scan3D::Fail(int code) {
    error_ = code;
    active_ = false;
    legs_.clear();
    queue_.clear();
    Publish();
}

void Scan3D::Stop() {
    if (!active_)
        return;
    // A first stop keeps queue_ so that TryPublish can drain it. A stop during draining ends the
    // scan at once.
    if (stopping_ || motionDone_) {
        // Stopped again while draining: nobody takes the rest.
        active_ = false;
        queue_.clear();
    }
    stopping_ = true;
    legs_.clear();
    Publish();
}

void Scan3D::Abort() {
    if (!active_)
        return;
    active_ = false;
    legs_.clear();
    queue_.clear();
    Publish();
}

// ---------------------------------------------------------------- hand-over

void Scan3D::Acknowledged(int32_t value) {
    // With this fault acked_ never advances, so the queue grows until Take fails with code 5.
    if (setup_.faults.ignoreAcknowledgements)
        return;
    // The value written by the program must equal blockNum_ before the next block goes out.
    acked_ = value;
    TryPublish();
}

void Scan3D::DataRead() {
    if (repeatShown_ && !repeatDone_) {
        repeatDone_ = true;
        TryPublish();
    }
}

// The next block goes out once the program has taken the one published now.
void Scan3D::TryPublish() {
    // An acknowledgement for any other block number stalls publishing.
    if (!active_ || acked_ != blockNum_)
        return;
    if (repeatShown_ && !repeatDone_)
        return; // the repeat stays until the program has read it
    // When the program acknowledges block n, where n is the repeat block, the same block and
    // number are published once more instead of a new one.
    if (blockNum_ != 0 && blockNum_ == setup_.faults.repeatBlock && !repeatShown_) {
        // The same block again, with its number: the program must not take it twice.
        repeatShown_ = true;
        Publish();
        return;
    }
    if (queue_.empty())
        return;
    // With a claimed count the board hands over only full blocks until the end.
    const bool drain = stopping_ || motionDone_;
    // During draining, a short final block still goes out.
    if (setup_.faults.claimedPoints != 0 && int(queue_.size()) < kScanBlockPoints && !drain)
        return;
    block_.clear();
    // At most kScanBlockPoints points go into each block, taken in the order they were measured.
    while (!queue_.empty() && int(block_.size()) < kScanBlockPoints) {
        block_.push_back(queue_.front());
        queue_.pop_front();
    }
    ++blockNum_;
    // This counts each block once, so a repeat does not add to it.
    published_ += int64_t(block_.size());
    Publish();
}

void Scan3D::Publish() {
    // Words 0 to 5 are the header and words 6 to 47 are the 14 points. Word 48 stays 0.
    std::vector<double> w(kScanDataWords, 0);
    w[0] = totalMoves_;
    w[1] = move_;
    w[2] = acquired_;
    // Only the low 8 bits of the error code are published.
    w[3] = double(error_ & 0xFF);
    w[4] = blockNum_;
    const bool full = int(block_.size()) == kScanBlockPoints;
    // claimedPoints replaces the count only in full blocks, so a short last block reports its true
    // size.
    w[5] = full && setup_.faults.claimedPoints != 0 ? setup_.faults.claimedPoints : double(block_.size());
    for (std::size_t i = 0; i < block_.size(); ++i) {
        w[6 + 3 * i] = block_[i].x;
        w[7 + 3 * i] = block_[i].y;
        w[8 + 3 * i] = block_[i].z;
    }
    board_.SetValues(kScanDataSymbol, w);
}

} // namespace boardsim

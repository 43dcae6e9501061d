#pragma once
// The board side of a 3D surface scan: the start values and the scan block
// symbols, the zig-zag motion over the area (touch probe or analog laser), the
// synthetic surface the probe touches and the laser reads, and the hand-over of
// the measured points in numbered blocks. It lives inside the machine and runs
// under the board's lock, on the machine's clock.

#include "BsProtocol.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace boardsim {

class Board;
enum class SymType : uint8_t;

// The symbols of a scan: the start values the program writes, the start command,
// the block of measured points (read-only) and the program's acknowledgement.
struct ScanSymbol {
    const char* name;
    SymType type;
    uint32_t count; // 0: simple
    bool writable;
};
extern const ScanSymbol kScanSymbols[];
extern const std::size_t kScanSymbolCount;

inline constexpr const char* kScanDataSymbol = "INTFMON.scan3DData";
inline constexpr const char* kScanReadBlockSymbol = "INTFMON.Scan3DReadBlock";
inline constexpr const char* kScanStartSymbol = "INTFMON.StartScan3D";
inline constexpr int kScanDataWords = 49;
inline constexpr int kScanBlockPoints = 14;         // points a block holds (words 6 to 47)
inline constexpr uint32_t kLaserFeatureBit = 0x100; // block B word 40, bit 8
inline constexpr int32_t kProbeToolType = 4;        // block B word 19

// The board's scan error codes (word 3 bits 0-7 of the block).
enum ScanError : int {
    kScanOk = 0,
    kScanXPrecision = 1,
    kScanYPrecision = 2,
    kScanTooFewMoves = 3,
    kScanProbeNotReady = 4,
    kScanBufferFull = 5,
    kScanWrongMode = 6,
    kScanNoLaser = 7,
    kScanCollision = 8,
};

// The surface under the machine, z = f(x, y) in machine micrometres. Every kind
// rises at most 1 along X and along Y: `Limited` brings the parameters there.
enum class SurfaceKind : uint8_t { Plane, Cap, Step, Ripple };

struct ScanSurface {
    SurfaceKind kind = SurfaceKind::Cap;
    double base = -20000;   // the flat part (cap, step), the plane and the ripple's middle at the centre
    double centerX = 10000; // cap centre, plane reference point, ripple phase origin
    double centerY = 10000;
    double slopeX = 0.1; // plane: rise per micrometre along X and Y, each within -1 to 1
    double slopeY = 0.05;
    double radius = 50000;     // cap: sphere radius
    double height = 4000;      // cap: height of its top above base (at most radius × (1 − 1/√2));
                               // step: its rise (negative: a drop)
    int axis = 0;              // step: across X (0) or Y (1)
    double at = 10000;         // step: where the flank starts
    double width = 4000;       // step: flank width, at least |height|
    double amplitude = 500;    // ripple: at most wavelength / 2π
    double wavelengthX = 8000; // ripple: z = base + amplitude sin(2π dx / λx) sin(2π dy / λy)
    double wavelengthY = 8000;

    double Z(double x, double y) const;
    // The same surface with its parameters brought within the slope limit.
    ScanSurface Limited() const;
};

const char* SurfaceKindName(SurfaceKind kind);
bool SurfaceKindByName(const std::string& name, SurfaceKind& out);

struct ScanFaults {
    bool probeNotReady = false;          // a probe-mode start is refused with 4
    int32_t collisionAtMove = 0;         // positioning move n ends the scan with 8 (0: never)
    bool ignoreAcknowledgements = false; // "Scan3DReadBlock" is not taken: the buffer fills (5)
    int32_t repeatBlock = 0;             // block n is published twice with its number (0: never)
    int claimedPoints = 0;               // word 5 of full blocks reads this (say 20; 0: the truth)
};

// What the control interface sets: the tool and feature words of the monitor, the
// surface, the buffer size and the faults.
struct ScanSetup {
    std::array<int32_t, 3> toolOffsets{}; // block A words 28 to 30, micrometres
    int32_t toolType = 0;                 // block B word 19 (4: probe)
    uint32_t featureInfo1 = 0;            // block B word 40 (kLaserFeatureBit: the laser)
    int32_t laserReading = 0;             // block B word 15 while no laser scan runs
    int16_t laserAnalog = 0;              // block B word 14 bits 0-15: the raw analog reading
    int bufferPoints = 2048;              // points the board holds before code 5
    ScanSurface surface;
    ScanFaults faults;
};

struct ScanStatus {
    bool active = false;   // the machine is in the scan state
    bool stopping = false; // motion over (last line, stop); draining the buffer
    int mode = 0;
    int32_t totalMoves = 0;
    int32_t move = 0;
    int32_t acquiredPoints = 0;
    int error = 0;
    int32_t blockNum = 0;
    int blockPoints = 0;
    int queued = 0;                 // points waiting for a block
    int64_t publishedPoints = 0;    // points handed over in blocks so far (a repeat counts once)
    std::array<int32_t, 2> lines{}; // nodes along the scan axis (nA), lines (nB)
};

class Scan3D {
public:
    explicit Scan3D(Board& board);

    ScanSetup Setup() const { return setup_; }
    void SetSetup(const ScanSetup& s);
    ScanStatus Status() const;

    // The start command: takes the start values last written. 0 when the scan
    // started, else the refusal code (shown in word 3; the machine stays idle).
    int Start(const std::array<double, 6>& joints, double rapidUmPerMin);
    bool Active() const { return active_; }
    // Moves the machine `ms` on; false once the scan has ended (the machine goes idle).
    bool Run(double ms, double speedFactor, std::array<double, 6>& pos, std::array<double, 6>& velocity);
    // "StopJob" or a silent link: motion stops, the buffer drains. A second stop
    // while draining drops what is left.
    void Stop();
    // An alarm or a reset: ended at once, the buffer dropped.
    void Abort();
    // After the program wrote "Scan3DReadBlock" / read the block.
    void Acknowledged(int32_t value);
    void DataRead();

    // Block B word 9 while scanning: the feed of the move in progress, micrometres a minute
    // (speed factor 1); 0 while the buffer drains or no scan runs.
    double FeedUmPerMin() const;
    // Block B word 15: the laser's reading at these joints during a laser scan, else the set value.
    int32_t LaserReading(const std::array<double, 6>& joints) const;

private:
    struct Point {
        int32_t x, y, z;
    };
    struct Sample {
        double distance; // from the leg's start, micrometres (infinite: where the leg ends)
        Point p;
    };
    struct Leg {
        std::array<double, 3> to{};
        double speed = 0; // micrometres per ms at speed factor 1
        int32_t move = 0; // the move it starts (0: none)
        std::vector<Sample> samples;
        // run state
        bool started = false;
        std::array<double, 3> from{};
        double length = 0, done = 0;
        std::size_t next = 0; // first sample not yet taken
    };

    bool Laser() const { return mode_ >= 2; }
    void BuildNext();
    std::array<double, 2> Node(int32_t line, int32_t j) const; // area coordinates (x, y)
    Point LaserPoint(double x, double y) const;
    double LaserH(double spotZSurface, double headZ) const;
    bool Take(const Point& p);
    void Fail(int code);
    void TryPublish();
    void Publish();
    int32_t ReadLong(const char* name) const;
    int32_t Param(const char* name, int32_t fallback) const;

    Board& board_;
    ScanSetup setup_;

    bool active_ = false;
    bool stopping_ = false;
    bool motionDone_ = false;
    int mode_ = 0;
    int error_ = 0;
    int scanAxis_ = 0;
    // area (tip or laser spot coordinates), micrometres
    double originA_ = 0, originB_ = 0, sizeA_ = 0, precisionA_ = 1, precisionB_ = 1;
    double sampleStep_ = 0; // mode 3: travel in 4 ms at the scanning feed
    int32_t nodesA_ = 0, lines_ = 0;
    double topZ_ = 0, bottomTipZ_ = 0;             // probe: joint Z of the top, lowest tip Z
    std::array<double, 3> offsets_{};              // tool offsets (probe) or laser offsets
    double rapid_ = 0, approach_ = 0, detach_ = 0; // micrometres per ms
    double scanning_ = 0, repositioning_ = 0;
    double center_ = 0, lower_ = 0, upper_ = 0; // laser measuring range
    int32_t totalMoves_ = 0, move_ = 0, acquired_ = 0, nextLine_ = 0, nextNode_ = 0, moveCounter_ = 0;
    std::deque<Leg> legs_;

    // hand-over
    std::deque<Point> queue_;
    std::vector<Point> block_; // the block published now
    int32_t blockNum_ = 0;
    int32_t acked_ = 0;
    bool repeatShown_ = false; // the repeated block waits for one read
    bool repeatDone_ = false;
    int64_t published_ = 0;
    std::array<double, 6> pos_{}; // the joints as last moved (for the laser reading)
};

} // namespace boardsim

// The control command "scan": the monitor words it sets (as the program reads
// them through the protocol), the surface and the faults, and the progress it
// reports.

#include "BsJson.h"
#include "ScanFixture.h"

using namespace bstest;
using boardsim::Json;

namespace {

// Fixture that sends one control line as JSON text and reads fields of the reply; a reply that
// fails to parse, or lacks a field, records a failure but still returns a value, so the test goes
// on to its later checks.
class ScanControl : public ScanBoard {
public:
    Json Ask(const std::string& line) {
        auto j = boardsim::ParseJson(emu.server.Control(line));
        EXPECT_TRUE(j) << line;
        // An unparsable reply yields an empty Json, so the Get calls that follow find no fields
        // rather than dereferencing nothing.
        return j ? *j : Json{};
    }
    static bool Ok(const Json& j) { return j.Get("ok") && j.Get("ok")->boolean; }
    static double Num(const Json& j, const char* key) {
        const Json* v = j.Get(key);
        EXPECT_TRUE(v && v->IsNumber()) << key;
        // -1e300 marks a missing or non-numeric field; no expected value in these tests matches
        // it.
        return v && v->IsNumber() ? v->number : -1e300;
    }
};

} // namespace

TEST_F(ScanControl, SetsTheToolAndFeatureWordsOfTheMonitor) {
    Json r = Ask(
        R"({"cmd":"scan","toolOffsets":[300,-200,45000],"toolType":4,"laserFeature":false,"laserReading":-777})");
    ASSERT_TRUE(Ok(r));
    // Block A words 28 to 30; block B words 19, 40, 15.
    EXPECT_EQ(Longs("INTFMON.MonitorO", 29, 3), (std::vector<uint32_t>{300, uint32_t(-200), 45000}));
    // Mon indexes block B from 49, so block B word 19 is Mon(68); the cast reads the word as
    // signed.
    EXPECT_EQ(int32_t(Mon(49 + 19)), 4);
    // laserFeature false clears bit 0x100 of block B word 40.
    EXPECT_EQ(Mon(49 + 40) & 0x100u, 0u);
    EXPECT_EQ(int32_t(Mon(49 + 15)), -777);
    EXPECT_EQ(Num(r, "toolType"), 4);
    EXPECT_EQ(Num(r, "featureInfo1"), 0);
    // Only the fields given change.
    r = Ask(R"({"cmd":"scan","laserFeature":true})");
    EXPECT_EQ(Mon(49 + 40) & 0x100u, 0x100u);
    EXPECT_EQ(int32_t(Mon(49 + 19)), 4);
    EXPECT_EQ(int32_t(Mon(30)), 45000);
}

// Block B word 14, low half: the laser's raw analog reading, signed, 0 at start.
TEST_F(ScanControl, LaserAnalogReadingIsBlockBWord14) {
    EXPECT_EQ(Mon(49 + 14), 0u);
    // -3 checks the sign and 32767 is the largest value a signed 16-bit half holds.
    for (const int value : {150, -3, 32767}) {
        SCOPED_TRACE(value);
        const Json r = Ask(R"({"cmd":"scan","laserAnalog":)" + std::to_string(value) + "}");
        ASSERT_TRUE(Ok(r));
        // The low 16 bits are cast to int16_t, so -3 stored as 0xFFFD reads back as -3.
        EXPECT_EQ(int16_t(Mon(49 + 14) & 0xFFFFu), value);
        EXPECT_EQ(Num(r, "laserAnalog"), value);
    }
}

TEST_F(ScanControl, SurfaceWithinTheSlopeLimitAndItsHeight) {
    // In each case param is given beyond its limit, used is the value the reply must report after
    // limiting, and z is the height expected at surfaceAt (x, y).
    struct Case {
        const char* line;
        const char* kind;
        const char* param; // a parameter brought within its limit
        double used;
        double x, y, z; // surfaceAt and its answer
    };
    // clang-format off
    const Case cases[] = {
        {R"({"cmd":"scan","surface":{"kind":"plane","base":100,"centerX":0,"centerY":0,"slopeX":3,"slopeY":-0.5},"surfaceAt":[10,20]})",
         "plane", "slopeX", 1, 10, 20, 100 + 10 - 10},
        {R"({"cmd":"scan","surface":{"kind":"cap","base":0,"centerX":0,"centerY":0,"radius":1000,"height":900},"surfaceAt":[0,0]})",
         "cap", "height", 1000 * 0.29289321881345254, 0, 0, 1000 * 0.29289321881345254},
        {R"({"cmd":"scan","surface":{"kind":"step","base":-10,"axis":1,"at":100,"height":500,"width":50},"surfaceAt":[0,350]})",
         "step", "width", 500, 0, 350, -10 + 250},
        {R"({"cmd":"scan","surface":{"kind":"ripple","base":0,"centerX":0,"centerY":0,"amplitude":1000,"wavelengthX":628.3185307179586,"wavelengthY":628.3185307179586},"surfaceAt":[157.07963267948966,157.07963267948966]})",
         "ripple", "amplitude", 100, 157.07963267948966, 157.07963267948966, 100},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        const Json r = Ask(k.line);
        ASSERT_TRUE(Ok(r));
        const Json* f = r.Get("surface");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Get("kind")->string, k.kind);
        // Plane: slopeX 3 is cut to 1, so z at (10, 20) = 100 + 1·10 − 0.5·20 = 100. Cap: height
        // 900 is cut to 1000·(1 − 1/√2) ≈ 292.9, its height at the centre. Step: width 50 becomes
        // 500. Ripple: amplitude 1000 becomes 100.
        EXPECT_NEAR(f->Get(k.param)->number, k.used, 1e-6);
        EXPECT_NEAR(Num(r, "surfaceZ"), k.z, 1e-6);
        // The board's own surface gives the same height as the reply, so the reply reports what
        // the board uses.
        EXPECT_NEAR(ScanConfig().surface.Z(k.x, k.y), k.z, 1e-6);
    }
    const Json bad = Ask(R"({"cmd":"scan","surface":{"kind":"dome"}})");
    EXPECT_FALSE(Ok(bad));
    ASSERT_TRUE(bad.Get("error"));
    EXPECT_EQ(bad.Get("error")->string, "surface kind: plane, cap, step or ripple");
    // The rejected line leaves the surface set by the last case, the ripple.
    EXPECT_EQ(ScanConfig().surface.kind, boardsim::SurfaceKind::Ripple);
}

// Faults switched on by the control command act on a scan the protocol starts,
// and the reply follows its progress.
TEST_F(ScanControl, FaultsAndProgressThroughTheCommand) {
    HomeAt(0, 0, -1000);
    ASSERT_TRUE(Ok(Ask(R"({"cmd":"scan","toolType":4,"collisionAtMove":4,"claimedPoints":20})")));
    ScanStart s;
    s.mode = 1;
    s.originZ = -1000;
    s.sizeX = 1000;
    // Size 1000 × 500 at a precision of 500 gives 3 nodes in X and 2 in Y, hence the 6 moves and
    // the nodes [3, 2] checked below.
    s.sizeY = 500;
    s.precisionX = 500;
    s.precisionY = 500;
    Start(s);
    Json r = Ask(R"({"cmd":"scan"})");
    EXPECT_EQ(Num(r, "state"), 10);
    EXPECT_TRUE(r.Get("active")->boolean);
    EXPECT_EQ(Num(r, "totalMoves"), 6);
    EXPECT_EQ(r.Get("nodes")->array.size(), 2u);
    EXPECT_EQ(r.Get("nodes")->array[0].number, 3);
    EXPECT_EQ(r.Get("nodes")->array[1].number, 2);
    EXPECT_EQ(r.Get("faults")->Get("collisionAtMove")->number, 4);
    EXPECT_EQ(r.Get("faults")->Get("claimedPoints")->number, 20);
    // At most 2 s of machine time in 10 ms steps, stopping as soon as the state leaves 10.
    for (int i = 0; i < 200 && StateByte() == 10; ++i)
        m().Advance(10);
    // The same line reads the status and clears both faults.
    r = Ask(R"({"cmd":"scan","collisionAtMove":0,"claimedPoints":0})");
    EXPECT_EQ(Num(r, "state"), 3);
    EXPECT_FALSE(r.Get("active")->boolean);
    // Error 8 at move 4: the collision ended the scan, with one point from each of the three moves
    // before it.
    EXPECT_EQ(Num(r, "error"), 8);
    EXPECT_EQ(Num(r, "move"), 4);
    EXPECT_EQ(Num(r, "acquiredPoints"), 3);
    EXPECT_EQ(Block().error, 8);
    EXPECT_EQ(Block().move, 4);
    EXPECT_EQ(r.Get("faults")->Get("collisionAtMove")->number, 0);
}

// The interpolator driver: axis set-up, the three runs and the start and resume
// points, against the recording fake and against our own interpolator.
#include "FakeCoreLibrary.h"
#include "osCNCInterpolator.h"
#include "osCNCSimulatorManager.h"
#include "osControllerSettings.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProjectManagerTypes.h"
#include "osScan3DUtils.h"
#include "osToolPathManager.h"
#include "ZcLogCapture.h"
#include "ZcTestEnv.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <QFile>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TSample = TFakeCoreLibrary::TSample;
using TNamedValues = std::vector<std::pair<std::string, double>>;

// Axes X, Y, Z and A enabled unless told otherwise; limits and origins tell the axis
// and the query apart.
struct TTestHost : ICNCInterpolatorHost {
    // Bit n of the mask enables axis n, so the default 0b1111 enables X, Y, Z and A. The value
    // 0b1101 clears bit 1 and leaves Y disabled while X, Z and A stay on.
    int EnabledMask = 0b1111;
    // An axis counts as enabled only when its bit is set both in the caller's CheckMask and in
    // EnabledMask. For example, AxisIndex 1 with EnabledMask 0b1101 gives 0b0010 & 0b1101 == 0, so
    // the answer is false whatever CheckMask holds.
    bool IsAxisEnabled(int AxisIndex, int CheckMask) const override {
        return (CheckMask & EnabledMask & (1 << AxisIndex)) != 0;
    }
    // The limits scale with the letter's place from 'A', so each axis gets its own value. 'A'
    // gives ±1000, 'X' gives 'X' - 'A' + 1 = 24 and so ±24000, and 'Z' gives ±26000. These are the
    // XMinLimit, XMaxLimit and ZMaxLimit values the set-up test expects.
    double GetFixedMinForAxis(QChar Axis) override { return -1000.0 * (Axis.unicode() - 'A' + 1); }
    double GetFixedMaxForAxis(QChar Axis) override { return 1000.0 * (Axis.unicode() - 'A' + 1); }
    // Each origin is AxisID * 10 plus 1, 2 or 3 for X, Y and Z, so the value shows both the axis
    // and which query made it. The set-up test expects 41, 42 and 43 for axis A, which means the
    // driver asks for A with ID 4.
    double GetAxisOriginX(int AxisID, const TControllerSettings&) const override { return AxisID * 10 + 1; }
    double GetAxisOriginY(int AxisID, const TControllerSettings&) const override { return AxisID * 10 + 2; }
    double GetAxisOriginZ(int AxisID, const TControllerSettings&) const override { return AxisID * 10 + 3; }
};

// The SetParam calls recorded since From, in order.
TNamedValues SetParams(const TFakeCoreLibrary& Fake, size_t From = 0) {
    // Each recorded SetParam carries the parameter name in Texts[0] and the value in Numbers[0].
    // Other calls are skipped, and the recording order is kept so later checks can test what came
    // first.
    TNamedValues out;
    for (size_t i = From; i < Fake.Calls.size(); ++i)
        if (Fake.Calls[i].Name == "SetParam")
            out.emplace_back(Fake.Calls[i].Texts[0].toStdString(), Fake.Calls[i].Numbers[0]);
    return out;
}

// The value last set for Name; NaN when it was never set.
double ParamValue(const TNamedValues& Params, const std::string& Name) {
    // NaN starts the result so that a name that was never set fails any EXPECT_EQ, because NaN
    // compares unequal to every value. When the name is set more than once, the later assignment
    // in the loop wins.
    double v = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [n, value] : Params)
        if (n == Name)
            v = value;
    return v;
}

// Matches the name anywhere in the list, whatever value it was given. This lets a test demand or
// forbid a parameter without fixing its value.
bool WasSet(const TNamedValues& Params, const std::string& Name) {
    for (const auto& p : Params)
        if (p.first == Name)
            return true;
    return false;
}

// The names of the calls since From, with the command number for SendCmd and the
// count for the updates, e.g. "SendCmd 4", "Update 100000".
std::vector<std::string> CallTrace(const TFakeCoreLibrary& Fake, size_t From = 0) {
    // Builds one readable string per recorded call so a whole sequence can be compared with one
    // EXPECT_EQ. Numbers are cut to int, so a SetParam of 1000.0 for EnablePreviewModeDesampling
    // reads "EnablePreviewModeDesampling=1000".
    std::vector<std::string> out;
    for (size_t i = From; i < Fake.Calls.size(); ++i) {
        const auto& c = Fake.Calls[i];
        // Only the command and update calls get their first number appended. Calls of any other
        // name appear by name alone, such as "SetInitialPosition" and "LoadCanonArray".
        if (c.Name == "SendCmd" || c.Name == "Update" || c.Name == "UpdateCartesian")
            out.push_back(c.Name + " " + std::to_string(int(c.Numbers[0])));
        else if (c.Name == "SetParam")
            out.push_back(c.Texts[0].toStdString() + "=" + std::to_string(int(c.Numbers[0])));
        else
            out.push_back(c.Name);
    }
    return out;
}

// A non-empty buffer handed to every faked run. The fake's scripted samples decide what the run
// sees, and the tests never check this content. Only the empty buffer in the failure test is
// treated differently.
const std::vector<int32_t> SomeBuffer = {(4 << 16) | 7, 1, 1, 0};

// A driver with an instance of the fake's.
struct TDriverFixture {
    // The fake is declared first, so it is constructed before the driver and destroyed after it.
    TFakeCoreLibrary Fake;
    // Host is declared before Driver, so it already exists when Driver is given its address.
    TTestHost Host;
    TCompileInfoManager Info;
    TCNCInterpolator Driver{&Host};

    // The constructor runs one set-up so the driver already holds an instance of the fake's. It
    // then clears the recorded calls, so each test sees only the calls it causes itself.
    TDriverFixture() {
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(Driver.InitAxisSettings(Info));
        Fake.Calls.clear();
    }
};

// ---- axis set-up ----

TEST(InterpolatorDriver, AxisSetUpReadsTheSettingsAndTheMachine) {
    // The settings below give each parameter a value the test can look for. Parameters the test
    // does not set show the driver's defaults.
    TDriverFixture f;
    TControllerSettings& s = f.Info.ControllerSettings();
    // KinematicsModel 0 is the case the per-model test shows as needing no table or tilting
    // offsets.
    s.SetValueByName("KinematicsModel", 0);
    s.SetValueByName("XMaxVelocity", 6000);
    s.SetValueByName("ZAcceleration", 700000);
    s.SetValueByName("AAxisType", 3);
    s.SetValueByName("AParallelTo", 1);
    s.SetValueByName("FastOverrideMax", 100);
    s.SetValueByName("FeedOverrideMax", 250);
    s.SetValueByName("CotangencyThreshold", 5000);
    f.Info.SetHomingPositionY(12.5);
    // Y is disabled, so every Y-only parameter must be absent from the recorded SetParams.
    f.Host.EnabledMask = 0b1101; // X, Z, A

    // A second set-up replaces the instance: unlink and free the old one first.
    ASSERT_TRUE(f.Driver.InitAxisSettings(f.Info));
    // The trace is taken from the second set-up only, because the fixture cleared the first one's
    // calls.
    const auto trace = CallTrace(f.Fake);
    // At least four calls are needed before the first four entries can be indexed.
    ASSERT_GE(trace.size(), 4u);
    // The first link passes a null pointer (see the check on Calls[0] below), which unlinks the
    // old instance before it is freed.
    EXPECT_EQ(trace[0], "LinkCompilerAndInterpolator");
    EXPECT_EQ(trace[1], "FreeHandle");
    // Only after the old handle is freed is a new one taken and linked.
    EXPECT_EQ(trace[2], "GetHandle");
    EXPECT_EQ(trace[3], "LinkCompilerAndInterpolator");
    // Pointers[0] of the first call is null: this is the unlinking call, not a link to the new
    // handle.
    EXPECT_EQ(f.Fake.Calls[0].Pointers[0], nullptr);
    // The fourth call links the handle the fake handed out.
    EXPECT_EQ(f.Fake.Calls[3].Pointers[0], f.Fake.Handle);
    // AllParametersSet closes the set-up. The per-model and refusal tests show it is sent only
    // when every earlier step succeeded.
    EXPECT_EQ(trace.back(), "AllParametersSet");
    // The closing call carries exactly the two numbers 4 and 2000.
    EXPECT_EQ(f.Fake.Calls.back().Numbers, (std::vector<double>{4, 2000}));

    // Every SetParam of the second set-up, in the order they were sent.
    const TNamedValues p = SetParams(f.Fake);
    // Some values come straight from the settings above and some are derived. CotangencyThreshold
    // 5000 in the settings arrives as 5. MaxOverride gets the FeedOverrideMax of 250, not the
    // FastOverrideMax of 100. AMinLimit -1000 and the A origins 41..43 come from the test host.
    const TNamedValues expected = {
        {"MaxToolsNum", 9999},
        {"XMaxVelocity", 6000},
        {"ZAcceleration", 700000},
        {"XMinLimit", -24000},
        {"XMaxLimit", 24000},
        {"ZMaxLimit", 26000},
        {"AMinLimit", -1000},
        {"ARotaryMode", 1},
        {"AParallelTo", 1},
        {"AAxisOriginX", 41},
        {"AAxisOriginY", 42},
        {"AAxisOriginZ", 43},
        {"SpindleMaxSpeed", 5e5},
        {"MaxOverride", 250},
        {"CotangencyThreshold", 5},
        {"CircularArcChordErrorThreshold", 1000},
        {"EnableRotaryFeedHandling", 0},
        {"YPostHomingPosition", 12.5},
    };
    // ParamValue takes the last value sent for a name, so a later overwrite in the driver would
    // show up here.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(ParamValue(p, name), value) << name;
    // Disabled axes get nothing of their own; the axis types are always set.
    for (const char* name : {"YMaxVelocity", "YMinLimit", "BRotaryMode", "CAxisOriginX"})
        EXPECT_FALSE(WasSet(p, name)) << name;
    // CPostHomingPosition is sent even though C is outside the host's mask.
    for (const char* name : {"XAxisType", "BAxisType", "CAxisType", "CPostHomingPosition"})
        EXPECT_TRUE(WasSet(p, name)) << name;
    // The model comes before the axes, the post-homing positions last.
    EXPECT_EQ(p[0].first, "MaxToolsNum");
    EXPECT_EQ(p[1].first, "Kinematics:Model");
    // The last SetParam is C's post-homing position, so the post-homing positions close the list
    // in axis order.
    EXPECT_EQ(p.back().first, "CPostHomingPosition");
}

// Each model is checked for the parameters it must send and those it must leave out. Model 6 is
// refused before AllParametersSet.
TEST(InterpolatorDriver, AxisSetUpPerKinematicsModel) {
    struct TCase {
        int32_t Model;
        bool Ok;
        // Name and value pairs that ParamValue must find.
        TNamedValues Set;             // with their values
        std::vector<std::string> Not; // never set
    };
    // RTCP parameters 0..5 are 1.5, 2.5, .. (mm); the interpolator gets micrometres.
    const std::vector<std::string> table = {"Kinematics:RotaryTable:Offset:X",
                                            "Kinematics:RotaryTable:Offset:Y",
                                            "Kinematics:RotaryTable:Offset:Z"};
    // Rotary-table names. Model 2 uses RTCP parameters 0, 1 and 2 as offsets X, Y and Z (1500,
    // 2500, 3500), and model 3 sends only Z at 3500.
    const std::vector<std::string> tilting = {"Kinematics:TiltingSpindle:H:X",
                                              "Kinematics:TiltingSpindle:J:Z"};
    // Sent with ExtraOverrideWithKinematics's 60 for models 2 to 5 only. Models 0 and 1 must not
    // send it.
    const std::string traverse = "InternalOverrideForTraverseMotionWithKinematics";
    // clang-format off
    const TCase cases[] = {
        {0, true, {{"EnableRotaryFeedHandling", 0}}, {table[0], tilting[0], traverse}},
        {1, true, {{"EnableRotaryFeedHandling", 1}}, {table[0], tilting[0], traverse}},
        {2, true, {{table[0], 1500}, {table[1], 2500}, {table[2], 3500}, {traverse, 60},
                   {"EnableRotaryFeedHandling", 0}}, {tilting[0]}},
        {3, true, {{table[2], 3500}, {traverse, 60}, {"EnableRotaryFeedHandling", 0}}, {tilting[0]}},
        {4, true, {{tilting[0], 1500}, {"Kinematics:TiltingSpindle:H:Y", 2500},
                   {"Kinematics:TiltingSpindle:J:X", 4500}, {tilting[1], 6500}, {traverse, 60},
                   {"EnableRotaryFeedHandling", 0}}, {table[0]}},
        {5, true, {{tilting[1], 6500}, {traverse, 60}, {"EnableRotaryFeedHandling", 0}}, {table[0]}},
        {6, false, {}, {table[0], tilting[0], "XPostHomingPosition"}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // A fresh fixture per case, so no parameter of an earlier model can leak into this one's
        // recording.
        TDriverFixture f;
        TControllerSettings& s = f.Info.ControllerSettings();
        s.SetValueByName("KinematicsModel", c.Model);
        // Rotary feed handling is asked for in every case, but the expectations show the
        // interpolator gets 1 only for model 1.
        s.SetValueByName("EnableRotaryFeedHandling", 1);
        s.SetValueByName("ExtraOverrideWithKinematics", 60);
        // Sets parameters 0..5 to 1.5, 2.5, .., 6.5 mm. Each offset is expected at 1000 times
        // that, e.g. parameter 2 = 3.5 mm gives 3500.
        for (int i = 0; i < 6; ++i)
            s.SetRTCPParameters(i, i + 1.5);
        // Only model 6 is refused.
        EXPECT_EQ(f.Driver.InitAxisSettings(f.Info), c.Ok) << c.Model;
        const TNamedValues p = SetParams(f.Fake);
        // The model number is sent even for model 6, which means it goes out before the refusal.
        // Its case also lists XPostHomingPosition as never sent.
        EXPECT_EQ(ParamValue(p, "Kinematics:Model"), c.Model);
        for (const auto& [name, value] : c.Set)
            EXPECT_EQ(ParamValue(p, name), value) << c.Model << " " << name;
        for (const std::string& name : c.Not)
            EXPECT_FALSE(WasSet(p, name)) << c.Model << " " << name;
        // AllParametersSet is sent once for each accepted model and never for the refused one.
        EXPECT_EQ(f.Fake.CountCalls("AllParametersSet"), c.Ok ? 1 : 0) << c.Model;
    }
}

// Set-up fails when any single step is refused. Nothing is announced as complete after a refused
// parameter.
TEST(InterpolatorDriver, AxisSetUpFailsOnAnyRefusal) {
    {
        TDriverFixture f;
        // Results is keyed by the call name and its text, so only the SetParam of ZPulse answers
        // 3. Every other call keeps the fake's usual answer.
        f.Fake.Results["SetParam ZPulse"] = 3;
        EXPECT_FALSE(f.Driver.InitAxisSettings(f.Info));
        EXPECT_EQ(f.Fake.CountCalls("AllParametersSet"), 0);
    }
    {
        TDriverFixture f;
        // A null handle means the fake hands out no instance, so set-up stops before sending any
        // parameter.
        f.Fake.Handle = nullptr;
        EXPECT_FALSE(f.Driver.InitAxisSettings(f.Info));
        EXPECT_EQ(f.Fake.CountCalls("SetParam"), 0);
        // No instance: properties refuse without the library.
        double v = 0;
        // Without an instance, property access and error lookup return false at once. The call
        // counts below show the library was never reached.
        EXPECT_FALSE(f.Driver.SetProperty(QStringLiteral("XPulse"), 1));
        EXPECT_FALSE(f.Driver.GetProperty(QStringLiteral("XPulse"), v));
        EXPECT_FALSE(f.Driver.UpdateLastErrorInfo());
        EXPECT_EQ(f.Fake.CountCalls("SetParam") + f.Fake.CountCalls("GetParam"), 0);
    }
}

// ---- sampling of the runs ----

enum class TRun { Statistics, Simulator, ToolPath };

// Adds a tool path model to fill, created with a null argument.
struct TRunFixture : TDriverFixture {
    TToolPathManager Model{nullptr};

    // Starts one of the three runs on the shared buffer from the same start position. The position
    // is (1000, 2000, 3000) with all three rotary coordinates at 0.
    bool Run(TRun Kind, TToolPathMode Mode = tpmd_ModelTool) {
        // The start position the sampling test expects to find, as doubles, in the
        // SetInitialPosition call.
        const TCNCInterpolator::TStartPosition start{1000, 2000, 3000, 0, 0, 0};
        switch (Kind) {
        case TRun::Statistics:
            return Driver.CalculateToolPathInfo(SomeBuffer, start);
        case TRun::Simulator:
            return Driver.GenerateSimulatorData(SomeBuffer, start);
        case TRun::ToolPath:
            // Only the tool path run takes the 1000, the mode and the model to fill.
            return Driver.GenerateToolPath(SomeBuffer, start, 1000, Mode, Model);
        }
        // Reached only for a TRun value outside the three listed.
        return false;
    }
};

// Each run kind is checked for the SetParams and commands it sends before its first update. Only
// the leading calls are compared.
TEST(InterpolatorDriver, SamplingParametersPerRun) {
    struct TCase {
        const char* Name;
        TRun Kind;
        TToolPathMode Mode;
        bool PointsForBlock;
        // The expected leading calls. Any further recorded calls are cut off before the
        // comparison.
        std::vector<std::string> Trace;
    };
    // Names of the two calls every run makes between its parameters and its commands.
    const std::string start = "SetInitialPosition", load = "LoadCanonArray";
    // clang-format off
    const TCase cases[] = {
        {"statistics", TRun::Statistics, tpmd_ModelTool, false,
         {"ForceMotionMode=-1", "EnablePreviewModeDesampling=1000", "EnablePreviewModeDesampling=0",
          "DesamplingMode=0", "DisableSegmentsSampling=1", start, load, "SendCmd 1", "SendCmd 4",
          "Update 100000"}},
        {"simulator", TRun::Simulator, tpmd_ModelTool, true,
         {"ForceMotionMode=-1", "EnablePreviewModeDesampling=1000", "EnablePreviewModeDesampling=0",
          "DesamplingMode=1", "DisableSegmentsSampling=0", start, load, "SendCmd 4", "SendCmd 1",
          "Update 0"}},
        {"model", TRun::ToolPath, tpmd_ModelTool, false,
         {"ForceMotionMode=0", "DisableSegmentsSampling=1", "DesamplingMode=0",
          "EnablePreviewModeDesampling=250", start, load, "SendCmd 4", "SendCmd 1", "UpdateCartesian 250"}},
        {"model by blocks", TRun::ToolPath, tpmd_ModelTool, true,
         {"ForceMotionMode=0", "DisableSegmentsSampling=1", "DesamplingMode=2",
          "EnablePreviewModeDesampling=250", start, load, "SendCmd 4", "SendCmd 1", "UpdateCartesian 4"}},
        {"real feed", TRun::ToolPath, tpmd_RealFeed, false,
         {"ForceMotionMode=-1", "EnablePreviewModeDesampling=1000", "EnablePreviewModeDesampling=0",
          "DesamplingMode=0", "DisableSegmentsSampling=0", start, load, "SendCmd 4", "SendCmd 1",
          "UpdateCartesian 250"}},
        {"height by blocks", TRun::ToolPath, tpmd_RealFeedZLevel, true,
         {"ForceMotionMode=-1", "EnablePreviewModeDesampling=1000", "EnablePreviewModeDesampling=0",
          "DesamplingMode=2", "DisableSegmentsSampling=0", start, load, "SendCmd 4", "SendCmd 1",
          "UpdateCartesian 4"}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // The case's run mode and points flag combine with a resolution of 0.25 and 25 points per
        // block. From these the expected traces show: statistics sends "Update 100000" and
        // commands 1 then 4. The simulator sends "Update 0". Tool path runs send "UpdateCartesian
        // 250" (0.25 × 1000), or 4 when points per block is on (100 / 25).
        TRunFixture f;
        // 0.25 is expected to become 250 in EnablePreviewModeDesampling and UpdateCartesian.
        f.Driver.ToolPathPreviewResolution = 0.25;
        // With points per block on, the simulator gets DesamplingMode 1 and the tool path runs get
        // 2. Without it both get 0.
        f.Driver.SetPointsForBlock = c.PointsForBlock;
        f.Driver.PointsForBlock = 25;
        // A single sample whose first field is 0 ends the script, so each run makes just one
        // update.
        f.Fake.Samples = {{0, 1, 5}};
        f.Fake.SendCmdWords = 1;
        ASSERT_TRUE(f.Run(c.Kind, c.Mode)) << c.Name;
        auto trace = CallTrace(f.Fake);
        // The run must record at least as many calls as the case lists before the rest is cut off.
        ASSERT_GE(trace.size(), c.Trace.size()) << c.Name;
        trace.resize(c.Trace.size());
        EXPECT_EQ(trace, c.Trace) << c.Name;
        // The start position as doubles, the override as the command's word.
        for (const auto& call : f.Fake.Calls) {
            if (call.Name == "SetInitialPosition") {
                EXPECT_EQ(call.Numbers, (std::vector<double>{1000, 2000, 3000, 0, 0, 0})) << c.Name;
            }
            // Every run's command 4 carries 1000 as its second number, including the statistics
            // and simulator runs, which are given no 1000 of their own.
            if (call.Name == "SendCmd" && call.Numbers[0] == 4) {
                EXPECT_EQ(call.Numbers[1], 1000) << c.Name;
            }
        }
    }
}

// The resolution and points per block are checked through the accessors and through what a tool
// path run sends.
TEST(InterpolatorDriver, PreviewResolutionAndPointsForBlock) {
    struct TCase {
        double Resolution;
        bool SetPointsForBlock;
        int32_t PointsForBlock;
        // R is the expected ToolPathResolution, P the expected ToolPathPoints.
        int32_t R, P;
    };
    // The cases show the rules. The resolution times 1000 is cut toward zero: 0.0019 gives 1.9,
    // which becomes 1, not 2. Without points per block, P equals R. With it, P is 100 /
    // PointsForBlock cut toward zero when PointsForBlock lies in 10..100 (10 → 10, 30 → 3, 100 →
    // 1) and 0 outside it (9, 101).
    const TCase cases[] = {
        {0.25, false, 9, 250, 250}, {1.0, false, 50, 1000, 1000}, {0.25, true, 9, 250, 0},
        {0.25, true, 10, 250, 10},  {0.25, true, 30, 250, 3},     {0.25, true, 100, 250, 1},
        {0.25, true, 101, 250, 0},  {0.0019, false, 0, 1, 1},
    };
    for (const TCase& c : cases) {
        TRunFixture f;
        f.Driver.ToolPathPreviewResolution = c.Resolution;
        f.Driver.SetPointsForBlock = c.SetPointsForBlock;
        f.Driver.PointsForBlock = c.PointsForBlock;
        EXPECT_EQ(f.Driver.ToolPathResolution(), c.R) << c.Resolution;
        EXPECT_EQ(f.Driver.ToolPathPoints(), c.P) << c.PointsForBlock;
        // Two samples, the first going on and the second ending the script, so exactly two
        // UpdateCartesian calls are expected.
        f.Fake.Samples = {{1, 1, 5}, {0, 1, 5}};
        ASSERT_TRUE(f.Run(TRun::ToolPath));
        EXPECT_EQ(ParamValue(SetParams(f.Fake), "EnablePreviewModeDesampling"), c.R);
        int updates = 0;
        for (const auto& call : f.Fake.Calls)
            if (call.Name == "UpdateCartesian") {
                ++updates;
                // Each update asks for the same count P, so the first update is not treated
                // differently.
                EXPECT_EQ(call.Numbers[0], c.P);
            }
        EXPECT_EQ(updates, 2);
    }
}

// Updates and acknowledgements are interleaved: after some samples the run sends command 5 before
// the next update.
TEST(InterpolatorDriver, CommandSamplesAreAcknowledgedAfterHandling) {
    // Motion codes run on; every other code waits for command 5, the last sample too.
    TRunFixture f;
    f.Fake.Samples = {{1, 1, 1}, {1, 1, 45, 0, 0, 0, 0, 0, {600000}}, {1, 2, 31}, {1, 2, 13}, {1, 2, 12},
                      {0, 3, 17}};
    // The statistics run is used, the run that asks for "Update 100000".
    ASSERT_TRUE(f.Run(TRun::Statistics));
    std::vector<std::string> tail;
    // Keeps only the updates and the command 5s, in their recorded order.
    for (const std::string& t : CallTrace(f.Fake))
        if (t.rfind("Update", 0) == 0 || t == "SendCmd 5")
            tail.push_back(t);
    // Six updates, one per sample, and three command 5s. The last command 5 follows the final
    // update, so the sample that ends the script is acknowledged too.
    const std::vector<std::string> expected = {"Update 100000", "Update 100000", "SendCmd 5",
                                               "Update 100000", "Update 100000", "SendCmd 5",
                                               "Update 100000", "Update 100000", "SendCmd 5"};
    EXPECT_EQ(tail, expected);
    // The statistics run reads no block arguments.
    EXPECT_EQ(f.Fake.CountCalls("GetBlockArgs"), 0);
}

// The estimated work time is taken from the last update of the run, not added up over the updates.
TEST(InterpolatorDriver, StatisticsRunKeepsTheTimeOfTheLastUpdate) {
    TRunFixture f;
    // The fourth field is the time each update reports: 40, then 80, then 1234 on the closing
    // sample.
    f.Fake.Samples = {{1, 1, 5, 40}, {1, 2, 5, 80}, {0, 3, 5, 1234}};
    ASSERT_TRUE(f.Run(TRun::Statistics));
    // The 1234 of the last sample, not the 40 + 80 + 1234 a sum would give.
    EXPECT_EQ(f.Driver.Info().WorkEstimatedTime, 1234u);
    EXPECT_FALSE(f.Driver.AbortedByUser());
}

// ---- failures and the abort ----

TEST(InterpolatorDriver, AbortBeforeARunIsCleared) {
    for (TRun kind : {TRun::Statistics, TRun::Simulator, TRun::ToolPath}) {
        TRunFixture f;
        // Two samples, so a run that goes through reads both.
        f.Fake.Samples = {{1, 1, 5}, {0, 2, 5}};
        f.Driver.SetAbortRequired(true);
        EXPECT_TRUE(f.Run(kind)) << int(kind);
        // The flag was reset rather than acted on.
        EXPECT_FALSE(f.Driver.AbortRequired());
        EXPECT_FALSE(f.Driver.AbortedByUser());
        // Both samples were used, so the leftover request cut nothing short.
        EXPECT_EQ(f.Fake.SampleIndex, 2u);
    }
}

// An abort asked for while a run is under way ends it before the next update. It also clears the
// statistics of any earlier run.
TEST(InterpolatorDriver, AbortDuringARunStopsBeforeTheNextUpdate) {
    for (TRun kind : {TRun::Statistics, TRun::Simulator, TRun::ToolPath}) {
        TRunFixture f;
        // Statistics of an earlier run, which the abort must clear.
        f.Fake.Samples = {{0, 1, 5, 900}};
        ASSERT_TRUE(f.Run(TRun::Statistics));
        // Fills the info fields so there is a nonzero value for the abort to clear.
        ASSERT_TRUE(f.Driver.UpdateInfoFields(AllToolPathInfoFields));
        ASSERT_NE(f.Driver.Info().MaxTCPVelocityFeed, 0);

        // Five samples, so an early stop is visible in SampleIndex.
        f.Fake.Samples = {{1, 1, 5}, {1, 2, 5}, {1, 3, 5}, {1, 4, 5}, {0, 5, 5}};
        // The fake keeps its place in the script across runs, so it is rewound before the second
        // run.
        f.Fake.SampleIndex = 0;
        // The request is made while the second sample (index 1) is being served, so that update
        // finishes and the next one never starts.
        f.Fake.OnSample = [&](size_t i) {
            if (i == 1)
                f.Driver.SetAbortRequired(true);
        };
        EXPECT_FALSE(f.Run(kind)) << int(kind);
        // Two samples were served, the one that set the abort included, and the third was never
        // asked for.
        EXPECT_EQ(f.Fake.SampleIndex, 2u) << int(kind);
        EXPECT_TRUE(f.Driver.AbortedByUser());
        // A user abort is not a failure: no error code, and the library's error info is never
        // read.
        EXPECT_EQ(f.Driver.ErrorCode(), 0);
        // The statistics from the first run are reset to zero, not kept.
        EXPECT_EQ(f.Driver.Info().MaxTCPVelocityFeed, 0);
        EXPECT_EQ(f.Driver.Info().WorkEstimatedTime, 0u);
        EXPECT_EQ(f.Driver.Info().DynamicBlocks, 0);
        EXPECT_EQ(f.Fake.CountCalls("GetErrorInfo"), 0);
    }
}

// A run stop is an external flag that the driver reads but never resets. It holds for each later
// run until it is unhooked.
TEST(InterpolatorDriver, ARunStopHoldsFromBeforeTheRunAndIsNotCleared) {
    // Set before the run: no update at all; set during it: none after; held for the next run.
    for (TRun kind : {TRun::Statistics, TRun::Simulator, TRun::ToolPath}) {
        for (const bool before : {true, false}) {
            SCOPED_TRACE(::testing::Message() << int(kind) << " before " << before);
            TRunFixture f;
            // The driver holds only a pointer to this flag, so it must outlive the runs that use
            // it.
            std::atomic<bool> stop{before};
            f.Driver.SetRunStop(&stop);
            f.Fake.Samples = {{1, 1, 5}, {1, 2, 5}, {0, 3, 5}};
            // When the flag starts false, it is raised while the first sample is served. That
            // update completes and no other follows.
            f.Fake.OnSample = [&](size_t i) {
                if (i == 0)
                    stop = true;
            };
            EXPECT_FALSE(f.Run(kind));
            // Before the run: not one sample served. Raised during the first sample: exactly that
            // one.
            EXPECT_EQ(f.Fake.SampleIndex, before ? 0u : 1u);
            EXPECT_TRUE(f.Driver.AbortedByUser());
            // Still true after the run, which shows the driver left it set.
            EXPECT_TRUE(stop);
            f.Fake.SampleIndex = 0;
            // A second run with the flag still up stops before its first update.
            EXPECT_FALSE(f.Run(kind));
            EXPECT_EQ(f.Fake.SampleIndex, 0u);
            // Without it the runs go through.
            f.Driver.SetRunStop(nullptr);
            f.Fake.SampleIndex = 0;
            EXPECT_TRUE(f.Run(kind));
        }
    }
}

// Each way a run can fail is checked for its error code, whether the library's details came with
// it, and the reason in the warning.
TEST(InterpolatorDriver, FailedRunsReportWhatEndedThem) {
    struct TCase {
        const char* Name;
        TRun Kind;
        std::vector<TSample> Samples;
        // Selects what breaks: a Results key makes that call answer 9, "distances" makes the path
        // length throw, "throw" makes the fake throw while serving a sample, and empty leaves
        // everything working.
        std::string Failing;  // a Results key, "distances", "throw", or empty
        int32_t LibraryError; // what the library's last error says
        int32_t Code;         // the code reported
        // The cases show the rule: details are kept only when the library's last error equals the
        // answer that ended the run. For example, -11 with -11 keeps them, while 33 against an
        // answer of -15 or 9 is stale and is dropped.
        bool Details;         // the library's details reported with it
        QString Reason;
    };
    // A tool offset mode block whose first word, 5, is a mode the simulator refuses ("unknown tool
    // offset mode 5").
    const std::vector<int32_t> badOffsetMode = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // clang-format off
    const TCase cases[] = {
        {"statistics update", TRun::Statistics, {{1, 1, 5}, {-11, 2, 5}}, "", -11, -11, true,
         QStringLiteral("InterpolatorUpdate answered -11")},
        // A last error of an earlier failure is not this run's.
        {"simulator update, stale last error", TRun::Simulator, {{1, 1, 5}, {-15, 2, 5}}, "", 33, -15, false,
         QStringLiteral("InterpolatorUpdate answered -15")},
        {"tool path update", TRun::ToolPath, {{1, 1, 5}, {7, 2, 5}}, "", 7, 7, true,
         QStringLiteral("InterpolatorUpdateCartesian answered 7")},
        {"simulator parameter", TRun::Simulator, {{0, 1, 5}}, "SetParam DesamplingMode", 9, 9, true,
         QStringLiteral("InterpolatorSetParam DesamplingMode answered 9")},
        {"tool path block arguments", TRun::ToolPath, {{1, 1, 19, 0, 0, 0, 0, 0, {1, 2}}, {0, 2, 5}},
         "GetBlockArgs", 33, 9, false, QStringLiteral("InterpolatorGetBlockArgs answered 9")},
        // Ended by a check of ours or an exception: no library error at all.
        {"tool path argument count", TRun::ToolPath, {{1, 1, 45, 0, 0, 0, 0, 0, {1, 2}}, {0, 2, 5}}, "", 33, 0,
         false, QStringLiteral("a block of 2 arguments where 1 were expected")},
        {"tool path distances", TRun::ToolPath, {{0, 1, 5}}, "distances", 33, 0, false,
         QStringLiteral("the tool path distances could not be read")},
        {"simulator tool offset mode", TRun::Simulator, {{1, 1, 62, 0, 0, 0, 0, 0, badOffsetMode}, {0, 2, 5}}, "",
         33, 0, false, QStringLiteral("unknown tool offset mode 5")},
        {"simulator exception", TRun::Simulator, {{1, 1, 5}, {1, 2, 5}, {0, 3, 5}}, "throw", 33, 0, false,
         QStringLiteral("sample lost")},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TRunFixture f;
        f.Fake.Samples = c.Samples;
        // The length query throws, so the run fails in the driver's own code and the code reported
        // is 0.
        if (c.Failing == "distances")
            f.Fake.ToolPathLength = [](int32_t, double&, double&) -> int32_t {
                throw std::runtime_error("broken");
            };
        else if (c.Failing == "throw")
            f.Fake.OnSample = [](size_t Index) {
                if (Index == 1)
                    throw std::runtime_error("sample lost");
            };
        else if (!c.Failing.empty())
            f.Fake.Results[c.Failing] = 9;
        // Every case has the library report an error, so a case expecting no details proves the
        // driver ignored it.
        f.Fake.Results["GetErrorInfo"] = c.LibraryError;
        TZcLogCapture log;
        EXPECT_FALSE(f.Run(c.Kind)) << c.Name;
        EXPECT_FALSE(f.Driver.AbortedByUser()) << c.Name;
        EXPECT_EQ(f.Driver.ErrorCode(), c.Code) << c.Name;
        // Data[9] holds 109 only when the library's details were taken, and stays 0 otherwise.
        EXPECT_EQ(f.Driver.ErrorInfo().Data[9], c.Details ? 109 : 0) << c.Name;
        EXPECT_EQ(f.Driver.FailReason(), c.Reason) << c.Name;
        const auto warnings = log.Of(QStringLiteral("zc.programs"), QtWarningMsg);
        ASSERT_FALSE(warnings.empty()) << c.Name;
        // The warning names the run and ends with the same reason FailReason returns, so the log
        // and the accessor agree.
        EXPECT_TRUE(warnings.back().Text.startsWith(QStringLiteral("Interpolator: the "))) << c.Name;
        EXPECT_TRUE(warnings.back().Text.endsWith(QStringLiteral(" run ended early: ") + c.Reason))
            << c.Name << ": " << warnings.back().Text.toStdString();
    }
    {
        // Two runs refused before any work is done.
        TRunFixture f;
        // An empty buffer is refused before any update is made.
        EXPECT_FALSE(f.Driver.CalculateToolPathInfo({}, {})) << "empty buffer";
        EXPECT_EQ(f.Fake.CountCalls("Update"), 0);
        EXPECT_EQ(f.Driver.FailReason(), QStringLiteral("no compiled blocks to run"));
        // A tool path mode outside the known ones is refused before any parameter is sent.
        EXPECT_FALSE(f.Driver.GenerateToolPath(SomeBuffer, {}, 1000, TToolPathMode(5), f.Model));
        EXPECT_EQ(f.Fake.CountCalls("SetParam"), 0);
        EXPECT_EQ(f.Driver.FailReason(), QStringLiteral("unknown tool path mode 5"));
        // A run that goes through forgets the last failure.
        f.Fake.Samples = {{0, 1, 5}};
        EXPECT_TRUE(f.Run(TRun::Statistics));
        // Success clears the reason of the earlier refusal rather than keeping it.
        EXPECT_TRUE(f.Driver.FailReason().isEmpty());
    }
}

// ---- the simulator run ----

TEST(InterpolatorDriver, SimulatorSamplesCarryToolOffsetsOriginAndFeed) {
    // The plot samples made by the simulator must carry the tool, origin, offsets and programmed
    // feed that earlier blocks set.
    TRunFixture f;
    // clang-format off
    f.Fake.Samples = {
        {1, 1, 19, 0, 0, 0, 0, 0, {4, 12}},                    // tool 12
        {1, 1, 45, 0, 0, 0, 0, 0, {600000}},                   // F600
        {1, 2, 43, 0, 0, 0, 0, 0, {2, 10, 20, 30, 40, 50, 60}},// origin 2
        {1, 2, 52, 0, 0, 0, 0, 0, {7, 8, 9}},
        {1, 3, 5, 0, 1000, 2000, 3000, 10},                    // sample 0
        {1, 4, 62, 0, 0, 0, 0, 0, {3, 12, 1, 1, 1, 0, 0, 0, 1, 0}},
        {1, 5, 7, 0, 4000, 5000, 6000, 20},                    // sample 1: a rapid
        {1, 6, 62, 0, 0, 0, 0, 0, {0x104, 12, 11, 12, 13, 0, 0, 0, 1, 0}},
        {1, 6, 63, 0, 0, 0, 0, 0, {5}},
        {0, 7, 6, 0, 7000, 8000, 9000, 30},                    // sample 2: mode byte 4 set the offsets
    };
    // clang-format on
    ASSERT_TRUE(f.Run(TRun::Simulator));
    // Only the three motion samples (codes 5, 7 and 6) become plot data. The 19, 45, 43, 52, 62
    // and 63 blocks change the state they carry.
    TCNCSimulatorManager& sim = f.Driver.SimulatorManager();
    ASSERT_EQ(sim.PlotDataCount(), 3);
    // What changes from one plot sample to the next. The tool (12) and origin (2 with joint
    // offsets 10..60) stay the same and are checked in the loop.
    struct TExpected {
        int32_t Line, OffsetX, OffsetZ, TCPX, Feed;
    };
    // Sample 0 has the 52 block's offsets X 7 and Z 9 and feed 600 (the 600000 of F600 over 1000).
    // Sample 1 follows a mode 3 block and has zero offsets; as a rapid it shows feed -1. Sample 2
    // follows the 0x104 block and has offsets X 11 and Z 13, with the programmed feed 600 back.
    const TExpected expected[] = {{3, 7, 9, 1000, 600}, {5, 0, 0, 4000, -1}, {7, 11, 13, 7000, 600}};
    for (int i = 0; i < 3; ++i) {
        const TCNCSimulatorAxesInfo a = sim.GetAxesInfoFromIndex(i);
        EXPECT_EQ(a.Line(), expected[i].Line) << i;
        EXPECT_EQ(a.ToolId(), 12) << i;
        EXPECT_EQ(a.OriginId(), 2) << i;
        EXPECT_EQ(a.JointOffset(0), 10) << i;
        EXPECT_EQ(a.JointOffset(5), 60) << i;
        EXPECT_EQ(a.ToolOffsetX(), expected[i].OffsetX) << i;
        EXPECT_EQ(a.ToolOffsetZ(), expected[i].OffsetZ) << i;
        EXPECT_EQ(a.TCPPositionX(), expected[i].TCPX) << i;
        // Joint 1 is expected at the TCP X plus 1000, e.g. 1000 → 2000 for sample 0.
        EXPECT_EQ(a.JointPosition(1), expected[i].TCPX + 1000) << i;
        EXPECT_EQ(a.ProgrammedFeed(), expected[i].Feed) << i;
    }
}

// An unknown tool offset mode ends the simulator run and drops the samples already made. The same
// script is accepted by the tool path run.
TEST(InterpolatorDriver, SimulatorRunFailsOnModeFiveAndKeepsNothing) {
    TRunFixture f;
    // Two motion samples come before the failing block. They would be plot data if the run kept
    // them.
    f.Fake.Samples = {{1, 1, 5, 0, 1, 2, 3},
                      {1, 2, 5, 0, 1, 2, 3},
                      {0, 3, 62, 0, 0, 0, 0, 0, {5, 1, 1, 1, 1, 0, 0, 0, 0, 0}}};
    EXPECT_FALSE(f.Run(TRun::Simulator));
    EXPECT_FALSE(f.Driver.AbortedByUser());
    // Zero, although two samples were made before the refusal.
    EXPECT_EQ(f.Driver.SimulatorManager().PlotDataCount(), 0);
    // Our own check ended it: the library's last error is not this run's.
    EXPECT_EQ(f.Fake.CountCalls("GetErrorInfo"), 0);
    // Error code 0 because the driver's own check ended the run, not a library answer.
    EXPECT_EQ(f.Driver.ErrorCode(), 0);

    // The same samples build a tool path: there only the offsets count.
    f.Fake.SampleIndex = 0;
    EXPECT_TRUE(f.Run(TRun::ToolPath));
    EXPECT_EQ(f.Driver.Info().UseToolLengthOffsetLine, 3);
}

// The calls before the first update, and the update counts asked for.
std::pair<std::vector<std::string>, std::vector<std::string>> SetUpAndUpdates(const TFakeCoreLibrary& Fake) {
    std::pair<std::vector<std::string>, std::vector<std::string>> out;
    for (const std::string& t : CallTrace(Fake))
        (t.rfind("Update", 0) == 0 || !out.second.empty() ? out.second : out.first).push_back(t);
    std::erase_if(out.second, [](const std::string& t) { return t.rfind("Update", 0) != 0; });
    return out;
}

// Statistics with samples must give the same time and set-up as the statistics run. Either all its
// samples equal the simulator run's, or none are kept.
TEST(InterpolatorDriver, StatisticsWithSamplesGiveWhatBothRunsGiveOrDropTheSamples) {
    // clang-format off
    const std::vector<TSample> script = {
        {1, 1, 19, 0, 0, 0, 0, 0, {4, 12}},                     // tool 12
        {1, 1, 45, 0, 0, 0, 0, 0, {600000}},                    // F600
        {1, 2, 5, 40, 1000, 2000, 3000, 10},
        {1, 3, 43, 40, 0, 0, 0, 0, {2, 10, 20, 30, 40, 50, 60}},// origin 2
        {1, 4, 7, 80, 4000, 5000, 6000, 20},
        {0, 5, 6, 120, 7000, 8000, 9000, 30},
    };
    // clang-format on
    std::vector<TSample> refused = script;
    // A tool offset mode the simulator does not know: its run fails there.
    refused.insert(refused.begin() + 3, TSample{1, 3, 62, 40, 0, 0, 0, 0, {5, 1, 1, 1, 1, 0, 0, 0, 0, 0}});
    // With every sample kept, each of the six updates is the simulator's "Update 0".
    const std::vector<std::string> everyOne(6, "Update 0");
    // Bound 79: the fifth sample at 80 ms passes it, so five updates are "Update 0" and the last
    // is the statistics run's "Update 100000".
    std::vector<std::string> cutAt80(5, "Update 0");
    cutAt80.push_back("Update 100000");
    // The refusal is the fourth sample of seven. Its update is still "Update 0" and the three
    // after it are "Update 100000".
    std::vector<std::string> cutAtRefusal(4, "Update 0");
    cutAtRefusal.insert(cutAtRefusal.end(), 3, "Update 100000");
    struct TCase {
        const char* Name;
        // References to the vectors above, which outlive the case array.
        const std::vector<TSample>& Script;
        int64_t UpToMs;
        bool Kept;
        const std::vector<std::string>& Updates;
    };
    // UpToMs is the time bound for keeping samples, and int64 max means none. Kept is whether the
    // samples survive.
    const TCase cases[] = {
        {"all within", script, 120, true, everyOne},
        {"no bound", script, std::numeric_limits<int64_t>::max(), true, everyOne},
        {"past the bound at 80 ms", script, 79, false, cutAt80},
        {"a sample refused", refused, 1000, false, cutAtRefusal},
    };
    // One run on a fixture of its own (the fake answers one driver at a time).
    struct TOutcome {
        // Made starts true, so a run lambda that leaves it alone reports samples as made.
        bool Ran = false, Made = false;
        uint32_t Time = 0;
        std::vector<std::string> SetUp, Updates;
        std::vector<TCNCSimulatorAxesInfo> Samples;
    };
    // Runs one kind of run on a fresh fixture and returns what it left: the result, the time, the
    // split trace and the plot samples.
    const auto run = [](const std::vector<TSample>& Script,
                        const std::function<bool(TRunFixture&, bool&)>& Run) {
        TRunFixture f;
        f.Fake.Samples = Script;
        TOutcome out;
        out.Made = true;
        out.Ran = Run(f, out.Made);
        out.Time = f.Driver.Info().WorkEstimatedTime;
        std::tie(out.SetUp, out.Updates) = SetUpAndUpdates(f.Fake);
        // Copies the plot data while the fixture still exists. The fixture and its simulator are
        // gone once the lambda returns.
        for (int64_t i = 0; i < f.Driver.SimulatorManager().PlotDataCount(); ++i)
            out.Samples.push_back(f.Driver.SimulatorManager().PlotData(i));
        return out;
    };
    const TCNCInterpolator::TStartPosition start{1000, 2000, 3000, 0, 0, 0};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TOutcome statistics =
            run(c.Script, [](TRunFixture& f, bool&) { return f.Run(TRun::Statistics); });
        const TOutcome simulator =
            run(c.Script, [](TRunFixture& f, bool&) { return f.Run(TRun::Simulator); });
        // Made is in and out: it goes in as the opposite of the expected result, so only a value
        // written by the driver can pass the check below.
        const TOutcome both = run(c.Script, [&](TRunFixture& f, bool& Made) {
            Made = !c.Kept;
            return f.Driver.CalculateToolPathInfoWithSamples(SomeBuffer, start, c.UpToMs, Made);
        });
        ASSERT_TRUE(statistics.Ran);
        ASSERT_TRUE(both.Ran);
        // The driver's answer on whether the samples were kept.
        EXPECT_EQ(both.Made, c.Kept);
        // The run's time matches the statistics run even when the samples are dropped.
        EXPECT_EQ(both.Time, statistics.Time);
        EXPECT_EQ(both.Time, 120u);
        // Set up as the statistics run, then every update passed back while samples are made.
        EXPECT_EQ(both.SetUp, statistics.SetUp);
        EXPECT_EQ(both.Updates, c.Updates);
        // A dropped run must leave no sample behind, not just fewer than the simulator made.
        if (!c.Kept) {
            EXPECT_TRUE(both.Samples.empty());
            continue;
        }
        ASSERT_TRUE(simulator.Ran);
        ASSERT_EQ(both.Samples.size(), 3u);
        // The kept samples equal the simulator run's, one by one and in order.
        EXPECT_EQ(both.Samples, simulator.Samples);
        EXPECT_EQ(both.Samples[2].OriginId(), 2);
        EXPECT_EQ(both.Samples[0].ProgrammedFeed(), 600);
    }
}

// A long run: its samples go to the simulator in batches beside the planning. They must come
// as the simulator run makes them, every one in its order, and a sample the simulator
// refuses anywhere in the run (here one that does not fit 32 bits) leaves none.
TEST(InterpolatorDriver, StatisticsWithManySamplesKeepEveryOneOrNone) {
    // A long script gives the samples room to be handed over in several batches.
    constexpr int Moves = 5000;
    // Tool 12 and F600 before the first move.
    std::vector<TSample> script = {{1, 1, 19, 0, 0, 0, 0, 0, {4, 12}}, {1, 1, 45, 0, 0, 0, 0, 0, {600000}}};
    for (int i = 0; i < Moves; ++i) {
        // Halfway, a feed rate of 300000 comes with the time of the move before it, so the feed
        // changes mid-run.
        if (i == Moves / 2)
            script.push_back({1, i + 2, 45, 4 * i, 0, 0, 0, 0, {300000}});
        // Every seventh move is code 7 (a rapid), the rest code 5. Times rise by 4 ms per move,
        // and the coordinates and last field vary so no two neighbouring samples are alike.
        script.push_back({1, i + 2, i % 7 == 0 ? 7 : 5, 4 * (i + 1), 1000.0 + i, 2000.0 - 3 * i,
                          50.0 * (i % 9), double(i % 13)});
    }
    // The closing sample at 4 × 5001 ms is the run's last update and its last plot sample.
    script.push_back({0, Moves + 2, 5, 4 * (Moves + 1), 0, 0, 0, 0});
    std::vector<TSample> refused = script;
    // Index 2 + 3750 = 3752 lies past the extra F block at 2502, so it is move 3749 whose X
    // becomes 1e12. That value lies far outside what 32 bits hold.
    refused[2 + Moves * 3 / 4].X = 1e12;
    // Each script is run twice: on the simulator to get the expected samples, then with statistics
    // and samples.
    for (const auto& [name, scriptOf, kept] :
         {std::tuple{"all fit", &script, true}, std::tuple{"one refused", &refused, false}}) {
        SCOPED_TRACE(name);
        // (One fixture at a time: the fake answers one driver.)
        const auto samplesOf = [](TCNCSimulatorManager& Simulator) {
            std::vector<TCNCSimulatorAxesInfo> samples;
            for (int64_t i = 0; i < Simulator.PlotDataCount(); ++i)
                samples.push_back(Simulator.PlotData(i));
            return samples;
        };
        std::vector<TCNCSimulatorAxesInfo> want, got;
        {
            TRunFixture f;
            f.Fake.Samples = *scriptOf;
            // The plain simulator run fails on the refused script and leaves nothing to compare.
            ASSERT_EQ(f.Run(TRun::Simulator), kept);
            want = samplesOf(f.Driver.SimulatorManager());
        }
        TRunFixture f;
        f.Fake.Samples = *scriptOf;
        bool made = !kept;
        // Succeeds either way: a sample the simulator refuses costs only the samples, not the
        // statistics.
        ASSERT_TRUE(f.Driver.CalculateToolPathInfoWithSamples(SomeBuffer, {1000, 2000, 3000, 0, 0, 0},
                                                              std::numeric_limits<int64_t>::max(), made));
        EXPECT_EQ(made, kept);
        // 4 × (5000 + 1) = 20004 ms, the time of the closing sample.
        EXPECT_EQ(f.Driver.Info().WorkEstimatedTime, uint32_t(4 * (Moves + 1)));
        got = samplesOf(f.Driver.SimulatorManager());
        // 5000 moves plus the closing sample give 5001 when kept. Refused anywhere gives none,
        // even though 3749 moves came before the refusal.
        EXPECT_EQ(got.size(), kept ? size_t(Moves + 1) : 0u);
        // == compares the vectors element by element, so the samples must also come in the same
        // order.
        EXPECT_TRUE(got == want);
    }
}

// ---- the tool path run ----

TEST(InterpolatorDriver, FeedSegmentColours) {
    // The colour of a feed segment comes from the mode, the thresholds and the run's statistics.
    // Each case lists the expected colour.
    struct TCase {
        const char* Name;
        TToolPathMode Mode;
        int32_t Threshold;
        bool Spectral;
        double VMaxFeed, ZMaxFeed, ZMinFeed; // statistics, mm
        double V, F, Z;                      // Z in micrometres
        // Blue sits in the high byte of the expected TColor values: 0xFF0000 is the blue of
        // "equal" and 0x0000FF the red of the upper band.
        TColor Expected;
    };
    // NaN stands for a velocity that is not a number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Equal blue, lower green, upper red; velocity gradient blue to red; height
    // gradient white to black.
    // clang-format off
    const TCase cases[] = {
        {"model tool",             tpmd_ModelTool,      50, false, 0, 0, 0, 10, 100, 0, clNone},
        {"real tool",              tpmd_RealTool,       50, false, 0, 0, 0, 10, 100, 0, clNone},
        {"feed equal",             tpmd_RealFeed,       50, false, 0, 0, 0, 100, 100, 0, 0xFF0000},
        {"feed at upper band",     tpmd_RealFeed,       50, false, 0, 0, 0, 150, 100, 0, 0x0000FF},
        {"feed half way up",       tpmd_RealFeed,       50, false, 0, 0, 0, 125, 100, 0, 0x7F007F},
        {"feed a tenth up",        tpmd_RealFeed,       50, false, 0, 0, 0, 105, 100, 0, 0xE50019},
        {"feed half way down",     tpmd_RealFeed,       50, false, 0, 0, 0, 75, 100, 0, 0x7F7F00},
        {"feed at lower band",     tpmd_RealFeed,       50, false, 0, 0, 0, 50, 100, 0, 0x00FF00},
        {"no band, above",         tpmd_RealFeed,       0,  false, 0, 0, 0, 100.001, 100, 0, 0x0000FF},
        {"no band, below",         tpmd_RealFeed,       0,  false, 0, 0, 0, 99.999, 100, 0, 0x00FF00},
        {"no band, equal",         tpmd_RealFeed,       0,  false, 0, 0, 0, 100, 100, 0, 0xFF0000},
        {"velocity, VMax 0 is 1",  tpmd_RealVelocity,   50, false, 0, 0, 0, 0.5, 0, 0, 0x7F007F},
        {"velocity above VMax 1",  tpmd_RealVelocity,   50, false, 0, 0, 0, 2, 0, 0, 0x0000FF},
        {"velocity half of VMax",  tpmd_RealVelocity,   50, false, 200, 0, 0, 100, 0, 0, 0x7F007F},
        {"velocity below 0",       tpmd_RealVelocity,   50, false, 200, 0, 0, -1, 0, 0, 0xFF0000},
        {"velocity not a number",  tpmd_RealVelocity,   50, false, 200, 0, 0, nan, 0, 0, 0xFF0000},
        {"height half way",        tpmd_RealFeedZLevel, 50, false, 0, 10, 0, 0, 0, 5000, 0x7F7F7F},
        {"height at the top",      tpmd_RealFeedZLevel, 50, false, 0, 10, 0, 0, 0, 10000, 0x000000},
        {"height below",           tpmd_RealFeedZLevel, 50, false, 0, 10, 0, 0, 0, -1000, 0xFFFFFF},
        {"height, range 0",        tpmd_RealFeedZLevel, 50, false, 0, 3, 3, 0, 0, 3000, 0xFFFFFF},
        {"height, range 0, lower", tpmd_RealFeedZLevel, 50, false, 0, 3, 3, 0, 0, 1000, 0xFFFFFF},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // A driver built with no host, used only for its colouring.
        TCNCInterpolator driver;
        // The band is a percentage of F. With 50 and F 100, 150 is the full upper colour and 50
        // the full lower one. A tenth up (105) mixes 0.1 × 255 = 25.5 of red into the blue, cut to
        // 0x19 and 0xE5.
        driver.RFThreshold = c.Threshold;
        // These cases use the gradient. With a threshold of 0 any difference from F, however
        // small, gives the full band colour.
        driver.RVColorMode = c.Spectral ? rvcmSpectral : rvcmGradient;
        TCNCToolPathInfo info;
        // Velocity is measured against this maximum. A maximum of 0 counts as 1, so V 0.5 sits
        // halfway and gives 0x7F007F.
        info.MaxTCPVelocityFeed = c.VMaxFeed;
        // The Z range comes from these statistics in mm while Z is in µm. 5000 µm in 0..10 mm is
        // halfway (0x7F7F7F). With an empty range such as 3..3 every height is white.
        info.MaxTCPPositionFeed.Data[2] = c.ZMaxFeed;
        info.MinTCPPositionFeed.Data[2] = c.ZMinFeed;
        // The colour is computed a second time only to print it in hex when the check fails.
        EXPECT_EQ(driver.FeedSegmentColor(c.Mode, info, c.V, c.F, c.Z), c.Expected)
            << c.Name << std::hex << " got " << driver.FeedSegmentColor(c.Mode, info, c.V, c.F, c.Z);
    }

    // The spectral scales map the ratio onto the wavelengths; outside, the ends.
    struct TSpectral {
        TToolPathMode Mode;
        double V, Z;
        double Wavelength;
    };
    // With limits 400..700: V 100 of VMax 200 and Z 5 mm of 10 lie halfway, at 550. Above the top
    // gives 700, and below the bottom or NaN gives 400.
    const TSpectral spectral[] = {
        {tpmd_RealVelocity, 100, 0, 550},   {tpmd_RealVelocity, 300, 0, 700},
        {tpmd_RealVelocity, nan, 0, 400},   {tpmd_RealFeedZLevel, 0, 5000, 550},
        {tpmd_RealFeedZLevel, 0, 9e9, 700}, {tpmd_RealFeedZLevel, 0, -9e9, 400},
    };
    // A fresh driver per case, with both scales spectral over the same range.
    for (const TSpectral& c : spectral) {
        TCNCInterpolator driver;
        driver.RVColorMode = rvcmSpectral;
        driver.RZColorMode = rzcmSpectral;
        driver.RVWavelengthMin = driver.RZWavelengthMin = 400;
        driver.RVWavelengthMax = driver.RZWavelengthMax = 700;
        TCNCToolPathInfo info;
        info.MaxTCPVelocityFeed = 200;
        info.MaxTCPPositionFeed.Data[2] = 10;
        EXPECT_EQ(driver.FeedSegmentColor(c.Mode, info, c.V, 0, c.Z), WavelengthToColor(c.Wavelength))
            << c.Mode << " " << c.Wavelength;
    }
}

// The tool length offset line is the first line, above 0, whose 52 block has a nonzero offset. Any
// 62 block with a nonzero offset after it replaces that line.
TEST(InterpolatorDriver, ToolLengthOffsetLine) {
    struct TCase {
        const char* Name;
        std::vector<TSample> Samples;
        int32_t Expected;
    };
    // Builds a code 52 block on a line. Its three words are the offsets the run looks at.
    const auto offset = [](int32_t Line, std::vector<int32_t> Args) {
        return TSample{1, Line, 52, 0, 0, 0, 0, 0, Args};
    };
    // Builds a code 62 block. Its args 2..4 decide whether it counts, and args 5..7 and the mode
    // word do not.
    const auto mode = [](int32_t Line, std::vector<int32_t> Args) {
        return TSample{1, Line, 62, 0, 0, 0, 0, 0, Args};
    };
    const TSample end{0, 99, 5};
    // clang-format off
    const TCase cases[] = {
        {"52 at line 0",           {offset(0, {0, 0, 5}), end}, 0},
        {"52 with zeros",          {offset(3, {0, 0, 0}), end}, 0},
        {"first 52 wins",          {offset(0, {1, 0, 0}), offset(4, {0, 2, 0}), offset(6, {0, 0, 3}), end}, 4},
        {"62 overwrites",          {offset(4, {0, 0, 7}), mode(8, {3, 1, 0, 0, 1, 0, 0, 0, 0, 0}), end}, 8},
        {"62 with zero offsets",   {offset(4, {0, 0, 7}), mode(8, {2, 1, 0, 0, 0, 9, 9, 9, 1, 0}), end}, 4},
        {"62 twice",               {mode(2, {2, 1, 1, 0, 0, 0, 0, 0, 0, 0}), mode(5, {4, 1, 0, 1, 0, 0, 0, 0, 0, 0}), end}, 5},
        {"62 mode 5 is not looked at", {mode(6, {5, 1, 0, 0, 1, 0, 0, 0, 0, 0}), end}, 6},
    };
    // clang-format on
    for (const TCase& c : cases) {
        TRunFixture f;
        f.Fake.Samples = c.Samples;
        ASSERT_TRUE(f.Run(TRun::ToolPath)) << c.Name;
        EXPECT_EQ(f.Driver.Info().UseToolLengthOffsetLine, c.Expected) << c.Name;
    }
    // A 52 before the first line or after the line was found reads no arguments at all.
    TRunFixture f;
    f.Fake.Samples = {offset(0, {1, 1, 1}), offset(-1, {1, 1, 1}), offset(2, {1, 1, 1}), offset(3, {1, 1, 1}),
                      end};
    ASSERT_TRUE(f.Run(TRun::ToolPath));
    EXPECT_EQ(f.Driver.Info().UseToolLengthOffsetLine, 2);
    EXPECT_EQ(f.Fake.CountCalls("GetBlockArgs"), 1);
}

// A tool path run in feed mode builds one tool path per tool change and one feed rate entry per F.
// Its feed line is in mm and coloured against F, with transparent nodes over the rapids.
TEST(InterpolatorDriver, ToolPathRunFillsTheModel) {
    TRunFixture f;
    // clang-format off
    f.Fake.Samples = {
        {1, 1, 11, 0, 500, 500, 500},               // no vertex yet: ignored
        {1, 1, 7, 0, 0, 0, 5000},                   // rapid, tool 0
        {1, 2, 19, 0, 0, 0, 0, 0, {4, 3}},          // tool 3
        {1, 2, 45, 0, 0, 0, 0, 0, {600000}},        // F600
        {1, 3, 5, 0, 10000, 0, 5000, 600},          // feed at F: equal
        {1, 3, 11, 0, 10000, 2000, 5000, 300},      // segment end after a feed: feed, below the band
        {1, 4, 7, 0, 10000, 2000, 9000},            // rapid
        {1, 4, 11, 0, 10000, 2000, 9500},           // segment end after a rapid: rapid
        {0, 5, 6, 0, 20000, 2000, 9500, 900},       // arc at 1.5 F: upper
    };
    // clang-format on
    f.Driver.RFThreshold = 50;
    ASSERT_TRUE(f.Run(TRun::ToolPath, tpmd_RealFeed));
    TToolPathManager& m = f.Model;
    ASSERT_EQ(m.ToolPathInfoCount(), 2);
    EXPECT_EQ(m.GetToolPathInfo(0)->Tool(), 0);
    EXPECT_EQ(m.GetToolPathInfo(0)->Line(), 1);
    EXPECT_EQ(m.GetToolPathInfo(1)->Tool(), 3);
    EXPECT_EQ(m.GetToolPathInfo(1)->Line(), 2);
    // One F block, so one entry, with the tool and line it came in and the feed in its raw 600000.
    ASSERT_EQ(m.FeedRateInfoCount(), 1);
    EXPECT_EQ(m.GetFeedRateInfo(0)->Tool, 3);
    EXPECT_EQ(m.GetFeedRateInfo(0)->Line, 2);
    EXPECT_EQ(m.GetFeedRateInfo(0)->Feed, 600000);

    // Tool 3's feed line: a start node where the rapid ended, the samples in
    // millimetres coloured by the velocity against F (equal blue, lower green, upper
    // red), and the invisible jump over the rapids.
    const TToolPathNodeArray& feed = m.GetToolPathInfo(1)->GLLinesChildFeed().Nodes;
    // The same colours as the TColor cases, here in byte order R, G, B, A.
    const TRGBA blue{0, 0, 255, 255}, green{0, 255, 0, 255}, red{255, 0, 0, 255};
    const TCNCLinesNode expected[] = {{0, 0, 5, blue},
                                      {10, 0, 5, blue},
                                      {10, 2, 5, green},
                                      {10, 2, 5, TransparentBlack},
                                      {10, 2, 9.5f, TransparentBlack},
                                      {10, 2, 9.5f, red},
                                      {20, 2, 9.5f, red}};
    // Seven nodes: the start, two for the first cut, two transparent ones and two for the arc.
    ASSERT_EQ(feed.Count(), std::size(expected));
    for (size_t i = 0; i < feed.Count(); ++i) {
        EXPECT_EQ(feed[i].X, expected[i].X) << i;
        EXPECT_EQ(feed[i].Y, expected[i].Y) << i;
        EXPECT_EQ(feed[i].Z, expected[i].Z) << i;
        EXPECT_EQ(feed[i].Color, expected[i].Color) << i;
    }
    // The distances of the path were read after the last sample.
    EXPECT_GT(f.Fake.CountCalls("GetToolPathLength"), 0);
}

// ---- start and resume points ----

TEST(InterpolatorDriver, StartResumePointsFailWithoutAnswer) {
    // Point evaluation fails when the buffer is empty or the library gives no usable answer, and a
    // failure clears the points added before it.
    TDriverFixture f;
    // A point is added first, so the later Count check shows it was cleared, not merely left
    // empty.
    f.Driver.StartResumePoints().AddPoint(1, 1);
    EXPECT_FALSE(f.Driver.EvaluateProgrammedStartResumePoints({}));
    // Every call that goes through Result now answers 2.
    f.Fake.Result = 2; // neither a command nor the end
    EXPECT_FALSE(f.Driver.EvaluateProgrammedStartResumePoints(SomeBuffer));
    // The failed evaluation dropped the point added at the start.
    EXPECT_EQ(f.Driver.StartResumePoints().Count(), 0);
}

// ---- against our interpolator ----

// Compiles Program with tools 1 and 2 in the table; the buffer, empty on failure.
std::vector<int32_t> Compile(const QString& Folder, const QByteArray& Program) {
    // Each run gets its own subfolder and a separate macros folder. The macros path passed to
    // CompilerInit ends in a slash.
    const QString run = zctest::MakeSubDir(Folder);
    const QString macros = zctest::MakeSubDir(Folder + QStringLiteral("-macros")) + QLatin1Char('/');
    TNGCTools tools;
    // Two tools whose tool and slot IDs are both 1 and 2, so "T1 M6" and "T2 M6" find them.
    for (int id : {1, 2}) {
        const int i = tools.Add();
        tools.SetToolID(i, id);
        tools.SetSlotID(i, id);
        tools.SetDiameter(i, 6.0);
    }
    const QString par = run + QStringLiteral("/board.par"), tol = run + QStringLiteral("/board.tol");
    const QString file = run + QStringLiteral("/board.ngc");
    QFile f(file);
    // Any short write returns an empty buffer, which is what the caller treats as failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(Program) != Program.size())
        return {};
    f.close();
    std::vector<int32_t> buffer;
    // The parameters and the tools are written out first because CompilerInit reads them from
    // those files. Any failure on the way returns an empty buffer.
    if (!TNGCParameters().ExportValuesToFile(par) || !tools.ExportValuesToFile(tol, 0, true) ||
        CompilerInit(par, tol, macros, QString(), QString(), 7u) != 0 ||
        CompilerCompileFromFile(file, false, 0) != 0 || !CompilerGetCanonCmdBuffer(buffer))
        return {};
    return buffer;
}

// A compiled program runs through the real interpolator. The start points, time, sample count and
// tool paths must fit the program.
TEST(InterpolatorDriver, OurInterpolatorRunsASmallProgram) {
    TTestHost host;
    // Only X, Y and Z enabled.
    host.EnabledMask = 0b111;
    TCompileInfoManager info;
    TControllerSettings& s = info.ControllerSettings();
    for (const char* axis : {"X", "Y", "Z"}) {
        s.SetValueByName(std::string(axis) + "MaxVelocity", 6000);
        s.SetValueByName(std::string(axis) + "Acceleration", 1000000);
    }
    // Known post-homing positions: our library refuses a position that is not a number.
    for (auto set : {&TCompileInfoManager::SetHomingPositionX, &TCompileInfoManager::SetHomingPositionY,
                     &TCompileInfoManager::SetHomingPositionZ, &TCompileInfoManager::SetHomingPositionA,
                     &TCompileInfoManager::SetHomingPositionB, &TCompileInfoManager::SetHomingPositionC})
        (info.*set)(0);
    // No fixture: the driver talks to the real interpolator, not the fake.
    TCNCInterpolator driver(&host);
    ASSERT_TRUE(driver.InitAxisSettings(info));
    const std::vector<int32_t> buffer = Compile(QStringLiteral("driver"), "G21 G90 G17 G94\n"
                                                                          "T1 M6\n"
                                                                          "G100 P0\n"
                                                                          "G0 X0 Y0 Z5\n"
                                                                          "G1 Z0 F600\n"
                                                                          "G1 X10\n"
                                                                          "G100 P0\n"
                                                                          "G0 Z5\n"
                                                                          "G0 X15\n"
                                                                          "G1 Z0\n"
                                                                          "G0 Z5\n"
                                                                          "T2 M6\n"
                                                                          "G0 X20\n"
                                                                          "G1 Z0 F300\n"
                                                                          "G1 Y10\n"
                                                                          "G100 P1\n"
                                                                          "M30\n");
    ASSERT_FALSE(buffer.empty());

    ASSERT_TRUE(driver.EvaluateProgrammedStartResumePoints(buffer));
    EXPECT_EQ(driver.StartResumePoints().Lines(), (std::vector<int32_t>{3, 7}));

    const TCNCInterpolator::TStartPosition start{};
    ASSERT_TRUE(driver.CalculateToolPathInfo(buffer, start));
    ASSERT_TRUE(driver.UpdateInfoFields(ToolPathInfoField(tpif_DynamicBlocks) | ToolPathInfoField(tpif_TCP) |
                                        ToolPathInfoField(tpif_MaxTCPVelocityFastFeed)));
    // 20 mm at 600 mm/min is 2 s and 15 mm at 300 is 3 s, so 5000 ms is the floor. The 15000 ms
    // ceiling leaves room for the rapids and the acceleration.
    const uint32_t time = driver.Info().WorkEstimatedTime;
    // 20 mm of feeds at 600 mm/min and 15 mm at 300 take 5 s at least.
    EXPECT_GT(time, 5000u);
    EXPECT_LT(time, 15000u);

    ASSERT_TRUE(driver.GenerateSimulatorData(buffer, start));
    const int64_t samples = driver.SimulatorManager().PlotDataCount();
    // About one sample per 4 ms of estimated time. For example 8000 ms gives 2000 ± 42.
    EXPECT_NEAR(double(samples), time / 4.0, time / 4.0 * 0.02 + 2);

    TToolPathManager model(nullptr);
    ASSERT_TRUE(driver.GenerateToolPath(buffer, start, 1000, tpmd_ModelTool, model));
    EXPECT_FALSE(driver.AbortedByUser());
    // Two tool changes, two paths. The FeedRateInfoCount check that follows covers the two F
    // words, the second at 300000.
    ASSERT_EQ(model.ToolPathInfoCount(), 2);
    EXPECT_EQ(model.GetToolPathInfo(0)->Tool(), 1);
    EXPECT_EQ(model.GetToolPathInfo(1)->Tool(), 2);
    ASSERT_EQ(model.FeedRateInfoCount(), 2);
    EXPECT_EQ(model.GetFeedRateInfo(1)->Feed, 300000);
    // Each tool's last feed vertex is where its cutting ended.
    const TToolPathNodeArray& feed1 = model.GetToolPathInfo(0)->GLLinesChildFeed().Nodes;
    const TToolPathNodeArray& feed2 = model.GetToolPathInfo(1)->GLLinesChildFeed().Nodes;
    ASSERT_FALSE(feed1.Empty());
    ASSERT_FALSE(feed2.Empty());
    // Tool 1's last cut is the plunge at X 15 to Z 0.
    EXPECT_NEAR(feed1.Last().X, 15, 1e-3);
    EXPECT_NEAR(feed1.Last().Z, 0, 1e-3);
    EXPECT_NEAR(feed2.Last().X, 20, 1e-3);
    EXPECT_NEAR(feed2.Last().Y, 10, 1e-3);
    // Between the two cuts of tool 1 the feed line jumps: two transparent nodes hide
    // the rapids.
    int jumps = 0;
    // Counts the transparent nodes on tool 1's feed line. TransparentBlack is only put there to
    // hide a rapid.
    for (size_t i = 0; i < feed1.Count(); ++i)
        jumps += feed1[i].Color == TransparentBlack;
    // One jump between the two cuts of tool 1, hidden by two nodes.
    EXPECT_EQ(jumps, 2);
    EXPECT_GT(driver.Info().ToolInfosCount, 0);
}

} // namespace

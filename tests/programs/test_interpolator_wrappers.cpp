// The interpolator's wrappers: observed through the recording fake, then run against
// the real library with a buffer our compiler made.
#include "FakeCoreLibrary.h"
#include "osCNCCoreLibrary.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "ZcTestEnv.h"
#include <cmath>
#include <gtest/gtest.h>
#include <QFile>

namespace {

// Expected contents of an axes record as these tests check them against the fake: element i of
// record k holds k*100+i, so Axes(5) is {500, 501, 502, 503, 504, 505}. Each output parameter gets
// its own k, so two swapped outputs would fail the comparison.
std::array<double, 6> Axes(int k) {
    return {k * 100.0, k * 100.0 + 1, k * 100.0 + 2, k * 100.0 + 3, k * 100.0 + 4, k * 100.0 + 5};
}
// Three-element form of the same pattern, used for Cartesian records; Cartesian(8) is {800, 801,
// 802}.
std::array<double, 3> Cartesian(int k) {
    return {k * 100.0, k * 100.0 + 1, k * 100.0 + 2};
}
// Integer form of the pattern, used for trespass records; Lines(3) is {300, 301, 302, 303, 304,
// 305}.
std::array<int32_t, 6> Lines(int k) {
    return {k * 100, k * 100 + 1, k * 100 + 2, k * 100 + 3, k * 100 + 4, k * 100 + 5};
}

// Each case gives the wrapper to call (Get or Set), the return it must give, how many library
// calls must be recorded and the exact bytes the library must receive as the name. Both empty-name
// cases must answer 1 without reaching the library.
TEST(InterpolatorWrappers, EmptyParameterNameAnswersOneWithoutTheLibrary) {
    TFakeCoreLibrary fake;
    void* const h = fake.Handle;
    const struct {
        bool get;
        QString name;
        int32_t result;
        int calls;
        QByteArray passed;
    } cases[] = {
        {false, QString(), 1, 0, {}},
        {true, QString(), 1, 0, {}},
        {false, QStringLiteral("XMaxVelocity"), 0, 1, "XMaxVelocity"},
        {true, QString::fromUtf8("Kinematics:Model\u00e9"), 0, 1, "Kinematics:Model\xe9"}, // Windows-1252
    };
    for (const auto& c : cases) {
        // Calls accumulate across iterations, so clearing here keeps Calls[0] pointing at this
        // case's call.
        fake.Calls.clear();
        // The -1 sentinel shows whether the wrapper wrote the output when it returned early.
        double value = -1;
        const int32_t result =
            c.get ? InterpolatorGetParam(h, c.name, value) : InterpolatorSetParam(h, c.name, 12.5);
        EXPECT_EQ(result, c.result) << c.name.toStdString();
        // ASSERT stops the case when the count is wrong, because the checks below read Calls[0],
        // which would be out of range if nothing was recorded.
        ASSERT_EQ(int(fake.Calls.size()), c.calls) << c.name.toStdString();
        if (c.calls == 0) {
            EXPECT_EQ(value, -1); // the output stays untouched
            continue;
        }
        const auto& call = fake.Calls[0];
        EXPECT_EQ(call.Name, c.get ? "GetParam" : "SetParam");
        EXPECT_EQ(call.Texts[0], c.passed);
        EXPECT_EQ(call.Pointers[0], h);
        if (c.get) {
            // 2.75 is the fake's answer to GetParam, so this shows the wrapper copies the
            // library's value back into the caller's reference.
            EXPECT_EQ(value, 2.75);
        } else {
            EXPECT_EQ(call.Numbers[0], 12.5);
        }
    }
}

// The library reads the words the command calls for from a copy that is ours; a
// command without arguments still gets an address.
TEST(InterpolatorWrappers, SendCmdPassesACopyWithoutLength) {
    TFakeCoreLibrary fake;
    const struct {
        int32_t command;
        std::vector<int32_t> args;
    } cases[] = {{1, {}}, {4, {1000}}, {5, {}}, {9, {-7, 0, 2147483647}}};
    for (const auto& c : cases) {
        fake.Calls.clear();
        // The fake reads as many words from the received buffer as SendCmdWords says; matching it
        // to the argument count makes it read exactly what was passed.
        fake.SendCmdWords = int(c.args.size());
        ASSERT_EQ(InterpolatorSendCmd(fake.Handle, c.command, c.args), 0);
        ASSERT_EQ(fake.Calls.size(), 1u);
        const auto& call = fake.Calls[0];
        // Expected record: the command first, then each argument widened to double. For {9, {-7,
        // 0, 2147483647}} that gives {9, -7, 0, 2147483647}; the largest int32 is still exact as a
        // double.
        std::vector<double> expected{double(c.command)};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(call.Numbers, expected) << c.command;
        // Even the argument-free commands 1 and 5 must hand the library a non-null address.
        EXPECT_NE(call.Pointers[1], nullptr) << c.command;
        if (!c.args.empty()) {
            // An address different from the caller's vector shows the library receives the
            // wrapper's own copy.
            EXPECT_NE(call.Pointers[1], static_cast<const void*>(c.args.data())) << c.command;
        }
    }
    // A library that reads one word for a command without arguments reads our zero.
    fake.Calls.clear();
    // With no arguments but a fake that reads one word, the wrapper's buffer must hold at least
    // one word set to zero.
    fake.SendCmdWords = 1;
    ASSERT_EQ(InterpolatorSendCmd(fake.Handle, 1), 0);
    EXPECT_EQ(fake.Calls[0].Numbers, (std::vector<double>{1, 0}));
}

TEST(InterpolatorWrappers, ArgumentBuffersHaveTheirSizes) {
    TFakeCoreLibrary fake;
    // CanonGetNextCmd: whatever the caller's array, the library fills 20 doubles and
    // nothing stale survives.
    for (size_t size : {size_t(0), size_t(3), size_t(20), size_t(25)}) {
        // Sizes 0, 3, 20 and 25 cover empty, short, exact and oversized vectors, and the -9 fill
        // marks stale values; every case must end with exactly 20 elements.
        std::vector<double> args(size, -9);
        int32_t line = 0, code = 0, id = 0, reserved = 0;
        // Result sets what the fake returns; the wrapper must pass it back unchanged.
        fake.Result = 1;
        EXPECT_EQ(InterpolatorCanonGetNextCmd(fake.Handle, line, code, id, reserved, args), 1);
        ASSERT_EQ(args.size(), 20u) << size;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(args[size_t(i)], i + 0.5) << size;
        EXPECT_EQ((std::array<int32_t, 4>{line, code, id, reserved}),
                  (std::array<int32_t, 4>{100, 200, 300, 400}));
    }
    // GetBlockArgs: room for ten, the count handed in as initialized and the one answered.
    fake.Result = 0;
    for (int32_t count : {0, 3, 10}) {
        // BlockCount is the count the fake answers, which may be less than the room offered.
        fake.BlockCount = count;
        TCanonIntegerArgs args;
        InitCanonIntegerArgs(args);
        EXPECT_EQ(InterpolatorGetBlockArgs(fake.Handle, args), 0);
        // The first recorded number is the capacity the wrapper offers, 10, taken from the
        // initialized record whatever count comes back.
        EXPECT_EQ(fake.Calls.back().Numbers[0], 10.0);
        // Afterwards Count holds the library's answer, not the capacity that was passed in.
        EXPECT_EQ(args.Count, uint32_t(count));
        EXPECT_EQ(args.Values, (std::array<int32_t, 10>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    }
}

// Each record lands in its own parameter, in the export's order.
TEST(InterpolatorWrappers, RecordsPassInTheirOrder) {
    TFakeCoreLibrary fake;
    // The fake is alive in this scope, so the handle returned must be the fake's own.
    void* const h = InterpolatorGetHandle();
    EXPECT_EQ(h, fake.Handle);
    // Unlinking passes the null pointer through as the first pointer argument.
    EXPECT_EQ(LinkCompilerAndInterpolator(nullptr), 0);
    EXPECT_EQ(fake.Calls.back().Pointers[0], nullptr);
    EXPECT_EQ(InterpolatorAllParametersSet(h), 0);
    // The numbers AllParametersSet sends to the library are pinned exactly.
    EXPECT_EQ(fake.Calls.back().Numbers, (std::vector<double>{4, 2000}));

    TCNCAxesData start;
    start.Init(1, -2, 3.5, 90, 0, -45);
    // The six coordinates must arrive in the same order as Init's arguments.
    EXPECT_EQ(InterpolatorSetInitialPosition(h, start), 0);
    EXPECT_EQ(fake.Calls.back().Numbers, (std::vector<double>{1, -2, 3.5, 90, 0, -45}));

    const std::vector<int32_t> buffer{0x00030001, 1, 0, 7};
    // Loading records the word count first, here 4, followed by each word in order.
    EXPECT_EQ(InterpolatorLoadCanonArray(h, buffer), 0);
    EXPECT_EQ(fake.Calls.back().Numbers, (std::vector<double>{4, 0x00030001, 1, 0, 7}));
    // An empty buffer sends count 0 but still a non-null address, like an argument-free SendCmd.
    EXPECT_EQ(InterpolatorLoadCanonArray(h, {}), 0);
    EXPECT_EQ(fake.Calls.back().Numbers, (std::vector<double>{0}));
    EXPECT_NE(fake.Calls.back().Pointers[1], nullptr);

    fake.Result = 1;
    int32_t line = 0, code = 0, reserved = 0, time = 0;
    TCNCAxesData p, v, a;
    TCNCCartesianData tcp;
    double tcpVelocity = 0;
    // The step 100000 must arrive as the first number. The outputs use k = 5, 6, 7 and 8 and the
    // scalar 900, which follows their parameter order, so any mix-up between records shows.
    EXPECT_EQ(InterpolatorUpdate(h, 100000, line, code, reserved, time, p, v, a, tcp, tcpVelocity), 1);
    EXPECT_EQ(fake.Calls.back().Numbers[0], 100000.0);
    EXPECT_EQ((std::array<int32_t, 4>{line, code, reserved, time}),
              (std::array<int32_t, 4>{100, 200, 300, 400}));
    EXPECT_EQ(p.Data, Axes(5));
    EXPECT_EQ(v.Data, Axes(6));
    EXPECT_EQ(a.Data, Axes(7));
    EXPECT_EQ(tcp.Data, Cartesian(8));
    EXPECT_EQ(tcpVelocity, 900.0);

    int32_t reserved2 = 0;
    fake.Result = 0;
    // UpdateCartesian has no axes outputs, so its Cartesian record is checked against k = 5 and
    // its velocity against 600.
    EXPECT_EQ(InterpolatorUpdateCartesian(h, 25, line, code, reserved, reserved2, tcp, tcpVelocity), 0);
    EXPECT_EQ(fake.Calls.back().Numbers[0], 25.0);
    EXPECT_EQ((std::array<int32_t, 4>{line, code, reserved, reserved2}),
              (std::array<int32_t, 4>{100, 200, 300, 400}));
    EXPECT_EQ(tcp.Data, Cartesian(5));
    EXPECT_EQ(tcpVelocity, 600.0);

    TCNCAxesData o1, o2, o3, o4, o5, o6;
    TCNCCartesianData o7, o8, o10, o11;
    double o9 = 0, o12 = 0;
    // The twelve outputs are filled in parameter order with k = 1 to 12; the two scalars, ninth
    // and twelfth, become 900 and 1200.
    EXPECT_EQ(InterpolatorGetReachedMaximum(h, o1, o2, o3, o4, o5, o6, o7, o8, o9, o10, o11, o12), 0);
    EXPECT_EQ(o1.Data, Axes(1));
    EXPECT_EQ(o2.Data, Axes(2));
    EXPECT_EQ(o3.Data, Axes(3));
    EXPECT_EQ(o4.Data, Axes(4));
    EXPECT_EQ(o5.Data, Axes(5));
    EXPECT_EQ(o6.Data, Axes(6));
    EXPECT_EQ(o7.Data, Cartesian(7));
    EXPECT_EQ(o8.Data, Cartesian(8));
    EXPECT_EQ(o9, 900.0);
    EXPECT_EQ(o10.Data, Cartesian(10));
    EXPECT_EQ(o11.Data, Cartesian(11));
    EXPECT_EQ(o12, 1200.0);

    TCNCAxesTrespassed t1, t2, t3, t4;
    EXPECT_EQ(InterpolatorGetTrespassedBoundsInfo(h, t1, t2, t3, t4), 0);
    EXPECT_EQ(t1.Data, Lines(1));
    EXPECT_EQ(t2.Data, Lines(2));
    EXPECT_EQ(t3.Data, Lines(3));
    EXPECT_EQ(t4.Data, Lines(4));

    TCNCAxesTrespassed lineSpeed, lineAcc;
    TCNCAxesData speed, acc;
    EXPECT_EQ(InterpolatorGetTrespassedDynamicsInfo(h, lineSpeed, speed, lineAcc, acc), 0);
    EXPECT_EQ(lineSpeed.Data, Lines(1));
    EXPECT_EQ(speed.Data, Axes(2));
    EXPECT_EQ(lineAcc.Data, Lines(3));
    EXPECT_EQ(acc.Data, Axes(4));

    double feed = 0, fast = 0;
    // The 12 passed in is recorded as the first number; the two lengths come back as 100 and 200.
    EXPECT_EQ(InterpolatorGetToolPathLength(h, 12, feed, fast), 0);
    EXPECT_EQ(fake.Calls.back().Numbers[0], 12.0);
    EXPECT_EQ(feed, 100.0);
    EXPECT_EQ(fast, 200.0);

    // A negative result must be returned as it is, and the info record must still be filled.
    fake.Result = -12;
    TCNCErrorInfo info;
    EXPECT_EQ(InterpolatorGetErrorInfo(h, info), -12);
    EXPECT_EQ(info.Data, (std::array<int32_t, 10>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));

    fake.Result = 0;
    EXPECT_EQ(InterpolatorFreeHandle(h), 0);
    // Every other wrapper must pass the handle as its first pointer. GetHandle has no handle yet,
    // and Link's first pointer is its own argument.
    for (const auto& call : fake.Calls)
        if (call.Name != "GetHandle" && call.Name != "LinkCompilerAndInterpolator") {
            EXPECT_EQ(call.Pointers.at(0), h) << call.Name;
        }
}

// Our compiler's buffer through the wrappers into the real interpolator, run to the
// end, and the statistics of that run.
TEST(InterpolatorWrappers, RealLibraryRunsACompiledProgram) {
    const QString run = zctest::MakeSubDir(QStringLiteral("interpolator"));
    const QString macros = zctest::MakeSubDir(QStringLiteral("interpolator-macros")) + QLatin1Char('/');
    const QString program = run + QStringLiteral("/path.ngc");
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The program moves rapidly up to Z5, feeds to X10 Y20 at 600 mm/min and moves rapidly to
        // X30. The checks below read positions in thousandths of a millimetre, so X30 is 30000.
        f.write("G21 G90 G17 G94\n"
                "G0 Z5\n"
                "G1 X10 Y20 F600\n"
                "G0 X30\n"
                "M30\n");
    }

    void* const h = InterpolatorGetHandle();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(LinkCompilerAndInterpolator(h), 0);
    for (const char* axis : {"X", "Y", "Z"}) {
        const QString a = QString::fromLatin1(axis);
        ASSERT_EQ(InterpolatorSetParam(h, a + QStringLiteral("MaxVelocity"), 6000), 0) << axis;
        ASSERT_EQ(InterpolatorSetParam(h, a + QStringLiteral("Acceleration"), 1000000), 0) << axis;
        // Every axis gets a range of ±100000 except X, whose upper limit of 20000 (20 mm) lies
        // below the programmed X30.
        ASSERT_EQ(InterpolatorSetParam(h, a + QStringLiteral("MinLimit"), -100000), 0) << axis;
        ASSERT_EQ(
            InterpolatorSetParam(h, a + QStringLiteral("MaxLimit"), a == QLatin1String("X") ? 20000 : 100000),
            0)
            << axis;
    }
    // An unknown parameter name must be refused with a non-zero result.
    EXPECT_NE(InterpolatorSetParam(h, QStringLiteral("NoSuchParameter"), 1), 0);
    double velocity = 0;
    EXPECT_EQ(InterpolatorGetParam(h, QStringLiteral("XMaxVelocity"), velocity), 0);
    EXPECT_EQ(velocity, 6000);
    // AllParametersSet comes after every parameter and before any buffer is loaded.
    ASSERT_EQ(InterpolatorAllParametersSet(h), 0);

    const QString par = run + QStringLiteral("/board.par"), tol = run + QStringLiteral("/board.tol");
    // Default parameter and tool tables are written to files because CompilerInit reads them from
    // these paths.
    ASSERT_TRUE(TNGCParameters().ExportValuesToFile(par));
    ASSERT_TRUE(TNGCTools().ExportValuesToFile(tol, 0, true));
    ASSERT_EQ(CompilerInit(par, tol, macros, QString(), QString(), 7u), 0);
    ASSERT_EQ(CompilerCompileFromFile(program, false, 0), 0);
    std::vector<int32_t> buffer;
    ASSERT_TRUE(CompilerGetCanonCmdBuffer(buffer));

    // A walk over the commands without interpolating.
    ASSERT_EQ(InterpolatorLoadCanonArray(h, buffer), 0);
    // result starts at 1 so the loop runs once; the cap of 1000 ends a walk that never returns 0.
    int walked = 0, result = 1;
    std::vector<double> args;
    while (result == 1 && walked < 1000) {
        int32_t line = 0, code = 0, id = 0, reserved = 0;
        result = InterpolatorCanonGetNextCmd(h, line, code, id, reserved, args);
        // Only calls that return a command (1) are counted; the final 0 ends the walk.
        walked += result == 1;
        EXPECT_EQ(args.size(), 20u);
    }
    EXPECT_EQ(result, 0);
    EXPECT_GT(walked, 0);

    // The statistics run.
    for (const auto& [name, value] :
         {std::pair{"ForceMotionMode", -1}, std::pair{"EnablePreviewModeDesampling", 0},
          std::pair{"DesamplingMode", 0}, std::pair{"DisableSegmentsSampling", 1}})
        ASSERT_EQ(InterpolatorSetParam(h, QString::fromLatin1(name), value), 0) << name;
    TCNCAxesData start;
    ASSERT_EQ(InterpolatorSetInitialPosition(h, start), 0);
    // The buffer is loaded again after the walk, and after the statistics parameters and start
    // position are set, before any command is sent.
    ASSERT_EQ(InterpolatorLoadCanonArray(h, buffer), 0);
    ASSERT_EQ(InterpolatorSendCmd(h, 1), 0);
    ASSERT_EQ(InterpolatorSendCmd(h, 4, {1000}), 0);
    int32_t line = 0, code = 0, reserved = 0, time = 0;
    TCNCAxesData p, v, a;
    TCNCCartesianData tcp;
    double tcpVelocity = 0;
    int samples = 0;
    do {
        result = InterpolatorUpdate(h, 100000, line, code, reserved, time, p, v, a, tcp, tcpVelocity);
        ASSERT_TRUE(result == 0 || result == 1) << result;
        ++samples;
        // Codes outside this list pause the run; sending command 5 lets it go on instead of
        // stalling until the sample cap.
        const bool motion = code == 1 || code == 2 || code == 3 || (code >= 5 && code <= 12) || code == 31;
        if (!motion && result == 1) {
            ASSERT_EQ(InterpolatorSendCmd(h, 5), 0) << code;
        }
    } while (result == 1 && samples < 100000);
    ASSERT_EQ(result, 0);
    // The run must end at the last programmed point, X30 Y20 Z5.
    EXPECT_NEAR(p.X(), 30000, 1e-6);
    EXPECT_NEAR(p.Y(), 20000, 1e-6);
    EXPECT_NEAR(p.Z(), 5000, 1e-6);
    // 22.36 mm at 600 mm/min take 2.24 s at least.
    EXPECT_GE(time, 2236);

    TCNCAxesData maxFeed, minFeed, maxVelocity, maxAcceleration, maxFast, minFast;
    TCNCCartesianData tcpMaxFeed, tcpMinFeed, tcpMaxFast, tcpMinFast;
    double tcpVelocityFeed = 0, tcpVelocityFast = 0;
    ASSERT_EQ(InterpolatorGetReachedMaximum(h, maxFeed, minFeed, maxVelocity, maxAcceleration, maxFast,
                                            minFast, tcpMaxFeed, tcpMinFeed, tcpVelocityFeed, tcpMaxFast,
                                            tcpMinFast, tcpVelocityFast),
              0);
    // The feed maximum is the end of the only feed move, X10 Y20.
    EXPECT_NEAR(maxFeed.X(), 10000, 1e-6);
    EXPECT_NEAR(maxFeed.Y(), 20000, 1e-6);
    EXPECT_NEAR(maxFast.X(), 30000, 1e-6);
    EXPECT_NEAR(tcpMaxFeed.Y(), 20000, 1e-6);
    // The feed is reached and never passed; rapids run at the axes' 6000 mm/min.
    EXPECT_NEAR(tcpVelocityFeed, 600, 1e-6);
    EXPECT_GT(tcpVelocityFast, tcpVelocityFeed);

    TCNCAxesTrespassed aboveFeed, belowFeed, aboveFast, belowFast;
    ASSERT_EQ(InterpolatorGetTrespassedBoundsInfo(h, aboveFeed, belowFeed, aboveFast, belowFast), 0);
    EXPECT_EQ(aboveFast.X(), 4); // the rapid to X30 passes the 20 mm limit
    EXPECT_EQ(aboveFeed.X(), 0);
    EXPECT_EQ(aboveFeed.Y(), 0);
    EXPECT_EQ(belowFast.X(), 0);

    TCNCAxesTrespassed lineSpeed, lineAcc;
    TCNCAxesData reachedSpeed, reachedAcc;
    ASSERT_EQ(InterpolatorGetTrespassedDynamicsInfo(h, lineSpeed, reachedSpeed, lineAcc, reachedAcc), 0);
    // An all-zero record means no line broke a speed or acceleration limit.
    EXPECT_EQ(lineSpeed.Data, (std::array<int32_t, 6>{}));

    double feedLength = 0, fastLength = 0;
    ASSERT_EQ(InterpolatorGetToolPathLength(h, 0, feedLength, fastLength), 0);
    // Feed path: sqrt(10² + 20²) ≈ 22.36 mm, so about 22360.68. Rapid path: 5 mm in Z plus 20 mm
    // in X (from 10 to 30), so 25000.
    EXPECT_NEAR(feedLength, std::sqrt(10.0 * 10 + 20 * 20) * 1000, 1e-3);
    EXPECT_NEAR(fastLength, 5000 + 20000, 1e-3);

    TCNCErrorInfo info;
    EXPECT_EQ(InterpolatorGetErrorInfo(h, info), 0);

    // The compiler is unlinked before the handle is freed.
    EXPECT_EQ(LinkCompilerAndInterpolator(nullptr), 0);
    EXPECT_EQ(InterpolatorFreeHandle(h), 0);
}

} // namespace

#pragma once
// Helpers for the interpolator tests: canonical programs written by hand, a
// machine of X, Y, Z at 6000 mm/min (100 mm/s) and 500 mm/s^2, and a run
// driven to its end as the program's driver does.

#include "CanonWriter.h"
#include "cnccore.h"
#include "cnccore_canon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plannertest {

constexpr double kVmax = 6000;  // mm/min
constexpr double kAcc = 500000; // um/s^2
constexpr double kPi = 3.14159265358979323846;

// A canonical program that begins as the compiler's do (mask X Y Z).
class Canon : public zctest::CanonWriter {
public:
    Canon() { Add(zccanon::Begin, 0, {1, 7}); }
};

struct HandleDeleter {
    void operator()(void* h) const { ZelvaneCncFreeHandle(h); }
};
using Handle = std::unique_ptr<void, HandleDeleter>;

inline Handle Machine(std::map<std::string, double> extra = {}) {
    Handle h(ZelvaneCncGetHandle());
    EXPECT_NE(h.get(), nullptr);
    std::map<std::string, double> p = {{"Kinematics:Model", 0}};
    const char* letters[] = {"X", "Y", "Z"};
    for (const char* l : letters) {
        const std::string a = l;
        p[a + "MaxVelocity"] = kVmax;
        p[a + "Acceleration"] = kAcc;
        p[a + "Pulse"] = 400;
        p[a + "Measure"] = 1000;
    }
    p["XMinLimit"] = 0, p["XMaxLimit"] = 300000;
    p["YMinLimit"] = 0, p["YMaxLimit"] = 200000;
    p["ZMinLimit"] = -100000, p["ZMaxLimit"] = 10000;
    for (auto& [k, v] : extra)
        p[k] = v;
    for (auto& [k, v] : p)
        EXPECT_EQ(ZelvaneCncSetParam(h.get(), k.c_str(), v), 0) << k;
    EXPECT_EQ(ZelvaneCncAllParametersSet(h.get(), 4, 2000), 0);
    return h;
}

struct Out {
    int32_t result = 0, line = 0, code = 0, time = 0;
    ZcAxesData pos{}, vel{}, acc{};
    ZcCartesianData tcp{};
    double tcpVel = 0;
    std::vector<int32_t> args;
};

enum class RunKind { Joints, ModelPath, RealPath };

// InPlace: the instance reads `words` in place (they outlive the run).
inline void Start(void* h, const std::vector<int32_t>& words, RunKind run, ZcAxesData start = {},
                  bool inPlace = false) {
    const bool model = run == RunKind::ModelPath;
    ASSERT_EQ(ZelvaneCncSetParam(h, "ForceMotionMode", model ? 0 : -1), 0);
    ASSERT_EQ(ZelvaneCncSetParam(h, "DesamplingMode", 0), 0);
    ASSERT_EQ(ZelvaneCncSetParam(h, "DisableSegmentsSampling", model ? 1 : 0), 0);
    ASSERT_EQ(ZelvaneCncSetParam(h, "EnablePreviewModeDesampling", model ? 1000 : 0), 0);
    ASSERT_EQ(ZelvaneCncSetInitialPosition(h, &start), 0);
    const auto load = inPlace ? ZelvaneCncLoadCanonArrayInPlace : ZelvaneCncLoadCanonArray;
    ASSERT_EQ(load(h, words.data(), static_cast<int32_t>(words.size())), 0);
    const int32_t ovr = 1000;
    ASSERT_EQ(ZelvaneCncSendCmd(h, 4, &ovr), 0);
    ASSERT_EQ(ZelvaneCncSendCmd(h, 1, nullptr), 0);
}

// Runs a loaded program to its end as the program's driver does.
inline std::vector<Out> Drain(void* h, RunKind run, int32_t steps = 0) {
    std::vector<Out> all;
    for (int guard = 0; guard < 10000000; ++guard) {
        Out o;
        int32_t r1 = 0, r2 = 0;
        if (run == RunKind::Joints)
            o.result = ZelvaneCncUpdate(h, steps, &o.line, &o.code, &r1, &o.time, &o.pos, &o.vel, &o.acc,
                                        &o.tcp, &o.tcpVel);
        else
            o.result = ZelvaneCncUpdateCartesian(h, steps, &o.line, &o.code, &r1, &r2, &o.tcp, &o.tcpVel);
        if (o.result != 0 && o.result != 1) {
            all.push_back(o);
            return all;
        }
        if (!zccanon::IsUnacknowledged(o.code)) {
            int32_t n = -1, a[10] = {};
            EXPECT_EQ(ZelvaneCncGetBlockArgs(h, &n, a), 0);
            o.args.assign(a, a + std::max(0, n));
            EXPECT_EQ(ZelvaneCncSendCmd(h, 5, nullptr), 0);
        }
        all.push_back(o);
        if (o.result == 0)
            return all;
    }
    ADD_FAILURE() << "run did not end";
    return all;
}

inline bool IsMotion(int32_t code) {
    return code == 5 || code == 6 || code == 7 || code == 12;
}

} // namespace plannertest

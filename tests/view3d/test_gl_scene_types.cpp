/*
 * Tests for the scene's plain records of axis positions, tool state and machine kinematics. After
 * Init, IsEqualTo must notice a change to any single field, in either direction, and Assign must
 * copy every field back. Comparison is by exact value: a tiny difference counts, and a NaN field
 * makes a record unequal to itself. Further tests check the defaults Init sets, pin the integer
 * values of several enumerators, and check the axis slave bit-set helpers.
 */
#include "osGLSceneTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {

// A quiet NaN of type double, for the double fields; the float fields below use the float NaN.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// After Init two records are equal; changing one field on either side makes them differ;
// Assign makes a changed record equal to its source again.
template <class T> void ExpectEveryFieldCounts(const std::vector<std::function<void(T&)>>& Changes) {
    // Each change runs on a freshly Init-ed pair, so a field left out of IsEqualTo or Assign fails
    // on its own entry, named by the trace.
    for (size_t i = 0; i < Changes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "field change " << i);
        T a, b;
        a.Init();
        b.Init();
        EXPECT_TRUE(a.IsEqualTo(b));
        Changes[i](a);
        // The comparison is checked both ways, so a one-sided comparison fails.
        EXPECT_FALSE(a.IsEqualTo(b));
        EXPECT_FALSE(b.IsEqualTo(a));
        // Assign must carry the changed field over; a field Assign skips leaves b unequal to a.
        b.Assign(a);
        EXPECT_TRUE(b.IsEqualTo(a));
        EXPECT_TRUE(a.IsEqualTo(b));
    }
}

TEST(GLSceneTypes, EveryPositionsFieldCounts) {
    using P = TGLSceneAxesPositions;
    // Each lambda moves one field away from its Init value; a value equal to the default would
    // make the first EXPECT_FALSE fail.
    ExpectEveryFieldCounts<P>({
        [](P& p) { p.X = 1; },
        [](P& p) { p.Y = 1; },
        [](P& p) { p.Z = 1; },
        [](P& p) { p.A = 1; },
        [](P& p) { p.B = 1; },
        [](P& p) { p.C = 1; },
        [](P& p) { p.OX = 1; },
        [](P& p) { p.OY = 1; },
        [](P& p) { p.OZ = 1; },
        [](P& p) { p.TX = 1; },
        [](P& p) { p.TY = 1; },
        [](P& p) { p.TZ = 1; },
        [](P& p) { p.ToolVisible = true; },
    });
}

TEST(GLSceneTypes, EveryToolInfoFieldCounts) {
    using T = TGLSceneToolInfo;
    ExpectEveryFieldCounts<T>({
        [](T& t) { t.Visible = true; },
        [](T& t) { t.ShowAxes = true; },
        [](T& t) { t.Info.Diameter = 6; },
        [](T& t) { t.Info.ToolType = ngctty_Drill; },
        [](T& t) { t.Info.ToolParam51 = 118; },
        [](T& t) { t.Mode = sctm_ScanAnalog; },
        [](T& t) { t.LaserBeamHeight = 0.5f; },
    });
}

TEST(GLSceneTypes, EveryKinematicsFieldCounts) {
    using K = TGLSceneKinematicsInfo;
    ExpectEveryFieldCounts<K>({
        [](K& k) { k.Model = gskm_RotaryTableAC; },
        [](K& k) { k.XAxisEnabled = false; },
        [](K& k) { k.YAxisEnabled = false; },
        [](K& k) { k.ZAxisEnabled = false; },
        [](K& k) { k.AAxisEnabled = true; },
        [](K& k) { k.BAxisEnabled = true; },
        [](K& k) { k.CAxisEnabled = true; },
        [](K& k) { k.XAxisType = gsat_Gantry_1; },
        [](K& k) { k.YAxisType = gsat_Gantry_2; },
        [](K& k) { k.ZAxisType = gsat_Disabled; },
        [](K& k) { k.AAxisType = gsat_RotaryTable; },
        [](K& k) { k.BAxisType = gsat_RotaryHead; },
        [](K& k) { k.CAxisType = gsat_Linear; },
        [](K& k) { k.AAxisConvention = true; },
        [](K& k) { k.AAxisOriginMode = gsao_WCS1; },
        [](K& k) { k.AAxisOriginX = 1; },
        [](K& k) { k.AAxisOriginY = 1; },
        [](K& k) { k.AAxisOriginZ = 1; },
        [](K& k) { k.AAxisParallelTo = 2; },
        [](K& k) { k.BAxisConvention = true; },
        [](K& k) { k.BAxisOriginMode = gsao_WCS9; },
        [](K& k) { k.BAxisOriginX = 1; },
        [](K& k) { k.BAxisOriginY = 1; },
        [](K& k) { k.BAxisOriginZ = 1; },
        [](K& k) { k.BAxisParallelTo = 1; },
        [](K& k) { k.CAxisConvention = true; },
        [](K& k) { k.CAxisOriginMode = gsao_WCS5; },
        [](K& k) { k.CAxisOriginX = 1; },
        [](K& k) { k.CAxisOriginY = 1; },
        [](K& k) { k.CAxisOriginZ = 1; },
        [](K& k) { k.CAxisParallelTo = 1; },
        [](K& k) { k.D.setX(1); },
        [](K& k) { k.D.setW(1); },
        [](K& k) { k.H.setY(1); },
        [](K& k) { k.H.setZ(1); },
        [](K& k) { k.J.setZ(1); },
        [](K& k) { k.J.setW(1); },
    });
}

// A tiny difference is a difference: the vectors are compared as equal numbers.
TEST(GLSceneTypes, KinematicsVectorsCompareExactly) {
    // Two default-constructed records differ only by 1e-7 in one component of H; no tolerance is
    // applied.
    TGLSceneKinematicsInfo a, b;
    b.H.setX(1e-7f);
    EXPECT_FALSE(a.IsEqualTo(b));
}

TEST(GLSceneTypes, ANaNFieldIsNotEqualToItself) {
    // Comparing a record with itself: IsEqualTo uses value comparison on the numbers, and NaN
    // never equals NaN.
    TGLSceneAxesPositions p;
    p.B = NaN;
    EXPECT_FALSE(p.IsEqualTo(p));

    TGLSceneKinematicsInfo k;
    k.CAxisOriginY = NaN;
    EXPECT_FALSE(k.IsEqualTo(k));
    TGLSceneKinematicsInfo v;
    v.D.setZ(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(v.IsEqualTo(v));

    TGLSceneToolInfo t;
    t.LaserBeamHeight = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(t.IsEqualTo(t));
    TGLSceneToolInfo d;
    d.Info.Diameter = NaN;
    EXPECT_FALSE(d.IsEqualTo(d));
}

TEST(GLSceneTypes, KinematicsInitEnablesTheLinearAxes) {
    TGLSceneKinematicsInfo k;
    // Fields set away from the defaults before Init, so the test shows that Init overwrites them.
    k.Model = gskm_TiltingHeadAB;
    k.XAxisEnabled = false;
    k.AAxisType = gsat_Disabled;
    k.Init();
    EXPECT_EQ(k.Model, gskm_Trivial);
    // Init enables X, Y and Z, disables A, B and C, makes the linear axes gsat_Linear and the
    // rotary ones gsat_RotaryFree, and sets the A origin mode to custom.
    EXPECT_TRUE(k.XAxisEnabled && k.YAxisEnabled && k.ZAxisEnabled);
    EXPECT_FALSE(k.AAxisEnabled || k.BAxisEnabled || k.CAxisEnabled);
    for (TGLSceneAxisType t : {k.XAxisType, k.YAxisType, k.ZAxisType})
        EXPECT_EQ(t, gsat_Linear);
    for (TGLSceneAxisType t : {k.AAxisType, k.BAxisType, k.CAxisType})
        EXPECT_EQ(t, gsat_RotaryFree);
    EXPECT_EQ(k.AAxisOriginMode, gsao_Custom);
}

TEST(GLSceneTypes, OrdinalsFollowTheBoardSettings) {
    // Pins the integer value of one enumerator in each of five enumerations, so reordering or
    // inserting enumerators fails here.
    EXPECT_EQ(int(gskm_TiltingHeadAB), 5);
    EXPECT_EQ(int(gsat_Gantry_2), 6);
    EXPECT_EQ(int(gsao_WCS9), 9);
    EXPECT_EQ(int(glzm_ISO_8), 13);
    EXPECT_EQ(int(gloa_FullOffset), 5);
}

TEST(GLSceneTypes, AxisSlaveSets) {
    // AxisSlaveBit gives one bit per axis; or-ing two makes a set, and AxisSlaveIn tests
    // membership.
    const TAxisSlaveOf xz = AxisSlaveBit(axsl_X) | AxisSlaveBit(axsl_Z);
    EXPECT_TRUE(AxisSlaveIn(xz, axsl_X));
    EXPECT_FALSE(AxisSlaveIn(xz, axsl_Y));
    EXPECT_TRUE(AxisSlaveIn(xz, axsl_Z));
}

} // namespace

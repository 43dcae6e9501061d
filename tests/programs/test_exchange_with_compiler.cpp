// The libraries and our compiler exchange "board.par" and "board.tol" both ways.
#include "osCNCCoreLibrary.h"
#include "osCompilerSetup.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "ZcTestEnv.h"
#include <cmath>
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <set>

namespace {

TEST(ExchangeWithCompiler, ParameterAndToolOffsetComeBack) {
    const QString run = zctest::MakeSubDir(QStringLiteral("run"));
    const QString macros = zctest::MakeSubDir(QStringLiteral("macros")) + QLatin1Char('/');

    TNGCParameters parameters;
    parameters.SetValue(4100, 1.0);
    parameters.SetValue(4200, 7.0);
    parameters.SetValue(5221, 10.0);
    TNGCTools tools;
    for (int id : {1, 2}) {
        const int i = tools.Add();
        tools.SetToolID(i, id);
        tools.SetSlotID(i, id);
        tools.SetToolType(i, ngctty_FlatEndMill);
        tools.SetDiameter(i, 6.0 * id);
        tools.SetOffsetZ(i, 50.5 * id);
    }

    const QString par = run + QStringLiteral("/board.par");
    const QString tol = run + QStringLiteral("/board.tol");
    const QString program = run + QStringLiteral("/board.ngc");
    ASSERT_TRUE(parameters.ExportValuesToFile(par));
    ASSERT_TRUE(tools.ExportValuesToFile(tol, 0, true));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#4100 = 12.5\nG10 L1 P2 Z33.25 R1.5\n");
    }

    ASSERT_EQ(CompilerInit(par, tol, macros, QString(), QString(), 7u), 0);
    ASSERT_EQ(CompilerCompileFromFile(program, false, 0), 0);
    std::vector<int32_t> buffer;
    EXPECT_TRUE(CompilerGetCanonCmdBuffer(buffer));

    TNGCParameters parametersAfter;
    parametersAfter.Assign(parameters);
    ASSERT_TRUE(parametersAfter.ImportValuesFromFile(par + QStringLiteral(".new")));
    TNGCTools toolsAfter;
    toolsAfter.Assign(tools);
    ASSERT_TRUE(toolsAfter.ImportValuesFromFile(tol + QStringLiteral(".new"), false, true));

    EXPECT_EQ(parametersAfter.GetValue(4100), 12.5);
    EXPECT_EQ(parametersAfter.GetState(4100), npstDefined);
    const int t2 = toolsAfter.GetToolIndex(2);
    ASSERT_GE(t2, 0);
    EXPECT_EQ(toolsAfter.GetOffsetZ(t2), 33.25);
    EXPECT_EQ(toolsAfter.GetDiameter(t2), 3.0);

    // Everything else comes back as it went: the compiler writes back every number
    // it read, so no value is lost to the clearing of the volatile range. The one
    // difference is the G92 state 5210: without G92 offsets the export writes no
    // line for it, and the import clears what the file does not carry.
    EXPECT_EQ(parametersAfter.GetState(5210), npstUndefined);
    EXPECT_EQ(parametersAfter.GetValue(5210), 0.0);
    for (int32_t id = 100; id <= 7999; ++id) {
        if (!TNGCParameters::IsValidNumber(id) || id == 4100 || id == 5210)
            continue;
        const double before = parameters.GetValue(id), after = parametersAfter.GetValue(id);
        if (std::isnan(before)) {
            EXPECT_TRUE(std::isnan(after)) << id;
            continue;
        }
        EXPECT_EQ(after, before) << id;
        EXPECT_EQ(parametersAfter.GetState(id), parameters.GetState(id)) << id;
    }
    ASSERT_EQ(toolsAfter.Count(), tools.Count());
    for (int i = 0; i < tools.Count(); ++i) {
        TNGCToolInfo a = tools.GetToolInfo(i), b = toolsAfter.GetToolInfo(i);
        if (i == t2) {
            b.OffsetZ = a.OffsetZ;
            b.Diameter = a.Diameter;
        }
        a.ModifiedFields = b.ModifiedFields = 0;
        EXPECT_TRUE(a.IsEqualTo(b)) << "tool index " << i;
    }
}

// A T2 M6 with tool 1 in the spindle and slots as keys: the compiler moves slots only
// with a random tool changer (tool 1 into tool 2's slot, tool 2 into the spindle); the
// slots come back as it left them.
TEST(ExchangeWithCompiler, SlotsComeBackMovedOnlyByARandomToolChange) {
    const QString run = zctest::MakeSubDir(QStringLiteral("slots"));
    const QString macros = zctest::MakeSubDir(QStringLiteral("slots-macros")) + QLatin1Char('/');
    const QString par = run + QStringLiteral("/board.par");
    const QString tol = run + QStringLiteral("/board.tol");
    const QString program = run + QStringLiteral("/board.ngc");
    TNGCTools tools;
    for (const auto& [id, slot] : {std::pair{1, 5}, std::pair{2, 3}, std::pair{3, 0}}) {
        const int i = tools.Add();
        tools.SetToolID(i, id);
        tools.SetSlotID(i, slot);
    }
    ASSERT_TRUE(TNGCParameters().ExportValuesToFile(par));
    ASSERT_TRUE(tools.ExportValuesToFile(tol, 1, true));
    zctest::WriteFileBytes(program, "T2 M6\n");
    const struct {
        bool random;
        int slot1, slot2;
    } cases[] = {{false, 5, 3}, {true, 3, 0}};
    // The compiler keeps its options for the process: the next compile expects none.
    struct TRandomChangerOff {
        ~TRandomChangerOff() {
            SetCompilerOption({QStringLiteral("enable_random_tool_changer"), cokBoolean, 0});
        }
    } restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.random ? "random tool changer" : "fixed slots");
        ASSERT_EQ(CompilerInit(par, tol, macros, QString(), QString(), 7u), 0);
        ASSERT_EQ(SetCompilerOption({QStringLiteral("enable_tool_change"), cokBoolean, 1.0}), 0);
        ASSERT_EQ(SetCompilerOption(
                      {QStringLiteral("enable_random_tool_changer"), cokBoolean, c.random ? 1.0 : 0.0}),
                  0);
        ASSERT_EQ(CompilerCompileFromFile(program, false, 0), 0);
        TNGCTools after;
        after.Assign(tools);
        ASSERT_TRUE(after.ImportValuesFromFile(tol + QStringLiteral(".new"), false, true));
        EXPECT_EQ(after.GetSlotID(after.GetToolIndex(1)), c.slot1);
        EXPECT_EQ(after.GetSlotID(after.GetToolIndex(2)), c.slot2);
        EXPECT_EQ(after.GetSlotID(after.GetToolIndex(3)), 0);
    }
}

} // namespace

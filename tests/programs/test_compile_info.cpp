// The compile information of one compilation and its file "board.xci": what a stopped
// job needs to resume with the same inputs after a restart of the program.
#include "osCompileRuntimeDataManager.h"
#include "osControllerSettings.h"
#include "osHashUtils.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManagerTypes.h"
#include "osTransferManager.h"
#include "osXMLMemento.h"
#include "ZcFullDisk.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

namespace {

const QString kData = QStringLiteral(ZC_PROGRAMS_TEST_DATA);

// Saves the settings into a fresh memento and returns its text, so two settings objects are
// compared field by field through what they write. A failed save shows as a failed expectation,
// but the text is still returned.
QString SettingsText(const TProgramSettings& s) {
    const IMementoPtr root = CreateMemento(QStringLiteral("r"));
    EXPECT_TRUE(s.SaveToMemento(root));
    QString text;
    EXPECT_TRUE(root->AsPersistable()->SaveToString(text, 1));
    return text;
}

// The count is asserted before the loop, so values are only read by index when both sides hold the
// same number. A differing value names its setting in the message. The CRC32 is compared last, as
// a check over all values together.
void ExpectSameBoardSettings(const TControllerSettings& a, const TControllerSettings& b) {
    EXPECT_EQ(a.Version(), b.Version());
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i)
        ASSERT_EQ(a.GetValue(i), b.GetValue(i)) << QString(a.GetInfo(i)->Name).toStdString();
    EXPECT_EQ(a.CRC32(), b.CRC32());
}

// NaN never compares equal to itself, so an unknown homing position (NaN) matches only when the
// other side is NaN as well.
void ExpectSameDouble(double a, double b, const char* what) {
    if (std::isnan(a))
        EXPECT_TRUE(std::isnan(b)) << what;
    else
        EXPECT_EQ(a, b) << what;
}

// The date is allowed to differ by 1e-9 days, about 86 microseconds, because a saved date comes
// back with limited digits. The answer values are compared as a whole container, so a NaN value
// would not match; the compilation filled below holds no NaN answers.
void ExpectSameRuntimeItem(const TCompileRuntimeData& a, const TCompileRuntimeData& b) {
    EXPECT_NEAR(a.Date, b.Date, 1e-9);
    EXPECT_EQ(a.Id, b.Id);
    EXPECT_EQ(a.CanonCode, b.CanonCode);
    EXPECT_EQ(a.GCodeLine, b.GCodeLine);
    EXPECT_EQ(a.CanonSegmentNum, b.CanonSegmentNum);
    EXPECT_EQ(a.Data.UserMediaMessageElements, b.Data.UserMediaMessageElements);
    EXPECT_EQ(a.Data.Data, b.Data.Data);
}

// Every part of the record, the clones by their own comparisons and field by field.
void ExpectSameInfo(const TCompileInfoManager& a, const TCompileInfoManager& b) {
    EXPECT_EQ(a.HasData(), b.HasData());
    EXPECT_EQ(a.HasResumeData(), b.HasResumeData());
    EXPECT_EQ(a.FileName(), b.FileName());
    EXPECT_EQ(a.FirstToolIDInUse(), b.FirstToolIDInUse());
    ExpectSameDouble(a.HomingPositionX(), b.HomingPositionX(), "homing x");
    ExpectSameDouble(a.HomingPositionY(), b.HomingPositionY(), "homing y");
    ExpectSameDouble(a.HomingPositionZ(), b.HomingPositionZ(), "homing z");
    ExpectSameDouble(a.HomingPositionA(), b.HomingPositionA(), "homing a");
    ExpectSameDouble(a.HomingPositionB(), b.HomingPositionB(), "homing b");
    ExpectSameDouble(a.HomingPositionC(), b.HomingPositionC(), "homing c");

    const TCompileArguments& x = a.Arguments();
    const TCompileArguments& y = b.Arguments();
    EXPECT_EQ(x.Mode, y.Mode);
    EXPECT_EQ(x.Code, y.Code);
    EXPECT_EQ(x.X, y.X);
    EXPECT_EQ(x.Y, y.Y);
    EXPECT_EQ(x.Z, y.Z);
    EXPECT_EQ(x.A, y.A);
    EXPECT_EQ(x.B, y.B);
    EXPECT_EQ(x.C, y.C);
    EXPECT_EQ(x.ToolPathMode, y.ToolPathMode);
    EXPECT_EQ(x.Line, y.Line);
    EXPECT_EQ(x.FirstCmdId, y.FirstCmdId);
    EXPECT_EQ(x.LastLine, y.LastLine);
    EXPECT_EQ(x.LastCmdId, y.LastCmdId);

    // CRC is compared too, so a loaded record must have recomputed its CRC from the four hashes.
    EXPECT_EQ(a.Hashes().NGC, b.Hashes().NGC);
    EXPECT_EQ(a.Hashes().PAR, b.Hashes().PAR);
    EXPECT_EQ(a.Hashes().TOL, b.Hashes().TOL);
    EXPECT_EQ(a.Hashes().STP, b.Hashes().STP);
    EXPECT_EQ(a.Hashes().CRC, b.Hashes().CRC);

    ExpectSameBoardSettings(a.ControllerSettings(), b.ControllerSettings());
    // Program settings are compared through their saved text (see SettingsText).
    EXPECT_EQ(SettingsText(a.ProgramSettings()), SettingsText(b.ProgramSettings()));
    EXPECT_TRUE(a.NGCTools().IsEqualTo(b.NGCTools()));
    // A default table keeps no unit types for its catalogue numbers, while a copied or
    // loaded one does; copies of both compare everything else.
    TNGCParameters p;
    TNGCParameters q;
    p.Assign(a.NGCParameters());
    q.Assign(b.NGCParameters());
    EXPECT_TRUE(p.IsEqualTo(q));

    // The run-time state and every item are compared. The count is asserted first, so GetItem is
    // only called on indices both managers hold.
    const TCompileRuntimeDataManager& r = a.RuntimeDataManager();
    const TCompileRuntimeDataManager& s = b.RuntimeDataManager();
    EXPECT_EQ(r.State(), s.State());
    ASSERT_EQ(r.Count(), s.Count());
    for (int32_t i = 0; i < r.Count(); ++i)
        ExpectSameRuntimeItem(r.GetItem(i), s.GetItem(i));
}

// What a fresh instance holds.
void ExpectCleared(const TCompileInfoManager& m) {
    // Comparing with a fresh instance checks every part at once. The spot checks below also pin
    // the defaults themselves, so a default that moved in both would still show.
    const TCompileInfoManager fresh;
    ExpectSameInfo(m, fresh);
    EXPECT_FALSE(m.HasData());
    EXPECT_TRUE(std::isnan(m.HomingPositionX()));
    EXPECT_TRUE(std::isnan(m.HomingPositionC()));
    EXPECT_EQ(m.Arguments().Mode, cmmd_None);
    EXPECT_EQ(m.NGCTools().Count(), 0);
    EXPECT_EQ(m.RuntimeDataManager().Count(), 0);
    EXPECT_EQ(m.Hashes().CRC, 0xECBB4B55u); // CRC-32 of sixteen zero bytes
}

// A compilation of a resume from a line, with every part changed from its default.
void FillResumeCompilation(TCompileInfoManager& m) {
    m.SetHasData(true);
    m.SetHasResumeData(true);
    // A non-ASCII path with a space, so the file name must survive the file's text encoding
    // unchanged.
    m.SetFileName(QString::fromUtf8("/home/operátor/díl 7.ngc"));
    m.SetFirstToolIDInUse(7);
    m.SetHomingPositionX(-12.5);
    m.SetHomingPositionY(0.001);
    m.SetHomingPositionZ(250);
    m.SetHomingPositionB(-90.25);
    m.SetHomingPositionC(359.875); // A stays unknown
    // The argument order is mode, code, X to C, tool path mode, line, first command id, last line
    // and last command id, as ChangedCompilationRoundTrips reads them back. 0xFFFFFFFF and
    // 0x80000000 reach the top of the unsigned range and its high bit, where a signed read or
    // write would go wrong.
    m.Arguments().Init(cmmd_ProgramForResumeFromLine, QString(), 1500.5, -2500.25, 100000, 90, -45.5, 0.125,
                       tpmd_RealFeed, 120, 3400, 0xFFFFFFFFu, 0x80000000u);
    // Init takes NGC, PAR, TOL and STP and derives CRC from them. 0x80000001 sets the high bit.
    m.Hashes().Init(0xDEADBEEF, 2, 0x80000001u, 0);

    // The clones are taken from the live settings and libraries, as a compilation does.
    TControllerSettings board;
    // A changed board value that ChangedCompilationRoundTrips and AssignCopiesAndClearForgets read
    // back by name.
    board.SetValueByName(std::string_view("XMaxVelocity"), 123456);
    m.ControllerSettings().Assign(board);
    TProgramSettings program;
    program.ArcRadiusTolerance = 0.0625;
    program.UnitsMode = unmdINCH;
    m.ProgramSettings().Assign(program);
    TNGCTools tools;
    // Add returns the index of the new tool; every setter below addresses it by that index.
    const int32_t t = tools.Add();
    tools.SetToolID(t, 7);
    tools.SetSlotID(t, 3);
    tools.SetDiameter(t, 6.35);
    tools.SetOffsetZ(t, 42.125);
    tools.SetToolType(t, ngctty_BallNoseEndMill);
    // The quote character in the description has to be escaped in the XML attribute and restored
    // on load.
    tools.SetDescription(t, QStringLiteral("ball 1/4\""));
    m.NGCTools().Assign(tools);
    TNGCParameters parameters;
    parameters.SetValue(5221, 17.5);
    parameters.SetValue(150, -3.25);
    m.NGCParameters().Assign(parameters);

    TCompileRuntimeDataManager& data = m.RuntimeDataManager();
    // The request is (id, canon code, G-code line, segment number). The first Add stores one item
    // under id 4, and DataReadyEvaluated returns the manager to idle. The second request and Add
    // then leave two items in the ready state, which ChangedCompilationRoundTrips checks.
    data.WaitingForData(4, 0x101, 118, 2);
    TCNCRuntimeData answer;
    answer.UserMediaMessageElements = 2;
    answer.D01() = 12.5;
    answer.D20() = -1;
    data.Add(answer);
    data.DataReadyEvaluated();
    data.WaitingForData(9, 0x102, 119, 3);
    answer.D01() = 0.5;
    // Only the second answer holds 1e-7, so the two items differ, and a small value has to keep
    // its digits through the file.
    answer.D07() = 1e-7;
    data.Add(answer);
}

QString NewDir(const char* name) {
    return zctest::MakeSubDir(QLatin1String(name));
}

// The text of a saved file, edited by a test.
QString SavedText(const TCompileInfoManager& m, const QString& dir) {
    // The text is saved to saved.xci; tests edit it and write the edited copy under another name.
    const QString file = dir + QStringLiteral("/saved.xci");
    EXPECT_TRUE(m.SaveToFile(file));
    return zctest::ReadFileText(file);
}

// The first element of that name, with its content.
QString WithoutElement(QString text, const char* name) {
    // Matches either a self-closing element or one with content up to the nearest closing tag of
    // that name, including the whitespace before it. The optional attribute group requires
    // whitespace, '>' or '/>' right after the name, so "compile_info" cannot match
    // "<compile_info_root>". DotMatchesEverything lets the content span lines.
    const QRegularExpression element(
        QStringLiteral("\\s*<%1(\\s[^>]*)?/>|\\s*<%1(\\s[^>]*)?>.*?</%1>").arg(QLatin1String(name)),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = element.match(text);
    EXPECT_TRUE(match.hasMatch()) << name;
    // Only the first match is removed; the expectation above makes a missing element fail the test
    // instead of leaving the text unedited.
    return text.remove(match.capturedStart(), match.capturedLength());
}

QString WithoutAttribute(QString text, const QString& element, const char* attribute) {
    // Capture 1 keeps the tag up to the attribute, and replace() drops the attribute from every
    // tag of that element. The pattern starts at '<' plus the name, so "hashes" does not match
    // "<compile_hashes".
    const QRegularExpression pattern(
        QStringLiteral("(<%1\\b[^>]*?)\\s%2=\"[^\"]*\"").arg(element, QLatin1String(attribute)));
    EXPECT_TRUE(text.contains(pattern)) << attribute;
    return text.replace(pattern, QStringLiteral("\\1"));
}

// Removes every match of the regular expression. The expectation makes an edit that finds nothing
// fail, so a case cannot silently load the unchanged text.
QString Removed(QString text, const QString& pattern) {
    const QRegularExpression expression(pattern);
    EXPECT_TRUE(text.contains(expression)) << pattern.toStdString();
    return text.remove(expression);
}

// A plain-text replacement of every occurrence, with the same check that the text is present.
QString Replaced(QString text, const QString& before, const QString& after) {
    EXPECT_TRUE(text.contains(before)) << before.toStdString();
    return text.replace(before, after);
}

} // namespace

TEST(CompileInfo, FreshInstanceRoundTrips) {
    const QString dir = NewDir("xci_fresh");
    const QString file = dir + QStringLiteral("/board.xci");
    const TCompileInfoManager fresh;
    ExpectCleared(fresh);
    // A fresh instance must also save, unknown homing positions included.
    ASSERT_TRUE(fresh.SaveToFile(file));

    TCompileInfoManager loaded;
    // The instance is filled before loading, so the load has to reset every part, not just
    // overwrite what the file names.
    FillResumeCompilation(loaded);
    ASSERT_TRUE(loaded.LoadFromFile(file));
    ExpectCleared(loaded);

    // Not a number on disk as the memento writes it.
    EXPECT_TRUE(zctest::ReadFileText(file).contains(QStringLiteral("x=\"NAN\"")));
}

TEST(CompileInfo, ChangedCompilationRoundTrips) {
    const QString file = NewDir("xci_full") + QStringLiteral("/board.xci");
    TCompileInfoManager saved;
    FillResumeCompilation(saved);
    ASSERT_TRUE(saved.SaveToFile(file));

    TCompileInfoManager loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    // ExpectSameInfo compares the parameters through copies. The direct comparison below also
    // checks that the loaded table carries the unit types a loaded table keeps.
    ExpectSameInfo(loaded, saved);
    EXPECT_TRUE(loaded.NGCParameters().IsEqualTo(saved.NGCParameters()));

    // The changed values themselves, so that a clone left at its default shows.
    EXPECT_EQ(loaded.ControllerSettings().GetValueByName(std::string_view("XMaxVelocity")), 123456);
    EXPECT_EQ(loaded.ProgramSettings().ArcRadiusTolerance, 0.0625);
    EXPECT_EQ(loaded.ProgramSettings().UnitsMode, unmdINCH);
    ASSERT_EQ(loaded.NGCTools().Count(), 1);
    EXPECT_EQ(loaded.NGCTools().GetToolID(0), 7);
    EXPECT_EQ(loaded.NGCTools().GetDescription(0), QStringLiteral("ball 1/4\""));
    EXPECT_EQ(loaded.NGCParameters().GetValue(5221), 17.5);
    EXPECT_EQ(loaded.NGCParameters().GetValue(150), -3.25);
    // The loaded table must differ from a default one; otherwise parameters left at their defaults
    // would pass the comparisons above.
    EXPECT_FALSE(loaded.NGCParameters().IsEqualTo(TNGCParameters()));
    const TCompileArguments& a = loaded.Arguments();
    EXPECT_EQ(a.Mode, cmmd_ProgramForResumeFromLine);
    EXPECT_EQ(a.Code, QString());
    EXPECT_EQ(a.X, 1500.5);
    EXPECT_EQ(a.Y, -2500.25);
    EXPECT_EQ(a.Z, 100000);
    EXPECT_EQ(a.A, 90);
    EXPECT_EQ(a.B, -45.5);
    EXPECT_EQ(a.C, 0.125);
    EXPECT_EQ(a.ToolPathMode, tpmd_RealFeed);
    EXPECT_EQ(a.Line, 120u);
    EXPECT_EQ(a.FirstCmdId, 3400u);
    EXPECT_EQ(a.LastLine, 0xFFFFFFFFu);
    EXPECT_EQ(a.LastCmdId, 0x80000000u);
    // A stays NaN, as FillResumeCompilation left it.
    EXPECT_TRUE(std::isnan(loaded.HomingPositionA()));
    EXPECT_EQ(loaded.HomingPositionC(), 359.875);
    ASSERT_EQ(loaded.RuntimeDataManager().Count(), 2);
    EXPECT_EQ(loaded.RuntimeDataManager().GetItem(1).Id, 9u);
    EXPECT_EQ(loaded.RuntimeDataManager().GetItem(1).Data.D07(), 1e-7);
    // The second request got its answer and was never evaluated, so the state comes back as ready.
    EXPECT_EQ(loaded.RuntimeDataManager().State(), crstDataReady);
}

TEST(CompileInfo, AssignCopiesAndClearForgets) {
    TCompileInfoManager source;
    FillResumeCompilation(source);
    TCompileInfoManager copy;
    // Assign copies every part, including the clones of settings, tools, parameters and run-time
    // data.
    copy.Assign(source);
    ExpectSameInfo(copy, source);

    // The copy owns its clones.
    source.NGCTools().SetDiameter(0, 1);
    source.ControllerSettings().SetValueByName(std::string_view("XMaxVelocity"), 1);
    EXPECT_EQ(copy.NGCTools().GetDiameter(0), 6.35);
    EXPECT_EQ(copy.ControllerSettings().GetValueByName(std::string_view("XMaxVelocity")), 123456);

    // Clear must bring every part back to what a fresh instance holds, CRC included.
    copy.Clear();
    ExpectCleared(copy);
}

TEST(CompileInfo, HashesReloadWithTheirCRC) {
    const QString dir = NewDir("xci_hashes");
    TCompileInfoManager saved;
    // Init recomputes CRC at once from the four hashes.
    saved.Hashes().Init(1, 2, 3, 0);
    // Fed most significant byte first: the CRC-32 of 00000001 00000002 00000003 00000000.
    EXPECT_EQ(saved.Hashes().CRC, 0x587BC086u);
    const QString text = SavedText(saved, dir);
    // The CRC is derived, never stored.
    EXPECT_FALSE(text.contains(QStringLiteral("crc=")));

    // A CRC left in the file is no part of the format; what counts is the four hashes.
    const QString file = zctest::WriteFileText(
        dir + QStringLiteral("/board.xci"),
        Replaced(text, QStringLiteral("stp=\"0\""), QStringLiteral("stp=\"0\" crc=\"5\"")));
    // The loaded CRC is recomputed from the four loaded hashes, so the stray crc="5" has no
    // effect.
    TCompileInfoManager loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    TCompileHashes expected;
    expected.Init(1, 2, 3, 0);
    EXPECT_EQ(loaded.Hashes().NGC, 1u);
    EXPECT_EQ(loaded.Hashes().PAR, 2u);
    EXPECT_EQ(loaded.Hashes().TOL, 3u);
    EXPECT_EQ(loaded.Hashes().STP, 0u);
    EXPECT_EQ(loaded.Hashes().CRC, expected.CRC);

    // The same four values fed to the CRC helpers by hand.
    uint32_t crc = 0;
    CRC32Init(crc);
    for (uint32_t v : {1u, 2u, 3u, 0u})
        CRC32Update(crc, v);
    CRC32Final(crc);
    EXPECT_EQ(expected.CRC, crc);
}

TEST(CompileInfo, VersionOneHasNoFirstTool) {
    const QString dir = NewDir("xci_v1");
    TCompileInfoManager saved;
    FillResumeCompilation(saved);
    const QString text = SavedText(saved, dir);
    // Only the root version changes; everything else stays as version 2 wrote it.
    const QString v1 = Replaced(text, QStringLiteral("<compile_info version=\"2\""),
                                QStringLiteral("<compile_info version=\"1\""));
    struct Case {
        const char* Name;
        QString Text;
    };
    // Both cases must load with FirstToolIDInUse at 0: the version 1 loader neither needs nor
    // reads the attribute.
    const Case cases[] = {
        {"without the attribute", WithoutAttribute(v1, QStringLiteral("general"), "first_tool_id_in_use")},
        {"with the attribute, not read", v1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case overwrites the same v1.xci.
        const QString file = zctest::WriteFileText(dir + QStringLiteral("/v1.xci"), c.Text);
        TCompileInfoManager loaded;
        ASSERT_TRUE(loaded.LoadFromFile(file));
        EXPECT_EQ(loaded.FirstToolIDInUse(), 0);
        EXPECT_TRUE(loaded.HasData());
        EXPECT_EQ(loaded.FileName(), saved.FileName());
        EXPECT_TRUE(loaded.NGCTools().IsEqualTo(saved.NGCTools()));
    }
}

TEST(CompileInfo, RefusedFilesLeaveTheInstanceCleared) {
    const QString dir = NewDir("xci_refused");
    TCompileInfoManager saved;
    FillResumeCompilation(saved);
    const QString text = SavedText(saved, dir);
    struct Case {
        const char* Name;
        QString Text; // null: no file at all
    };
    // Each case changes one thing in a good file, covering a missing element or attribute, a
    // version out of range, broken XML and a missing file.
    const Case cases[] = {
        {"another root",
         Replaced(Replaced(text, QStringLiteral("<compile_info_root>"), QStringLiteral("<xci>")),
                  QStringLiteral("</compile_info_root>"), QStringLiteral("</xci>"))},
        {"no compile_info", WithoutElement(text, "compile_info")},
        {"version 3", Replaced(text, QStringLiteral("<compile_info version=\"2\""),
                               QStringLiteral("<compile_info version=\"3\""))},
        {"version 0", Replaced(text, QStringLiteral("<compile_info version=\"2\""),
                               QStringLiteral("<compile_info version=\"0\""))},
        {"no version",
         Replaced(text, QStringLiteral("<compile_info version=\"2\""), QStringLiteral("<compile_info"))},
        {"no general", WithoutElement(text, "general")},
        {"no has_data", WithoutAttribute(text, QStringLiteral("general"), "has_data")},
        {"no file_name", WithoutAttribute(text, QStringLiteral("general"), "file_name")},
        {"no first tool in version 2",
         WithoutAttribute(text, QStringLiteral("general"), "first_tool_id_in_use")},
        {"no homing_positions", WithoutElement(text, "homing_positions")},
        {"no homing c", WithoutAttribute(text, QStringLiteral("homing_positions"), "c")},
        {"no compile_arguments", WithoutElement(text, "compile_arguments")},
        {"arguments version 2", Replaced(text, QStringLiteral("<compile_arguments version=\"1\""),
                                         QStringLiteral("<compile_arguments version=\"2\""))},
        {"no last_cmd_id", WithoutAttribute(text, QStringLiteral("general"), "last_cmd_id")},
        {"no controller_settings", WithoutElement(text, "controller_settings")},
        {"no compile_hashes", WithoutElement(text, "compile_hashes")},
        {"hashes version 2", Replaced(text, QStringLiteral("<compile_hashes version=\"1\""),
                                      QStringLiteral("<compile_hashes version=\"2\""))},
        {"no stp", WithoutAttribute(text, QStringLiteral("hashes"), "stp")},
        {"no ngc_parameters", WithoutElement(text, "ngc_parameters")},
        {"no ngc_tools", WithoutElement(text, "ngc_tools")},
        {"no program_settings", WithoutElement(text, "program_settings")},
        {"no compile_runtime_data", WithoutElement(text, "compile_runtime_data")},
        {"no run-time info", Removed(text, QStringLiteral("<info state=\"2\"\\s*/>"))},
        {"not XML", QStringLiteral("<?xml version=\"1.0\"?><compile_info_root><compile_info")},
        {"no file", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir + QStringLiteral("/refused.xci");
        // Removed first so the "no file" case finds nothing left by an earlier case. Its text is a
        // null QString, unlike every edited text.
        QFile::remove(file);
        if (!c.Text.isNull())
            zctest::WriteFileText(file, c.Text);
        TCompileInfoManager m;
        // Filled before loading, so a refused load is seen to clear everything rather than keep
        // old or partly loaded data.
        FillResumeCompilation(m);
        EXPECT_FALSE(m.LoadFromFile(file));
        ExpectCleared(m);
    }
}

TEST(CompileInfo, HandWrittenFileLoads) {
    TCompileInfoManager m;
    // A file written by hand, so the format is checked against fixed text and not only against
    // what the saver writes.
    ASSERT_TRUE(m.LoadFromFile(kData + QStringLiteral("/board_v2.xci")));
    EXPECT_TRUE(m.HasData());
    EXPECT_TRUE(m.HasResumeData());
    EXPECT_EQ(m.FileName(), QString::fromUtf8("/srv/cnc/přípravek.ngc"));
    EXPECT_EQ(m.FirstToolIDInUse(), 3);
    EXPECT_EQ(m.HomingPositionX(), 0.5);
    EXPECT_EQ(m.HomingPositionY(), -1);
    EXPECT_EQ(m.HomingPositionZ(), 120);
    EXPECT_TRUE(std::isnan(m.HomingPositionA()));
    EXPECT_EQ(m.HomingPositionB(), 0);
    EXPECT_EQ(m.HomingPositionC(), 90);

    const TCompileArguments& a = m.Arguments();
    EXPECT_EQ(a.Mode, cmmd_ProgramForResume);
    EXPECT_EQ(a.Code, QString());
    EXPECT_EQ(a.X, 10000);
    EXPECT_EQ(a.Y, -2500.5);
    EXPECT_EQ(a.Z, 50000);
    EXPECT_EQ(a.A, 0);
    EXPECT_EQ(a.B, 0);
    EXPECT_EQ(a.C, 45);
    EXPECT_EQ(a.ToolPathMode, tpmd_RealTool);
    EXPECT_EQ(a.Line, 0u);
    EXPECT_EQ(a.FirstCmdId, 0u);
    EXPECT_EQ(a.LastLine, 57u);
    EXPECT_EQ(a.LastCmdId, 1290u);

    EXPECT_EQ(m.Hashes().NGC, 305419896u);
    EXPECT_EQ(m.Hashes().PAR, 2u);
    EXPECT_EQ(m.Hashes().TOL, 4294967295u);
    EXPECT_EQ(m.Hashes().STP, 0u);
    TCompileHashes expected;
    expected.Init(305419896u, 2, 4294967295u, 0);
    // The hand-written file holds no CRC; it is derived from the four hashes on load.
    EXPECT_EQ(m.Hashes().CRC, expected.CRC);

    EXPECT_EQ(m.ControllerSettings().GetValueByName(std::string_view("XMaxVelocity")), 250000);
    EXPECT_EQ(m.ProgramSettings().ArcRadiusTolerance, 0.02);
    EXPECT_EQ(m.NGCParameters().GetValue(5221), 12.5);
    ASSERT_EQ(m.NGCTools().Count(), 1);
    EXPECT_EQ(m.NGCTools().GetToolID(0), 3);
    EXPECT_EQ(m.NGCTools().GetDiameter(0), 8);
    EXPECT_EQ(m.NGCTools().GetToolType(0), ngctty_Drill);

    const TCompileRuntimeDataManager& data = m.RuntimeDataManager();
    EXPECT_EQ(data.State(), crdstIdle);
    ASSERT_EQ(data.Count(), 1);
    const TCompileRuntimeData item = data.GetItem(0);
    EXPECT_EQ(item.Date, 46005.5);
    EXPECT_EQ(item.Id, 12u);
    EXPECT_EQ(item.CanonCode, 400u);
    EXPECT_EQ(item.GCodeLine, 31u);
    EXPECT_EQ(item.CanonSegmentNum, 1u);
    EXPECT_EQ(item.Data.UserMediaMessageElements, 1u);
    EXPECT_EQ(item.Data.D01(), 3.75);
    EXPECT_EQ(item.Data.D02(), 0);
    EXPECT_EQ(item.Data.D20(), -8);
}

TEST(CompileInfo, FailedSaveLeavesTheOldFile) {
    const QString dir = NewDir("xci_save");
    TCompileInfoManager m;
    FillResumeCompilation(m);
    // The old content every failing save must leave byte for byte where an old file exists.
    const QByteArray old = "<?xml version=\"1.0\"?>\n<compile_info_root/>\n";

    struct Case {
        const char* Name;
        QString Target;
        bool OldFile;               // an old file lies at the target
        std::function<void()> Lock; // makes the failure real
        std::function<void()> Unlock;
    };
    const QString locked = dir + QStringLiteral("/locked");
    const QString plain = dir + QStringLiteral("/plain");
    // Constructed only inside Lock and reset in Unlock, so the disk is full only while that one
    // save runs.
    std::optional<zctest::TFullDisk> disk;
    // The second case makes the parent path a regular file, so no folder can hold the target and
    // no old file exists there.
    std::vector<Case> cases = {
        // A full disk, whoever runs the test.
        {"no room on the disk", dir + QStringLiteral("/full.xci"), true, [&] { disk.emplace(10); },
         [&] { disk.reset(); }},
        {"parent is a regular file", plain + QStringLiteral("/board.xci"), false,
         [&] { zctest::WriteFileBytes(plain, "file"); }, nullptr},
    };
    // Folder permissions do not hold for root.
    if (geteuid() != 0)
        cases.push_back({"read-only folder", locked + QStringLiteral("/board.xci"), true,
                         [&] {
                             // Creates the folder and removes its write permission. Unlock
                             // restores it, so later cleanup can delete the folder.
                             QDir().mkpath(locked);
                             QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                         },
                         [&] {
                             QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
                         }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.OldFile)
            zctest::WriteFileBytes(c.Target, old);
        if (c.Lock)
            c.Lock();
        // Unlock runs right after the save, before any expectation, so a later check cannot run
        // with the disk still full or the folder still locked.
        const bool saved = m.SaveToFile(c.Target);
        if (c.Unlock)
            c.Unlock();
        EXPECT_FALSE(saved);
        // A target without an old file must still be missing afterwards.
        EXPECT_EQ(zctest::ReadFileBytes(c.Target), c.OldFile ? old : zctest::kMissingFile);
    }
    // Only the prepared files are left: no temporary file stays behind.
    QStringList expected = {QStringLiteral("full.xci"), QStringLiteral("plain")};
    if (geteuid() != 0)
        expected.push_back(QStringLiteral("locked"));
    expected.sort();
    // The listing includes hidden entries, so a dot-named temporary file left by a failed save
    // would show.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              expected);
}

TEST(CompileInfo, DeleteFile) {
    const QString file = NewDir("xci_delete") + QStringLiteral("/board.xci");
    // DeleteFile answers false when there is no file to delete.
    EXPECT_FALSE(TCompileInfoManager::DeleteFile(file));
    ASSERT_TRUE(TCompileInfoManager().SaveToFile(file));
    EXPECT_TRUE(TCompileInfoManager::DeleteFile(file));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(CompileInfo, ArgumentsOfEachModeRoundTrip) {
    struct Case {
        const char* Name;
        TCompileMode Mode;
        QString Code;
        TToolPathMode ToolPathMode;
    };
    const Case cases[] = {
        {"MDI text with line breaks", cmmd_MDI, QStringLiteral("G0 X1\r\n\tG1 Z-2 F300\r\nM102\r\n"),
         tpmd_ModelTool},
        {"macro file", cmmd_Macro, QString::fromUtf8("/opt/cnc/macros/měření.ngc"), tpmd_RealVelocity},
        {"analysis", cmmd_ProgramForAnalysis, QString(), tpmd_RealFeedZLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCompileArguments saved;
        // The fixed numbers -1 to -6 and 1 to 4 are checked after load alongside each mode's code
        // and tool path mode.
        saved.Init(c.Mode, c.Code, -1, -2, -3, -4, -5, -6, c.ToolPathMode, 1, 2, 3, 4);
        const IMementoPtr root = CreateMemento(QStringLiteral("r"));
        ASSERT_TRUE(saved.SaveToMemento(root));
        QString text;
        ASSERT_TRUE(root->AsPersistable()->SaveToString(text, 1));
        TCompileArguments loaded;
        // The arguments are read back from the saved text through a new XML memento.
        ASSERT_TRUE(loaded.LoadFromMemento(TXMLMemento::CreateFromString(text)));
        EXPECT_EQ(loaded.Mode, c.Mode);
        EXPECT_EQ(loaded.Code, c.Code);
        EXPECT_EQ(loaded.ToolPathMode, c.ToolPathMode);
        EXPECT_EQ(loaded.X, -1);
        EXPECT_EQ(loaded.C, -6);
        EXPECT_EQ(loaded.Line, 1u);
        EXPECT_EQ(loaded.LastCmdId, 4u);

        // Ordinals this program does not know are refused, not cast.
        for (const auto& [from, to] :
             {std::pair{QStringLiteral(" mode=\"%1\"").arg(int(c.Mode)), QStringLiteral(" mode=\"8\"")},
              std::pair{QStringLiteral("tool_path_mode=\"%1\"").arg(int(c.ToolPathMode)),
                        QStringLiteral("tool_path_mode=\"5\"")}}) {
            // Starts from a copy of the saved arguments, so the reset to cmmd_None, an empty code
            // and X 0 proves that a refused load clears the arguments.
            TCompileArguments refused = saved;
            EXPECT_FALSE(refused.LoadFromMemento(TXMLMemento::CreateFromString(Replaced(text, from, to))));
            EXPECT_EQ(refused.Mode, cmmd_None);
            EXPECT_EQ(refused.Code, QString());
            EXPECT_EQ(refused.X, 0);
        }
    }
}

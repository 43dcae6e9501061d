// The parameters library: catalogue, values, the library file and the compiler's text.
#include "cnccore_params.h"
#include "osExceptionUtils.h"
#include "osNGCParameters.h"
#include "osXMLMemento.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <QFile>

namespace {

const QString kData = QStringLiteral(ZC_PROGRAMS_TEST_DATA);

// The descriptions kept here name exactly the compiler's catalogue numbers, with
// the same read-only flags.
TEST(NGCParameters, DescriptionTableMatchesTheCompilerCatalogue) {
    // header collects each id in 0..8000 that the compiler's zcparams::Find accepts, and ours
    // expands every row's First..Last range. The two lists compare equal only if the rows are
    // ascending and cover exactly those ids.
    std::vector<int32_t> header, ours;
    for (int32_t id = 0; id <= 8000; ++id) {
        zcparams::Info info{};
        if (zcparams::Find(id, info))
            header.push_back(id);
    }
    for (const auto& row : NGCParameterDescriptionRows())
        for (int32_t id = row.First; id <= row.Last; ++id) {
            ours.push_back(id);
            zcparams::Info info{};
            if (zcparams::Find(id, info)) {
                // The read-only flag is checked for each id, so a row spanning ids with different
                // flags fails here even when the id lists agree.
                EXPECT_EQ(row.IsReadOnly, info.readOnly) << id;
            }
        }
    EXPECT_EQ(ours, header);
    // 222 is checked both as the catalogue size and as TNGCParameters' own info count.
    EXPECT_EQ(header.size(), 222u);
    TNGCParameters p;
    EXPECT_EQ(p.ParametersInfo().Count(), 222u);
    for (int32_t id : header)
        EXPECT_FALSE(p.GetDescription(id).isEmpty()) << id;
}

TEST(NGCParameters, CatalogueTexts) {
    TNGCParameters p;
    const struct {
        int32_t id;
        const char* description;
        TUnitsDataType units;
    } cases[] = {
        {5404, "Current tool offset A", udtpSpace},
        {5405, "Current tool offset B", udtpAngle},
        {5001, "Current TCP position X", udtpSpace},
        {5106, "Active G-codes - group 06: G20, G21", udtpDummy},
        {5153, "Active M-codes: M7, M9", udtpDummy},
        {5284, "Coordinate system 4 A", udtpAngle},
        {5413, "Current tool parameter 2", udtpSpace},
        {5730,
         "Return value 1 for M109 and M120 (Set using G10 L100 P<parameter> V<value>), same value of #5721",
         udtpDummy},
        {5739, "Return value 10 for M109 and M120 (Set using G10 L100 P<parameter> V<value>)", udtpDummy},
        {5755, "Return value 16 for M166 and M167", udtpDummy},
        {5803, "Axis B rotary mode", udtpDummy},
        {5130, "Active feed rate (F)", udtpSpeed},
        {5127, "Active jerk %", udtpDummy},
    };
    // Text and units are checked together; neighbours can differ in units, as 5404 is udtpSpace
    // while 5405 is udtpAngle.
    for (const auto& c : cases) {
        EXPECT_EQ(p.GetDescription(c.id), QString::fromLatin1(c.description)) << c.id;
        EXPECT_EQ(p.GetUnits(c.id), c.units) << c.id;
    }
}

TEST(NGCParameters, NewTableAndValueRules) {
    TNGCParameters p;
    // A fresh table starts from defaults: 5220 is 1, 5130 is 300, 5120 is NaN, 5100 is defined as
    // 0 and 4000 is undefined. An id outside the catalogue, such as 99, reads as 0 with udtpDummy
    // units.
    EXPECT_EQ(p.GetValue(5220), 1.0);
    EXPECT_EQ(p.GetValue(5130), 300.0);
    EXPECT_TRUE(std::isnan(p.GetValue(5120)));
    EXPECT_EQ(p.GetState(5100), npstDefined);
    EXPECT_EQ(p.GetValue(5100), 0.0);
    EXPECT_EQ(p.GetState(4000), npstUndefined);
    EXPECT_EQ(p.GetValue(99), 0.0);
    EXPECT_EQ(p.GetUnits(99), udtpDummy);
    EXPECT_TRUE(p.IsMandatory(5220));
    EXPECT_TRUE(p.IsReadOnly(5220));
    EXPECT_FALSE(p.IsMandatory(100));
    EXPECT_EQ(p.UnitsMode(), unmdMM);

    // SetValue on 5220 truncates or rejects: 3.7 stores 3 and 9.99 stores 9, while 0, 10, NaN and
    // -0.5 are ignored and leave the previous value. Loading a file holds out-of-range values to
    // the bounds instead.
    const struct {
        double value;
        double stored;
    } rules5220[] = {{3.7, 3}, {0, 3}, {10, 3}, {std::nan(""), 3}, {9.99, 9}, {1, 1}, {-0.5, 1}};
    for (const auto& r : rules5220) {
        p.SetValue(5220, r.value);
        EXPECT_EQ(p.GetValue(5220), r.stored) << r.value;
    }
    // Writes to 500 and 8000 are dropped, so both still read 0.
    p.SetValue(500, 1);
    p.SetValue(8000, 1);
    EXPECT_EQ(p.GetValue(500), 0.0);
    EXPECT_EQ(p.GetValue(8000), 0.0);

    p.SetValue(4100, 2);
    p.SetUnits(4100, udtpSpace);
    p.SetDescription(4100, QStringLiteral("mine"));
    EXPECT_EQ(p.GetState(4100), npstDefined);
    // Switching 4100 back to undefined clears its value, units and description, not only the
    // state.
    p.SetState(4100, npstUndefined);
    EXPECT_EQ(p.GetValue(4100), 0.0);
    EXPECT_EQ(p.GetUnits(4100), udtpDummy);
    EXPECT_TRUE(p.GetDescription(4100).isEmpty());
}

// The tool changer's slot count is a free parameter the installer sets: it says what it is
// for and what else ATC SETUP needs, until he writes a description of his own.
TEST(NGCParameters, TheSlotCountSaysWhatItServes) {
    TNGCParameters p;
    const QString built = p.GetDescription(6060);
    EXPECT_TRUE(built.contains(QStringLiteral("ATC SETUP"))) << built.toStdString();
    EXPECT_TRUE(built.contains(QStringLiteral("\"Enable Slot ID\""))) << built.toStdString();
    // Writing a value does not change the built text; only SetDescription replaces it.
    p.SetValue(6060, 12);
    EXPECT_EQ(p.GetDescription(6060), built);
    p.SetDescription(6060, QStringLiteral("twelve pockets"));
    EXPECT_EQ(p.GetDescription(6060), QStringLiteral("twelve pockets"));
    EXPECT_TRUE(p.GetDescription(6061).isEmpty());
}

TEST(NGCParameters, CoordinateSystemIndex) {
    TNGCParameters p;
    const struct {
        double system;
        int32_t axis;
        int32_t index; // 0: the silent abort
    } cases[] = {{2, 3, 5243}, {9, 6, 5386}, {1, 1, 5221}, {2, 0, 0}, {2, 7, 0}};
    // The expected indices fit 5221 + 20*(system-1) + (axis-1): system 2, axis 3 gives 5221+20+2 =
    // 5243, and system 9, axis 6 gives 5221+160+5 = 5386.
    for (const auto& c : cases) {
        p.SetValue(5220, c.system);
        if (c.index == 0) {
            EXPECT_THROW(p.GetCoordSystemIndex(c.axis), EAbort) << c.axis;
        } else {
            EXPECT_EQ(p.GetCoordSystemIndex(c.axis), c.index);
        }
    }
    // GetCoordSystem reads through the same index, so with system 2 active, axis 3 returns what
    // 5243 holds. G92 axis 2 maps to 5212, and axis 7 aborts as in the lookup above.
    p.SetValue(5220, 2);
    p.SetValue(5243, 7.5);
    EXPECT_EQ(p.GetCoordSystem(3), 7.5);
    EXPECT_EQ(p.GetG92OffsetIndex(2), 5212);
    EXPECT_THROW(p.GetG92Offset(7), EAbort);
    EXPECT_EQ(TNGCParameters::GetWCSName(7), QStringLiteral("G59.1"));
    EXPECT_TRUE(TNGCParameters::GetWCSName(10).isEmpty());
}

TEST(NGCParameters, CloneIsNotEqualToAFreshTable) {
    TNGCParameters p;
    std::unique_ptr<TNGCParameters> clone(p.Clone());
    EXPECT_FALSE(p.IsEqualTo(*clone)); // the clone stores the catalogue's unit types
    std::unique_ptr<TNGCParameters> second(clone->Clone());
    EXPECT_TRUE(clone->IsEqualTo(*second));
    // Even 1e-13 makes 150 defined, which IsEqualTo sees.
    second->SetValue(150, 1e-13);
    EXPECT_FALSE(clone->IsEqualTo(*second)); // state differs
}

TEST(NGCParameters, FileVersions) {
    // Versions 1 and 2 must load to the same values. Units, a description on an id outside the
    // catalogue, and UTF-8 text are checked only on the version 3 fixture below.
    for (const char* name : {"params_v1.cpf", "params_v2.cpf"}) {
        TNGCParameters p;
        ASSERT_TRUE(p.LoadFromFile(kData + QLatin1Char('/') + QLatin1String(name))) << name;
        EXPECT_EQ(p.GetValue(100), 1.5);
        EXPECT_EQ(p.GetDescription(100), QStringLiteral("free one"));
        EXPECT_EQ(p.GetValue(5221), -12.25);
        EXPECT_EQ(p.GetValue(5220), 1.0); // 0 held to 1
        EXPECT_EQ(p.GetState(7100), npstUndefined);
        EXPECT_EQ(p.GetValue(5130), 300.0); // absent: the default
    }
    TNGCParameters p;
    ASSERT_TRUE(p.LoadFromFile(kData + QStringLiteral("/params_v3.cpf")));
    EXPECT_EQ(p.GetValue(5220), 9.0); // 12 held to 9
    EXPECT_EQ(p.GetValue(7100), 3.0);
    EXPECT_EQ(p.GetUnits(7100), udtpSpace);
    EXPECT_EQ(p.GetDescription(7100), QStringLiteral("a length"));
    EXPECT_TRUE(std::isnan(p.GetValue(4001)));
    EXPECT_EQ(p.GetDescription(4001), QString::fromUtf8("\u00e9"));
}

TEST(NGCParameters, BrokenFilesEndInDefaults) {
    // Each case changes the valid version 3 fixture in one place, so that change alone makes the
    // load fail.
    const QString v3 = QString::fromUtf8(zctest::ReadFileBytes(kData + QStringLiteral("/params_v3.cpf")));
    const QString dir = zctest::MakeSubDir(QStringLiteral("broken"));
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"no parameter",
         QStringLiteral("<?xml version=\"1.0\"?><ngc_parameters_root><ngc_parameters version=\"3\"/>"
                        "</ngc_parameters_root>")},
        {"version 4", QString(v3).replace(QStringLiteral("version=\"3\""), QStringLiteral("version=\"4\""))},
        {"no units", QString(v3).replace(QStringLiteral(" units=\"0\""), QString())},
        {"no value", QString(v3).replace(QStringLiteral(" value=\"-12.25\""), QString())},
        {"5220 not a number",
         QString(v3).replace(QStringLiteral("value=\"12\""), QStringLiteral("value=\"NAN\""))},
        {"no id", QString(v3).replace(QStringLiteral("id=\"5221\" "), QString())},
    };
    // 100 is defined before loading and no backup path is set, so a failed load is seen to reset
    // the table to defaults: 100 becomes undefined and 5221 reads 0.
    for (const auto& c : cases) {
        const QString file = dir + QStringLiteral("/p.cpf");
        zctest::WriteFileBytes(file, c.text.toUtf8());
        TNGCParameters p;
        p.SetValue(100, 4);
        EXPECT_FALSE(p.LoadFromFile(file)) << c.what;
        EXPECT_EQ(p.GetState(100), npstUndefined) << c.what;
        EXPECT_EQ(p.GetValue(5221), 0.0) << c.what;
    }
}

TEST(NGCParameters, SaveAndBackup) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("machine"));
    const QString backup = zctest::MakeSubDir(QStringLiteral("backup"));
    const QString file = dir + QStringLiteral("/zelvanecnc1.cpf");
    TNGCParameters p;
    // The backup path is given with a trailing slash here and without one for q; both reach the
    // same file.
    p.SetBackupPath(backup + QLatin1Char('/'));
    p.SetValue(4100, 2.5);
    p.SetUnits(4100, udtpSpeed);
    p.SetDescription(4100, QStringLiteral("feed"));
    p.SetValue(5220, 3);
    ASSERT_TRUE(p.SaveToFile(file));
    const QByteArray saved = zctest::ReadFileBytes(file);
    // udtpSpeed is written as units "2".
    EXPECT_TRUE(saved.contains("<ngc_parameters version=\"3\">"));
    EXPECT_TRUE(saved.contains("units=\"2\""));
    EXPECT_FALSE(saved.contains("id=\"4000\"")); // undefined

    // The main file becomes XML with the wrong root, so q can only succeed from the backup, after
    // which the main file is rewritten byte for byte.
    zctest::WriteFileBytes(file, "<?xml version=\"1.0\"?><wrong/>");
    TNGCParameters q;
    q.SetBackupPath(backup);
    ASSERT_TRUE(q.LoadFromFile(file));
    EXPECT_EQ(q.GetValue(4100), 2.5);
    EXPECT_EQ(q.GetUnits(4100), udtpSpeed);
    EXPECT_EQ(q.GetValue(5220), 3.0);
    EXPECT_EQ(zctest::ReadFileBytes(file), saved);
}

TEST(NGCParameters, ExportMatchesTheHandWrittenFile) {
    TNGCParameters p;
    // Writing 20 into 5106 selects inch mode, which the byte-for-byte fixture depends on.
    p.SetValue(5106, 20);
    p.SetValue(5211, 25.4);
    p.SetValue(5221, 12.7);
    p.SetValue(5005, 90);
    p.SetValue(100, 2.5);
    p.SetValue(4100, 50.8);
    p.SetUnits(4100, udtpSpace);
    p.SetValue(150, std::nan(""));
    p.SetValue(7999, -1);
    EXPECT_EQ(p.UnitsMode(), unmdINCH);
    const QString file = zctest::MakeSubDir(QStringLiteral("export")) + QStringLiteral("/board.par");
    ASSERT_TRUE(p.ExportValuesToFile(file));
    EXPECT_EQ(zctest::ReadFileBytes(file),
              zctest::ReadFileBytes(kData + QStringLiteral("/params_export_inch.par")));
    EXPECT_EQ(p.GetValue(5210), 1.0); // the export set the G92 state

    // No G92 offset: no line for 5210; a mandatory NaN gives no line either.
    TNGCParameters q;
    // The default 5131 is written as 3000 with six decimals and CRLF endings, and 5804 ends the
    // file.
    q.SetValue(5130, std::nan(""));
    ASSERT_TRUE(q.ExportValuesToFile(file));
    const QByteArray text = zctest::ReadFileBytes(file);
    EXPECT_FALSE(text.contains("\n5210 "));
    EXPECT_FALSE(text.contains("\n5130 "));
    EXPECT_TRUE(text.contains("\r\n5131 3000.000000\r\n"));
    EXPECT_TRUE(text.endsWith("\r\n5804 0.000000\r\n"));
}

TEST(NGCParameters, Import) {
    const QString file = zctest::MakeSubDir(QStringLiteral("import")) + QStringLiteral("/board.par.new");
    const struct {
        const char* what;
        QByteArray text;
        bool ok;
        double inch; // 5106 before the import
        int32_t id;
        double value;
        TNGCParameterState state;
    } cases[] = {
        {"defined", "4500 2.5\r\n", true, 21, 4500, 2.5, npstDefined},
        {"tab and trailing text", "4500\t2.5 extra\r\n", true, 21, 4500, 2.5, npstDefined},
        {"volatile cleared", "4500 2.5\r\n", true, 21, 4600, 0, npstUndefined},
        {"150 ignored", "150 9\r\n", true, 21, 150, 1, npstDefined},
        {"6100 ignored", "6100 9\r\n", true, 21, 6100, 1, npstDefined},
        {"5220 ignored", "5220 4\r\n", true, 21, 5220, 1, npstDefined},
        {"empty line fails", "4500 2.5\r\n\r\n4501 1\r\n", false, 21, 4500, 0, npstUndefined},
        {"one field fails", "4500\r\n", false, 21, 4500, 0, npstUndefined},
        {"mandatory keeps state", "5221 3\r\n", true, 21, 5221, 3, npstDefined},
        {"inch: read space value scaled", "5221 1\r\n", true, 20, 5221, 25.4, npstDefined},
        {"inch: speed scaled", "5130 2\r\n", true, 20, 5130, 50.8, npstDefined},
        {"inch: angle not scaled", "5224 1\r\n", true, 20, 5224, 1, npstDefined},
        {"inch: values not in the file stay", "4500 1\r\n", true, 20, 5222, 7, npstDefined},
        {"file switches to inch", "5106 20\r\n5223 2\r\n", true, 21, 5223, 50.8, npstDefined},
    };
    // Before each case 150, 6100, 4600 and 5222 are defined. A 4600 absent from the file ends
    // undefined as 0; 150, 6100 and 5220 keep their values though the file names them; 5222 keeps
    // 7.
    for (const auto& c : cases) {
        TNGCParameters p;
        p.SetValue(150, 1);
        p.SetValue(6100, 1);
        p.SetValue(4600, 1);
        p.SetValue(5222, 7);
        p.SetValue(5106, c.inch);
        zctest::WriteFileBytes(file, c.text);
        // Fields may be split by a tab, and text after the second field is ignored. An empty line
        // or a one-field line returns false, and 4500 is then not left defined. In inch mode,
        // space and speed values are multiplied by 25.4 (2 gives 50.8) but angles are not. A 5106
        // line scales the lines after it.
        EXPECT_EQ(p.ImportValuesFromFile(file), c.ok) << c.what;
        EXPECT_EQ(p.GetValue(c.id), c.value) << c.what;
        EXPECT_EQ(p.GetState(c.id), c.state) << c.what;
    }
}

} // namespace

// The tools library: records, sorting, the library file and the compiler's table.
#include "osNGCTools.h"
#include "osXMLMemento.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <QDir>
#include <QFile>

namespace {

const QString kData = QStringLiteral(ZC_PROGRAMS_TEST_DATA);

// Tool 1 in slot 3, tool 2 without slot, and a record without number.
void FillSmallTable(TNGCTools& t) {
    // Add returns the new record's index, which each setter takes. The third record keeps tool
    // number 0, so lookups and imports meet a record without a number.
    int i = t.Add();
    t.SetToolID(i, 1);
    t.SetSlotID(i, 3);
    t.SetToolType(i, ngctty_FlatEndMill);
    t.SetDiameter(i, 6);
    t.SetOffsetX(i, 0.5);
    t.SetOffsetY(i, -0.25);
    t.SetOffsetZ(i, 25.5);
    // Parameter 1 holds 1.5 here and 118 on the drill, where the text shows it as Point Angle.
    t.SetToolParam(i, 1, 1.5);
    t.SetToolParam(i, 51, 9); // not part of the compiler's table
    t.SetDescription(i, QStringLiteral("flat"));
    i = t.Add();
    t.SetToolID(i, 2);
    t.SetToolType(i, ngctty_Drill);
    t.SetDiameter(i, 3.175);
    t.SetOffsetZ(i, 40.125);
    t.SetToolParam(i, 1, 118);
    i = t.Add();
    t.SetSlotID(i, 4);
    t.SetDiameter(i, 1);
}

TEST(NGCTools, ToolNumberZeroFreesTheSlot) {
    TNGCTools t;
    const int i = t.Add();
    t.SetToolID(i, 5);
    t.SetSlotID(i, 7);
    // ClearModifiedFields resets the marks of all records, so only changes made afterwards are
    // seen.
    t.ClearModifiedFields();
    t.SetToolID(i, 0);
    EXPECT_EQ(t.GetToolID(i), 0);
    EXPECT_EQ(t.GetSlotID(i), 0);
    EXPECT_EQ(t.GetModifiedFields(i), NGCToolField(ngctif_ToolID) | NGCToolField(ngctif_SlotID));

    // Already 0: nothing changes, not even a slot set since.
    t.SetSlotID(i, 9);
    t.ClearModifiedFields();
    // A repeated SetToolID(0) leaves the slot written after the first one and marks nothing.
    t.SetToolID(i, 0);
    EXPECT_EQ(t.GetSlotID(i), 9);
    EXPECT_EQ(t.GetModifiedFields(i), 0u);

    // Same value: no mark; NaN over NaN: a mark.
    t.SetDiameter(i, 0.0);
    EXPECT_EQ(t.GetModifiedFields(i), 0u);
    // Parameters from 51 up map to consecutive field flags, so parameter 55 is ngctif_ToolParam51
    // + 4.
    t.SetToolParam(i, 55, std::nan(""));
    t.ClearModifiedFields();
    t.SetToolParam(i, 55, std::nan(""));
    EXPECT_EQ(t.GetModifiedFields(i), NGCToolField(TNGCToolInfoField(ngctif_ToolParam51 + 4)));
}

TEST(NGCTools, IndexLimitsAndFullTable) {
    TNGCTools t;
    // Insert clamps its index. On an empty table, -1 gives 0; then 5, past the end, appends at 1.
    // Inserting at 0 pushes the existing record to index 1.
    EXPECT_EQ(t.Insert(-1), 0);
    EXPECT_EQ(t.Insert(5), 1);
    t.SetToolID(0, 10);
    EXPECT_EQ(t.Insert(0), 0); // inserts before
    EXPECT_EQ(t.GetToolID(1), 10);
    // An index equal to Count() is past the end: the getter returns 0, the setter and Delete do
    // nothing, and GetToolInfo(-1) returns a default record.
    EXPECT_EQ(t.GetDiameter(t.Count()), 0.0);
    t.SetDiameter(t.Count(), 5); // ignored
    t.Delete(t.Count());
    EXPECT_EQ(t.Count(), 3);
    EXPECT_TRUE(t.GetToolInfo(-1).IsEqualTo(TNGCToolInfo()));
    // Add returns -1 once the table holds MaxTools records, 9999.
    while (t.Count() < TNGCTools::MaxTools)
        ASSERT_GE(t.Add(), 0);
    EXPECT_EQ(t.Add(), -1);
    EXPECT_EQ(t.Count(), 9999);
}

TEST(NGCTools, LookupsAndFreeNumbers) {
    TNGCTools t;
    // GetToolFree gives 0 on an empty table. With tools 1 and 2 and slots 3 and 4 taken, it gives
    // tool 3 and slot 1. GetToolIndex(0) finds the record without a number, and an unused slot
    // gives -1.
    EXPECT_EQ(t.GetToolFree(), 0);
    FillSmallTable(t);
    EXPECT_EQ(t.GetToolIndex(2), 1);
    EXPECT_EQ(t.GetToolIndex(0), 2);
    EXPECT_EQ(t.GetSlotIndex(3), 0);
    EXPECT_EQ(t.GetSlotIndex(5), -1);
    EXPECT_EQ(t.GetToolFree(), 3);
    EXPECT_EQ(t.GetSlotFree(), 1);
}

TEST(NGCTools, SortPutsZeroLast) {
    // Builds a table from (tool number, type, diameter, length) rows in the given order, here 3,
    // 0, 1, 5, 4.
    const auto make = [](std::initializer_list<std::tuple<int, TNGCToolType, double, double>> rows) {
        TNGCTools t;
        for (const auto& [id, type, dia, len] : rows) {
            const int i = t.Add();
            t.SetToolID(i, id);
            t.SetToolType(i, type);
            t.SetDiameter(i, dia);
            t.SetOffsetZ(i, len);
        }
        return t;
    };
    // A zero key sorts after all others. Tool 0 is last by number. Diameter 0 puts tools 0 and 4
    // last. Length 0 puts tool 0 last. Equal keys are not always left in input order: at diameter
    // 6, tool 5 comes before tool 1.
    const struct {
        TNGCToolSortMode mode;
        std::vector<int> expectedIds;
    } cases[] = {
        {ngctsm_ToolID, {1, 3, 4, 5, 0}},
        {ngctsm_ToolType, {4, 3, 5, 1, 0}},
        {ngctsm_Diameter, {3, 5, 1, 0, 4}},
        {ngctsm_OffsetZ, {4, 3, 5, 1, 0}},
    };
    for (const auto& c : cases) {
        TNGCTools t = make({{3, ngctty_Probe, 2, 10},
                            {0, ngctty_Generic, 0, 0},
                            {1, ngctty_Generic, 6, 30},
                            {5, ngctty_Probe, 6, 20},
                            {4, ngctty_Drill, 0, 5}});
        ASSERT_TRUE(t.Sort(c.mode));
        std::vector<int> ids;
        for (int i = 0; i < t.Count(); ++i)
            ids.push_back(t.GetToolID(i));
        EXPECT_EQ(ids, c.expectedIds) << int(c.mode);
    }
}

TEST(NGCTools, EqualityIgnoresMarksButRecordsDoNot) {
    TNGCTools a, b;
    FillSmallTable(a);
    // Table comparison ignores modified marks, but record comparison includes them. After b's
    // marks are cleared, the tables are equal while their record 0 differs. A clone keeps the
    // marks.
    FillSmallTable(b);
    b.ClearModifiedFields();
    EXPECT_TRUE(a.IsEqualTo(b));
    EXPECT_FALSE(a.GetToolInfo(0).IsEqualTo(b.GetToolInfo(0)));
    b.SetDescription(1, QStringLiteral("x"));
    EXPECT_FALSE(a.IsEqualTo(b));
    std::unique_ptr<TNGCTools> clone(a.Clone());
    EXPECT_TRUE(clone->GetToolInfo(0).IsEqualTo(a.GetToolInfo(0)));
}

TEST(NGCTools, TextDescription) {
    TNGCTools t;
    FillSmallTable(t);
    // SetToolParam51 and SetToolParam10 write what GetToolParam reads at 51 and 10. An unset
    // parameter 60 reads 0.
    t.SetToolParam51(1, 118);
    t.SetToolParam10(1, 2.5);
    EXPECT_EQ(t.GetToolParam(1, 51), 118.0);
    EXPECT_EQ(t.GetToolParam(1, 10), 2.5);
    EXPECT_EQ(t.GetToolParam60(1), 0.0);
    // The text trims the description and joins the lines with the given separator. A laser shows
    // only its type. Type 11 gives "Tool Without Info" and the name "Unknown". Index 3, past the
    // end, gives an empty string.
    t.SetDescription(1, QStringLiteral("  short drill "));
    EXPECT_EQ(
        t.GetToolInfoAsText(1, QStringLiteral("<BR>")),
        QStringLiteral("Type : Drill<BR>Diameter : 3.175 mm<BR>Length : 40.125 mm<BR>Point Angle : 118.0 mm"
                       "<BR>Description : short drill"));
    t.SetToolType(2, ngctty_Laser);
    EXPECT_EQ(t.GetToolInfoAsText(2, QStringLiteral("\n")), QStringLiteral("Type : Laser"));
    t.SetToolType(2, TNGCToolType(11));
    EXPECT_EQ(t.GetToolInfoAsText(2, QStringLiteral("\n")), QStringLiteral("Tool Without Info"));
    EXPECT_EQ(t.GetToolTypeName(2), QStringLiteral("Unknown"));
    EXPECT_TRUE(t.GetToolInfoAsText(3, QStringLiteral("\n")).isEmpty());
}

TEST(NGCTools, EachFileVersionLoads) {
    // Versions 1 and 2 hold two tools and versions 3 and 4 one drill. Parameters 51 and 60 come
    // only from version 4 and stay 0 for version 3.
    for (const char* name : {"tools_v1.ctf", "tools_v2.ctf"}) {
        TNGCTools t;
        ASSERT_TRUE(t.LoadFromFile(kData + QLatin1Char('/') + QLatin1String(name))) << name;
        ASSERT_EQ(t.Count(), 2);
        EXPECT_EQ(t.GetToolID(0), 12);
        EXPECT_EQ(t.GetSlotID(0), 12);
        EXPECT_EQ(t.GetOffsetZ(0), 42.5);
        EXPECT_EQ(t.GetDiameter(0), 6.35);
        EXPECT_EQ(t.GetOffsetY(0), -1.0);
        EXPECT_EQ(t.GetDescription(0), QStringLiteral("end mill"));
        EXPECT_EQ(t.GetToolID(1), 3);
    }
    for (const char* name : {"tools_v3.ctf", "tools_v4.ctf"}) {
        TNGCTools t;
        ASSERT_TRUE(t.LoadFromFile(kData + QLatin1Char('/') + QLatin1String(name))) << name;
        ASSERT_EQ(t.Count(), 1);
        EXPECT_EQ(t.GetToolID(0), 7);
        EXPECT_EQ(t.GetSlotID(0), 2);
        EXPECT_EQ(t.GetToolType(0), ngctty_Drill);
        EXPECT_EQ(t.GetToolParam(0, 1), 118.0);
        EXPECT_EQ(t.GetToolParam(0, 10), 4.5);
        EXPECT_EQ(t.GetDescription(0), QString::fromUtf8("drill \u00e9"));
        const bool v4 = QLatin1String(name) == QLatin1String("tools_v4.ctf");
        EXPECT_EQ(t.GetToolParam(0, 51), v4 ? 135.0 : 0.0);
        EXPECT_EQ(t.GetToolParam(0, 60), v4 ? -2.0 : 0.0);
        // Loaded through the setters: what differs from a fresh record is marked.
        EXPECT_TRUE(t.GetModifiedFields(0) & NGCToolField(ngctif_OffsetZ));
        EXPECT_FALSE(t.GetModifiedFields(0) & NGCToolField(ngctif_OffsetX));
    }
}

TEST(NGCTools, BrokenFilesFail) {
    // Each case changes the version 4 fixture once, and the table starts with one record. A failed
    // load leaves it empty. A file without the ngc_tools_root wrapper still loads its tool, and a
    // settings element with no tools gives an empty, successful table.
    const QString v4 = QString::fromUtf8(zctest::ReadFileBytes(kData + QStringLiteral("/tools_v4.ctf")));
    const QString dir = zctest::MakeSubDir(QStringLiteral("broken"));
    const struct {
        const char* what;
        QString text;
        bool loads;
        int count;
    } cases[] = {
        {"version 5", QString(v4).replace(QStringLiteral("version=\"4\""), QStringLiteral("version=\"5\"")),
         false, 0},
        {"no settings", QString(v4).replace(QStringLiteral("<settings/>"), QString()), false, 0},
        {"missing attribute", QString(v4).replace(QStringLiteral(" tool_param_57=\"0\""), QString()), false,
         0},
        {"v3 needs comment",
         QString(v4)
             .replace(QStringLiteral("version=\"4\""), QStringLiteral("version=\"3\""))
             .replace(QStringLiteral("description="), QStringLiteral("descr=")),
         false, 0},
        {"no version", QString(v4).replace(QStringLiteral(" version=\"4\""), QString()), false, 0},
        {"bare root",
         QString(v4)
             .replace(QStringLiteral("<ngc_tools_root>"), QString())
             .replace(QStringLiteral("</ngc_tools_root>"), QString()),
         true, 1},
        {"other root", QString(v4).replace(QStringLiteral("ngc_tools_root"), QStringLiteral("tools")), false,
         0},
        {"no tools",
         QStringLiteral("<?xml version=\"1.0\"?><ngc_tools_root><ngc_tools version=\"4\"><settings/>"
                        "</ngc_tools></ngc_tools_root>"),
         true, 0},
    };
    for (const auto& c : cases) {
        const QString file = dir + QStringLiteral("/t.ctf");
        zctest::WriteFileBytes(file, c.text.toUtf8());
        TNGCTools t;
        t.Add();
        EXPECT_EQ(t.LoadFromFile(file), c.loads) << c.what;
        EXPECT_EQ(t.Count(), c.count) << c.what;
    }
}

TEST(NGCTools, SaveWritesVersionFourAndBackupRescuesTheMainFile) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("machine"));
    const QString backup = zctest::MakeSubDir(QStringLiteral("backup"));
    const QString file = dir + QStringLiteral("/zelvanecnc1.ctf");
    TNGCTools t;
    t.SetBackupPath(backup + QLatin1Char('/'));
    FillSmallTable(t);
    t.SetDescription(0, QString::fromUtf8("Fr\u00e4ser <6>"));
    ASSERT_TRUE(t.SaveToFile(file));
    const QByteArray saved = zctest::ReadFileBytes(file);
    // The file declares UTF-8 and is version 4. The backup receives a byte-identical copy, so the
    // non-ASCII letter and the '<' in the description must survive being read back from it.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    EXPECT_TRUE(saved.contains("<ngc_tools version=\"4\">"));
    EXPECT_EQ(zctest::ReadFileBytes(backup + QStringLiteral("/zelvanecnc1.ctf")), saved);

    zctest::WriteFileBytes(file, "not xml at all");
    TNGCTools loaded;
    loaded.SetBackupPath(backup + QLatin1Char('/'));
    // The main file is not XML, so only the backup can give a table equal to t.
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_TRUE(loaded.IsEqualTo(t));
    EXPECT_EQ(zctest::ReadFileBytes(file), saved); // rewritten from the backup

    // Both broken: empty table and False.
    zctest::WriteFileBytes(backup + QStringLiteral("/zelvanecnc1.ctf"), "x");
    zctest::WriteFileBytes(file, "x");
    // A failed load also clears the records already in loaded.
    EXPECT_FALSE(loaded.LoadFromFile(file));
    EXPECT_EQ(loaded.Count(), 0);

    // A main file that cannot be written fails and leaves the backup alone.
    const QByteArray before = zctest::ReadFileBytes(backup + QStringLiteral("/zelvanecnc1.ctf"));
    // The missing subdirectory makes the main write fail.
    EXPECT_FALSE(t.SaveToFile(dir + QStringLiteral("/missing/zelvanecnc1.ctf")));
    EXPECT_EQ(zctest::ReadFileBytes(backup + QStringLiteral("/zelvanecnc1.ctf")), before);
}

TEST(NGCTools, ExportMatchesTheHandWrittenTables) {
    TNGCTools t;
    FillSmallTable(t);
    const QString dir = zctest::MakeSubDir(QStringLiteral("export"));
    const struct {
        int loaded;
        bool useSlots;
        const char* fixture;
    } cases[] = {
        {2, true, "tools_export_slots.tol"},
        {0, false, "tools_export_ids.tol"},
        {99, false, "tools_export_ids.tol"},
    };
    // ExportValuesToFile takes c.loaded and c.useSlots. A loaded number with no record, 99, gives
    // the same file as 0.
    for (const auto& c : cases) {
        const QString file = dir + QStringLiteral("/board.tol");
        ASSERT_TRUE(t.ExportValuesToFile(file, c.loaded, c.useSlots));
        EXPECT_EQ(zctest::ReadFileBytes(file),
                  zctest::ReadFileBytes(kData + QLatin1Char('/') + QLatin1String(c.fixture)))
            << c.fixture;
    }
    EXPECT_FALSE(t.ExportValuesToFile(dir + QStringLiteral("/no/such/board.tol"), 0, false));
}

// A job's table comes back through the compiler: only a tool change that moved a tool
// changes its slot. Tool numbers in the first column and the spindle row never do.
TEST(NGCTools, ImportChangesASlotOnlyWhereTheCompilerMovedTheTool) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("import"));
    const QString file = dir + QStringLiteral("/board.tol.new");
    // Rows are read only after the first empty line, so this two-line header stands in for the
    // export's own.
    const QByteArray header = "Slot\tToolId\r\n\r\n";
    // Tool 1 in slot 3, tool 2 in slot 8 (FillSmallTable, then slot 8).
    // clang-format off
    const struct {
        const char* what;
        bool exported;     // the file is the table's own export (else `text` as the compiler wrote it)
        int loaded;
        bool useSlots;
        QByteArray text;
        // Slots expected for tool 1 and tool 2 after the import.
        int slot1, slot2;
    } cases[] = {
        {"tool numbers as keys",             true,  1, false, {}, 3, 8},
        {"tool numbers, another in spindle", true,  2, false, {}, 3, 8},
        {"slots as keys",                    true,  2, true,  {}, 3, 8},
        // A random tool changer put tool 2 in the spindle and tool 1 into slot 8.
        {"a change moved both",              false, 0, true,
         header + "0 2 3 3.175 0 0 40.125 118 0 0\r\n8 1 1 6 0.5 -0.25 25.5 1.5 0 0\r\n"
                  "0 2 3 3.175 0 0 40.125 118 0 0\r\n", 8, 0},
        // Without slots as keys the first column holds tool numbers, moved or not.
        {"tool numbers never become slots",  false, 0, false,
         header + "0 2 3 3.175 0 0 40.125 118 0 0\r\n2 1 1 6 0.5 -0.25 25.5 1.5 0 0\r\n", 3, 8},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TNGCTools t;
        FillSmallTable(t);
        t.SetSlotID(1, 8);
        if (c.exported)
            ASSERT_TRUE(t.ExportValuesToFile(file, c.loaded, c.useSlots));
        else
            zctest::WriteFileBytes(file, c.text);
        ASSERT_TRUE(t.ImportValuesFromFile(file, true, c.useSlots));
        EXPECT_EQ(t.GetSlotID(0), c.slot1);
        EXPECT_EQ(t.GetSlotID(1), c.slot2);
        EXPECT_EQ(t.GetSlotID(2), 4); // the record without number takes no part
        // Columns missing from the compiler's rows, parameter 51 and the description, survive the
        // import.
        EXPECT_EQ(t.GetToolParam(0, 51), 9.0);
        EXPECT_EQ(t.GetDescription(0), QStringLiteral("flat"));
    }

    // The tool in the spindle with no slot stays without one, its values taken.
    TNGCTools t;
    FillSmallTable(t);
    // Tool 2 has no slot and is exported as the loaded tool. The import restores its length of
    // 40.125 from the file but gives it no slot.
    ASSERT_TRUE(t.ExportValuesToFile(file, 2, true));
    t.SetOffsetZ(1, 1);
    ASSERT_TRUE(t.ImportValuesFromFile(file, true, true));
    EXPECT_EQ(t.GetSlotID(1), 0);
    EXPECT_EQ(t.GetOffsetZ(1), 40.125);
}

TEST(NGCTools, ImportRowsAndFailures) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("rows"));
    const QString file = dir + QStringLiteral("/board.tol.new");
    // A line of only a space and a tab still ends the header.
    const QByteArray header = "Slot\tToolId\r\n \t\r\n";
    const struct {
        const char* what;
        QByteArray text;
        bool ignoreNew;
        bool ok;
        int count;
        double diameterOfTool9; // -1: no tool 9
    } cases[] = {
        {"new tool added",
         header + "4\t\t9\t\t2\t\t1.5\t\t0\t\t0\t\t7\t\t0\t\t0\t\t0   trailing text\r\n\r\n", false, true, 4,
         1.5},
        {"new tool ignored", header + "4 9 2 1.5 0 0 7 0 0 0\r\n", true, true, 3, -1},
        {"tool 0 skipped", header + "4 0 2 1.5 0 0 7 0 0 0\r\n", false, true, 3, -1},
        {"nine fields", header + "4 9 2 1.5 0 0 7 0 0 0\r\n1 1 1 1 1 1 1 1 1\r\n", false, false, 3, -1},
        {"bad number", header + "4 9 2 1,5 0 0 7 0 0 0\r\n", false, false, 3, -1},
        {"no empty line", "4 9 2 1.5 0 0 7 0 0 0\r\n", false, true, 3, -1},
        {"utf-8 mark", "\xEF\xBB\xBFhead\n\n4 9 2 2.5 0 0 7 0 0 0\n", false, true, 4, 2.5},
    };
    // A row needs ten numbers separated by any run of spaces or tabs; text after the tenth is
    // ignored. LF endings and a UTF-8 byte-order mark are accepted. A nine-field row or a comma
    // decimal fails the whole import and leaves the table as it was, even when a valid row came
    // before it.
    for (const auto& c : cases) {
        TNGCTools t;
        FillSmallTable(t);
        TNGCTools before;
        before.Assign(t);
        zctest::WriteFileBytes(file, c.text);
        EXPECT_EQ(t.ImportValuesFromFile(file, c.ignoreNew, true), c.ok) << c.what;
        EXPECT_EQ(t.Count(), c.count) << c.what;
        const int i = t.GetToolIndex(9);
        if (c.diameterOfTool9 < 0) {
            EXPECT_EQ(i, -1) << c.what;
            EXPECT_TRUE(t.IsEqualTo(before)) << c.what;
        } else {
            // A new row adds a record with the file's slot 4, type 2 read as
            // ngctty_BallNoseEndMill, length 7 and an empty description. ignoreNew drops it, and
            // tool number 0 is skipped.
            ASSERT_GE(i, 0) << c.what;
            EXPECT_EQ(t.GetDiameter(i), c.diameterOfTool9);
            EXPECT_EQ(t.GetSlotID(i), 4);
            EXPECT_EQ(t.GetToolType(i), ngctty_BallNoseEndMill);
            EXPECT_EQ(t.GetOffsetZ(i), 7.0);
            EXPECT_TRUE(t.GetDescription(i).isEmpty());
        }
    }
    TNGCTools t;
    // A missing file returns false.
    EXPECT_FALSE(t.ImportValuesFromFile(dir + QStringLiteral("/none.tol"), false, true));
}

TEST(NGCTools, MementoEmbedding) {
    TNGCTools t;
    FillSmallTable(t);
    // The table is written under a node named compile_info and read back equal. A null memento
    // fails in both directions.
    IMementoPtr root = CreateMemento(QStringLiteral("compile_info"));
    ASSERT_TRUE(t.SaveToMemento(root));
    TNGCTools back;
    ASSERT_TRUE(back.LoadFromMemento(root));
    EXPECT_TRUE(back.IsEqualTo(t));
    EXPECT_FALSE(back.LoadFromMemento(nullptr));
    EXPECT_FALSE(t.SaveToMemento(nullptr));
}

} // namespace

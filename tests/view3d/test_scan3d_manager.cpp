/*
 * Exercises TScan3DManager on acquired scan samples held in its column store. It covers zig-zag
 * removal, the versioned text point file (writing, reading, encodings, rounding and refusals),
 * Assign and Init, line filters and height interpolation, regrouping samples into grid lines, mesh
 * building and colouring, handing the mesh to a scene view from a worker thread, and writing three
 * STL files with offsets. Small helpers fill and read back a column and do raw file I/O.
 * SetFixtureFields and FixtureLines describe one hand-written point file that several tests share
 * as their expected output or their input. Stored coordinates are integers at 1000 per millimetre
 * of the file and mesh values.
 */
#include "osScan3DManager.h"
#include "osScan3DSceneView.h"

#include "osAnsiText.h"
#include "osMainThread.h"
#include "osSTLReader.h"
#include "osToolPathManagerTypes.h"
#include "ZcTestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

namespace {

// Builds one sample from its three integer coordinates; 1500 is written as 1.500 in the point
// file.
TScan3DBlockData S(int32_t X, int32_t Y, int32_t Z) {
    return TScan3DBlockData{X, Y, Z};
}

// Copies the rows of one column in store order, so a whole column can be compared to an expected
// vector at once.
std::vector<TScan3DBlockData> Column(TScan3DManager& m, int32_t Col = 0) {
    std::vector<TScan3DBlockData> out;
    for (int32_t r = 0; r < m.ScanData()->CountRows(Col); ++r)
        out.push_back(*m.ScanData()->Data(Col, r));
    return out;
}

// Appends each sample to one column through AddData. The store drops a sample that repeats the
// previous one, so a column can end up shorter than Samples.
void Fill(TScan3DManager& m, const std::vector<TScan3DBlockData>& Samples, int32_t Col = 0) {
    for (const TScan3DBlockData& s : Samples)
        m.ScanData()->AddData(Col, s);
}

QByteArray ReadAll(const QString& FileName) {
    QFile f(FileName);
    // An unreadable file gives an empty array, so a later comparison fails instead of the test
    // stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The point file's text, dated at a fixed time.
QString Text(TScan3DManager& M) {
    QByteArray bytes;
    // A fixed date makes the texts of two managers comparable, and no file is written.
    EXPECT_TRUE(M.AcquiredDataBytes(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), bytes));
    // The bytes are decoded as Windows-1252, the code page the point file is written in.
    return AnsiBytesToText(bytes);
}

bool WriteAll(const QString& FileName, const QByteArray& Data) {
    QFile f(FileName);
    // True only if the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(Data) == Data.size();
}

// ---- zig-zag removal -------------------------------------------------------------------

TEST(Scan3DManager, ZigZagRemovalPutsEveryLineForwards) {
    // Axis 0 means lines run along X and share a Y; axis 1 means they run along Y and share an X.
    // For example, the Y = 5 line in the second case runs from 10 to 0 and is reversed to 0, 10.
    struct TCase {
        const char* Name;
        int8_t Axis;
        std::vector<TScan3DBlockData> In, Out;
    };
    // clang-format off
    const TCase cases[] = {
        {"forward line unchanged", 0,
         {S(0, 0, 1), S(10, 0, 2), S(20, 0, 3)},
         {S(0, 0, 1), S(10, 0, 2), S(20, 0, 3)}},
        {"backward second line reversed", 0,
         {S(0, 0, 1), S(10, 0, 2), S(10, 5, 3), S(0, 5, 4)},
         {S(0, 0, 1), S(10, 0, 2), S(0, 5, 4), S(10, 5, 3)}},
        {"last line reversed too", 0,
         {S(20, 0, 1), S(10, 0, 2), S(0, 0, 3)},
         {S(0, 0, 3), S(10, 0, 2), S(20, 0, 1)}},
        {"one-sample lines left alone", 0,
         {S(5, 0, 1), S(3, 5, 2), S(9, 10, 3), S(1, 10, 4)},
         {S(5, 0, 1), S(3, 5, 2), S(1, 10, 4), S(9, 10, 3)}},
        {"along Y the lines share X", 1,
         {S(0, 0, 1), S(0, 10, 2), S(5, 10, 3), S(5, 0, 4), S(9, 0, 5)},
         {S(0, 0, 1), S(0, 10, 2), S(5, 0, 4), S(5, 10, 3), S(9, 0, 5)}},
        // Only the ends decide: a line that ends above its start stays as it is.
        {"ends decide", 0,
         {S(0, 0, 1), S(30, 0, 2), S(10, 0, 3), S(20, 0, 4)},
         {S(0, 0, 1), S(30, 0, 2), S(10, 0, 3), S(20, 0, 4)}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        // A fresh manager per case keeps the samples of one case out of the next.
        TScan3DManager m;
        m.ScanAxis = c.Axis;
        Fill(m, c.In);
        EXPECT_TRUE(m.RemoveScanDataZigZagAfterAcquiring()) << c.Name;
        EXPECT_EQ(Column(m), c.Out) << c.Name;
    }
}

// Only one filled column 0 with axis 0 or 1 is accepted. An empty store, a second column, a sample
// only in column 1, or axis 2 are all refused.
TEST(Scan3DManager, ZigZagRemovalRefusesAnythingButOneFilledColumnAndAxisXOrY) {
    TScan3DManager empty;
    EXPECT_FALSE(empty.RemoveScanDataZigZagAfterAcquiring());

    TScan3DManager twoColumns;
    Fill(twoColumns, {S(10, 0, 0), S(0, 0, 0)});
    Fill(twoColumns, {S(0, 5, 0)}, 1);
    EXPECT_FALSE(twoColumns.RemoveScanDataZigZagAfterAcquiring());
    // A refusal leaves the samples exactly as they were, still running backwards.
    EXPECT_EQ(Column(twoColumns), (std::vector{S(10, 0, 0), S(0, 0, 0)}));

    TScan3DManager secondColumnOnly;
    Fill(secondColumnOnly, {S(0, 5, 0)}, 1);
    EXPECT_FALSE(secondColumnOnly.RemoveScanDataZigZagAfterAcquiring());

    TScan3DManager axisZ;
    axisZ.ScanAxis = 2;
    Fill(axisZ, {S(10, 0, 0), S(0, 0, 0)});
    EXPECT_FALSE(axisZ.RemoveScanDataZigZagAfterAcquiring());
    EXPECT_EQ(Column(axisZ), (std::vector{S(10, 0, 0), S(0, 0, 0)}));
}

// ---- point file ------------------------------------------------------------------------

void SetFixtureFields(TScan3DManager& m) {
    // Every field gets a distinct value, so a swapped key or a lost sign shows up in the fixture
    // comparison. The é must survive the Windows-1252 code page, and the spaces in the order code
    // are expected to disappear in the file ("ZC100-B").
    TCNCSystemInfo si;
    si.CNCControlSoftware = QStringLiteral("Zelvane CNC \u00e9");
    si.CNCCoreVersion = QStringLiteral("2.1");
    si.FirmwareVersion = QStringLiteral("5.0.7");
    si.FirmwareVersionTag = QStringLiteral("r7");
    si.FirmwareInterfaceLevel = QStringLiteral("12");
    si.OrderCode = QStringLiteral(" ZC 100 - B ");
    si.CustomerID = QStringLiteral("C1");
    si.SerialNumber = QStringLiteral("SN9");
    si.PartNumber = QStringLiteral("P2");
    si.CustomizationNumber = QStringLiteral("0");
    si.HardwareVersion = QStringLiteral("H3");
    si.OperativeSystem = QStringLiteral("OS4");
    si.OperativeSystemCRC = QStringLiteral("ABCD");
    si.PLDVersion = QStringLiteral("7");
    m.SetCNCSystemInfo(si);
    // 3723004 is 3723 whole seconds plus 4, which the file shows as 01:02:03; the remainder is not
    // written.
    m.ScanTime = 3723004; // 1 h 2 min 3 s
    m.ScanMode = 3;
    m.ScanAxis = 1;
    m.ScanSizeX = 10000;
    m.ScanSizeY = 20000;
    m.ScanSizeZ = 3000;
    m.ScanResolutionX = 250;
    m.ScanResolutionY = 400;
    m.ScanDataTop = -1500;
    m.ScanOriginX = 101;
    m.ScanOriginY = 102;
    m.ScanOriginZ = -103;
    m.ScanAxisOffsetX = 11;
    m.ScanAxisOffsetY = 12;
    m.ScanAxisOffsetZ = 13;
    m.ScanProbeOffsetX = 21;
    m.ScanProbeOffsetY = 22;
    m.ScanProbeOffsetZ = 23;
    m.ScanProbeTipRadius = 0;
    m.ScanFeedInScanning = 1200;
    m.ScanFeedInRepositioning = 3400;
    m.ScanProbeAxis = 1;
    m.ScanProbeAccDecOverride = 40;
    m.ScanProbeApproachVelocity = 500;
    m.ScanProbeDetachVelocity = 600;
    m.ScanLaserAxis = 0;
    m.ScanLaserOffsetX = 31;
    m.ScanLaserOffsetY = -32;
    m.ScanLaserOffsetZ = 33;
    m.ScanLaserAccDecOverride = 60;
    m.ScanLaserMaxVelInScanning = 2000;
    m.ScanLaserMaxVelInRepositioning = 4000;
    m.ScanLaserAnalogFilterTime = 5;
    m.ScanLaserMeasureCenter = 150;
    m.ScanLaserMeasureAtUpper = 70000;
    m.ScanLaserMeasureAtLower = -60000;
    // The count matches the two-entry tables below; the file writes as many entries as this count
    // says.
    m.ScanLaserLinearizationPoints = 2;
    m.ScanLaserLinearizationPs = {1000, -2000};
    // 65535 is the largest uint16 value, so the M table is checked at its upper end.
    m.ScanLaserLinearizationMs = {65535, 7};
    // -1 becomes -0.001 and 999999 becomes 999.999. Column 1's sample follows column 0's in the
    // file.
    Fill(m, {S(1500, 2250, -3000), S(-1, 0, 999999)});
    Fill(m, {S(10, 20, 30)}, 1);
}

// The point file of SetFixtureFields, line by line; "@DATE@" stands for the writing time.
const char* const FixtureLines[] = {
    "#===",
    "#   3D Cloud of Scanned Points",
    "#",
    "#   MeshLab compatible file",
    "#",
    "#version=3",
    "",
    "#===",
    "#   NC System Info",
    "#",
    "#cnc_control_software=Zelvane CNC \xE9",
    "#cnc_core_version=2.1",
    "#firmware_version=5.0.7",
    "#firmware_version_tag=r7",
    "#firmware_interface_level=12",
    "#order_code=ZC100-B",
    "#customer_id=C1",
    "#serial_number=SN9",
    "#part_number=P2",
    "#customization_number=0",
    "#hardware_version=H3",
    "#operative_system=OS4",
    "#operative_system.crc=ABCD",
    "#pld_version=7",
    "",
    "#===",
    "#   Scan Date/Time",
    "#",
    "@DATE@",
    "#scan_time=01:02:03 (HH:MM:SS)",
    "",
    "#===",
    "#   Scan Settings",
    "#",
    "#scan_mode=3",
    "#scan_axis=1",
    "#scan_size_x=10000",
    "#scan_size_y=20000",
    "#scan_size_z=3000",
    "#scan_resolution_x=250",
    "#scan_resolution_y=400",
    "#scan_data_top=-1500",
    "#scan_origin_x=101",
    "#scan_origin_y=102",
    "#scan_origin_z=-103",
    "#scan_axis_offset_x=11",
    "#scan_axis_offset_y=12",
    "#scan_axis_offset_z=13",
    "#scan_probe_offset_x=21",
    "#scan_probe_offset_y=22",
    "#scan_probe_offset_z=23",
    "#scan_probe_tip_radius=0",
    "#scan_feed_in_scanning=1200",
    "#scan_feed_in_repositioning=3400",
    "",
    "#===",
    "#   Board NC Settings",
    "#",
    "#scan_probe_axis=1",
    "#scan_probe_acc_dec_override=40",
    "#scan_probe_approach_velocity=500",
    "#scan_probe_detach_velocity=600",
    "#scan_laser_axis=0",
    "#scan_laser_offset_x=31",
    "#scan_laser_offset_y=-32",
    "#scan_laser_offset_z=33",
    "#scan_laser_acc_dec_override=60",
    "#scan_laser_max_vel_in_scanning=2000",
    "#scan_laser_max_vel_in_repositioning=4000",
    "#scan_laser_analog_filter_time=5",
    "#scan_laser_measure_center=150",
    "#scan_laser_measure_at_upper=70000",
    "#scan_laser_measure_at_lower=-60000",
    "#scan_laser_linearization_points=2",
    "#scan_laser_linearization_p[01]=1000",
    "#scan_laser_linearization_p[02]=-2000",
    "#scan_laser_linearization_m[01]=65535",
    "#scan_laser_linearization_m[02]=7",
    "",
    "#===",
    "#   Scan Acquired Data as MCS.TCP XYZ",
    "#",
    "#scan_acquired_data[",
    "1.500;2.250;-3.000",
    "-0.001;0.000;999.999",
    "0.010;0.020;0.030",
    "#]",
};

// The fixture as Windows-1252 bytes with CR LF, the date line given.
QByteArray FixtureBytes(const QByteArray& DateLine) {
    QByteArray out;
    // Each line, the last one included, is followed by CR LF; the "@DATE@" placeholder is swapped
    // for the given date line.
    for (const char* line : FixtureLines) {
        out += QByteArray(line) == "@DATE@" ? DateLine : QByteArray(line);
        out += "\r\n";
    }
    return out;
}

TEST(Scan3DManager, PointFileMatchesTheHandWrittenFixture) {
    TScan3DManager m;
    SetFixtureFields(m);
    const QString dir = zctest::MakeSubDir(QStringLiteral("scan_points_fixture"));
    const QString file = dir + QStringLiteral("/scan.txt");
    ASSERT_TRUE(m.SaveAcquiredData(file));
    const QByteArray bytes = ReadAll(file);
    // The writing time is the only line the fixture cannot know.
    const qsizetype at = bytes.indexOf("#scan_date=");
    ASSERT_GE(at, 0);
    // The length is the position of the CR LF after the key, minus the start of the key.
    const QByteArray dateLine = bytes.mid(at, bytes.indexOf("\r\n", at) - at);
    // The date must have a value after the key.
    EXPECT_GT(dateLine.size(), QByteArray("#scan_date=").size());
    EXPECT_EQ(bytes, FixtureBytes(dateLine));
    // Written whole and renamed: no temporary file stays behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("scan.txt")});
}

// A default manager has a linearization count of 0. Its two P entries are therefore not written,
// and the section ends directly with the blank line.
TEST(Scan3DManager, PointFileWithoutLinearisationHasNoTableLines) {
    TScan3DManager m;
    m.ScanLaserLinearizationPs = {5, 6};
    const QString text = Text(m);
    EXPECT_TRUE(text.contains(QStringLiteral("#scan_laser_linearization_points=0\r\n\r\n#===")));
    EXPECT_FALSE(text.contains(QStringLiteral("#scan_laser_linearization_p[")));
    // Reading a count of 0 back empties both tables, even though Ps held two entries before.
    ASSERT_TRUE(m.ParseAcquiredDataText(text));
    EXPECT_TRUE(m.ScanLaserLinearizationPs.empty());
    EXPECT_TRUE(m.ScanLaserLinearizationMs.empty());
}

TEST(Scan3DManager, PointFileFixtureReadsBackIntoTheFields) {
    const QString file = zctest::MakeSubDir(QStringLiteral("scan_points_read")) + QStringLiteral("/scan.txt");
    ASSERT_TRUE(WriteAll(file, FixtureBytes("#scan_date=whenever")));
    TScan3DManager expected;
    SetFixtureFields(expected);
    TScan3DManager m;
    // A value that differs from the file, to show that loading overwrites it.
    m.ScanSizeX = 1; // replaced
    ASSERT_TRUE(m.LoadAcquiredData(file));
    // Everything but the time and the system information, which are not read.
    expected.ScanTime = 0;
    const QString want = Text(expected), got = Text(m);
    // The texts are compared from "#scan_mode=" on, skipping the system info and date/time
    // sections that loading does not fill.
    const auto settings = [](const QString& Text) {
        return Text.mid(Text.indexOf(QStringLiteral("#scan_mode=")));
    };
    EXPECT_EQ(settings(got), settings(want));
    // The file's samples all land in column 0.
    EXPECT_EQ(m.ScanData()->CountCols(), 1);
    // Samples from both columns of the fixture come back in file order in a single column.
    EXPECT_EQ(Column(m), (std::vector{S(1500, 2250, -3000), S(-1, 0, 999999), S(10, 20, 30)}));
    EXPECT_EQ(m.ScanLaserLinearizationMs, (std::vector<uint16_t>{65535, 7}));
    EXPECT_EQ(m.ScanTime, 0);
}

// Equal text in three encodings must load the same way. Windows-1252 has no byte order mark, while
// UTF-8 starts with EF BB BF and UTF-16 LE with FF FE.
TEST(Scan3DManager, PointFileEncodingsAreTakenFromTheByteOrderMark) {
    const QByteArray ansi = FixtureBytes("#scan_date=x");
    const QString text = AnsiBytesToText(ansi);
    struct TCase {
        const char* Name;
        QByteArray Bytes;
    };
    QByteArray utf16le("\xFF\xFE", 2);
    // Each UTF-16 code unit is appended low byte first, which is the little-endian order the mark
    // announces.
    for (const QChar c : text) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    const TCase cases[] = {
        {"Windows-1252", ansi},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE with mark", utf16le},
    };
    const QString file = zctest::MakeSubDir(QStringLiteral("scan_points_enc")) + QStringLiteral("/scan.txt");
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteAll(file, c.Bytes));
        TScan3DManager m;
        EXPECT_TRUE(m.LoadAcquiredData(file)) << c.Name;
        // A negative setting and the sample count confirm that the whole text was read in each
        // encoding.
        EXPECT_EQ(m.ScanLaserOffsetY, -32) << c.Name;
        EXPECT_EQ(m.ScanData()->Count(), 3) << c.Name;
    }
}

// Every refusal leaves the Init fields and an empty store.
TEST(Scan3DManager, PointFileRefusals) {
    // Each case changes the valid fixture text in one place only, so that single change is what
    // must cause the refusal.
    const QString base = AnsiBytesToText(FixtureBytes("#scan_date=x"));
    struct TCase {
        QString Name;
        QString Text;
    };
    // For example, "beyond 32 bits" is 2147484 mm, which is 2147484000 units and above INT32_MAX
    // (2147483647). "Missing M entry" keeps a count of 2 with only m[01] present.
    std::vector<TCase> cases = {
        {"version 2", QString(base).replace("#version=3", "#version=2")},
        {"version 4", QString(base).replace("#version=3", "#version=4")},
        {"no version", QString(base).replace("#version=3", "#revision=3")},
        {"not an integer", QString(base).replace("#scan_size_x=10000", "#scan_size_x=10000.5")},
        {"empty value", QString(base).replace("#scan_origin_z=-103", "#scan_origin_z=")},
        {"mode beyond a byte", QString(base).replace("#scan_mode=3", "#scan_mode=300")},
        {"no start line", QString(base).replace("#scan_acquired_data[", "#scan_acquired_data")},
        {"two fields", QString(base).replace("1.500;2.250;-3.000", "1.500;2.250")},
        {"four fields", QString(base).replace("1.500;2.250;-3.000", "1.500;2.250;3;4")},
        {"comma decimal", QString(base).replace("1.500;2.250;-3.000", "1,500;2.250;-3.000")},
        {"exponent", QString(base).replace("1.500;2.250;-3.000", "1e3;2.250;-3.000")},
        {"empty field", QString(base).replace("1.500;2.250;-3.000", "1.500;;-3.000")},
        {"beyond 32 bits", QString(base).replace("1.500;2.250;-3.000", "2147484;0;0")},
        {"missing M entry", QString(base).replace("#scan_laser_linearization_m[02]=7", "")},
    };
    // Each listed key taken away alone.
    const QStringList lines = base.split(QStringLiteral("\r\n"));
    // Generates one case per "#scan_" key line, leaving out the sample start line and the date and
    // time lines. Those last two are not required.
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("#scan_")) || line.startsWith(QStringLiteral("#scan_acquired")) ||
            line.startsWith(QStringLiteral("#scan_date")) || line.startsWith(QStringLiteral("#scan_time")))
            continue;
        QStringList without = lines;
        // removeAll would also drop a duplicate of the line; every key in the fixture appears
        // once.
        without.removeAll(line);
        cases.push_back({QStringLiteral("without ") + line, without.join(QStringLiteral("\r\n"))});
    }
    // Guards the generator: if the key prefix stopped matching, the explicit cases alone would not
    // reach this size.
    ASSERT_GT(cases.size(), 40u);
    for (const TCase& c : cases) {
        TScan3DManager m;
        // Starting from a changed field and a stored sample shows that a refusal resets both.
        m.ScanSizeX = 1;
        m.ScanData()->AddData(0, S(1, 2, 3));
        EXPECT_FALSE(m.ParseAcquiredDataText(c.Text)) << c.Name.toStdString();
        // 7000 and mode 1 are the Init values, so a refusal leaves the defaults rather than a
        // partly read file.
        EXPECT_EQ(m.ScanSizeX, 7000) << c.Name.toStdString();
        EXPECT_EQ(m.ScanMode, 1) << c.Name.toStdString();
        EXPECT_EQ(m.ScanData()->Count(), 0) << c.Name.toStdString();
    }
    TScan3DManager missing;
    EXPECT_FALSE(missing.LoadAcquiredData(QStringLiteral("/nonexistent/scan.txt")));
}

// Samples are rounded to the nearest thousandth, with ties going to the even neighbour. For
// example, 0.0005 gives 0, 0.0015 gives 2, 0.0025 gives 2 and -.0035 gives -4. Above a tie,
// 0.00051 gives 1. Spaces, a plus sign and the forms ".5" and "5." are accepted, and the int32
// limits themselves are accepted.
TEST(Scan3DManager, PointFileSampleLinesRoundHalfToEven) {
    struct TCase {
        const char* Line;
        TScan3DBlockData Sample;
    };
    // clang-format off
    const TCase cases[] = {
        {" 1.5 ; 2.25 ;  -3.0004 ", S(1500, 2250, -3000)},
        {"0.0005;0.0015;0.0025",    S(0, 2, 2)},
        {"-0.0005;-0.0015;-0.0025", S(0, -2, -2)},
        {"0.00051;1.00049;+7",      S(1, 1000, 7000)},
        {".5;5.;-.0035",            S(500, 5000, -4)},
        {"2147483.647;0;-2147483.648", S(2147483647, 0, -2147483647 - 1)},
    };
    // clang-format on
    const QString head = AnsiBytesToText(FixtureBytes("#scan_date=x"));
    const QString start = QStringLiteral("#scan_acquired_data[\r\n");
    for (const TCase& c : cases) {
        QString text =
            head.left(head.indexOf(start) + start.size()) + QLatin1String(c.Line) + QStringLiteral("\r\n");
        TScan3DManager m;
        ASSERT_TRUE(m.ParseAcquiredDataText(text)) << c.Line;
        ASSERT_EQ(m.ScanData()->Count(), 1) << c.Line;
        EXPECT_EQ(*m.ScanData()->Data(0, 0), c.Sample) << c.Line;
    }
}

TEST(Scan3DManager, PointFileSkipsCommentsAndReadsPastTheEndMarker) {
    const QString head = AnsiBytesToText(FixtureBytes("#scan_date=x"));
    const QString start = QStringLiteral("#scan_acquired_data[\r\n");
    const QString text = head.left(head.indexOf(start) + start.size()) +
                         QStringLiteral("1;1;1\r\n  \r\n1;1;1\r\n2;2;2 # note\r\n#]\r\n3;3;3\r\n");
    TScan3DManager m;
    ASSERT_TRUE(m.ParseAcquiredDataText(text));
    // The repeat is dropped as the store drops it; the commented line is skipped.
    EXPECT_EQ(Column(m), (std::vector{S(1000, 1000, 1000), S(3000, 3000, 3000)}));
}

TEST(Scan3DManager, PointFileSaveAndLoadAgreeAndAFailedSaveWritesNothing) {
    TScan3DManager m;
    SetFixtureFields(m);
    const QString dir = zctest::MakeSubDir(QStringLiteral("scan_points_round"));
    ASSERT_TRUE(m.SaveAcquiredData(dir + QStringLiteral("/a.txt")));
    TScan3DManager back;
    ASSERT_TRUE(back.LoadAcquiredData(dir + QStringLiteral("/a.txt")));
    EXPECT_EQ(back.ScanOriginZ, -103);
    EXPECT_EQ(back.ScanLaserLinearizationPs, (JZW_LONG_DynArray{1000, -2000}));
    EXPECT_EQ(back.ScanData()->Count(), 3);

    // The directory does not exist, so the save fails.
    EXPECT_FALSE(m.SaveAcquiredData(dir + QStringLiteral("/missing/a.txt")));
    // A character the code page cannot hold fails the save rather than changing the text.
    TCNCSystemInfo si = m.CNCSystemInfo();
    // A CJK character has no Windows-1252 byte.
    si.SerialNumber = QStringLiteral("\u4e00");
    m.SetCNCSystemInfo(si);
    EXPECT_FALSE(m.SaveAcquiredData(dir + QStringLiteral("/b.txt")));
    // A failed save leaves no file under the target name.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/b.txt")));
}

// A table shorter than its count writes zeros for the missing entries; Assign copies the count.
TEST(Scan3DManager, AssignCopiesFieldsStoreAndTablesToTheCount) {
    // The count is raised to 3 while the tables keep 2 entries, to show Assign padding the tables
    // with zeros.
    TScan3DManager source;
    SetFixtureFields(source);
    source.SetScanMeshColorMode(sccm_FullSpectrum);
    source.ScanLaserLinearizationPoints = 3;
    TScan3DManager copy;
    copy.Assign(source);
    EXPECT_EQ(copy.ScanLaserLinearizationPs, (JZW_LONG_DynArray{1000, -2000, 0}));
    EXPECT_EQ(copy.ScanLaserLinearizationMs, (std::vector<uint16_t>{65535, 7, 0}));
    EXPECT_EQ(copy.ScanMeshColorMode(), sccm_FullSpectrum);
    EXPECT_EQ(copy.ScanData()->CountCols(), 2);
    // The copy's sample has a different address from the source's, so the store is copied rather
    // than shared.
    EXPECT_NE(copy.ScanData()->Data(0, 0), source.ScanData()->Data(0, 0));
    const QString a = Text(source), b = Text(copy);
    EXPECT_EQ(a, b);
    // The source, with its short tables, writes a zero for the third M entry.
    EXPECT_TRUE(a.contains(QStringLiteral("#scan_laser_linearization_m[03]=0\r\n")));

    // Init restores the default settings but keeps the samples and the colour mode.
    copy.Init();
    EXPECT_EQ(copy.ScanMode, 1);
    EXPECT_EQ(copy.ScanLaserMeasureAtLower, -80000);
    EXPECT_EQ(copy.ScanData()->Count(), 3); // Init keeps the store
    EXPECT_EQ(copy.ScanMeshColorMode(), sccm_FullSpectrum);
    // Mode 7 is not accepted, and the previous mode stays.
    copy.SetScanMeshColorMode(TScanColorMode(7));
    EXPECT_EQ(copy.ScanMeshColorMode(), sccm_FullSpectrum);
}

// ---- filters and line heights ----------------------------------------------------------

TEST(Scan3DManager, FilterWindows) {
    // clang-format off
    const int windows[17] = {0, 2, 4, 6, 8, 10, 12, 16, 20, 2, 3, 4, 5, 6, 7, 12, 20};
    // clang-format on
    for (int mode = 0; mode < 17; ++mode)
        EXPECT_EQ(ScannedFilterWindow(TScannedFilterMode(mode)), windows[mode]) << mode;
    // A mode past the table gives window 0, the same as no filtering.
    EXPECT_EQ(ScannedFilterWindow(TScannedFilterMode(17)), 0);
}

// Each filter is a trailing or centred mean over the mode's window. Every mean is truncated
// towards zero.
TEST(Scan3DManager, FiltersAverageTheUnfilteredHeights) {
    struct TCase {
        TScannedFilterMode Mode;
        std::vector<int32_t> In, Out;
    };
    // clang-format off
    const TCase cases[] = {
        {scfm_None,       {0, 10, 20, 30, 40}, {0, 10, 20, 30, 40}},
        {scfm_SMA_Lowest, {0, 10, 20, 30, 40}, {0, 5, 15, 25, 35}},
        {scfm_SMA_Lowest, {-1, -2, -4},        {-1, -1, -3}},        // truncated towards zero
        {scfm_SMA_Normal, {6, 0, 0, 0, 0, 0, 0}, {6, 3, 2, 1, 1, 1, 0}}, // window 6
        {scfm_CMA_Lowest, {0, 10, 20, 30, 40}, {0, 10, 20, 30, 37}},
        // Window 4: the leading mean shortens near both ends.
        {scfm_CMA_Normal, {8, 0, 0, 0, 0, 0, 0, 8}, {8, 2, 1, 1, 1, 1, 2, 5}},
        {scfm_CMA_Lowest, {-3, 0},             {-3, 0}},             // -0.75 truncated once
        {scfm_SMA_Insane, {}, {}},
    };
    // clang-format on
    for (const TCase& c : cases) {
        std::vector<int32_t> h = c.In;
        // FilterLineHeights filters the vector in place; an empty vector stays empty.
        FilterLineHeights(h, c.Mode);
        EXPECT_EQ(h, c.Out) << int(c.Mode);
    }
}

// Between two samples the height is interpolated linearly with 64-bit products and truncated
// towards zero. Targets before the first sample or beyond the last take the end height.
TEST(Scan3DManager, LineHeightInterpolatesIn64BitsTowardsZero) {
    struct TCase {
        std::vector<int32_t> Coords, Heights;
        int32_t Target, Height;
    };
    // clang-format off
    const TCase cases[] = {
        {{0, 10, 20}, {1, 2, 3},  -5, 1},   // before the first: the first height
        {{0, 10, 20}, {1, 2, 3},  10, 2},   // on a sample
        {{0, 10, 20}, {1, 2, 3},  25, 3},   // beyond the last: the last height
        {{0, 3},      {0, -10},    1, -3},  // -3.33 truncated towards zero
        {{0, 3},      {0, -10},    2, -6},
        {{0, 3},      {0, 10},     2, 6},
        {{0, 4},      {7, 7},      1, 7},   // equal heights
        // Sparse line, tall step: the product is 2e12.
        {{0, 2000000}, {0, 2000000}, 1000000, 1000000},
        {{-1000000, 1000000}, {-2000000000, 2000000000}, 0, 0},
        {{-1000000, 1000000}, {-2000000000, 2000000000}, 500000, 1000000000},
        // The first sample at or beyond the target counts, not the nearest.
        {{0, 30, 10, 40}, {0, 30, 100, 40}, 20, 20},
    };
    // clang-format on
    for (const TCase& c : cases)
        EXPECT_EQ(LineHeightAt(c.Coords, c.Heights, c.Target), c.Height) << c.Target;
}

// ---- regrouping and mesh ---------------------------------------------------------------

// A probe-mode manager over a grid of CellsX x CellsY cells of Step micrometres at (Ox, Oy),
// lines along X.
void SetGrid(TScan3DManager& m, int32_t Ox, int32_t Oy, int32_t CellsX, int32_t CellsY, int32_t Step) {
    m.ScanMode = 1;
    m.ScanAxis = 0;
    m.ScanOriginX = Ox + 5;
    m.ScanOriginY = Oy + 7;
    m.ScanProbeOffsetX = 5;
    m.ScanProbeOffsetY = 7;
    m.ScanSizeX = CellsX * Step;
    // With CellsY = 2 there are three lines, at Oy, Oy + Step and Oy + 2 * Step.
    m.ScanSizeY = CellsY * Step;
    m.ScanResolutionX = Step;
    m.ScanResolutionY = Step;
}

TEST(Scan3DManager, RegroupingPutsEachLineInItsColumn) {
    TScan3DManager m;
    SetGrid(m, 1000, 2000, 2, 2, 500);
    // Lines -1 and 3 lie outside the grid of lines 0 to 2.
    Fill(m, {S(1000, 1500, 9), S(1000, 2000, 1), S(1500, 2000, 2), S(1500, 3000, 3), S(1000, 3000, 4),
             S(1000, 2500, 5), S(1000, 3500, 9)});
    TScan3DBlockDataStorage lines;
    ASSERT_TRUE(m.RegroupByLines(lines));
    EXPECT_EQ(lines.CountCols(), 3);
    EXPECT_EQ(lines.CountRows(0), 2);
    EXPECT_EQ(lines.CountRows(1), 1);
    EXPECT_EQ(lines.CountRows(2), 2);
    EXPECT_EQ(*lines.Data(2, 1), S(1000, 3000, 4));

    // Laser modes take the laser offsets instead of the probe's.
    TScan3DManager laser;
    SetGrid(laser, 0, 0, 2, 2, 500);
    laser.ScanMode = 2;
    laser.ScanOriginY = 100;
    laser.ScanLaserOffsetY = 400;
    Fill(laser, {S(0, 500, 1), S(0, 1000, 2)});
    // The same storage is reused, and the earlier regrouping's lines do not remain in it.
    ASSERT_TRUE(laser.RegroupByLines(lines));
    EXPECT_EQ(lines.CountRows(0), 1);
    EXPECT_EQ(lines.CountRows(1), 1);
}

TEST(Scan3DManager, RegroupingAndMeshRefusals) {
    struct TCase {
        const char* Name;
        std::function<void(TScan3DManager&)> Set;
    };
    const TCase cases[] = {
        {"off the grid steps",
         [](TScan3DManager& m) {
             // Y 250 lies halfway between two 500-unit lines.
             Fill(m, {S(0, 0, 1), S(0, 250, 2)});
         }},
        {"two columns",
         [](TScan3DManager& m) {
             Fill(m, {S(0, 0, 1)});
             Fill(m, {S(0, 0, 1)}, 1);
         }},
        {"empty", [](TScan3DManager&) {}},
        {"axis 2",
         [](TScan3DManager& m) {
             m.ScanAxis = 2;
             Fill(m, {S(0, 0, 1)});
         }},
        {"resolution X 0",
         [](TScan3DManager& m) {
             m.ScanResolutionX = 0;
             Fill(m, {S(0, 0, 1)});
         }},
        {"resolution Y -5",
         [](TScan3DManager& m) {
             m.ScanResolutionY = -5;
             Fill(m, {S(0, 0, 1)});
         }},
        {"cells over the budget",
         [](TScan3DManager& m) {
             // 2000 by 1001 cells is 2,002,000 cells, which exceeds the 2,000,000-cell budget.
             m.ScanResolutionX = 1;
             m.ScanResolutionY = 1;
             m.ScanSizeX = 2000;
             m.ScanSizeY = 1001;
             Fill(m, {S(0, 0, 1)});
         }},
    };
    for (const TCase& c : cases) {
        TScan3DManager m;
        SetGrid(m, 0, 0, 2, 2, 500);
        c.Set(m);
        TScan3DBlockDataStorage lines;
        // The output starts with a sample, to show that a refusal also empties it.
        lines.AddData(0, S(9, 9, 9));
        EXPECT_FALSE(m.RegroupByLines(lines)) << c.Name;
        EXPECT_EQ(lines.Count(), 0) << c.Name;
        EXPECT_EQ(lines.CountCols(), 0) << c.Name;
        TScanMeshBuild build;
        EXPECT_FALSE(m.BuildMesh(scfm_None, build)) << c.Name;
        EXPECT_TRUE(build.Mesh.Vertices.empty()) << c.Name;
    }
    // The budget of 2,000,000 cells itself is allowed, one cell more is not.
    TScan3DManager m;
    m.ScanResolutionX = m.ScanResolutionY = 1;
    m.ScanSizeX = 2000;
    m.ScanSizeY = 1000;
    int32_t nx = 0, ny = 0;
    // 2000 by 1000 cells is exactly the budget.
    EXPECT_TRUE(m.MeshGrid(nx, ny));
    EXPECT_EQ(int64_t(nx) * ny, 2000000);
    m.ScanSizeX = 666667;
    m.ScanSizeY = 3;
    EXPECT_FALSE(m.MeshGrid(nx, ny));
    // Even when the grid is refused, nx and ny still hold the counts: 666667 by 3 is 2,000,001.
    EXPECT_EQ(int64_t(nx) * ny, 2000001);
}

// The z of a vertex at grid position (a, b).
using THeights = std::map<std::pair<int, int>, float>;

// Every vertex of the mesh lies on a grid node and has that node's height.
void ExpectVerticesOnNodes(const TScanMeshBuild& Build, float Ox, float Oy, float Step,
                           const THeights& Heights) {
    const TGLMeshObject& mesh = Build.Mesh;
    // Each cell has its own 6 vertices, for two triangles that share no vertex.
    ASSERT_EQ(mesh.Vertices.size(), size_t(Build.CellsX) * Build.CellsY * 6);
    for (size_t v = 0; v < mesh.Vertices.size(); ++v) {
        const QVector3D& p = mesh.Vertices[v];
        // The vertex is snapped to the nearest grid index by rounding (x - Ox) / Step. That index
        // then looks up the expected height in millimetres.
        const int a = int(std::lround((p.x() - Ox) / Step));
        const int b = int(std::lround((p.y() - Oy) / Step));
        const auto it = Heights.find({a, b});
        ASSERT_NE(it, Heights.end()) << "vertex " << v << " at node " << a << ", " << b;
        EXPECT_FLOAT_EQ(p.z(), it->second) << "vertex " << v << " at node " << a << ", " << b;
    }
}

TEST(Scan3DManager, MeshCellsAndTheNodeToVertexRule) {
    TScan3DManager m;
    // 3 by 2 cells of 500 at (1000, 2000): node X runs 1000..2500 and node Y runs 2000..3000.
    SetGrid(m, 1000, 2000, 3, 2, 500);
    // Line 0 backwards (zig-zag), line 1 with one sample, line 2 between the nodes.
    // clang-format off
    Fill(m, {S(2500, 2000, 30), S(2000, 2000, 20), S(1500, 2000, 10), S(1000, 2000, 0),
             S(1700, 2500, 77),
             S(1250, 3000, 100), S(2250, 3000, 200)});
    // clang-format on
    ASSERT_TRUE(m.RemoveScanDataZigZagAfterAcquiring());
    TScanMeshBuild build;
    ASSERT_TRUE(m.BuildMesh(scfm_None, build));
    EXPECT_EQ(build.CellsX, 3);
    EXPECT_EQ(build.CellsY, 2);
    // clang-format off
    const THeights heights = {
        {{0, 0}, 0.000f}, {{1, 0}, 0.010f}, {{2, 0}, 0.020f}, {{3, 0}, 0.030f},
        {{0, 1}, 0.077f}, {{1, 1}, 0.077f}, {{2, 1}, 0.077f}, {{3, 1}, 0.077f},
        // before the first sample, interpolated twice, beyond the last
        {{0, 2}, 0.100f}, {{1, 2}, 0.125f}, {{2, 2}, 0.175f}, {{3, 2}, 0.200f},
    };
    // clang-format on
    ExpectVerticesOnNodes(build, 1.0f, 2.0f, 0.5f, heights);
    // Cell (j, i) owns vertices 6 (i nx + j) .. + 5 in the order of its two triangles.
    const QVector3D* cell = &build.Mesh.Vertices[6 * (1 * 3 + 2)];
    const float corners[6][2] = {{2.0f, 2.5f}, {2.5f, 2.5f}, {2.5f, 3.0f},
                                 {2.5f, 3.0f}, {2.0f, 3.0f}, {2.0f, 2.5f}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(cell[k].x(), corners[k][0]) << k;
        EXPECT_FLOAT_EQ(cell[k].y(), corners[k][1]) << k;
    }
    // One normal per triangle, all facing up.
    ASSERT_EQ(build.Mesh.FaceNormals.size(), size_t(3 * 2 * 2));
    for (const QVector3D& n : build.Mesh.FaceNormals)
        EXPECT_GT(n.z(), 0.9f);
    EXPECT_TRUE(build.Mesh.Colors.empty()); // fixed colour
}

TEST(Scan3DManager, MeshLinesAlongYAndLinesWithoutSamples) {
    TScan3DManager m;
    SetGrid(m, 0, 0, 2, 2, 1000);
    // Set after SetGrid, so lines run along Y at node X 0, 1000 and 2000.
    m.ScanAxis = 1;
    m.ScanDataTop = -4000;
    // Lines run along Y at X = 0 and X = 2000; the line at X = 1000 has no sample.
    Fill(m, {S(0, 0, 1000), S(0, 2000, 3000), S(2000, 0, 5000)});
    TScanMeshBuild build;
    ASSERT_TRUE(m.BuildMesh(scfm_None, build));
    // clang-format off
    const THeights heights = {
        {{0, 0}, 1.0f},  {{0, 1}, 2.0f},  {{0, 2}, 3.0f},
        {{1, 0}, -4.0f}, {{1, 1}, -4.0f}, {{1, 2}, -4.0f}, // the top of the scan volume
        {{2, 0}, 5.0f},  {{2, 1}, 5.0f},  {{2, 2}, 5.0f},
    };
    // clang-format on
    ExpectVerticesOnNodes(build, 0, 0, 1, heights);
}

TEST(Scan3DManager, MeshFiltersEachLineBeforeTheHeights) {
    TScan3DManager m;
    SetGrid(m, 0, 0, 3, 1, 1000);
    // SMA_Lowest averages pairs: 0, 500, 1500, 2500. The mesh shows these filtered values, so
    // filtering happens before the node heights are taken. Row 1 has no line samples and gets 0
    // here.
    Fill(m, {S(0, 0, 0), S(1000, 0, 1000), S(2000, 0, 2000), S(3000, 0, 3000)});
    TScanMeshBuild build;
    ASSERT_TRUE(m.BuildMesh(scfm_SMA_Lowest, build));
    const THeights heights = {{{0, 0}, 0.0f}, {{1, 0}, 0.5f}, {{2, 0}, 1.5f}, {{3, 0}, 2.5f},
                              {{0, 1}, 0.0f}, {{1, 1}, 0.0f}, {{2, 1}, 0.0f}, {{3, 1}, 0.0f}};
    ExpectVerticesOnNodes(build, 0, 0, 1, heights);
}

TEST(Scan3DManager, MeshSmallerThanOneStepStillHasOneCell) {
    TScan3DManager m;
    SetGrid(m, 0, 0, 1, 1, 1000);
    // A size below one step (400 of 1000) and a size of 0 are both still given one cell.
    m.ScanSizeX = 400;
    m.ScanSizeY = 0;
    Fill(m, {S(0, 0, 10)});
    TScanMeshBuild build;
    ASSERT_TRUE(m.BuildMesh(scfm_None, build));
    EXPECT_EQ(build.CellsX, 1);
    EXPECT_EQ(build.CellsY, 1);
    EXPECT_EQ(build.Mesh.Vertices.size(), 6u);
}

TEST(Scan3DManager, MeshColours) {
    TScan3DManager m;
    SetGrid(m, 0, 0, 2, 1, 1000);
    m.SetScanMeshColorMode(sccm_FullSpectrum);
    // The heights span -2 mm to 2 mm, so values 0, 0.5 and 1 fall on the three nodes of row 0:
    // violet, yellow and red.
    Fill(m, {S(0, 0, -2000), S(1000, 0, 0), S(2000, 0, 2000)});
    TScanMeshBuild build;
    ASSERT_TRUE(m.BuildMesh(scfm_None, build));
    const TGLMeshObject& mesh = build.Mesh;
    ASSERT_EQ(mesh.Colors.size(), mesh.Vertices.size());
    // In spectrum mode the colour comes from the vertices, and the material is a neutral grey.
    EXPECT_EQ(ColorToGLColor(build.MaterialColour), (TGLColor{0.8f, 0.8f, 0.8f, 1}));
    const TRGBA violet = ColorToRGBA(SpectrumValueToColor(0), 1);
    const TRGBA yellow = ColorToRGBA(SpectrumValueToColor(0.5), 1);
    const TRGBA red = ColorToRGBA(SpectrumValueToColor(1), 1);
    EXPECT_EQ(violet, (TRGBA{97, 0, 97, 255}));
    EXPECT_EQ(red, (TRGBA{97, 0, 0, 255}));
    for (size_t v = 0; v < mesh.Vertices.size(); ++v) {
        const QVector3D& p = mesh.Vertices[v];
        // Row 1 has no line: start colour; row 0 by height from -2 (violet) to 2 (red).
        const TRGBA expected = p.y() > 0.5f ? violet : p.x() < 0.5f ? violet : p.x() < 1.5f ? yellow : red;
        EXPECT_EQ(mesh.Colors[v], expected) << v;
    }

    // All samples at one height: the range counts as 1 mm and every colour is value 0.
    TScan3DManager flat;
    SetGrid(flat, 0, 0, 2, 1, 1000);
    flat.SetScanMeshColorMode(sccm_FullSpectrum);
    // With no height difference there is no spread to map, so every vertex takes the start colour.
    Fill(flat, {S(0, 0, 500), S(2000, 0, 500), S(0, 1000, 500)});
    ASSERT_TRUE(flat.BuildMesh(scfm_None, build));
    for (const TRGBA& c : build.Mesh.Colors)
        EXPECT_EQ(c, violet);

    // A fixed colour lives in the material, not in the vertices.
    TScan3DManager fixed;
    SetGrid(fixed, 0, 0, 2, 1, 1000);
    // 0x0000FF has its value in the lowest byte, which is red, as the packing test for
    // WavelengthToColor shows.
    fixed.SetScanMeshColor(0x0000FF);
    Fill(fixed, {S(0, 0, 500)});
    ASSERT_TRUE(fixed.BuildMesh(scfm_None, build));
    EXPECT_TRUE(build.Mesh.Colors.empty());
    EXPECT_EQ(ColorToGLColor(build.MaterialColour), (TGLColor{1, 0, 0, 1}));
}

// ---- the scene hand-over ---------------------------------------------------------------

// The scan objects of a scene, the mesh of them returned.
TGLFreeForm* AddScanObjects(TGLScene& Scene, std::unique_ptr<TScan3DSceneView>& View) {
    TScan3DSceneObjects objects;
    objects.Scene = &Scene;
    // Three named children of the scene; the view works through them, and the caller keeps
    // ownership of the view.
    objects.Area = Scene.Objects()->AddNewChild<TGLLines>(QStringLiteral("ScanArea"));
    objects.Mesh = Scene.Objects()->AddNewChild<TGLFreeForm>(QStringLiteral("ScanMesh"));
    objects.Points = Scene.Objects()->AddNewChild<TGLPoints>(QStringLiteral("ScanPoints"));
    View = std::make_unique<TScan3DSceneView>(objects);
    return objects.Mesh;
}

TEST(Scan3DManager, CreateMeshFromAWorkerTouchesTheSceneOnlyOnTheMainThread) {
    TGLScene scene;
    std::unique_ptr<TScan3DSceneView> view;
    TGLFreeForm* mesh = AddScanObjects(scene, view);
    // An off-origin position, so the test can see that CreateMesh puts the mesh back at the
    // origin.
    mesh->SetPosition(1, 2, 3);
    int changes = 0;
    bool offMain = false;
    // Counts scene changes and notes whether any of them ran off the main thread.
    scene.OnChange = [&] {
        ++changes;
        offMain = offMain || !IsMainThread();
    };
    TScan3DManager m;
    SetGrid(m, 0, 0, 2, 2, 1000);
    m.SetScanMeshColor(0x00FF00);
    Fill(m, {S(0, 0, 0), S(2000, 0, 0)});

    std::atomic<bool> done{false};
    bool ok = false;
    // The build runs on a worker while the main thread serves hand-overs; without that serving the
    // worker's scene updates would not run.
    std::thread worker([&] {
        ok = m.CreateMesh(view.get(), true, scfm_None);
        done = true;
    });
    ServeMainThreadHandOversUntil([&] { return done.load(); });
    // Joining before reading ok makes the worker's write visible to this thread.
    worker.join();
    ASSERT_TRUE(ok);
    EXPECT_FALSE(offMain);
    // One batch to clear and hide, one to hand the arrays over and show.
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(mesh->MeshObjects().size(), 1u);
    // 2 by 2 cells times 6 vertices gives 24.
    EXPECT_EQ(mesh->MeshObjects()[0].Vertices.size(), 24u);
    EXPECT_TRUE(mesh->Visible());
    EXPECT_EQ(mesh->Position(), QVector3D(0, 0, 0));
    // 0x00FF00 puts 255 in the middle byte, which is green.
    EXPECT_EQ(mesh->Material().FrontProperties.Diffuse, (TGLColor{0, 1, 0, 1}));

    // A refused build leaves the mesh empty and hidden.
    m.ScanResolutionX = 0;
    // The refusal comes from resolution 0 and is called here on the main thread.
    EXPECT_FALSE(m.CreateMesh(view.get(), true, scfm_None));
    EXPECT_TRUE(mesh->MeshObjects().empty());
    EXPECT_FALSE(mesh->Visible());
    // Without a view there is nothing to build for.
    m.ScanResolutionX = 1000;
    EXPECT_FALSE(m.CreateMesh(nullptr, true, scfm_None));
}

// ---- mesh files ------------------------------------------------------------------------

TEST(Scan3DManager, MeshFileNamesAndOffsets) {
    struct TCase {
        QString Name, Mcs, Wcs;
    };
    // .mcs or .wcs goes before the last suffix of the file name; dots in directory names do not
    // count. With no suffix, it is appended. The third file keeps the given name.
    const TCase names[] = {
        {"/d/scan.stl", "/d/scan.mcs.stl", "/d/scan.wcs.stl"},
        {"/d.x/part.v2.stl", "/d.x/part.v2.mcs.stl", "/d.x/part.v2.wcs.stl"},
        {"/d.x/scan", "/d.x/scan.mcs", "/d.x/scan.wcs"},
    };
    TScan3DManager m;
    for (const TCase& c : names) {
        const auto files = m.MeshFiles(c.Name);
        EXPECT_EQ(files[0].FileName, c.Mcs);
        EXPECT_EQ(files[1].FileName, c.Wcs);
        EXPECT_EQ(files[2].FileName, c.Name);
    }
    m.ScanAxisOffsetX = 1000;
    m.ScanAxisOffsetY = -2000;
    m.ScanAxisOffsetZ = 500;
    m.ScanOriginX = 10000;
    m.ScanOriginY = 20000;
    m.ScanOriginZ = -5000;
    m.ScanLaserOffsetX = 100;
    m.ScanLaserOffsetY = 200;
    m.ScanLaserOffsetZ = 300;
    m.ScanLaserMeasureCenter = 1300;
    struct TModeCase {
        int8_t Mode;
        QVector3D Wcs, Origin;
    };
    // Modes 0 and 1 use no offsets. In modes 2 and 3 the WCS file is shifted by minus the axis
    // offset: (-1000, 2000, 500) / 1000 gives (-1, 2, -0.5). The origin file's X is -(10000 + 100)
    // / 1000 = -10.1.
    const TModeCase modes[] = {
        {0, {0, 0, 0}, {0, 0, 0}},
        {1, {0, 0, 0}, {0, 0, 0}},
        {2, {-1, 2, -0.5f}, {-10.1f, -20.2f, 6}},
        {3, {-1, 2, -0.5f}, {-10.1f, -20.2f, 6}},
    };
    for (const TModeCase& c : modes) {
        m.ScanMode = c.Mode;
        const auto files = m.MeshFiles(QStringLiteral("scan.stl"));
        EXPECT_EQ(files[0].Offset, QVector3D(0, 0, 0)) << int(c.Mode);
        EXPECT_EQ(files[1].Offset, c.Wcs) << int(c.Mode);
        EXPECT_EQ(files[2].Offset, c.Origin) << int(c.Mode);
    }
}

TEST(Scan3DManager, SaveAcquiredMeshWritesThreeBinaryFiles) {
    TGLScene scene;
    std::unique_ptr<TScan3DSceneView> view;
    TGLFreeForm* mesh = AddScanObjects(scene, view);
    TScan3DManager m;
    SetGrid(m, 0, 0, 2, 1, 1000);
    Fill(m, {S(0, 0, 100), S(2000, 0, 300)});
    ASSERT_TRUE(m.CreateMesh(view.get(), false, scfm_None));
    const QString dir = zctest::MakeSubDir(QStringLiteral("scan_mesh_files"));
    // Mode 1 has zero offsets and mode 3 has non-zero ones, and both write over the same three
    // names.
    for (const int8_t mode : {int8_t(1), int8_t(3)}) {
        m.ScanMode = mode;
        m.ScanAxisOffsetZ = 2000;
        m.ScanOriginX = 5000;
        ASSERT_TRUE(m.SaveAcquiredMesh(view->MeshObjects(), dir + QStringLiteral("/scan.stl")));
        const auto files = m.MeshFiles(dir + QStringLiteral("/scan.stl"));
        std::vector<QByteArray> bytes;
        for (const TScanMeshFile& f : files) {
            bytes.push_back(ReadAll(f.FileName));
            TGLMeshObject read;
            // Each file is read back, and each corner must equal the mesh vertex plus that file's
            // offset.
            ASSERT_TRUE(ReadSTLFile(f.FileName, read));
            const std::vector<QVector3D>& v = mesh->MeshObjects()[0].Vertices;
            ASSERT_EQ(read.TriangleCount() * 3, v.size());
            for (size_t k = 0; k < v.size(); ++k)
                EXPECT_EQ(read.Corner(k), v[k] + f.Offset) << k;
        }
        if (mode == 1) {
            // With all offsets zero, the three files are byte-identical.
            EXPECT_EQ(bytes[0], bytes[1]);
            EXPECT_EQ(bytes[0], bytes[2]);
        } else {
            EXPECT_NE(bytes[0], bytes[1]);
            EXPECT_NE(bytes[0], bytes[2]);
        }
    }
    // Both modes wrote over the same three files, leaving no extra ones.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 3);
    // The directory does not exist, so the save fails.
    EXPECT_FALSE(m.SaveAcquiredMesh(view->MeshObjects(), dir + QStringLiteral("/gone/scan.stl")));
}

} // namespace

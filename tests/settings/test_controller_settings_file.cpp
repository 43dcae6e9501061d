// The board settings file: layout, round trip, broken files, the backup copy and
// the element embedded in other documents.

#include "osControllerSettings.h"
#include "osXMLMemento.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <QDir>
#include <QFile>
#include <QString>
#include <random>

namespace {

// Fills every row and array of the set from a Mersenne Twister seeded with the given value, so a
// seed always gives the same set and two seeds almost surely give different ones. The tests use
// this both as data to write and as stale content that a load must overwrite.
void Randomise(TControllerSettings& settings, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> any(std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max());
    // A default-constructed distribution spans the whole uint64_t range, so every 64-bit pattern
    // can come up, including subnormals and negative zero once reinterpreted.
    std::uniform_int_distribution<uint64_t> bits;
    // Any finite double, also those a 15-digit text would not carry back.
    auto anyDouble = [&] {
        // Draws until the pattern is finite, because the comparisons in ExpectEqualSets use ==,
        // and a NaN never equals itself, so the round-trip tests would fail on it.
        for (;;) {
            const uint64_t b = bits(random);
            double d;
            // memcpy reinterprets the 64 bits as a double without breaking strict aliasing.
            std::memcpy(&d, &b, sizeof d);
            if (std::isfinite(d))
                return d;
        }
    };
    for (int i = 0; i < settings.Count(); ++i)
        settings.SetValue(i, any(random));
    for (int i = 0; i < settings.AdvancedParametersCount(); ++i)
        settings.SetAdvancedParameters(i, anyDouble());
    for (int i = 0; i < settings.AUXParametersCount(); ++i)
        settings.SetAUXParameters(i, int16_t(any(random)));
    for (int i = 0; i < settings.PLCParametersCount(); ++i)
        settings.SetPLCParameters(i, i % 2 ? anyDouble() : std::ldexp(double(any(random)), -20));
    for (int i = 0; i < settings.RTCPParametersCount(); ++i)
        settings.SetRTCPParameters(i, double(any(random)) / 1000.0);
    for (int i = 0; i < settings.ScanLaserLinearizationPsCount(); ++i) {
        settings.SetScanLaserLinearizationPs(i, any(random));
        settings.SetScanLaserLinearizationMs(i, int16_t(any(random)));
    }
    for (const char* name : {"AAxisOriginMode", "BAxisOriginMode", "CAxisOriginMode"})
        settings.SetValueByName(name, 0); // any load zeroes them
    // Overwrites PLC slot 0 with 0.1 + 0.2, which is not the double nearest 0.3, so every
    // randomised set holds one value that a short decimal text would not carry back.
    settings.SetPLCParameters(0, 0.1 + 0.2);
}

// Compares version, row count, every row, every array element and the CRC, all with exact ==. Each
// ASSERT leaves this helper at the first mismatch and streams the row name or array index into the
// failure message.
void ExpectEqualSets(const TControllerSettings& a, const TControllerSettings& b) {
    ASSERT_EQ(a.Version(), b.Version());
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i)
        ASSERT_EQ(a.GetValue(i), b.GetValue(i)) << a.GetInfo(i)->Name.data();
    for (int i = 0; i < a.AdvancedParametersCount(); ++i)
        ASSERT_EQ(a.GetAdvancedParameters(i), b.GetAdvancedParameters(i)) << i;
    for (int i = 0; i < a.AUXParametersCount(); ++i)
        ASSERT_EQ(a.GetAUXParameters(i), b.GetAUXParameters(i)) << i;
    for (int i = 0; i < a.PLCParametersCount(); ++i)
        ASSERT_EQ(a.GetPLCParameters(i), b.GetPLCParameters(i)) << i;
    for (int i = 0; i < a.RTCPParametersCount(); ++i)
        ASSERT_EQ(a.GetRTCPParameters(i), b.GetRTCPParameters(i)) << i;
    for (int i = 0; i < a.ScanLaserLinearizationPsCount(); ++i) {
        ASSERT_EQ(a.GetScanLaserLinearizationPs(i), b.GetScanLaserLinearizationPs(i)) << i;
        ASSERT_EQ(a.GetScanLaserLinearizationMs(i), b.GetScanLaserLinearizationMs(i)) << i;
    }
    // Reached only when every field already matched, so this adds a check that the checksum agrees
    // as well.
    EXPECT_EQ(a.CRC32(), b.CRC32());
}

// Saves a default-constructed set and walks the XML with pugixml. This pins the root and element
// names, layout version "1", infos version "12", the order of the seven groups and how many items
// each holds.
TEST(ControllerSettingsFile, NewSetWritesEveryRowAndElement) {
    const QString file = zctest::MakeSubDir(QStringLiteral("layout")) + QStringLiteral("/settings.xml");
    TControllerSettings settings;
    ASSERT_TRUE(settings.SaveToFile(file));

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(file.toUtf8().constData()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "controller_settings_root");
    const pugi::xml_node node = root.child("controller_settings");
    EXPECT_STREQ(node.attribute("version").value(), "1");
    EXPECT_STREQ(node.child("infos").attribute("version").value(), "12");

    const std::pair<const char*, const char*> groups[] = {
        {"infos", "info"},
        {"advanced_parameters", "advanced_parameter"},
        {"aux_parameters", "aux_parameter"},
        {"plc_parameters", "plc_parameter"},
        {"rtcp_parameters", "rtcp_parameter"},
        {"scan_laser_linearization_ps", "scan_laser_linearization_p"},
        {"scan_laser_linearization_ms", "scan_laser_linearization_m"},
    };
    // Item counts per group, in the same order as groups above: 695 info rows, then 150, 32, 100,
    // 30, 20 and 20 array items.
    const int counts[] = {695, 150, 32, 100, 30, 20, 20};
    int g = 0;
    // Walks the groups in document order, so a reordered or extra group fails here as well as a
    // missing one; g counts the groups seen.
    for (pugi::xml_node group = node.first_child(); group; group = group.next_sibling(), ++g) {
        // Guards groups[g] and counts[g] before a possible eighth group would index past the seven
        // entries.
        ASSERT_LT(g, 7);
        EXPECT_STREQ(group.name(), groups[g].first);
        int count = 0;
        for (pugi::xml_node item : group.children()) {
            EXPECT_STREQ(item.name(), groups[g].second);
            ++count;
            // info rows are keyed by name, whereas array items carry a 1-based id equal to their
            // position, e.g. the third aux_parameter must have id 3.
            if (g > 0) {
                EXPECT_EQ(item.attribute("id").as_int(), count);
            }
        }
        EXPECT_EQ(count, counts[g]) << groups[g].first;
    }
    EXPECT_EQ(g, 7);

    const pugi::xml_node infos = node.child("infos");
    // The current layout has ExtraData01 and ExtraData02 rows and no SpindleCoolingPumpOutNum row,
    // and a new set writes XPulse as 400.
    EXPECT_TRUE(infos.find_child_by_attribute("info", "name", "ExtraData01"));
    EXPECT_TRUE(infos.find_child_by_attribute("info", "name", "ExtraData02"));
    EXPECT_FALSE(infos.find_child_by_attribute("info", "name", "SpindleCoolingPumpOutNum"));
    EXPECT_STREQ(infos.find_child_by_attribute("info", "name", "XPulse").attribute("value").value(), "400");
}

// Seed 0 writes the defaults and seeds 1 and 2 write randomised sets. The reader is first filled
// from another seed (seed + 100), so any field the load skipped would differ from the written set.
TEST(ControllerSettingsFile, RoundTripOfDefaultAndRandomisedSets) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("roundtrip"));
    for (unsigned seed : {0u, 1u, 2u}) {
        SCOPED_TRACE(seed);
        TControllerSettings written;
        if (seed != 0)
            Randomise(written, seed);
        // One file per seed, e.g. settings1.xml for seed 1.
        const QString file = dir + QStringLiteral("/settings%1.xml").arg(seed);
        ASSERT_TRUE(written.SaveToFile(file));
        TControllerSettings read;
        Randomise(read, seed + 100); // a load replaces everything
        ASSERT_TRUE(read.LoadFromFile(file));
        ExpectEqualSets(written, read);
    }
}

TEST(ControllerSettingsFile, DoublesAreWrittenInTheirShortestExactForm) {
    const QString file = zctest::MakeSubDir(QStringLiteral("doubles")) + QStringLiteral("/settings.xml");
    TControllerSettings settings;
    settings.SetPLCParameters(0, 0.1 + 0.2);
    settings.SetPLCParameters(1, 0.3);
    settings.SetAdvancedParameters(0, 1.0 / 3.0);
    settings.SetRTCPParameters(0, std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(settings.SaveToFile(file));
    const QString text = zctest::ReadFileText(file);
    // Array ids are 1-based, so PLC index 0 is written with id="1"; the first 200 characters are
    // printed if the text is missing.
    EXPECT_TRUE(text.contains(QStringLiteral("id=\"1\" value=\"0.30000000000000004\"")))
        << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("id=\"2\" value=\"0.3\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("value=\"0.3333333333333333\"")));

    TControllerSettings read;
    ASSERT_TRUE(read.LoadFromFile(file));
    EXPECT_EQ(read.GetPLCParameters(0), 0.1 + 0.2);
    // NaN is checked with isnan because it compares unequal to itself; the matching CRC then shows
    // every other field survived the reload.
    EXPECT_TRUE(std::isnan(read.GetRTCPParameters(0)));
    EXPECT_EQ(read.CRC32(), settings.CRC32());
}

// A label for SCOPED_TRACE paired with the full text written to the settings file.
struct BrokenCase {
    const char* what;
    const char* xml;
};

// A valid file of a version without arrays around the part under test.
#define ZC_V4(INFOS)                                                                                         \
    "<controller_settings_root><controller_settings version=\"1\">" INFOS                                    \
    "</controller_settings></controller_settings_root>"
// Builds a version-12 file in which the aux_parameters and scan_laser_linearization_ms parts come
// from the arguments, so a case can leave out a group by passing "" or put a faulty item into
// aux_parameters.
#define ZC_V12_GROUPS(AUX, MS)                                                                               \
    "<controller_settings_root><controller_settings><infos version=\"12\"><info name=\"XPulse\" "            \
    "value=\"5\"/>"                                                                                          \
    "</infos><advanced_parameters/>" AUX                                                                     \
    "<plc_parameters/><rtcp_parameters/><scan_laser_linearization_ps/>" MS                                   \
    "</controller_settings></controller_settings_root>"

// Each text must make LoadFromFile return false. Between them they cover text that is not XML or
// is cut off, a wrong root, a missing controller_settings element, a layout version of 2 or "one",
// no infos, infos versions 0 and 13, missing or non-numeric attributes, and a value of 4294967296
// (2^32), which does not fit in 32 bits. A version-4 file needs no array groups, but a version-12
// file without scan_laser_linearization_ms fails.
const BrokenCase kBroken[] = {
    {"not xml", "this is not a settings file"},
    {"unclosed element", "<controller_settings_root><controller_settings>"},
    {"wrong root",
     "<settings><controller_settings><infos version=\"4\"><info name=\"XPulse\" value=\"5\"/></infos>"
     "</controller_settings></settings>"},
    {"no controller_settings", "<controller_settings_root/>"},
    {"layout version 2",
     "<controller_settings_root><controller_settings version=\"2\"><infos version=\"4\">"
     "<info name=\"XPulse\" value=\"5\"/></infos></controller_settings></controller_settings_root>"},
    {"layout version text",
     "<controller_settings_root><controller_settings version=\"one\"><infos version=\"4\">"
     "<info name=\"XPulse\" value=\"5\"/></infos></controller_settings></controller_settings_root>"},
    {"no infos", ZC_V4("")},
    {"infos version 0", ZC_V4("<infos version=\"0\"><info name=\"XPulse\" value=\"5\"/></infos>")},
    {"infos version 13", ZC_V4("<infos version=\"13\"><info name=\"XPulse\" value=\"5\"/></infos>")},
    {"infos without info", ZC_V4("<infos version=\"4\"/>")},
    {"info without name",
     ZC_V4("<infos version=\"4\"><info name=\"XPulse\" value=\"5\"/><info value=\"5\"/></infos>")},
    {"known row without value", ZC_V4("<infos version=\"4\"><info name=\"XPulse\"/></infos>")},
    {"known row with text value",
     ZC_V4("<infos version=\"4\"><info name=\"XPulse\" value=\"five\"/></infos>")},
    {"known row value beyond 32 bits",
     ZC_V4("<infos version=\"4\"><info name=\"XPulse\" value=\"4294967296\"/></infos>")},
    {"array group missing", ZC_V12_GROUPS("<aux_parameters/>", "")},
    {"item without id", ZC_V12_GROUPS("<aux_parameters><aux_parameter value=\"1\"/></aux_parameters>",
                                      "<scan_laser_linearization_ms/>")},
    {"item without value", ZC_V12_GROUPS("<aux_parameters><aux_parameter id=\"1\"/></aux_parameters>",
                                         "<scan_laser_linearization_ms/>")},
    {"double item with text value",
     "<controller_settings_root><controller_settings><infos version=\"12\"><info name=\"XPulse\" "
     "value=\"5\"/>"
     "</infos><advanced_parameters><advanced_parameter id=\"3\" "
     "value=\"x\"/></advanced_parameters><aux_parameters/>"
     "<plc_parameters/><rtcp_parameters/><scan_laser_linearization_ps/><scan_laser_linearization_ms/>"
     "</controller_settings></controller_settings_root>"},
};

// Each broken case is loaded into a set pre-filled from seed 9. Afterwards the version must be 12
// and the CRC must equal a default set's, so a failed load resets the set to defaults rather than
// keeping old or half-read content. The same file path is overwritten for every case.
TEST(ControllerSettingsFile, BrokenFilesFailAndLeaveDefaults) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("broken"));
    const TControllerSettings defaults;
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.what);
        const QString file = dir + QStringLiteral("/settings.xml");
        zctest::WriteFileText(file, QString::fromUtf8(c.xml));
        TControllerSettings settings;
        Randomise(settings, 9);
        EXPECT_FALSE(settings.LoadFromFile(file));
        EXPECT_EQ(settings.Version(), 12);
        EXPECT_EQ(settings.CRC32(), defaults.CRC32());
    }
    // A file that does not exist also fails the load and resets XPulse from 5 back to the default
    // 400.
    TControllerSettings settings;
    settings.SetValueByName("XPulse", 5);
    EXPECT_FALSE(settings.LoadFromFile(dir + QStringLiteral("/missing.xml")));
    EXPECT_EQ(settings.GetValueByName("XPulse"), 400);
}

TEST(ControllerSettingsFile, ToleratedDeviations) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("tolerated"));
    const QString file = dir + QStringLiteral("/settings.xml");
    // Root "controller_settings" itself, no layout version, unknown names, items out of
    // range, a 16-bit element given as 65535 and as -1.
    zctest::WriteFileText(
        file,
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<controller_settings><infos version=\"12\">"
            "<info name=\"NoSuchRow\"/><info name=\"XPulse\" value=\"5\"/>"
            "<info name=\"ExtraData02\" value=\"250\"/></infos>"
            "<advanced_parameters><advanced_parameter id=\"151\" value=\"9\"/></advanced_parameters>"
            "<aux_parameters><aux_parameter id=\"0\" value=\"9\"/><aux_parameter id=\"33\" value=\"9\"/>"
            "<aux_parameter id=\"1\" value=\"65535\"/><aux_parameter id=\"2\" value=\"-1\"/>"
            "<aux_parameter id=\"32\" value=\"70000\"/></aux_parameters>"
            "<plc_parameters/><rtcp_parameters/><scan_laser_linearization_ps/>"
            "<scan_laser_linearization_ms><scan_laser_linearization_m id=\"20\" value=\"65535\"/>"
            "</scan_laser_linearization_ms></controller_settings>"));
    // The expectations below trace the ids: id 1 goes to index 0, id 2 to index 1 and id 32 to
    // index 31. 65535 reads as -1, and 70000 keeps its low 16 bits, 70000 - 65536 = 4464.
    TControllerSettings settings;
    ASSERT_TRUE(settings.LoadFromFile(file));
    EXPECT_EQ(settings.GetValueByName("XPulse"), 5);
    // In a version-12 file the ExtraData02 row is read into SpindleCoolingPumpTime.
    EXPECT_EQ(settings.GetValueByName("SpindleCoolingPumpTime"), 250);
    EXPECT_EQ(settings.GetAUXParameters(0), -1);
    EXPECT_EQ(settings.GetAUXParameters(1), -1);
    EXPECT_EQ(settings.GetAUXParameters(31), int16_t(70000 & 0xFFFF));
    EXPECT_EQ(settings.GetScanLaserLinearizationMs(19), -1);
    // Index 0 holds -1 from id 1, not the 9 of id 0, and index 31 holds 4464, not the 9 of id 33.
    // Every slot in between was absent from the file and stays 0, so out-of-range ids are dropped
    // rather than wrapped or clamped.
    for (int i = 2; i < 31; ++i)
        ASSERT_EQ(settings.GetAUXParameters(i), 0) << i;
    // Index 149 is the last of the 150 advanced slots; id 151 must not have been clamped into it.
    EXPECT_EQ(settings.GetAdvancedParameters(149), 0.0);

    // Saving again writes the element read from 65535 back out in signed form, as "-1".
    const QString again = dir + QStringLiteral("/again.xml");
    ASSERT_TRUE(settings.SaveToFile(again));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(again.toUtf8().constData()));
    const pugi::xml_node aux = doc.document_element().child("controller_settings").child("aux_parameters");
    EXPECT_STREQ(aux.find_child_by_attribute("aux_parameter", "id", "1").attribute("value").value(), "-1");
}

// With a backup folder set, the copy's name is that folder plus the main file's name, and a save
// writes both files with identical text.
TEST(ControllerSettingsFile, BackupCopyIsWrittenAndRestoresADamagedFile) {
    const QString main = zctest::MakeSubDir(QStringLiteral("machine")) + QStringLiteral("/settings.xml");
    const QString backupDir = zctest::MakeSubDir(QStringLiteral("backup"));
    const QString backup = backupDir + QStringLiteral("/settings.xml");

    TControllerSettings written;
    Randomise(written, 21);
    written.SetBackupPath(backupDir + QLatin1Char('/'));
    EXPECT_EQ(written.GetBackupFileName(main), backup);
    ASSERT_TRUE(written.SaveToFile(main));
    ASSERT_TRUE(QFile::exists(backup));
    EXPECT_EQ(zctest::ReadFileText(backup), zctest::ReadFileText(main));

    // Main damaged: read from the copy, main rewritten.
    zctest::WriteFileText(main, QStringLiteral("<controller_settings_root><controller"));
    // The load falls back to the backup copy and also rewrites the main file, which the separate
    // load into fromMain shows.
    TControllerSettings read;
    read.SetBackupPath(backupDir); // also without the trailing delimiter
    ASSERT_TRUE(read.LoadFromFile(main));
    ExpectEqualSets(written, read);
    // BackupPath returns the path exactly as it was set, without adding the missing delimiter.
    EXPECT_EQ(read.BackupPath(), backupDir);
    TControllerSettings fromMain;
    ASSERT_TRUE(fromMain.LoadFromFile(main));
    ExpectEqualSets(written, fromMain);

    // Main fine, copy gone: the load refreshes the copy.
    ASSERT_TRUE(QFile::remove(backup));
    // When the main file is fine but the copy is gone, loading the main file writes the copy
    // again; loading that copy directly proves its content.
    TControllerSettings again;
    again.SetBackupPath(backupDir);
    ASSERT_TRUE(again.LoadFromFile(main));
    ASSERT_TRUE(QFile::exists(backup));
    TControllerSettings fromBackup;
    ASSERT_TRUE(fromBackup.LoadFromFile(backup));
    ExpectEqualSets(written, fromBackup);

    // Both damaged: defaults.
    zctest::WriteFileText(main, QStringLiteral("x"));
    // With both files unreadable, the load fails and the set equals a new default set.
    zctest::WriteFileText(backup, QStringLiteral("y"));
    TControllerSettings none;
    none.SetBackupPath(backupDir);
    EXPECT_FALSE(none.LoadFromFile(main));
    EXPECT_EQ(none.CRC32(), TControllerSettings().CRC32());
}

// Backups are off when the path is empty or names a folder that does not exist. Then
// GetBackupFileName is empty, the save still succeeds, and a broken main file cannot be recovered.
TEST(ControllerSettingsFile, NoBackupWithoutAnExistingBackupFolder) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("nobackup"));
    const QString main = dir + QStringLiteral("/settings.xml");
    for (const QString& path : {QString(), dir + QStringLiteral("/missing/")}) {
        SCOPED_TRACE(path.toStdString());
        TControllerSettings settings;
        settings.SetBackupPath(path);
        EXPECT_TRUE(settings.GetBackupFileName(main).isEmpty());
        ASSERT_TRUE(settings.SaveToFile(main));
        zctest::WriteFileText(main, QStringLiteral("broken"));
        EXPECT_FALSE(settings.LoadFromFile(main));
    }
    // The missing folder is not created, and the only file in dir is the main file itself, so no
    // copy was put beside it.
    EXPECT_FALSE(QDir(dir + QStringLiteral("/missing")).exists());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("settings.xml")});
}

// The save fails when the target folder does not exist, instead of creating it.
TEST(ControllerSettingsFile, UnwritableFileFailsTheSave) {
    TControllerSettings settings;
    EXPECT_FALSE(settings.SaveToFile(zctest::DataDir() + QStringLiteral("/no/such/folder/settings.xml")));
}

// Saves the set as a controller_settings child of a parent memento that already holds another
// child, then reloads it after a trip through XML text. Loading accepts both the parent and the
// element itself. A null memento or a sibling element of another kind fails.
TEST(ControllerSettingsFile, EmbeddedElementRoundTrip) {
    TControllerSettings written;
    Randomise(written, 33);
    const IMementoPtr info = CreateMemento(QStringLiteral("compile_info"));
    ASSERT_TRUE(info);
    info->CreateChild(QStringLiteral("program"))
        ->PutString(QStringLiteral("name"), QStringLiteral("part.ngc"));
    ASSERT_TRUE(written.SaveToMemento(info));
    // Saving into a null memento reports failure.
    EXPECT_FALSE(written.SaveToMemento(nullptr));

    QString text;
    ASSERT_TRUE(info->AsPersistable()->SaveToString(text, 1));
    const IMementoPtr reread = TXMLMemento::CreateFromString(text);
    ASSERT_TRUE(reread);
    TControllerSettings fromParent;
    ASSERT_TRUE(fromParent.LoadFromMemento(reread));
    ExpectEqualSets(written, fromParent);
    TControllerSettings fromElement;
    ASSERT_TRUE(fromElement.LoadFromMemento(reread->GetChild(QStringLiteral("controller_settings"))));
    ExpectEqualSets(written, fromElement);

    TControllerSettings none;
    EXPECT_FALSE(none.LoadFromMemento(nullptr));
    EXPECT_FALSE(none.LoadFromMemento(reread->GetChild(QStringLiteral("program"))));
}

} // namespace

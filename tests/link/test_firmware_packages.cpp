// Firmware package scan over encrypted ZIP archives built here with libzip.

#include "osFirmwarePackages.h"
#include "osInstallationSettings.h"

#include "FirmwareTestSupport.h"
#include "ZcTestEnv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <zip.h>

namespace {

// The same password goes into the installation settings in SetUp and, through Add's default
// argument, into each archive, so a default package opens with the password the scan reads from
// the settings.
const QString kPassword = QStringLiteral("pk-Test#Pass-01x");

using TEntries = TZipEntries;

// The attributes of a description; a value of nullptr leaves the attribute out.
using TAttributes = std::map<std::string, const char*>;

// TPackage describes a package that the scan accepts as it stands; each test changes one field and
// then writes it with Entries. By default cpu_id "52" reads back as CPUID 0x52, and there is one
// hardware entry with id "1A".
struct TPackage {
    TAttributes Root{{"version", "3"}};
    TAttributes Info{{"interface_level", "12"},
                     {"version", "2"},
                     {"release", "5"},
                     {"beta", "0"},
                     {"cpu_id", "52"},
                     {"customer_id", "0"},
                     {"serial_number", "0"},
                     {"project_id", "PRJ-7"},
                     {"product_name", "Board Firmware"},
                     {"update_rtf", "update.rtf"}};
    std::vector<TAttributes> Hardware{{{"id", "1A"},
                                       {"update_bin", "app.bin"},
                                       {"update_frw", "os.frw"},
                                       {"update_pld", "logic.pld"},
                                       {"update_ebk", "ec.ebk"},
                                       {"update_eni", "ec.eni"}}};
    // WithInfo false drops the whole info element together with every hardware entry; the table
    // test shows such a package is rejected.
    bool WithInfo = true;
    QByteArray Rtf = QByteArrayLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Fixes\\par}");
    // WithRtf false leaves update.rtf out of the archive while update_rtf in the info still names
    // it, the "no change log" case that is rejected.
    bool WithRtf = true;

    // The description is built by hand as text. std::map iterates by key, so attributes come out
    // in sorted key order whatever order they were listed in. A nullptr value drops the attribute,
    // so Root with version set to nullptr gives a firmware_update element with no attributes.
    QByteArray Xml() const {
        auto attributes = [](const TAttributes& a) {
            QByteArray text;
            for (const auto& [k, v] : a)
                if (v)
                    text += " " + QByteArray(k.c_str()) + "=\"" + QByteArray(v) + "\"";
            return text;
        };
        QByteArray xml = "<?xml version=\"1.0\"?>\n<firmware_update" + attributes(Root) + ">";
        if (WithInfo) {
            xml += "<info" + attributes(Info) + ">";
            for (const TAttributes& h : Hardware)
                xml += "<hardware" + attributes(h) + "/>";
            xml += "</info>";
        }
        return xml + "</firmware_update>";
    }
    // update.xml, app.bin and os.frw are written, and update.rtf only when WithRtf is set.
    // logic.pld, ec.ebk and ec.eni are named by the hardware entry but never written, yet the
    // plain case is accepted, so the scan does not need every named hardware file inside the
    // archive.
    TEntries Entries() const {
        TEntries e{
            {"update.xml", Xml()}, {"app.bin", QByteArray(300, 'A')}, {"os.frw", QByteArray(100, 'O')}};
        if (WithRtf)
            e.push_back({"update.rtf", Rtf});
        return e;
    }
};

class FirmwarePackagesTest : public ::testing::Test {
protected:
    // SetUp keeps the settings that were in force and installs ones holding only the package
    // password. TearDown puts the kept ones back, so a test that swaps settings, as
    // NoPasswordInTheSettingsListsNothing does, does not leak into the next test.
    void SetUp() override {
        FBefore = CurrentInstallationSettings();
        TInstallationSettings settings;
        ASSERT_TRUE(settings.ParseText(QStringLiteral("[firmware]\npackage_password=") + kPassword + "\n"));
        SetCurrentInstallationSettings(settings);
        Folder = zctest::MakeSubDir(QStringLiteral("firmware"));
    }
    void TearDown() override { SetCurrentInstallationSettings(FBefore); }

    // Another password can be given here to make archives that the scan must skip.
    void Add(const QString& name, const TPackage& package, const QString& password = kPassword) {
        WriteZip(Folder + "/" + name, package.Entries(), password);
    }
    // Each call rescans Folder through UpdateList and returns bare file names in the manager's
    // order, so a test can compare the whole order with one QStringList.
    QStringList ListedNames(TFirmwareManager& manager) {
        manager.UpdateList(Folder);
        QStringList names;
        for (int i = 0; i < manager.Count(); ++i)
            names << QFileInfo(manager.Infos(i)->FileName).fileName();
        return names;
    }

    QString Folder;

private:
    TInstallationSettings FBefore;
};

} // namespace

// cpu_id and hardware ids are read as hexadecimal, so "52" gives 0x52 and the lower-case "2b"
// gives 0x2B, while interface_level "12" gives 12.
TEST_F(FirmwarePackagesTest, AcceptedPackageReadWhole) {
    TPackage p;
    TAttributes second{
        {"id", "2b"}, {"update_bin", "b2.bin"}, {"update_frw", "f2.frw"}, {"update_pld", "p2.pld"}};
    p.Hardware.push_back(second);
    Add("one.zip", p);
    TFirmwareManager manager;
    manager.UpdateList(Folder);
    ASSERT_EQ(manager.Count(), 1);
    const PFirmwareInfo info = manager.Infos(0);
    EXPECT_EQ(info->FileName, QDir(Folder).absoluteFilePath("one.zip"));
    EXPECT_EQ(info->InterfaceLevel, 12);
    EXPECT_EQ(info->Version, 2);
    EXPECT_EQ(info->Release, 5);
    EXPECT_EQ(info->CPUID, 0x52);
    EXPECT_EQ(info->ProjectID, QStringLiteral("PRJ-7"));
    EXPECT_EQ(info->ProductName, QStringLiteral("Board Firmware"));
    EXPECT_EQ(info->UpdateRTF, QStringLiteral("update.rtf"));
    // Changelog holds the update.rtf text with its RTF markup kept, equal to the bytes written.
    EXPECT_EQ(info->Changelog, QString::fromLatin1(p.Rtf));
    ASSERT_EQ(info->HardwareInfos.size(), 2);
    EXPECT_EQ(info->HardwareInfos[0].ID, 0x1A);
    EXPECT_EQ(info->HardwareInfos[0].UpdateEBK, QStringLiteral("ec.ebk"));
    EXPECT_EQ(info->HardwareInfos[1].ID, 0x2B);
    EXPECT_EQ(info->HardwareInfos[1].UpdatePLD, QStringLiteral("p2.pld"));
    // The second hardware entry names no EtherCAT files; the two fields stay empty and the package
    // is still accepted.
    EXPECT_TRUE(info->HardwareInfos[1].UpdateEBK.isEmpty());
    EXPECT_TRUE(info->HardwareInfos[1].UpdateENI.isEmpty());
    // Infos gives nullptr for an index outside 0..Count()-1, on both sides.
    EXPECT_EQ(manager.Infos(-1), nullptr);
    EXPECT_EQ(manager.Infos(1), nullptr);

    // ExtractFile returns the named entry's bytes, here the 300 'A' bytes that Entries wrote, and
    // nullptr for a name the archive lacks.
    const std::unique_ptr<QByteArray> image = manager.ExtractFile(info->FileName, "app.bin");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(*image, QByteArray(300, 'A'));
    EXPECT_EQ(manager.ExtractFile(info->FileName, "missing.bin"), nullptr);
}

// Each case changes one thing in a default package. cpu_id is hexadecimal and the case names show
// the low byte decides: "152" is 0x152, whose low byte is 0x52 and is accepted, while "53" is
// rejected and "55" accepted.
TEST_F(FirmwarePackagesTest, AcceptAndRejectTable) {
    struct Case {
        const char* name;
        std::function<void(TPackage&)> change;
        bool accepted;
    };
    const Case cases[] = {
        {"plain", [](TPackage&) {}, true},
        {"cpu 55", [](TPackage& p) { p.Info["cpu_id"] = "55"; }, true},
        {"cpu 152, low byte counts", [](TPackage& p) { p.Info["cpu_id"] = "152"; }, true},
        {"cpu 53", [](TPackage& p) { p.Info["cpu_id"] = "53"; }, false},
        {"cpu not hexadecimal", [](TPackage& p) { p.Info["cpu_id"] = "5G"; }, false},
        {"version 2", [](TPackage& p) { p.Root["version"] = "2"; }, false},
        {"no version", [](TPackage& p) { p.Root["version"] = nullptr; }, false},
        {"interface level 11", [](TPackage& p) { p.Info["interface_level"] = "11"; }, false},
        {"customer 5", [](TPackage& p) { p.Info["customer_id"] = "5"; }, false},
        {"release not a number", [](TPackage& p) { p.Info["release"] = "7a"; }, false},
        {"no product name", [](TPackage& p) { p.Info["product_name"] = nullptr; }, false},
        {"no info", [](TPackage& p) { p.WithInfo = false; }, false},
        {"no hardware", [](TPackage& p) { p.Hardware.clear(); }, false},
        {"hardware without EtherCAT files",
         [](TPackage& p) {
             // Leaving out both EtherCAT files keeps the package accepted, while leaving out
             // update_pld alone rejects it.
             p.Hardware[0]["update_ebk"] = nullptr;
             p.Hardware[0]["update_eni"] = nullptr;
         },
         true},
        {"hardware without PLD", [](TPackage& p) { p.Hardware[0]["update_pld"] = nullptr; }, false},
        {"change log named but missing", [](TPackage& p) { p.Info["update_rtf"] = "notes.rtf"; }, false},
        {"no change log", [](TPackage& p) { p.WithRtf = false; }, false},
    };
    for (const Case& c : cases) {
        // The folder is emptied and made again for each case, so the scan sees only this case's
        // p.zip; the same name is reused.
        QDir(Folder).removeRecursively();
        QDir().mkpath(Folder);
        TPackage p;
        c.change(p);
        Add("p.zip", p);
        // A new manager for each case, so no list from an earlier case remains.
        TFirmwareManager manager;
        manager.UpdateList(Folder);
        EXPECT_EQ(manager.Count(), c.accepted ? 1 : 0) << c.name;
    }
}

// Only good.zip and plain.zip are listed. The other password, the empty first entry, the archive
// without update.xml, the text file, the directory named .zip and the other extension are all
// skipped without stopping the scan.
TEST_F(FirmwarePackagesTest, ArchivesThatAreNotPackagesSkipped) {
    const TPackage good;
    Add("good.zip", good);
    Add("other-password.zip", good, QStringLiteral("another password"));
    WriteZip(Folder + "/plain.zip", good.Entries(), QString()); // not encrypted: any password opens it
    WriteZip(Folder + "/empty-first.zip", {{"empty.txt", QByteArray()}, {"update.xml", good.Xml()}},
             kPassword);
    WriteZip(Folder + "/no-description.zip", {{"readme.txt", "x"}}, kPassword);
    QFile text(Folder + "/not-a-zip.zip");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not an archive");
    text.close();
    QDir().mkpath(Folder + "/folder.zip");
    WriteZip(Folder + "/wrong-extension.zap", good.Entries(), kPassword);

    // not-a-zip.zip has the .zip extension yet is refused, so IsZFSFile does not go by the name
    // alone.
    EXPECT_TRUE(TZipFileSystem::IsZFSFile(Folder + "/good.zip"));
    EXPECT_FALSE(TZipFileSystem::IsZFSFile(Folder + "/not-a-zip.zip"));
    EXPECT_TRUE(TZipFileSystem::IsPasswordValid(Folder + "/good.zip", kPassword));
    EXPECT_FALSE(TZipFileSystem::IsPasswordValid(Folder + "/other-password.zip", kPassword));
    // empty-first.zip was written with kPassword and holds a valid update.xml, yet the password
    // check fails and the scan skips it.
    EXPECT_FALSE(TZipFileSystem::IsPasswordValid(Folder + "/empty-first.zip", kPassword));
    // For a file that is not an archive, the constructor throws instead of returning an object
    // that could be checked.
    EXPECT_THROW(TZipFileSystem(Folder + "/not-a-zip.zip", kPassword), std::exception);

    TFirmwareManager manager;
    // Unencrypted archives are read as well: a password does not hurt them.
    EXPECT_EQ(ListedNames(manager), QStringList({"good.zip", "plain.zip"}));
}

// Traditional PKWARE encryption is checked too. A libzip that cannot write it makes the test skip
// rather than fail. trad-wrong.zip uses another password and must be left out.
TEST_F(FirmwarePackagesTest, TraditionalEncryptionReadsToo) {
    if (!zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1))
        GTEST_SKIP() << "this libzip cannot write the traditional encryption";
    WriteZip(Folder + "/trad.zip", TPackage().Entries(), kPassword, ZIP_EM_TRAD_PKWARE);
    WriteZip(Folder + "/trad-wrong.zip", TPackage().Entries(), "wrong", ZIP_EM_TRAD_PKWARE);
    TFirmwareManager manager;
    EXPECT_EQ(ListedNames(manager), QStringList({"trad.zip"}));
}

// With no firmware section the manager's password is empty and nothing is listed;
// GetLatestFirmware, which takes no manager, also finds nothing.
TEST_F(FirmwarePackagesTest, NoPasswordInTheSettingsListsNothing) {
    Add("good.zip", TPackage());
    TInstallationSettings settings;
    ASSERT_TRUE(settings.ParseText(QStringLiteral("[access_levels]\n")));
    SetCurrentInstallationSettings(settings);
    TFirmwareManager manager;
    EXPECT_TRUE(manager.PackagePassword().isEmpty());
    EXPECT_TRUE(ListedNames(manager).isEmpty());
    EXPECT_EQ(TFirmwareManager::GetLatestFirmware(Folder, 0x52, 2), 0);
    // The new password takes effect at the next UpdateList, which ListedNames calls.
    manager.SetPackagePassword(kPassword);
    EXPECT_EQ(ListedNames(manager), QStringList({"good.zip"}));
}

// The order is CPU id ascending, then release descending: 0x52 gives c (7) and then b (3), 0x55
// gives e (10) and then a (9), and 0x152 gives d. e comes before a, so releases compare as
// numbers, not as text.
TEST_F(FirmwarePackagesTest, SortedByCpuThenNewestRelease) {
    struct Item {
        const char* file;
        const char* cpu;
        const char* release;
        const char* version;
    } items[] = {
        {"a.zip", "55", "9", "1"},  {"b.zip", "52", "3", "2"},  {"c.zip", "52", "7", "1"},
        {"d.zip", "152", "1", "2"}, {"e.zip", "55", "10", "2"},
    };
    for (const Item& item : items) {
        TPackage p;
        p.Info["cpu_id"] = item.cpu;
        p.Info["release"] = item.release;
        p.Info["version"] = item.version;
        Add(item.file, p);
    }
    TFirmwareManager manager;
    // The version takes no part in the order.
    EXPECT_EQ(ListedNames(manager), QStringList({"c.zip", "b.zip", "e.zip", "a.zip", "d.zip"}));
    // Rescanning a changed folder rebuilds the list.
    QFile::remove(Folder + "/c.zip");
    // The same manager rescans after c.zip is removed and lists it no more, so UpdateList replaces
    // the old list instead of adding to it.
    EXPECT_EQ(ListedNames(manager), QStringList({"b.zip", "e.zip", "a.zip", "d.zip"}));
}

// Worked for 0x52 and version 2: the candidates are r3, r7 and r9beta. The beta is skipped and
// r8v3 has version 3, so 7 comes back. Version 4 has no match, which gives 0, so the version must
// equal the query.
TEST_F(FirmwarePackagesTest, LatestFirmwareForABoard) {
    struct Item {
        const char* file;
        const char* cpu;
        const char* version;
        const char* release;
        const char* beta;
    } items[] = {
        {"r3.zip", "52", "2", "3", "0"},     {"r7.zip", "52", "2", "7", "0"},
        {"r9beta.zip", "52", "2", "9", "1"}, {"r8v3.zip", "52", "3", "8", "0"},
        {"r11.zip", "55", "2", "11", "0"},   {"r12.zip", "152", "2", "12", "0"},
    };
    for (const Item& item : items) {
        TPackage p;
        p.Info["cpu_id"] = item.cpu;
        p.Info["version"] = item.version;
        p.Info["release"] = item.release;
        p.Info["beta"] = item.beta;
        Add(item.file, p);
    }
    struct Query {
        int cpu;
        int version;
        int expected;
    } queries[] = {{0x52, 2, 7}, {0x52, 3, 8}, {0x55, 2, 11}, {0x152, 2, 12}, {0x52, 4, 0}, {0x53, 2, 0}};
    for (const Query& q : queries)
        EXPECT_EQ(TFirmwareManager::GetLatestFirmware(Folder, q.cpu, q.version), q.expected)
            << q.cpu << " " << q.version;
    // A folder that does not exist gives 0, the same as no match.
    EXPECT_EQ(TFirmwareManager::GetLatestFirmware(Folder + "/missing", 0x52, 2), 0);

    // A beta of 2 is left out as well as a beta of 1.
    const QString betas = zctest::MakeSubDir(QStringLiteral("betas"));
    TPackage beta;
    beta.Info["beta"] = "2";
    WriteZip(betas + "/beta.zip", beta.Entries(), kPassword);
    EXPECT_EQ(TFirmwareManager::GetLatestFirmware(betas, 0x52, 2), 0);
}

// DecodeChangelog turns stored bytes into text: UTF-16 little-endian, with or without the FF FE
// mark, or 8-bit text. RtfToPlainText then removes the markup.
TEST(FirmwareChangelog, DecodedAndStrippedToPlainText) {
    // Sixteen-bit text as the maker's tool may write it, and plain 8-bit RTF.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                                       "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Writer;}"
                                       "\\viewkind4\\uc1\\pard\\f0\\fs20 Release 7\\par\n"
                                       "\\tab Fixed \\b axis\\b0  limits \\{X\\}\\par\n"
                                       "Temp 20\\'b0C, \\u8364?uro\\~and back\\\\slash\\par}");
    const QString expected =
        QString::fromUtf8("Release 7\n\tFixed axis limits {X}\nTemp 20°C, €uro\u00A0and back\\slash\n");
    QByteArray wide;
    // Each character goes out as its low byte and then its high byte, which is UTF-16
    // little-endian with no mark; the RTF text is all ASCII, so every high byte is zero.
    for (QChar c : rtf)
        wide.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    EXPECT_EQ(DecodeChangelog(wide), rtf);
    EXPECT_EQ(DecodeChangelog(QByteArray("\xFF\xFE") + wide), rtf); // the mark is not text
    EXPECT_EQ(DecodeChangelog(rtf.toLatin1()), rtf);
    // 8-bit input maps 0xE9 to é and 0x80 to €, the Windows-1252 mapping, in which 0x80 is not a
    // control character as it is in Latin-1.
    EXPECT_EQ(DecodeChangelog(QByteArray("caf\xE9 \x80")), QString::fromUtf8("café €"));
    EXPECT_EQ(RtfToPlainText(rtf), expected);
    // Text with no group or control word comes back unchanged.
    EXPECT_EQ(RtfToPlainText(QStringLiteral("no markup at all")), QStringLiteral("no markup at all"));
    // Unbalanced or cut input ends without harm.
    EXPECT_EQ(RtfToPlainText(QStringLiteral("{\\rtf1 a}}} b\\")), QStringLiteral("a b"));
}

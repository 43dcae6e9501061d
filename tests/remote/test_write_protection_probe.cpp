// The write-protection probe from mount-table fixtures: which mount holds the program
// folder, and whether what an update writes there survives a power-off.

#include "osWriteProtectionProbe.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A disk root, a tmpfs on /run, a read-only /opt/ro, an overlay on a tmpfs upper layer
// (/live), an overlay on a disk upper layer (/ctr), a nested mount and a blank in a path.
const QByteArray kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "25 22 0:23 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=400000k,mode=755\n"
    "30 22 8:2 / /opt/ro ro,relatime shared:7 - ext4 /dev/sda2 ro\n"
    "31 22 0:40 / /live rw,relatime - overlay overlay "
    "rw,lowerdir=/media/ro,upperdir=/run/upper,workdir=/run/work\n"
    "32 22 0:41 / /ctr rw,relatime - overlay overlay "
    "rw,lowerdir=/l1:/l2,upperdir=/var/lib/o/upper,workdir=/var/lib/o/w\n"
    "33 30 8:3 / /opt/ro/data rw,relatime shared:9 - ext4 /dev/sda3 rw\n"
    "34 22 8:4 / /opt/my\\040cnc rw,relatime shared:10 - ext4 /dev/sda4 rw\n"
    "35 22 8:5 / /mnt/ro\\040x ro,relatime shared:11 - ext4 /dev/sda5 ro\n";

struct ProbeCase {
    const char* Name;
    const char* Folder;
    bool Writable;
    int Status;
    bool Protected;
};

class WriteProtectionProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(WriteProtectionProbeTable, DecidesFromTheMountOfTheFolder) {
    const ProbeCase& c = GetParam();
    const TWriteProtectionState s = WriteProtectionProbe(kMountInfo, QString::fromUtf8(c.Folder), c.Writable);
    EXPECT_EQ(s.Status, c.Status);
    EXPECT_EQ(s.CurrentEnabled, c.Protected);
    EXPECT_EQ(s.NextEnabled, s.CurrentEnabled);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Mounts, WriteProtectionProbeTable, ::testing::Values(
    ProbeCase{"ext4",             "/opt/zelvanecnc",      true,  1, false},
    ProbeCase{"readonly",         "/opt/ro/zelvanecnc",   true,  1, true},
    ProbeCase{"tmpfs",            "/run/zelvanecnc",      true,  1, true},
    ProbeCase{"overlayOnTmpfs",   "/live/opt/zelvanecnc", true,  1, true},
    ProbeCase{"overlayOnDisk",    "/ctr/opt/zelvanecnc",  true,  1, false},
    ProbeCase{"notWritable",      "/opt/zelvanecnc",      false, 1, true},
    ProbeCase{"nestedWritable",   "/opt/ro/data/cnc",     true,  1, false},
    ProbeCase{"prefixIsNotMount", "/opt/ro2/cnc",         true,  1, false},
    ProbeCase{"blankDecoded",     "/opt/my cnc/bin",      true,  1, false},
    ProbeCase{"blankReadonly",    "/mnt/ro x",            true,  1, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST(WriteProtectionProbe, UnreadableMountTableCountsAsProtected) {
    const TWriteProtectionState s =
        WriteProtectionProbe(std::nullopt, QStringLiteral("/opt/zelvanecnc"), true);
    EXPECT_EQ(s.Status, 2);
    EXPECT_TRUE(s.CurrentEnabled);
    EXPECT_TRUE(s.NextEnabled);
}

TEST(WriteProtectionProbe, NoMountHoldingTheFolderIsStatusFour) {
    const QByteArray only = "25 22 0:23 / /run rw - tmpfs tmpfs rw\n";
    EXPECT_EQ(WriteProtectionProbe(only, QStringLiteral("/opt/x"), true).Status, 4);
    EXPECT_FALSE(WriteProtectionProbe(only, QStringLiteral("/opt/x"), true).CurrentEnabled);
}

TEST(WriteProtectionProbe, DecodesOctalEscapes) {
    EXPECT_EQ(DecodeMountInfoPath("/a\\040b\\011c\\134d"), QStringLiteral("/a b\tc\\d"));
    EXPECT_EQ(DecodeMountInfoPath("/end\\04"), QStringLiteral("/end\\04"));
}

TEST(WriteProtectionProbe, ReadsThisProcesssMountTable) {
    // A folder of the test's own that it may write: the table is read and the folder found.
    const TWriteProtectionState s = QueryWriteProtection(QDir::tempPath());
    EXPECT_EQ(s.Status, 1);
}

} // namespace

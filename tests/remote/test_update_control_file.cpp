// The control file on its own: the signature over its exact bytes, the names it may use,
// the version comparison and the writer the signing tool uses.

#include "osUpdateControlFile.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds a control file with one entry whose name and url are spliced in unescaped, so a test can
// put any path there; the 64 'a' hex digits fill the SHA-256 field and the listed size is 3.
QByteArray ControlText(const QByteArray& Name, const QByteArray& Url = "files/a.bin") {
    return "<?xml version=\"1.0\"?>\n<zelvane_update format=\"1\">\n"
           "<version number=\"1.13.0\" date=\"2027-01-02\"/>\n<description>Fixes</description>\n"
           "<file name=\"" +
           Name + "\" url=\"" + Url + "\" size=\"3\" sha256=\"" + QByteArray(64, 'a') +
           "\" mandatory=\"1\"/>\n</zelvane_update>\n";
}

// The text is signed with one key and verified with its public half; the second pair only serves
// to make a well-formed signature from the wrong key.
TEST(UpdateControlFile, SignatureCoversTheExactBytes) {
    QByteArray pub, sec, otherPub, otherSec;
    MakeUpdateKeyPair(pub, sec);
    MakeUpdateKeyPair(otherPub, otherSec);
    const QByteArray text = ControlText("bin/a");
    const QByteArray sig = SignUpdateData(text, sec);
    ASSERT_EQ(sig.size(), 128);
    // A newline after the signature text does not make verification fail.
    EXPECT_TRUE(VerifyUpdateSignature(text, sig + "\n", pub));
    QByteArray changed = text;
    // Flips the lowest bit of the middle byte, so the length stays the same and exactly one bit
    // differs.
    changed[changed.size() / 2] = changed[changed.size() / 2] ^ 1;
    EXPECT_FALSE(VerifyUpdateSignature(changed, sig, pub));
    EXPECT_FALSE(VerifyUpdateSignature(text, SignUpdateData(text, otherSec), pub));
    EXPECT_FALSE(VerifyUpdateSignature(text, QByteArray(), pub));
    // Same length, but the last character becomes 'g', which is not a hex digit.
    EXPECT_FALSE(VerifyUpdateSignature(text, sig.left(127) + "g", pub));
    // No key built in: nothing is trusted.
    EXPECT_FALSE(VerifyUpdateSignature(text, sig, QByteArray()));
}

TEST(UpdateControlFile, ReadsEveryField) {
    TUpdateControlFile f;
    QString error;
    ASSERT_TRUE(ParseUpdateControlFile(ControlText("bin/a"), f, error)) << qPrintable(error);
    EXPECT_EQ(f.Version, QStringLiteral("1.13.0"));
    EXPECT_EQ(f.Date.date(), QDate(2027, 1, 2));
    EXPECT_FALSE(f.DateHasTime);
    EXPECT_EQ(f.Description, QStringLiteral("Fixes"));
    // The text has no restart attribute, so Restart takes uprsNormal.
    EXPECT_EQ(f.Restart, uprsNormal);
    ASSERT_EQ(f.Files.size(), 1);
    EXPECT_EQ(f.Files[0].Name, QStringLiteral("bin/a"));
    EXPECT_EQ(f.Files[0].Url, QStringLiteral("files/a.bin"));
    EXPECT_EQ(f.Files[0].Size, 3);
    // The 64 hex digits 'a' decode to 32 bytes of 0xaa.
    EXPECT_EQ(f.Files[0].Sha256, QByteArray(32, char(0xaa)));
    EXPECT_TRUE(f.Files[0].Mandatory);
    EXPECT_FALSE(f.Files[0].Hidden);
    // What the signing tool writes reads back the same.
    TUpdateControlFile back;
    // Writing the parsed structure and parsing that text again must keep the hash bytes, the
    // mandatory flag and the version.
    ASSERT_TRUE(ParseUpdateControlFile(WriteUpdateControlFile(f), back, error)) << qPrintable(error);
    EXPECT_EQ(back.Files[0].Sha256, f.Files[0].Sha256);
    EXPECT_EQ(back.Files[0].Mandatory, true);
    EXPECT_EQ(back.Version, f.Version);
}

struct BadNameCase {
    const char* Name;
    QByteArray FileName;
    QByteArray Url;
};

class UpdateControlFileRefuses : public ::testing::TestWithParam<BadNameCase> {};

TEST_P(UpdateControlFileRefuses, TheWholeFile) {
    TUpdateControlFile f;
    QString error;
    // A single bad entry fails the whole parse, with an error message set and no file entries left
    // in the output.
    EXPECT_FALSE(ParseUpdateControlFile(ControlText(GetParam().FileName, GetParam().Url), f, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(f.Files.isEmpty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Names, UpdateControlFileRefuses, ::testing::Values(
    BadNameCase{"parent",        "../x",       "x"},
    BadNameCase{"absolute",      "/etc/x",     "x"},
    BadNameCase{"parentInside",  "a/../../x",  "x"},
    BadNameCase{"dot",           "a/./x",      "x"},
    BadNameCase{"backslash",     "a\\..\\x",   "x"},
    BadNameCase{"journalFolder", ".update/journal", "x"},
    BadNameCase{"urlScheme",     "bin/a",      "http://elsewhere/a"},
    BadNameCase{"urlHost",       "bin/a",      "//elsewhere/a"},
    BadNameCase{"urlParent",     "bin/a",      "../a"}),
    [](const auto& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST(UpdateControlFile, RefusesMalformedText) {
    TUpdateControlFile f;
    QString error;
    EXPECT_FALSE(ParseUpdateControlFile("<zelvane_update format=\"1\"><version", f, error));
    EXPECT_FALSE(ParseUpdateControlFile("<other format=\"1\"/>", f, error));
    EXPECT_FALSE(ParseUpdateControlFile(ControlText("a").replace("size=\"3\"", "size=\"x\""), f, error));
    EXPECT_FALSE(ParseUpdateControlFile(ControlText("a").replace(QByteArray(64, 'a'), "abc"), f, error));
    EXPECT_FALSE(ParseUpdateControlFile(ControlText("a").replace("1.13.0", "1.x"), f, error));
    QByteArray big = ControlText("a");
    // Inserting UpdateControlFileMaxSize spaces between elements keeps the XML well-formed but
    // pushes the text past the limit, so only the size check can refuse it.
    big.insert(big.indexOf("<description>"), QByteArray(UpdateControlFileMaxSize, ' '));
    EXPECT_FALSE(ParseUpdateControlFile(big, f, error));
}

// Target names are checked against the real folders: 'out' links to a folder outside the root and
// 'bin/f' to a file outside it.
TEST(UpdateControlFile, TargetsBehindALinkOutsideAreRefused) {
    const QString root = zctest::MakeSubDir(QStringLiteral("targets"));
    const QString outside = zctest::MakeSubDir(QStringLiteral("outside"));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/f"), root + QStringLiteral("/bin/f")));
    TUpdateControlFile f;
    QString error;
    ASSERT_TRUE(ParseUpdateControlFile(ControlText("bin/new"), f, error));
    // bin/new does not exist yet, but it lies in a real folder under the root, so it passes.
    EXPECT_TRUE(CheckUpdateTargets(f, root, error)) << qPrintable(error);
    for (const QString& name : {QStringLiteral("out/x"), QStringLiteral("bin/f")}) {
        f.Files[0].Name = name;
        EXPECT_FALSE(CheckUpdateTargets(f, root, error)) << qPrintable(name);
    }
}

// The codes as these checks fix them: 11 when the offered version is higher, 6 when it is equal
// but dated after the build, and 7 when it is equal and not later, or lower whatever its date.
TEST(UpdateControlFile, VersionCheckCodes) {
    const QDate built(2026, 12, 1);
    const QDateTime later(QDate(2026, 12, 2), QTime(0, 0));
    const QDateTime same(built, QTime(10, 0));
    EXPECT_EQ(UpdateVersionCheck(QStringLiteral("1.12.0"), built, QStringLiteral("1.12.1"), same), 11);
    EXPECT_EQ(UpdateVersionCheck(QStringLiteral("1.12.0"), built, QStringLiteral("1.13"), same), 11);
    // "1.12" counts as equal to "1.12.0", so the missing third component is taken as equal, and
    // only the later date gives 6.
    EXPECT_EQ(UpdateVersionCheck(QStringLiteral("1.12.0"), built, QStringLiteral("1.12"), later), 6);
    EXPECT_EQ(UpdateVersionCheck(QStringLiteral("1.12.0"), built, QStringLiteral("1.12.0"), same), 7);
    EXPECT_EQ(UpdateVersionCheck(QStringLiteral("1.12.0"), built, QStringLiteral("1.11.9"), later), 7);
    // Components compare as numbers, not text: 10 is above 9.
    EXPECT_EQ(CompareUpdateVersions(QStringLiteral("1.10"), QStringLiteral("1.9")), 1);
}

// The input is fed in two Add calls, so the digest also checks that Add joins pieces across calls.
TEST(UpdateControlFile, Sha256OfKnownText) {
    TSha256 h;
    h.Add("ab", 2);
    h.Add("c", 1);
    EXPECT_EQ(h.Final().toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

} // namespace

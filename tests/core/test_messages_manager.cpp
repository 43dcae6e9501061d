// Custom messages: the INI file by language, its backup copy and its encodings.

#include "osBackupFiles.h"
#include "osIniFile.h"
#include "osMessagesManager.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <iterator>

namespace {

// Builds the path of a file in the test data's messages folder. ZC_CORE_TEST_DATA is a string
// literal joined to the folder part when the code is compiled.
QString Fixture(const char* name) {
    return QStringLiteral(ZC_CORE_TEST_DATA "/messages/") + QLatin1String(name);
}

// The bytes every saved file starts with. The save tests compare whole files byte for byte, so an
// expected file is built as kBom + kFirstLine + sections + kLastLine.
const QByteArray kBom("\xEF\xBB\xBF");
// The first and the last line of a file the program writes.
const QByteArray
    kFirstLine("; ZelvaneCNC custom messages, written whole up to the line \"; end of messages\"\r\n");
// A file whose bytes stop before this closing line is treated as cut short in the damaged-file
// test, so every expected saved file ends with it, CRLF included.
const QByteArray kLastLine("; end of messages\r\n");

// Sections come out in the order a language first appeared (en, cs, de), and "english" falls into
// EN because only two letters count. Entries are sorted without regard to case (alpha, Mid, Zeta;
// A, b), and each section is followed by an empty line.
TEST(MessagesManager, WritesSectionsInFirstOrderWithSortedEntriesAndNoEmptySections) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("sorted"));
    TMessagesManager m;
    m.SetValue(QStringLiteral("en"), QStringLiteral("Zeta"), QStringLiteral("last"));
    m.SetValue(QStringLiteral("cs"), QStringLiteral("Only"), QStringLiteral("gone soon"));
    m.SetValue(QStringLiteral("de"), QStringLiteral("b"), QStringLiteral("zwei"));
    m.SetValue(QStringLiteral("english"), QStringLiteral("alpha"), QStringLiteral("first"));
    m.SetValue(QStringLiteral("en"), QStringLiteral("Mid"), QStringLiteral("middle"));
    m.SetValue(QStringLiteral("de"), QStringLiteral("A"), QStringLiteral("eins"));
    // Setting the only CS entry to blanks deletes it, which leaves the section empty, so no [CS]
    // header is written at all.
    m.SetValue(QStringLiteral("cs"), QStringLiteral("Only"), QStringLiteral("   "));

    const QString file = dir + QStringLiteral("/zelvanecnc1.ini");
    ASSERT_TRUE(m.SaveToFile(file));
    const QByteArray expected = kBom + kFirstLine +
                                "[EN]\r\nalpha=first\r\nMid=middle\r\nZeta=last\r\n\r\n"
                                "[DE]\r\nA=eins\r\nb=zwei\r\n\r\n" +
                                kLastLine;
    EXPECT_EQ(zctest::ReadFileBytes(file), expected);
}

// The section is the first two letters upper-cased: "italiano" gives IT and "De_de" gives DE. A
// one-letter code such as "e" is kept whole as E.
TEST(MessagesManager, LanguageCodeSelectsSectionByFirstTwoLettersUpperCased) {
    const struct {
        const char* language;
        const char* section;
    } cases[] = {{"it", "IT"}, {"italiano", "IT"}, {"e", "E"}, {"De_de", "DE"}, {"EN-us", "EN"}};
    for (const auto& c : cases)
        EXPECT_EQ(TMessagesManager::LanguageSection(QLatin1String(c.language)), QLatin1String(c.section))
            << c.language;

    const QString dir = zctest::MakeSubDir(QStringLiteral("lang"));
    const QString file = dir + QStringLiteral("/zelvanecnc1.ini");
    zctest::WriteFileBytes(file, "[E]\r\nMsg=short code\r\n[IT]\r\nMsg=italiano\r\n");
    TMessagesManager m;
    ASSERT_TRUE(m.LoadFromFile(file));
    EXPECT_EQ(m.GetValue(QStringLiteral("e"), QStringLiteral("Msg")), QStringLiteral("short code"));
    // The lookup ignores case on both levels: "italian" selects section IT and "msg" finds Msg.
    EXPECT_EQ(m.GetValue(QStringLiteral("italian"), QStringLiteral("msg")), QStringLiteral("italiano"));
    // "en" selects EN, which this file lacks, so the result is a null QString rather than a
    // failure.
    EXPECT_EQ(m.GetValue(QStringLiteral("en"), QStringLiteral("Msg")), QString());
    EXPECT_EQ(m.GetValue(QStringLiteral("e"), QStringLiteral("Other")), QString());
}

// Only a value made wholly of white space counts as blank and removes the entry. Any other value
// is stored exactly, surrounding spaces included.
TEST(MessagesManager, BlankValueDeletesEntryAndOtherValuesAreKeptUntrimmed) {
    TMessagesManager m;
    m.SetValue(QStringLiteral("en"), QStringLiteral("Padded"), QStringLiteral("  spaced text  "));
    m.SetValue(QStringLiteral("en"), QStringLiteral("Gone"), QStringLiteral("x"));
    EXPECT_EQ(m.GetValue(QStringLiteral("en"), QStringLiteral("Gone")), QStringLiteral("x"));
    // Spaces and a tab together still count as blank, so the entry goes.
    m.SetValue(QStringLiteral("en"), QStringLiteral("Gone"), QStringLiteral(" \t "));
    EXPECT_EQ(m.GetValue(QStringLiteral("en"), QStringLiteral("Gone")), QString());
    EXPECT_EQ(m.GetValue(QStringLiteral("en"), QStringLiteral("Padded")), QStringLiteral("  spaced text  "));

    // The untrimmed value survives a save and a load.
    const QString file = zctest::MakeSubDir(QStringLiteral("blank")) + QStringLiteral("/zelvanecnc1.ini");
    ASSERT_TRUE(m.SaveToFile(file));
    TMessagesManager loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_EQ(loaded.GetValue(QStringLiteral("en"), QStringLiteral("Padded")),
              QStringLiteral("  spaced text  "));
    // The deleted entry leaves no trace in the saved bytes, not even its key.
    EXPECT_FALSE(zctest::ReadFileBytes(file).contains("Gone"));
}

TEST(MessagesManager, TextsWithLineBreaksReadBackWhole) {
    const QString file = zctest::MakeSubDir(QStringLiteral("breaks")) + QStringLiteral("/zelvanecnc1.ini");
    // Reference and RefOnly hold text shaped like character references. They must come back
    // literally, so whatever form the file gives line breaks must not turn existing text of that
    // shape into characters.
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"Lf", "Coolant low\nCheck the tank"},
        {"CrLf", "Door open\r\nClose it"},
        {"Cr", "one\rtwo"},
        {"Trailing", "ends in a break\n"},
        {"Reference", "literal &#x000A; and &#10; stay text\nafter a break"},
        {"RefOnly", "&#65; is not a letter here"},
        {"Semicolon", "Stop ; then reset"}, // no comment after a value in this file
        {"Escape", "\x1b[31mred\x1b[0m and a\ttab"},
        {"C1", "next \xc2\x85line"},
    };
    TMessagesManager m;
    for (const auto& c : cases)
        m.SetValue(QStringLiteral("en"), QLatin1String(c.name), QString::fromUtf8(c.value));
    ASSERT_TRUE(m.SaveToFile(file));

    TMessagesManager loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    for (const auto& c : cases)
        EXPECT_EQ(loaded.GetValue(QStringLiteral("en"), QLatin1String(c.name)), QString::fromUtf8(c.value))
            << c.name;
    // One section line, one line per entry and the blank line: no entry was cut in two.
    EXPECT_EQ(loaded.Lines().size(), 1 + int(std::size(cases)) + 1);
}

// Backslashes are not escapes in this file. "\n" and "\t" written as two characters each stay a
// backslash followed by a letter on load and on save. The save adds only the mark, the first line,
// the blank line and the last line.
TEST(MessagesManager, ExistingTextsWithBackslashesReadAsWritten) {
    const QString file = zctest::MakeSubDir(QStringLiteral("backslash")) + QStringLiteral("/zelvanecnc1.ini");
    zctest::WriteFileBytes(file, "[EN]\r\nPath=C:\\new\\results\\n.txt\r\nTab=a\\tb\r\n");
    TMessagesManager m;
    ASSERT_TRUE(m.LoadFromFile(file));
    EXPECT_EQ(m.GetValue(QStringLiteral("en"), QStringLiteral("Path")),
              QStringLiteral("C:\\new\\results\\n.txt"));
    EXPECT_EQ(m.GetValue(QStringLiteral("en"), QStringLiteral("Tab")), QStringLiteral("a\\tb"));
    // Written back unchanged, too.
    ASSERT_TRUE(m.SaveToFile(file));
    EXPECT_EQ(zctest::ReadFileBytes(file),
              kBom + kFirstLine + "[EN]\r\nPath=C:\\new\\results\\n.txt\r\nTab=a\\tb\r\n\r\n" + kLastLine);
}

TEST(MessagesManager, MissingMainFileFallsBackToBackupAndIsWrittenAgain) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("fallback"));
    const QString backupDir = zctest::MakeSubDir(QStringLiteral("fallback-backup"));
    const QString file = dir + QStringLiteral("/zelvanecnc1.ini");
    const QString backup = backupDir + QStringLiteral("/zelvanecnc1.ini");

    TMessagesManager writer;
    writer.SetBackupPath(backupDir);
    writer.SetValue(QStringLiteral("en"), QStringLiteral("Alarm1"), QStringLiteral("Coolant low"));
    ASSERT_TRUE(writer.SaveToFile(file));
    // A single SaveToFile writes the copy in the backup folder as well, with the same bytes as the
    // main file.
    ASSERT_EQ(zctest::ReadFileBytes(backup), zctest::ReadFileBytes(file)); // the save writes the copy too

    ASSERT_TRUE(QFile::remove(file));
    TMessagesManager reader;
    reader.SetBackupPath(backupDir);
    // With the main file gone, the load reads the copy, returns true and writes the main file
    // again from it.
    ASSERT_TRUE(reader.LoadFromFile(file));
    EXPECT_EQ(reader.GetValue(QStringLiteral("en"), QStringLiteral("Alarm1")), QStringLiteral("Coolant low"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(zctest::ReadFileBytes(file), zctest::ReadFileBytes(backup));

    // A load of the main file refreshes a lost copy.
    ASSERT_TRUE(QFile::remove(backup));
    TMessagesManager again;
    again.SetBackupPath(backupDir);
    // Loading a whole main file rewrites a copy that has gone missing.
    ASSERT_TRUE(again.LoadFromFile(file));
    EXPECT_EQ(zctest::ReadFileBytes(backup), zctest::ReadFileBytes(file));

    // Neither file: false and nothing left from before.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::remove(backup));
    // Neither file exists: the load fails and Lines() is empty, even though this object held texts
    // from the earlier load.
    EXPECT_FALSE(again.LoadFromFile(file));
    EXPECT_TRUE(again.Lines().isEmpty());
}

// A main file that is garbage (a disk fault) or cut short (a power cut, a full disk) is
// not read as texts: the good copy is read instead and the main file restored from it,
// kept aside first and told; the copy stays as it was. A cut may leave a file that reads
// as INI text, even one whose lines all end (20 of 40 texts): its missing last line
// shows it.
TEST(MessagesManager, ADamagedFileNeverReplacesItsGoodCopy) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("damaged"));
    const QString backupDir = zctest::MakeSubDir(QStringLiteral("damaged-backup"));
    const QString file = dir + QStringLiteral("/zelvanecnc1.ini");
    const QString backup = backupDir + QStringLiteral("/zelvanecnc1.ini");
    // Numbers are padded to two digits (Alarm01 to Alarm40). Each text line therefore ends in
    // "text N\r\n" with a distinct N, and a search for "text 20\r\n" finds exactly one line.
    const auto name = [](int i) { return QStringLiteral("Alarm%1").arg(i, 2, 10, QLatin1Char('0')); };
    const auto text = [](int i) { return QStringLiteral("Custom alarm text %1").arg(i); };
    // Returns the good bytes up to and including the first match of line. With "text 40\r\n\r\n"
    // the cut falls after the blank line that follows the last entry, just before the closing
    // line.
    const auto endOfLine = [](const QByteArray& good, const QByteArray& line) {
        return good.left(good.indexOf(line) + line.size());
    };
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray& good)> main;
    } cases[] = {
        {"random bytes",
         [](const QByteArray&) { return QByteArray("\x8f\x00\x13\xe2[EN]\x07=\xff\x01\x02", 13); }},
        {"a NUL inside a text",
         [](const QByteArray& good) { return QByteArray(good).replace("alarm", QByteArray("al\0rm", 5)); }},
        {"an escape after a mark", [](const QByteArray&) { return kBom + "[EN]\r\nAlarm1=\x1b[31m\r\n"; }},
        {"a byte Windows-1252 leaves unassigned",
         [](const QByteArray&) { return QByteArray("[EN]\r\nAlarm1=\x81\r\n"); }},
        {"cut in half", [](const QByteArray& good) { return good.left(good.size() / 2); }},
        {"cut after the line of the 20th text",
         [&](const QByteArray& good) { return endOfLine(good, "text 20\r\n"); }},
        {"cut before the last line",
         [&](const QByteArray& good) { return endOfLine(good, "text 40\r\n\r\n"); }},
        {"cut inside the last line", [](const QByteArray& good) { return good.left(good.size() - 6); }},
        {"cut inside the first line", [](const QByteArray& good) { return good.left(20); }},
        {"cut inside the byte-order mark", [](const QByteArray& good) { return good.left(2); }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
    };
    // The cut cases work on the 40-entry file. size()/2 cuts mid-file, size()-6 drops the end of
    // the 19-byte closing line, left(20) keeps the 3-byte mark plus 17 bytes of the first line,
    // and left(2) stops inside the mark.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes files set aside by earlier cases, so the later count of exactly one belongs to
        // this case.
        for (const QString& kept : QDir(dir).entryList({QStringLiteral("zelvanecnc1.ini.damaged-*")}))
            QFile::remove(dir + QLatin1Char('/') + kept);
        TMessagesManager writer;
        writer.SetBackupPath(backupDir);
        for (int i = 1; i <= 40; ++i)
            writer.SetValue(QStringLiteral("en"), name(i), text(i));
        ASSERT_TRUE(writer.SaveToFile(file));
        const QByteArray good = zctest::ReadFileBytes(backup);
        const QByteArray main = c.main(good);
        // Makes sure each case really changed the file; a case equal to the good bytes would test
        // nothing.
        ASSERT_NE(main, good);
        zctest::WriteFileBytes(file, main);
        // Empties the pending notices, so the single notice counted below comes from this load
        // alone.
        TakeFileNotices();

        TMessagesManager reader;
        reader.SetBackupPath(backupDir);
        ASSERT_TRUE(reader.LoadFromFile(file));
        for (int i = 1; i <= 40; ++i)
            EXPECT_EQ(reader.GetValue(QStringLiteral("en"), name(i)), text(i)) << i;
        // The copy keeps its bytes, and the main file is rewritten to match it exactly.
        EXPECT_EQ(zctest::ReadFileBytes(backup), good);
        EXPECT_EQ(zctest::ReadFileBytes(file), good);
        const QStringList kept = QDir(dir).entryList({QStringLiteral("zelvanecnc1.ini.damaged-*")});
        // The damaged bytes are kept aside once, under the main file's name with a ".damaged-"
        // suffix, and byte for byte as they were.
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(zctest::ReadFileBytes(dir + QLatin1Char('/') + kept[0]), main);
        const QStringList notices = TakeFileNotices();
        ASSERT_EQ(notices.size(), 1);
        // The notice starts with the main file's path followed by ": damaged".
        EXPECT_TRUE(notices[0].startsWith(file + QStringLiteral(": damaged"))) << notices[0].toStdString();

        // Without a copy it is not read at all: the caller asks before it is replaced.
        ASSERT_TRUE(QFile::remove(backup));
        zctest::WriteFileBytes(file, main);
        TMessagesManager alone;
        alone.SetBackupPath(backupDir);
        // Without a copy the load fails, the damaged main file stays as it was, and no copy is
        // created from it.
        EXPECT_FALSE(alone.LoadFromFile(file));
        EXPECT_EQ(zctest::ReadFileBytes(file), main);
        EXPECT_FALSE(QFile::exists(backup));
    }
}

// Files that cannot be told from whole ones, or that were edited by hand, are read as
// they are and refresh the copy: those of older versions (without the comment lines, or
// nothing but the mark for a machine without texts), Windows-1252 text with tabs and no
// line end at the end, and the program's own file edited after its last line.
TEST(MessagesManager, WholeFilesOfEveryFormAreRead) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("whole"));
    const QString backupDir = zctest::MakeSubDir(QStringLiteral("whole-backup"));
    const QString file = dir + QStringLiteral("/zelvanecnc1.ini");
    const QString backup = backupDir + QStringLiteral("/zelvanecnc1.ini");
    const struct {
        const char* what;
        QByteArray main;
        const char* alarm1; // null: no texts
        const char* alarm2;
    } cases[] = {
        {"an older version's file", kBom + "[EN]\r\nAlarm1=Coolant low\r\n\r\n", "Coolant low", nullptr},
        {"an older version's file without texts", kBom, nullptr, nullptr},
        {"tabs and Windows-1252 letters", "[EN]\r\nAlarm1=Caf\xe9\t5 \x80", "Caf\u00e9\t5 \u20ac", nullptr},
        {"no line end after the last line",
         kBom + kFirstLine + "[EN]\r\nAlarm1=Coolant low\r\n" + kLastLine.chopped(2), "Coolant low", nullptr},
        {"a text added after the last line",
         kBom + kFirstLine + "[EN]\r\nAlarm1=Coolant low\r\n" + kLastLine + "Alarm2=Door open\r\n",
         "Coolant low", "Door open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a copy holding a different text. A load that read the copy instead
        // of the main file would show "from the copy".
        zctest::WriteFileBytes(backup, kBom + "[EN]\r\nAlarm1=from the copy\r\n");
        zctest::WriteFileBytes(file, c.main);
        TakeFileNotices();
        TMessagesManager reader;
        reader.SetBackupPath(backupDir);
        ASSERT_TRUE(reader.LoadFromFile(file));
        EXPECT_EQ(reader.GetValue(QStringLiteral("en"), QStringLiteral("Alarm1")),
                  QString::fromUtf8(c.alarm1));
        EXPECT_EQ(reader.GetValue(QStringLiteral("en"), QStringLiteral("Alarm2")),
                  QString::fromUtf8(c.alarm2));
        // Lines() is empty exactly when the file holds no texts, as in the case that is only the
        // mark.
        EXPECT_EQ(reader.Lines().isEmpty(), c.alarm1 == nullptr);
        EXPECT_TRUE(TakeFileNotices().isEmpty());
        EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("zelvanecnc1.ini.damaged-*")}).isEmpty());
        // A whole main file is never rewritten on load, not even one with an older layout.
        EXPECT_EQ(zctest::ReadFileBytes(file), c.main);
        TMessagesManager copy;
        ASSERT_TRUE(copy.LoadFromFile(backup));
        // The copy is reloaded on its own and must equal what was read from the main file, so it
        // was refreshed from it.
        EXPECT_TRUE(copy.IsEqualTo(reader)) << "the copy is refreshed from the file read";
    }
}

// A backup folder that does not exist is not created: the save still succeeds and simply writes no
// copy. A main path inside that missing folder makes the save fail.
TEST(MessagesManager, BackupFolderThatDoesNotExistMeansNoCopy) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("nobackup"));
    const QString missing = dir + QStringLiteral("/no-such-folder");
    TMessagesManager m;
    m.SetBackupPath(missing);
    m.SetValue(QStringLiteral("en"), QStringLiteral("A"), QStringLiteral("b"));
    EXPECT_TRUE(m.SaveToFile(dir + QStringLiteral("/zelvanecnc1.ini")));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_FALSE(m.SaveToFile(missing + QStringLiteral("/zelvanecnc1.ini"))); // main file not writable
}

// The fixture holds five languages plus an empty section. Lookups find the text in each, and
// "alarm1" matches Alarm1 in EN because case is ignored.
TEST(MessagesManager, SeveralLanguagesRoundTripAsUtf8WithMark) {
    TMessagesManager m;
    ASSERT_TRUE(m.LoadFromFile(Fixture("several_languages.ini")));
    const struct {
        const char* language;
        const char* name;
        const char* text;
    } cases[] = {{"en", "alarm1", "Coolant low"},
                 {"cs", "Alarm1", "Přehřátí vřetena"},
                 {"zh", "Alarm1", "主轴过热"},
                 {"ru", "Alarm1", "Перегрев шпинделя"},
                 {"ja", "Alarm1", "スピンドル過熱 🔥"}};
    for (const auto& c : cases)
        EXPECT_EQ(m.GetValue(QLatin1String(c.language), QLatin1String(c.name)), QString::fromUtf8(c.text))
            << c.language;

    const QString file = zctest::MakeSubDir(QStringLiteral("roundtrip")) + QStringLiteral("/zelvanecnc1.ini");
    ASSERT_TRUE(m.SaveToFile(file));
    const QByteArray bytes = zctest::ReadFileBytes(file);
    ASSERT_TRUE(bytes.startsWith(kBom));
    EXPECT_TRUE(bytes.contains(QByteArray("主轴过热")));
    // The empty section of the fixture is gone, the others keep their order.
    EXPECT_FALSE(bytes.contains("[EMPTY]"));
    // Each header must come before the next one, so the saved sections keep the fixture's order.
    const QList<QByteArray> order = {"[EN]", "[CS]", "[ZH]", "[RU]", "[JA]"};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(bytes.indexOf(order[i - 1]), bytes.indexOf(order[i])) << order[i].constData();

    TMessagesManager reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(file));
    // A reload equal to the loaded object shows that the mark and the UTF-8 bytes carry every
    // script intact, the emoji included.
    EXPECT_TRUE(reloaded.IsEqualTo(m));
    for (const auto& c : cases)
        EXPECT_EQ(reloaded.GetValue(QLatin1String(c.language), QLatin1String(c.name)),
                  QString::fromUtf8(c.text));
}

// A file's mark chooses UTF-16 little- or big-endian. A file with no mark is read as Windows-1252,
// which is how "€" and "–" come out of the cp1252 fixture.
TEST(MessagesManager, ReadsUtf16AndFilesWithoutMarkAsWindows1252) {
    const struct {
        const char* fixture;
        const char* language;
        const char* text;
    } cases[] = {{"utf16le.ini", "it", "Velocità"},
                 {"utf16le.ini", "ru", "Шпиндель"},
                 {"utf16be.ini", "it", "Velocità"},
                 {"utf16be.ini", "ru", "Шпиндель"},
                 {"cp1252.ini", "de", "Überhitzung – Spindel"},
                 {"cp1252.ini", "fr", "Café à 5 €"}};
    for (const auto& c : cases) {
        TMessagesManager m;
        ASSERT_TRUE(m.LoadFromFile(Fixture(c.fixture))) << c.fixture;
        EXPECT_EQ(m.GetValue(QLatin1String(c.language), QStringLiteral("Alarm1")), QString::fromUtf8(c.text))
            << c.fixture << " " << c.language;
    }
}

// Two loads of one fixture compare equal, and one added value makes them differ.
TEST(MessagesManager, AssignCloneAndEquality) {
    TMessagesManager a;
    TMessagesManager b;
    ASSERT_TRUE(a.LoadFromFile(Fixture("several_languages.ini")));
    ASSERT_TRUE(b.LoadFromFile(Fixture("several_languages.ini")));
    EXPECT_TRUE(a.IsEqualTo(b));
    b.SetValue(QStringLiteral("en"), QStringLiteral("Input2"), QStringLiteral("Door closed"));
    EXPECT_FALSE(a.IsEqualTo(b));

    a.SetBackupPath(QStringLiteral("/some/backup"));
    // Clone copies both the texts and the backup path. A change to the clone leaves the original's
    // ZH text untouched.
    std::unique_ptr<TMessagesManager> copy = a.Clone();
    EXPECT_TRUE(copy->IsEqualTo(a));
    EXPECT_EQ(copy->BackupPath(), QStringLiteral("/some/backup"));
    copy->SetValue(QStringLiteral("zh"), QStringLiteral("Alarm1"), QStringLiteral("changed"));
    EXPECT_FALSE(copy->IsEqualTo(a));
    EXPECT_EQ(a.GetValue(QStringLiteral("zh"), QStringLiteral("Alarm1")), QString::fromUtf8("主轴过热"));

    // Assign copies texts and backup path as well. b's own Input2 value ("Door closed") is
    // replaced by a's.
    b.Assign(a);
    EXPECT_TRUE(b.IsEqualTo(a));
    EXPECT_EQ(b.BackupPath(), a.BackupPath());
    EXPECT_EQ(b.GetValue(QStringLiteral("en"), QStringLiteral("Input2")), QStringLiteral("Door open"));
}

// Entries before any header go under a null section name. A repeated header in other case ([one])
// adds to the first ([One]), whose spelling is kept. Comment and blank lines are skipped.
TEST(IniStore, ReadsCommentsBlankLinesAndEntriesBeforeAnySection) {
    TIniStore store;
    store.SetText(QStringLiteral("lead=x\n; a comment\n\n[One]\r\n k = v=w \r\n[one]\nk2=second\n[Two]\r\n"));
    EXPECT_EQ(store.ReadString(QString(), QStringLiteral("lead")), QStringLiteral("x"));
    // The key " k " is trimmed, but the value is everything after the first "=" with its spaces
    // kept, minus the CR.
    EXPECT_EQ(store.ReadString(QStringLiteral("ONE"), QStringLiteral("K")), QStringLiteral(" v=w "));
    EXPECT_EQ(store.ReadString(QStringLiteral("one"), QStringLiteral("k2")), QStringLiteral("second"));
    // The empty [Two] is still listed, after the null name for the leading entries.
    EXPECT_EQ(store.SectionNames(), (QStringList{QString(), QStringLiteral("One"), QStringLiteral("Two")}));
}

} // namespace

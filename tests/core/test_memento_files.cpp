/*
 * Tests the memento's file, stream and scrambled forms: SaveToString, SaveToFile and SaveToStream
 * in formats 0 to 2, the free loaders LoadMementoFromFile and LoadMementoOrCreate, and the
 * document loader reached through TXMLMemento::CreateEmpty. The free loaders look at the first
 * five bytes to choose between plain and scrambled text, while the document loader reads plain XML
 * only. Fixtures cover kept whitespace and stored references, byte scrambling, Windows-1252 stream
 * bytes, failed saves that leave the old file whole, DOCTYPE entities that must never pull in
 * another file, and declared 8-bit encodings. Each test writes into its own folder made by
 * zctest::MakeSubDir.
 */
#include "osXMLMemento.h"
#include "ZcFullDisk.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <unistd.h>

namespace {

QString FixturePath(const char* name) {
    // The folder comes from the ZC_CORE_TEST_DATA macro, with a memento subfolder added.
    return QStringLiteral(ZC_CORE_TEST_DATA "/memento/") + QString::fromLatin1(name);
}

IMementoPtr SampleDocument() {
    // Holds an integer on the root, a child with a path string and a double, and an empty child;
    // ExpectSample checks each of them.
    IMementoPtr root = CreateMemento(QStringLiteral("program_settings"));
    root->PutInteger(QStringLiteral("version"), 10);
    IMementoPtr mru = root->CreateChild(QStringLiteral("mru"));
    // The path holds a space, a tab and a character above ASCII, which exercise the reference
    // escaping.
    mru->PutString(QStringLiteral("file"), QStringLiteral("/home/op/parts/Flansch \xE9\x20\tA.ngc"));
    mru->PutDouble(QStringLiteral("feed"), 1250.5);
    root->CreateChild(QStringLiteral("empty"));
    return root;
}

void ExpectSample(const IMementoPtr& root) {
    // An ASSERT in a void helper returns only from the helper, so the calling test carries on
    // after a null.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), QStringLiteral("program_settings"));
    int32_t version = 0;
    EXPECT_TRUE(root->GetInteger(QStringLiteral("version"), version));
    EXPECT_EQ(version, 10);
    IMementoPtr mru = root->GetChild(QStringLiteral("mru"));
    ASSERT_NE(mru, nullptr);
    QString file;
    EXPECT_TRUE(mru->GetString(QStringLiteral("file"), file));
    EXPECT_EQ(file, QStringLiteral("/home/op/parts/Flansch \xE9\x20\tA.ngc"));
    double feed = 0;
    EXPECT_TRUE(mru->GetDouble(QStringLiteral("feed"), feed));
    EXPECT_EQ(feed, 1250.5);
    EXPECT_NE(root->GetChild(QStringLiteral("empty")), nullptr);
}

QStringList FolderEntries(const QString& folder) {
    // Hidden files are included, so a leftover temporary file beginning with a dot would still be
    // counted.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(MementoFiles, SavedFormatsAndTheirReadBack) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("formats"));
    IMementoPtr root = SampleDocument();
    auto persist = root->AsPersistable();

    QString text0;
    // Format 0 has no declaration and no line breaks; the root is the very first text.
    ASSERT_TRUE(persist->SaveToString(text0, 0));
    EXPECT_TRUE(text0.startsWith(QStringLiteral("<program_settings version=\"10\"><mru ")))
        << text0.toStdString();
    EXPECT_FALSE(text0.contains(QLatin1Char('\n')));
    QString bad = QStringLiteral("same");
    // Format 3 is unknown: the call returns false and the output string keeps its old text.
    EXPECT_FALSE(persist->SaveToString(bad, 3));
    EXPECT_EQ(bad, QStringLiteral("same"));

    // Format 1: declaration naming utf-8, indented, UTF-8 bytes without a mark.
    const QString f1 = dir + QStringLiteral("/f1.xml");
    ASSERT_TRUE(persist->SaveToFile(f1, 1, false));
    const QByteArray bytes1 = zctest::ReadFileBytes(f1);
    EXPECT_TRUE(bytes1.startsWith(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<program_settings version=\"10\">\n\t<mru "))
        << bytes1.constData();
    // The file begins with "<?xml", so the file loader treats it as plain.
    EXPECT_FALSE(IsScrambledMementoFile(f1));
    ExpectSample(LoadMementoFromFile(f1));

    // Format 2: UTF-16 with a byte-order mark, declaration naming utf-16. The mark
    // makes the file look scrambled to the file loader; the document loader reads it.
    const QString f2 = dir + QStringLiteral("/f2.xml");
    ASSERT_TRUE(persist->SaveToFile(f2, 2, false));
    const QByteArray bytes2 = zctest::ReadFileBytes(f2);
    ASSERT_TRUE(bytes2.startsWith("\xFF\xFE"));
    // Skips the two mark bytes and decodes the rest as little-endian UTF-16.
    const QString decoded = QStringDecoder(QStringConverter::Utf16LE)(bytes2.mid(2));
    EXPECT_TRUE(
        decoded.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<program_settings")));
    EXPECT_TRUE(IsScrambledMementoFile(f2));
    // The mark means the first five bytes are not "<?xml", so the file loader descrambles and then
    // fails.
    EXPECT_EQ(LoadMementoFromFile(f2), nullptr);
    auto reader = TXMLMemento::CreateEmpty();
    ASSERT_TRUE(reader->LoadFromFile(f2));
    // GetSelfReference gives the reader's root as an IMementoPtr for the shared checks.
    ExpectSample(reader->GetSelfReference());

    // Texts and scrambled files of every format read back, whatever encoding the
    // declaration names.
    for (int format : {0, 1, 2}) {
        QString text;
        ASSERT_TRUE(persist->SaveToString(text, format));
        ExpectSample(TXMLMemento::CreateFromString(text));
        const QString scrambled = dir + QStringLiteral("/s%1.dat").arg(format);
        // The scrambled flag wraps each format, and LoadMementoFromFile reads all three back.
        ASSERT_TRUE(persist->SaveToFile(scrambled, format, true));
        ExpectSample(LoadMementoFromFile(scrambled));
    }

    EXPECT_FALSE(persist->SaveToFile(dir + QStringLiteral("/f3.xml"), 3, false));
    // A refused format creates no file at all.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/f3.xml")));
}

TEST(MementoFiles, IndentedFileKeepsWhitespaceNodesAndLayout) {
    const QString path = FixturePath("indented.xml");
    IMementoPtr root = LoadMementoFromFile(path);
    ASSERT_NE(root, nullptr);

    // Whitespace between elements and the comment are kept as #text and #comment nodes.
    const IMementoArray all = root->GetChildren();
    QStringList names;
    for (const auto& m : all)
        names << m->GetName();
    EXPECT_EQ(names, QStringList(
                         {"#text", "item", "#text", "#comment", "#text", "other", "#text", "item", "#text"}));
    QString ws;
    // all[0]'s parent is the root, whose first text child is the newline and tab before the first
    // item.
    ASSERT_TRUE(all[0]->GetParent()->GetTextData(ws));
    EXPECT_EQ(ws, QStringLiteral("\n\t"));

    const IMementoArray items = root->GetChildren(QStringLiteral("item"));
    ASSERT_EQ(items.size(), 2u);
    QString id;
    ASSERT_TRUE(items[1]->GetString(QStringLiteral("id"), id));
    EXPECT_EQ(id, QStringLiteral("2"));
    // GetChildren looks one level down, so the nested item counts only under its own parent.
    EXPECT_EQ(items[1]->GetChildren(QStringLiteral("item")).size(), 1u);

    // Saving the loaded document indented gives the same text: the kept whitespace
    // is written as it stands instead of being indented again.
    QString text;
    ASSERT_TRUE(root->AsPersistable()->SaveToString(text, 1));
    // The saved text must equal the fixture's bytes decoded as UTF-8.
    EXPECT_EQ(text, QString::fromUtf8(zctest::ReadFileBytes(path)));
}

TEST(MementoFiles, ReferencesStoredInAFileAreDecoded) {
    IMementoPtr root = LoadMementoFromFile(FixturePath("references.xml"));
    ASSERT_NE(root, nullptr);
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"decimal", QStringLiteral("xAy")},
        {"direct", QStringLiteral("xAy")},
        {"hex", QString(QChar(0xE9)) + QChar(0xC9)},
        {"single", QString(QChar(0xE9))},
        {"broken", QStringLiteral("&#12 3;&#;&#xZZ;&#65")},
    };
    for (const auto& c : cases) {
        QString value;
        ASSERT_TRUE(root->GetString(QString::fromLatin1(c.name), value)) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

TEST(MementoFiles, ScrambledRoundTrip) {
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // Every byte value appears twice, giving 512 bytes of input.
    all += all;
    const QByteArray scrambled = ScrambleMementoText(all);
    // Scrambling keeps the length and changes the bytes, and descrambling restores them exactly.
    EXPECT_EQ(scrambled.size(), all.size());
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(DescrambleMementoText(scrambled), all);
    // The key depends on the bytes before: a changed byte changes what follows.
    QByteArray changed = all;
    changed[10] = char(changed[10] ^ 1);
    // Flipping byte 10 must change every scrambled byte from 11 on.
    EXPECT_NE(ScrambleMementoText(changed).mid(11), scrambled.mid(11));

    const QString dir = zctest::MakeSubDir(QStringLiteral("scrambled"));
    const QString path = dir + QStringLiteral("/settings.dat");
    ASSERT_TRUE(SampleDocument()->AsPersistable()->SaveToFile(path, 1, true));
    const QByteArray bytes = zctest::ReadFileBytes(path);
    // The root name must not appear in the file's bytes.
    EXPECT_FALSE(bytes.contains("program_settings"));
    EXPECT_TRUE(IsScrambledMementoFile(path));
    // Format 1 is scrambled as a whole, declaration included.
    EXPECT_TRUE(DescrambleMementoText(bytes).startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    ExpectSample(LoadMementoFromFile(path));
    // The document loader does not recognise the scrambled form.
    auto reader = TXMLMemento::CreateEmpty();
    EXPECT_FALSE(reader->LoadFromFile(path));

    // A character without an 8-bit form cannot be scrambled: the save fails instead
    // of writing "?" in its place.
    IMementoPtr wide = CreateMemento(QStringLiteral("r"));
    wide->PutTextData(QString::fromUtf8("\xC5\x99"));
    // The scrambled file is written as 8-bit text, so a character with no 8-bit form makes the
    // save fail.
    EXPECT_FALSE(wide->AsPersistable()->SaveToFile(dir + QStringLiteral("/wide.dat"), 1, true));
    // The failed save leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/wide.dat")));
}

// Only the first five bytes decide: "<?xml" is plain, anything else of five bytes or
// more is descrambled first (so a byte-order mark or a bare root fails to load).
TEST(MementoFiles, ScrambledDetectionByTheFirstFiveBytes) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("detect"));
    const struct {
        const char* name;
        QByteArray bytes;
        bool scrambled;
        bool loads;
    } cases[] = {
        {"plain", "<?xml version=\"1.0\"?><r a=\"1\"/>", false, true},
        {"bom", QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><r a=\"1\"/>"), true,
         false},
        {"bare_root", "<r a=\"1\"/>", true, false},
        {"short", "<r/>", false, true},
        {"empty", "", false, false},
        {"upper", "<?XML version=\"1.0\"?><r/>", true, false},
    };
    for (const auto& c : cases) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(c.name);
        zctest::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(IsScrambledMementoFile(path), c.scrambled) << c.name;
        EXPECT_EQ(LoadMementoFromFile(path) != nullptr, c.loads) << c.name;
    }
    // A missing file and a folder are both reported as not scrambled, and both fail to load.
    EXPECT_FALSE(IsScrambledMementoFile(dir + QStringLiteral("/missing")));
    EXPECT_EQ(LoadMementoFromFile(dir + QStringLiteral("/missing")), nullptr);
    EXPECT_FALSE(IsScrambledMementoFile(dir));
    EXPECT_EQ(LoadMementoFromFile(dir), nullptr);

    // The document loader itself reads a file with a byte-order mark.
    auto reader = TXMLMemento::CreateEmpty();
    ASSERT_TRUE(reader->LoadFromFile(dir + QStringLiteral("/bom")));
    int32_t a = 0;
    EXPECT_TRUE(reader->GetInteger(QStringLiteral("a"), a));
    EXPECT_EQ(a, 1);
}

TEST(MementoFiles, LoadOrCreateNeverChangesTheFile) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("orcreate"));
    const QString path = dir + QStringLiteral("/settings.xml");
    const QByteArray content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<other keep=\"1\"><x/></other>\n";
    zctest::WriteFileBytes(path, content);
    const QDateTime modified = QFileInfo(path).lastModified();

    // The file's root is "other", not the requested "program_settings", so a new memento with no
    // children or attributes is returned.
    IMementoPtr created = LoadMementoOrCreate(path, QStringLiteral("program_settings"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetName(), QStringLiteral("program_settings"));
    EXPECT_TRUE(created->GetChildren().empty());
    int32_t keep = 0;
    EXPECT_FALSE(created->GetInteger(QStringLiteral("keep"), keep));
    // Changing the fresh memento must neither touch the file's bytes nor change its modification
    // time.
    created->PutInteger(QStringLiteral("changed"), 1);
    EXPECT_EQ(zctest::ReadFileBytes(path), content);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);

    // When the names match, the stored content is returned.
    IMementoPtr loaded = LoadMementoOrCreate(path, QStringLiteral("other"));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->GetInteger(QStringLiteral("keep"), keep));
    EXPECT_EQ(keep, 1);
    // The root name is compared exactly.
    EXPECT_FALSE(
        LoadMementoOrCreate(path, QStringLiteral("Other"))->GetInteger(QStringLiteral("keep"), keep));

    const QString missing = dir + QStringLiteral("/missing.xml");
    // A missing file gives a fresh memento with the requested root and does not create the file.
    IMementoPtr fresh = LoadMementoOrCreate(missing, QStringLiteral("mru"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetName(), QStringLiteral("mru"));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(MementoFiles, StreamsCarryWindows1252Bytes) {
    IMementoPtr root = CreateMemento(QStringLiteral("r"));
    root->PutTextData(QString::fromUtf8("\xE2\x82\xAC \xC3\xA9")); // euro sign, e-acute
    root->PutString(QStringLiteral("a"), QString::fromUtf8("\xC3\xA9"));

    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // The save must append at the current position and not start at byte 0.
    buffer.write("HEAD");
    ASSERT_TRUE(root->AsPersistable()->SaveToStream(buffer, 1));
    const QByteArray bytes = buffer.data();
    ASSERT_TRUE(bytes.startsWith("HEAD<?xml version=\"1.0\" encoding=\"utf-8\"?>")) << bytes.constData();
    // Text data is written as single Windows-1252 bytes (0x80 and 0xE9), while the attribute keeps
    // its escaped reference.
    EXPECT_TRUE(bytes.contains("<r a=\"&amp;#x00E9;\">\x80 \xE9</r>")) << bytes.constData();

    // Loading reads from position 0 whatever the position.
    QBuffer in;
    in.setData(bytes.mid(4));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The seek is ignored, because loading starts at position 0.
    in.seek(10);
    auto reader = TXMLMemento::CreateEmpty();
    ASSERT_TRUE(reader->LoadFromStream(in));
    QString text;
    ASSERT_TRUE(reader->GetTextData(text));
    EXPECT_EQ(text, QString::fromUtf8("\xE2\x82\xAC \xC3\xA9"));
    ASSERT_TRUE(reader->GetString(QStringLiteral("a"), text));
    EXPECT_EQ(text, QString::fromUtf8("\xC3\xA9"));

    // Every byte of the code page reads as the platform's conversion reads it, and
    // is written back as the same byte.
    QByteArray body;
    // Bytes 0x20 to 0xFF, leaving out "<" and "&", which would start markup.
    for (int b = 0x20; b < 0x100; ++b)
        if (b != '<' && b != '&')
            body.append(char(b));
    QBuffer all;
    all.setData("<?xml version=\"1.0\"?><r>" + body + "</r>");
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    ASSERT_TRUE(reader->LoadFromStream(all));
    ASSERT_TRUE(reader->GetTextData(text));
    QStringDecoder reference("windows-1252");
    ASSERT_TRUE(reference.isValid());
    // The text must equal Qt's own Windows-1252 decoding of the same bytes.
    EXPECT_EQ(text, QString(reference(body)));
    QBuffer again;
    ASSERT_TRUE(again.open(QIODevice::WriteOnly));
    ASSERT_TRUE(reader->SaveToStream(again, 0));
    // Format 0 adds no declaration, and ">" comes back as &gt;, but every other byte is unchanged.
    EXPECT_EQ(again.data(), "<r>" + QByteArray(body).replace(">", "&gt;") + "</r>");

    // No 8-bit form: refused rather than written as "?".
    IMementoPtr wide = CreateMemento(QStringLiteral("r"));
    wide->PutTextData(QString::fromUtf8("\xC5\x99"));
    QBuffer out;
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    EXPECT_FALSE(wide->AsPersistable()->SaveToStream(out, 1));
    // Unreadable stream or bad content: empty memento.
    QBuffer broken;
    broken.setData("<?xml version=\"1.0\"?><r>");
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    EXPECT_FALSE(reader->LoadFromStream(broken));
    // A failed stream load also leaves the reader empty.
    EXPECT_EQ(reader->GetSelfReference(), nullptr);
}

// The old file stays whole when a save cannot complete, and no temporary file is
// left beside it.
TEST(MementoFiles, FailedSaveLeavesTheOldFileIntact) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("atomic"));
    const QByteArray old = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<old/>\n";
    IMementoPtr doc = SampleDocument();
    IMementoPtr wide = CreateMemento(QStringLiteral("r"));
    wide->PutTextData(QString::fromUtf8("\xC5\x99"));

    // A disk without room for the new text.
    const QString full = dir + QStringLiteral("/full.xml");
    zctest::WriteFileBytes(full, old);
    {
        // While the TFullDisk object lives the save must fail; the block ends it before the file
        // is read back.
        zctest::TFullDisk disk(10);
        EXPECT_FALSE(doc->AsPersistable()->SaveToFile(full, 1, false));
    }
    EXPECT_EQ(zctest::ReadFileBytes(full), old);

    const QString plain = dir + QStringLiteral("/plain.xml");
    zctest::WriteFileBytes(plain, old);
    // The scrambled save fails on the wide character and leaves the old bytes in place.
    EXPECT_FALSE(wide->AsPersistable()->SaveToFile(plain, 1, true));
    EXPECT_EQ(zctest::ReadFileBytes(plain), old);
    // An unknown format also fails without touching the file.
    EXPECT_FALSE(doc->AsPersistable()->SaveToFile(plain, 7, false));
    EXPECT_EQ(zctest::ReadFileBytes(plain), old);
    // Only full.xml and plain.xml are in the folder, so no temporary file was left.
    EXPECT_EQ(FolderEntries(dir).size(), 2);

    // A folder that cannot be written (permissions do not hold for root).
    if (geteuid() != 0) {
        const QString locked = zctest::MakeSubDir(QStringLiteral("locked"));
        const QString target = locked + QStringLiteral("/settings.xml");
        zctest::WriteFileBytes(target, old);
        // Read and execute only, so no new file can be created inside the folder.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(doc->AsPersistable()->SaveToFile(target, 1, false));
        // Write permission is given back right after the save attempt.
        QFile::setPermissions(locked,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(zctest::ReadFileBytes(target), old);
    }

    // A successful save replaces the file whole and leaves nothing else behind.
    ASSERT_TRUE(doc->AsPersistable()->SaveToFile(plain, 1, false));
    ExpectSample(LoadMementoFromFile(plain));
    // Still two entries, which shows the successful save left nothing else beside the file.
    EXPECT_EQ(FolderEntries(dir).size(), 2);
}

// A DOCTYPE never makes the loader read another file.
TEST(MementoFiles, ExternalEntitiesAreNeverRead) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("xxe"));
    const QString secret = dir + QStringLiteral("/secret.txt");
    zctest::WriteFileBytes(secret, "TOPSECRET");
    const QString url = QStringLiteral("file://") + secret;
    // In turn: a general entity used in an attribute and in text, a parameter entity expanded
    // inside the DTD, and an external DTD subset with an entity it never declares.
    const QString documents[] = {
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY xxe SYSTEM \"%1\">]>\n"
                       "<r a=\"&xxe;\">&xxe;</r>")
            .arg(url),
        QStringLiteral(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY % p SYSTEM \"%1\"> %p;]>\n<r a=\"1\"/>")
            .arg(url),
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"%1\">\n<r a=\"&secret;\"/>").arg(url),
    };
    int index = 0;
    for (const QString& xml : documents) {
        const QString path = dir + QStringLiteral("/doc%1.xml").arg(index++);
        zctest::WriteFileBytes(path, xml.toUtf8());
        // Each document goes through both the file loader and the string parser.
        for (IMementoPtr m : {LoadMementoFromFile(path), TXMLMemento::CreateFromString(xml)}) {
            if (!m)
                continue; // refusing the document is as good as ignoring the DTD
            QString value;
            if (m->GetString(QStringLiteral("a"), value)) {
                EXPECT_FALSE(value.contains(QStringLiteral("TOPSECRET")));
            }
            if (m->GetTextData(value)) {
                EXPECT_FALSE(value.contains(QStringLiteral("TOPSECRET")));
            }
            QString text;
            // Saving must not bring the file's content in either.
            ASSERT_TRUE(m->AsPersistable()->SaveToString(text, 1));
            EXPECT_FALSE(text.contains(QStringLiteral("TOPSECRET"))) << text.toStdString();
        }
    }
    // The first document loads with the entity left as it stands.
    IMementoPtr m = TXMLMemento::CreateFromString(documents[0]);
    ASSERT_NE(m, nullptr);
    QString a;
    ASSERT_TRUE(m->GetString(QStringLiteral("a"), a));
    // The entity reference stays as literal text in the attribute.
    EXPECT_EQ(a, QStringLiteral("&xxe;"));
}

TEST(MementoFiles, DeclaredEightBitEncodingIsHonoured) {
    const QString dir = zctest::MakeSubDir(QStringLiteral("encoding"));
    const QString path = dir + QStringLiteral("/latin.xml");
    // The declaration names windows-1252, and the two bytes after it are the euro sign and e-acute
    // in that code page.
    zctest::WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\x80\xE9</r>");
    IMementoPtr m = LoadMementoFromFile(path);
    ASSERT_NE(m, nullptr);
    QString text;
    ASSERT_TRUE(m->GetTextData(text));
    // Both bytes are decoded by the declared code page and not as UTF-8.
    EXPECT_EQ(text, QString::fromUtf8("\xE2\x82\xAC\xC3\xA9"));
    zctest::WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"no-such-code\"?><r/>");
    // An encoding name that cannot be resolved makes the load fail.
    EXPECT_EQ(LoadMementoFromFile(path), nullptr);
}

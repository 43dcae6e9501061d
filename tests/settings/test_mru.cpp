// The recent-files list.

#include "SettingsTestSupport.h"

#include "osMRUManager.h"
#include "osXMLMemento.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QStringList>

using namespace zcsettings;

namespace {

// Copies the list in index order; index 0 is the newest entry.
QStringList Entries(const TMRUManager& m) {
    QStringList list;
    for (int i = 0; i < m.Count(); ++i)
        list << m.Items(i);
    return list;
}

QStringList Names(const char* text) {
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TEST(RecentFiles, PushKeepsTheNewestFirstWithoutDuplicates) {
    struct Case {
        const char* Pushed;
        const char* Expected;
    };
    // A pushed name already in the list moves to the front instead of appearing twice, and names
    // that differ in case are separate entries. The capacity is 8: pushing 1 to 9 drops 1, while
    // pushing 1 again after 1 to 8 drops nothing.
    const Case cases[] = {
        {"A B A", "A B"},
        {"A B C B", "B C A"},
        {"A A A", "A"},
        {"a A", "A a"}, // letter case counts
        {"1 2 3 4 5 6 7 8 9", "9 8 7 6 5 4 3 2"},
        {"1 2 3 4 5 6 7 8 1", "1 8 7 6 5 4 3 2"},
        {"1 2 3 4 5 6 7 8 9 2", "2 9 8 7 6 5 4 3"},
    };
    for (const Case& c : cases) {
        TMRUManager m;
        for (const QString& name : Names(c.Pushed))
            m.Push(name);
        EXPECT_EQ(Entries(m), Names(c.Expected)) << c.Pushed;
        EXPECT_EQ(m.MaxItems(), 8);
    }
}

TEST(RecentFiles, DeleteClosesTheGapAndIgnoresBadIndexes) {
    struct Case {
        int Index;
        const char* Expected;
    };
    // After A, B and C are pushed the list is C B A. The indexes -1, 3 (equal to the count) and 8
    // lie outside it and change nothing; a valid index removes its entry and moves the later ones
    // up.
    const Case cases[] = {{-1, "C B A"}, {3, "C B A"}, {8, "C B A"}, {1, "C A"}, {0, "B A"}, {2, "C B"}};
    for (const Case& c : cases) {
        TMRUManager m;
        for (const QString& name : Names("A B C"))
            m.Push(name);
        m.Delete(c.Index);
        EXPECT_EQ(Entries(m), Names(c.Expected)) << c.Index;
        // Reading at the count or at -1 gives an empty string.
        EXPECT_TRUE(m.Items(m.Count()).isEmpty());
        EXPECT_TRUE(m.Items(-1).isEmpty());
    }
}

TEST(RecentFiles, LoweringTheCapacityKeepsTheNewest) {
    TMRUManager m;
    for (const QString& name : Names("1 2 3 4 5"))
        m.Push(name);
    // Lowering the capacity drops the oldest entries, and raising it again does not bring them
    // back.
    m.SetMaxItems(3);
    EXPECT_EQ(Entries(m), Names("5 4 3"));
    m.SetMaxItems(8);
    EXPECT_EQ(Entries(m), Names("5 4 3"));
    m.Push(QStringLiteral("6"));
    EXPECT_EQ(Entries(m), Names("6 5 4 3"));
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
}

TEST(RecentFiles, ValidateDropsVanishedFilesInOrder) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("mru"));
    TMRUManager m;
    QStringList files;
    for (const char* name : {"a.ngc", "b.ngc", "c.ngc", "d.ngc"}) {
        files << folder + QLatin1Char('/') + QLatin1String(name);
        zctest::WriteFileText(files.last(), QStringLiteral("G0 X0"));
        m.Push(files.last());
    }
    // With a to d pushed, the list is d c b a. Once b and c are gone from disk, ValidateItems
    // leaves d a, still newest first.
    ASSERT_TRUE(QFile::remove(files[1]));
    ASSERT_TRUE(QFile::remove(files[2]));
    m.ValidateItems();
    EXPECT_EQ(Entries(m), (QStringList{files[3], files[0]}));
}

TEST(RecentFiles, SavedAndLoadedNewestFirst) {
    TMRUManager m;
    // The second name holds a non-ASCII letter and the characters XML must escape; the text round
    // trip has to carry it unchanged.
    for (const QString& name : {QStringLiteral("/p/one.ngc"), QStringLiteral("/p/tw\u00f6 & <x>.ngc"),
                                QStringLiteral("/p/three.ngc")})
        m.Push(name);
    IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    ASSERT_TRUE(m.SaveToMemento(root));
    // The saved form is an mru node with one file child per entry, each with a name attribute,
    // newest first.
    const IMementoArray files = root->GetChild(QStringLiteral("mru"))->GetChildren(QStringLiteral("file"));
    ASSERT_EQ(files.size(), 3u);
    QString first;
    ASSERT_TRUE(files[0]->GetString(QStringLiteral("name"), first));
    EXPECT_EQ(first, QStringLiteral("/p/three.ngc"));

    TMRUManager loaded;
    ASSERT_TRUE(loaded.LoadFromMemento(Parse(DocumentText(root))));
    EXPECT_EQ(Entries(loaded), Entries(m));
}

TEST(RecentFiles, MalformedNodeGivesAnEmptyList) {
    // Nine entries exceed the capacity of 8. For a missing node, an empty node, nine entries, or
    // an entry without a name, loading fails and clears what was pushed before.
    const QString nine = QStringLiteral("<file name=\"f\"/>").repeated(9);
    const QString cases[] = {
        QStringLiteral("<zelvane_cnc/>"),
        QStringLiteral("<zelvane_cnc><mru/></zelvane_cnc>"),
        QStringLiteral("<zelvane_cnc><mru>%1</mru></zelvane_cnc>").arg(nine),
        QStringLiteral("<zelvane_cnc><mru><file name=\"a\"/><file/></mru></zelvane_cnc>"),
    };
    for (const QString& xml : cases) {
        TMRUManager m;
        m.Push(QStringLiteral("old"));
        EXPECT_FALSE(m.LoadFromMemento(Parse(xml))) << xml.toStdString();
        EXPECT_EQ(m.Count(), 0) << xml.toStdString();
    }
    TMRUManager m;
    // Exactly eight entries are accepted.
    ASSERT_TRUE(m.LoadFromMemento(Parse(QStringLiteral("<zelvane_cnc><mru>%1</mru></zelvane_cnc>")
                                            .arg(QStringLiteral("<file name=\"f\"/>").repeated(8)))));
    EXPECT_EQ(m.Count(), 8);
}

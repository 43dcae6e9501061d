/*
 * Tests the SVG icon collection and its global repository. Names are looked up without regard to
 * case, and an unknown name gives -1, whose text is empty. When two icons share a name, the first
 * one added is the one found. LoadSVGFiles takes a list of paths and lets each readable, non-empty
 * file replace the icon of its base name or append a new one. A TSVGImagesRepository, filled from
 * the resources, is the one GetSVGTextByName reads, and only while that repository exists.
 */
#include "osSVGImagesRepository.h"

#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace {

TSVGIconImageCollection TwoIcons() {
    TSVGIconImageCollection c;
    c.Add("alarms", "<svg>a</svg>");
    c.Add("Jog", "<svg>j</svg>");
    return c;
}

TEST(SVGIconImageCollection, NamesAreFoundWhateverTheirCase) {
    const TSVGIconImageCollection c = TwoIcons();
    EXPECT_EQ(c.IndexOf("ALARMS"), 0);
    EXPECT_EQ(c.IndexOf("jog"), 1);
    EXPECT_EQ(c.IndexOf("warnings"), -1);
    EXPECT_EQ(c.SVGText(-1), QString());
}

TEST(SVGIconImageCollection, TheFirstIconOfANameWins) {
    TSVGIconImageCollection c = TwoIcons();
    c.Add("Alarms", "<svg>second</svg>");
    EXPECT_EQ(c.IndexOf("alarms"), 0);
}

// The file decides what happens to the icon of its name.
TEST(LoadSVGFiles, ReplacesAddsAndKeeps) {
    QTemporaryDir dir;
    const QString alarms = zctest::WriteFileText(dir.filePath("ALARMS.svg"), "<svg>new alarms</svg>");
    const QString added = zctest::WriteFileText(dir.filePath("tool-management.svg"), "<svg>tools</svg>");
    // An empty file leaves jog's text as it was.
    const QString empty = zctest::WriteFileText(dir.filePath("jog.svg"), "");
    const QString missing = dir.filePath("missing.svg");
    const QString folder = dir.filePath("Jog.svg"); // a folder of an icon's name cannot be read
    ASSERT_TRUE(QDir().mkpath(folder));

    TSVGIconImageCollection c = TwoIcons();
    LoadSVGFiles(c, {alarms, added, empty, missing, folder});

    EXPECT_EQ(c.SVGText(c.IndexOf("alarms")), "<svg>new alarms</svg>");
    EXPECT_EQ(c.Name(0), "alarms"); // the icon keeps its own name
    EXPECT_EQ(c.SVGText(c.IndexOf("jog")), "<svg>j</svg>");
    // The count is three: the missing path, the empty file and the folder add nothing, and the new
    // icon goes after the first two, named by its file's base name.
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Name(2), "tool-management");
    EXPECT_EQ(c.SVGText(2), "<svg>tools</svg>");
}

TEST(SVGImagesRepository, IsFilledFromTheResourcesAndIsGlobalWhileItLives) {
    EXPECT_EQ(SVGImagesRepository(), nullptr);
    EXPECT_EQ(GetSVGTextByName("checkbox-on"), QString());
    {
        TSVGImagesRepository repository;
        EXPECT_EQ(SVGImagesRepository(), &repository);
        EXPECT_GE(repository.SVGImages.IndexOf("checkbox-on"), 0);
        EXPECT_TRUE(GetSVGTextByName("CHECKBOX-OFF").startsWith("<svg"));
    }
    EXPECT_EQ(SVGImagesRepository(), nullptr);
}

} // namespace

// UI styles: the shipped style files, folder precedence and the style file form.

#include "SettingsTestSupport.h"

#include "osUIStyleManager.h"
#include "osXMLMemento.h"

#include "ZcLogCapture.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <QDir>
#include <QFile>

using namespace zcsettings;

namespace {

// Tests the UI style manager: how it picks each style file from the customize folder, the user
// data folder or a built-in copy; how it reads and writes the ui_style_manager form; and what it
// does with damaged, foreign or partial files. Attributes saves a manager back to XML and flattens
// it with pugixml into an ordered list of "group/attribute" pairs, so two managers can be compared
// field by field and in order. StyleFile builds a whole file around a style body, with version 1
// unless another is given. SetStyleMode switches between dark, light and designer, and the tests
// check which values each switch loads or keeps.
QString ShippedStyle(const char* name) {
    return QStringLiteral(ZC_STYLES_DIR "/") + QLatin1String(name);
}

// Every attribute of a saved style, "group/attribute" -> text.
std::vector<std::pair<std::string, std::string>> Attributes(const TUIStyleManager& m) {
    // The manager writes into a fresh root, whose text is parsed a second time by pugixml. The
    // list keeps document order, so comparing two lists also checks that fields are written in the
    // same order.
    IMementoPtr root = CreateMemento(QStringLiteral("ui_style_manager"));
    EXPECT_TRUE(m.SaveToMemento(root));
    const QByteArray xml = DocumentText(root).toUtf8();
    pugi::xml_document doc;
    // If the text does not parse, the document stays empty and the list comes back empty.
    EXPECT_TRUE(doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size())));
    std::vector<std::pair<std::string, std::string>> result;
    for (pugi::xml_node group : doc.child("ui_style_manager").child("style").children())
        for (pugi::xml_attribute a : group.attributes())
            result.emplace_back(std::string(group.name()) + "/" + a.name(), a.value());
    return result;
}

QString StyleFile(const QString& styleBody, int version = 1) {
    // Version 1 is the one the manager accepts; the tests below show a version-2 file being
    // refused.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ui_style_manager version=\"%1\"><style>%2"
               "</style></ui_style_manager>\n")
        .arg(version)
        .arg(styleBody);
}

} // namespace

TEST(UIStyles, AManagerWithoutFoldersIsBlank) {
    TUIStyleManager m{QString(), QString()};
    // A manager given no folders starts in dark mode.
    EXPECT_EQ(m.StyleMode(), uism_Dark);
    const auto attributes = Attributes(m);
    // A saved style has 225 attributes, and with nothing loaded each holds zero, an empty text or
    // 00000000.
    EXPECT_EQ(attributes.size(), 225u);
    for (const auto& [name, text] : attributes)
        EXPECT_TRUE(text == "00000000" || text == "0" || text.empty()) << name << " = " << text;
}

// Without the installed files (or with a damaged one) the screens would be black: the
// built-in copy is read, the missing file is logged and a damaged one is named for the
// operator.
TEST(UIStyles, AMissingOrDamagedInstalledStyleFallsBackToTheBuiltInOne) {
    const QString customize = zctest::MakeSubDir(QStringLiteral("customize"));
    const QString user = zctest::MakeSubDir(QStringLiteral("user"));
    TUIStyleManager shippedDark{QString(), QString()}, shippedLight{QString(), QString()};
    ASSERT_TRUE(shippedDark.LoadFromFile(ShippedStyle("ui-dark.xml")));
    ASSERT_TRUE(shippedLight.LoadFromFile(ShippedStyle("ui-light.xml")));
    {
        TZcLogCapture log;
        // Both folders exist but hold no style file, so the dark style comes from the built-in
        // copy. Exactly one warning is expected, and it names the user data folder's dark file as
        // missing.
        TUIStyleManager m(customize, user);
        EXPECT_EQ(Attributes(m), Attributes(shippedDark));
        EXPECT_TRUE(m.DamagedFiles().isEmpty());
        const auto lines = log.Of(QStringLiteral("zc.settings"), QtWarningMsg);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].Text.contains(user + QStringLiteral("/ui-dark.xml")))
            << lines[0].Text.toStdString();
        EXPECT_TRUE(lines[0].Text.contains(QStringLiteral("missing")));
        // Switching to light loads the light style the same way, here from the built-in copy.
        m.SetStyleMode(uism_Light);
        EXPECT_EQ(Attributes(m), Attributes(shippedLight));
    }
    // clang-format off
    const struct { const char* what; const char* folder; QByteArray text; } damaged[] = {
        {"not XML",         "user",      "<?xml version=\"1.0\"?><ui_style_manager version=\"1\"><sty"},
        {"another version", "user",      StyleFile(QStringLiteral("<background dark_color=\"00000011\"/>"), 2).toUtf8()},
        {"damaged custom",  "customize", "garbage"},
    };
    // clang-format on
    for (const auto& c : damaged) {
        // The three damaged files are a truncated document, a well-formed file of version 2 and
        // plain text in the customize folder.
        SCOPED_TRACE(c.what);
        const QString folder = zctest::MakeSubDir(QLatin1String(c.folder));
        const QString file = zctest::WriteFileBytes(folder + QStringLiteral("/ui-dark.xml"), c.text);
        TZcLogCapture log;
        TUIStyleManager m(zctest::DataDir() + QStringLiteral("/customize"),
                          zctest::DataDir() + QStringLiteral("/user"));
        EXPECT_EQ(Attributes(m), Attributes(shippedDark));
        // Each damaged file falls back to the built-in dark style. It is listed once in
        // DamagedFiles under a name that starts with its path, and a warning is logged.
        ASSERT_EQ(m.DamagedFiles().size(), 1);
        EXPECT_TRUE(m.DamagedFiles().front().startsWith(file)) << m.DamagedFiles().front().toStdString();
        EXPECT_FALSE(log.Of(QStringLiteral("zc.settings"), QtWarningMsg).empty());
        // The file is removed so that the next case sees only its own damaged file.
        QFile::remove(file);
    }
}

TEST(UIStyles, ShippedStylesAreCompleteAndSurviveARoundTrip) {
    for (const char* name : {"ui-dark.xml", "ui-light.xml"}) {
        SCOPED_TRACE(name);
        TUIStyleManager m{QString(), QString()};
        ASSERT_TRUE(m.LoadFromFile(ShippedStyle(name)));
        EXPECT_GT(m.UIButtonFontSize, 0);
        EXPECT_GT(m.UIButtonAreaHeight, 40); // fit for a finger on a 1920x1080 panel
        EXPECT_FALSE(m.GCodeEditorFontName.isEmpty());
        EXPECT_NE(m.BackgroundDarkColor, m.BackgroundLightColor);

        // Our writer gives the shipped file back attribute by attribute: all fields, in order.
        const QString fileName = zctest::DataDir() + QStringLiteral("/") + QLatin1String(name);
        // Written to a new path and compared element by element with the shipped file, the copy
        // yields an empty difference text: the writer reproduces every shipped attribute, in the
        // shipped order.
        ASSERT_TRUE(m.SaveToFile(fileName));
        EXPECT_EQ(CompareElements(zctest::ReadFileText(ShippedStyle(name)), zctest::ReadFileText(fileName),
                                  "ui_style_manager"),
                  "");

        // Switching to designer mode keeps the values just loaded: a manager that reads the saved
        // file gets the same attributes.
        m.SetStyleMode(uism_Designer);
        TUIStyleManager again{QString(), QString()};
        ASSERT_TRUE(again.LoadFromFile(fileName));
        EXPECT_EQ(Attributes(again), Attributes(m));
    }
    TUIStyleManager dark{QString(), QString()};
    TUIStyleManager light{QString(), QString()};
    ASSERT_TRUE(dark.LoadFromFile(ShippedStyle("ui-dark.xml")));
    ASSERT_TRUE(light.LoadFromFile(ShippedStyle("ui-light.xml")));
    // The two shipped styles must differ at least in these two colors.
    EXPECT_NE(dark.BackgroundMediumColor, light.BackgroundMediumColor);
    EXPECT_NE(dark.UIButtonFontColor, light.UIButtonFontColor);
}

TEST(UIStyles, CustomizeFolderWinsOverTheUserDataFolder) {
    const QString customize = zctest::MakeSubDir(QStringLiteral("customize"));
    const QString user = zctest::MakeSubDir(QStringLiteral("user"));
    zctest::WriteFileText(
        user + QStringLiteral("/ui-dark.xml"),
        StyleFile(QStringLiteral("<background dark_color=\"00000011\" light_color=\"00000012\"/>")));
    zctest::WriteFileText(user + QStringLiteral("/ui-light.xml"),
                          StyleFile(QStringLiteral("<background dark_color=\"00000031\"/>")));
    {
        TUIStyleManager m(customize, user);
        // With no customize file, the dark file in the user data folder gives 0x11.
        EXPECT_EQ(m.BackgroundDarkColor, 0x11);
    }
    zctest::WriteFileText(customize + QStringLiteral("/ui-dark.xml"),
                          StyleFile(QStringLiteral("<background dark_color=\"00000021\"/>")));
    {
        TUIStyleManager m(customize, user);
        // Once the customize folder holds a dark file, it is the only dark file read. Its 0x21 is
        // taken, and light_color, which only the user file sets, stays 0.
        EXPECT_EQ(m.BackgroundDarkColor, 0x21);
        EXPECT_EQ(m.BackgroundLightColor, 0); // the user data file is not read at all
        m.SetStyleMode(uism_Light);
        EXPECT_EQ(m.StyleMode(), uism_Light);
        // The customize folder has no light file, so light mode falls back to the user data light
        // file, 0x31. The choice is made per file, not per folder.
        EXPECT_EQ(m.BackgroundDarkColor, 0x31);
    }
    // A customize file of another version is refused and the user data file is used.
    zctest::WriteFileText(customize + QStringLiteral("/ui-dark.xml"),
                          StyleFile(QStringLiteral("<background dark_color=\"00000021\"/>"), 2));
    TUIStyleManager m(customize, user);
    // With the version-2 customize file refused, both values of the user data dark file are read:
    // 0x11 and 0x12.
    EXPECT_EQ(m.BackgroundDarkColor, 0x11);
    EXPECT_EQ(m.BackgroundLightColor, 0x12);
}

TEST(UIStyles, PartialFileChangesOnlyWhatItNames) {
    const QString user = zctest::MakeSubDir(QStringLiteral("user"));
    QFile::copy(ShippedStyle("ui-dark.xml"), user + QStringLiteral("/ui-dark.xml"));
    // The user light file names only three background colors.
    zctest::WriteFileText(
        user + QStringLiteral("/ui-light.xml"),
        StyleFile(QStringLiteral("<background dark_color=\"00010203\" light_color=\"00040506\" "
                                 "medium_color=\"00070809\"/>")));
    TUIStyleManager m(QString(), user);
    const auto dark = Attributes(m);
    // The light file is applied over the values the dark style left. Exactly three attributes
    // change, all in the background group, and the rest keep the dark values.
    m.SetStyleMode(uism_Light);
    const auto mixed = Attributes(m);
    ASSERT_EQ(dark.size(), mixed.size());
    int changed = 0;
    for (size_t i = 0; i < dark.size(); ++i)
        if (dark[i] != mixed[i]) {
            ++changed;
            EXPECT_EQ(dark[i].first.rfind("background/", 0), 0u) << dark[i].first;
        }
    EXPECT_EQ(changed, 3);
    // 00040506 is read as hexadecimal, 0x040506.
    EXPECT_EQ(m.BackgroundLightColor, 0x040506);

    m.SetStyleMode(uism_Designer);
    // Designer mode keeps the mixed values as they are.
    EXPECT_EQ(Attributes(m), mixed);
}

TEST(UIStyles, NamesAreReadAsTheyAreWritten) {
    TUIStyleManager m{QString(), QString()};
    // Attribute names are matched exactly as the reader spells them, odd spellings included. An
    // unknown attribute or an unknown group is skipped, and the load still succeeds.
    ASSERT_TRUE(m.LoadFromMemento(Parse(StyleFile(QStringLiteral(
        "<axis container_font_enabled__color=\"000000A1\" container_font_enabled_color=\"000000FF\"/>"
        "<touch_keyboard backgroundcolor=\"000000A2\" height=\"300\"/>"
        "<work_coordinates boder_color=\"000000A3\"/>"
        "<gcode_editor block_delete_color_color=\"000000A4\" font_name=\"Mono &amp; Co\"/>"
        "<cnc_info text_blinking_color=\"000000A5\" title_font_style=\"3\"/>"
        "<ui_button image_enabled_bliking_color=\"FF00000F\" border_radius=\"6.5\" unknown=\"1\"/>"
        "<unknown_group color=\"00000001\"/>")))));
    // Of the two axis spellings, the double-underscore one sets the field: 0xA1, not 0xFF.
    EXPECT_EQ(m.AxisContainerFontEnabledColor, 0xA1);
    EXPECT_EQ(m.TouchKeyboardBackgroundColor, 0xA2);
    EXPECT_EQ(m.TouchKeyboardHeight, 300);
    EXPECT_EQ(m.WorkCoordinatesBoderColor, 0xA3);
    EXPECT_EQ(m.GCodeEditorBlockDeleteColor, 0xA4);
    // The &amp; entity comes back as a plain ampersand.
    EXPECT_EQ(m.GCodeEditorFontName, QStringLiteral("Mono & Co"));
    // The attribute text_blinking_color fills the field named CNCInfoTextBlikingColor.
    EXPECT_EQ(m.CNCInfoTextBlikingColor, 0xA5);
    EXPECT_EQ(m.CNCInfoTitleFontStyle, 3);
    // An eight-digit hex color keeps its top byte: FF00000F.
    EXPECT_EQ(m.UIButtonImageEnabledBlikingColor, static_cast<TColor>(0xFF00000Fu));
    EXPECT_DOUBLE_EQ(m.UIButtonBorderRadius, 6.5);
}

TEST(UIStyles, ForeignOrFaultyFileStopsReading) {
    struct Case {
        QString Xml;
        bool Result;
        TColor Dark;  // BackgroundDarkColor afterwards
        TColor Light; // BackgroundLightColor afterwards
    };
    // Each case gives the expected result and the dark and light colors afterwards. The medium
    // color must stay 0 in every case.
    const Case cases[] = {
        {StyleFile(QStringLiteral("<background dark_color=\"00000001\"/>"), 2), false, 0, 0},
        {QStringLiteral("<ui_style><style><background dark_color=\"00000001\"/></style></ui_style>"), false,
         0, 0},
        {QStringLiteral(
             "<ui_style_manager><style><background dark_color=\"00000001\"/></style></ui_style_manager>"),
         false, 0, 0},
        // Reading stops at the faulty attribute ("light_color" comes before "medium_color");
        // what was read before stays.
        {StyleFile(QStringLiteral(
             "<background medium_color=\"00000003\" light_color=\"xyz\" dark_color=\"00000001\"/>")),
         false, 1, 0},
        {StyleFile(QStringLiteral("<background light_color=\"00000002\"/>")), true, 0, 2},
        {QStringLiteral("<ui_style_manager version=\"1\"/>"), true, 0, 0},
    };
    for (const Case& c : cases) {
        TUIStyleManager m{QString(), QString()};
        // In the faulty case the reader follows its own field order, not the file's. It reads
        // dark_color (1), stops with false on light_color "xyz", and never reaches medium_color,
        // although the file lists it first.
        EXPECT_EQ(m.LoadFromMemento(Parse(c.Xml)), c.Result) << c.Xml.toStdString();
        EXPECT_EQ(m.BackgroundDarkColor, c.Dark) << c.Xml.toStdString();
        EXPECT_EQ(m.BackgroundLightColor, c.Light) << c.Xml.toStdString();
        EXPECT_EQ(m.BackgroundMediumColor, 0) << c.Xml.toStdString();
    }
    TUIStyleManager m{QString(), QString()};
    // A missing file is refused.
    EXPECT_FALSE(m.LoadFromFile(zctest::DataDir() + QStringLiteral("/none.xml")));
}

// Theme files: the G-code view and editor look of the program settings.

#include "SettingsTestSupport.h"

#include "osProgramSettings.h"
#include "osProgramSettingsTable.h"
#include "osThemeManager.h"
#include "osXMLMemento.h"

#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <QFile>

using namespace zcsettings;

namespace {

// Tests that a theme file carries only the G-code viewer and editor settings of a TProgramSettings
// object, and that the file's version decides which attributes are read and how. Theme wraps a
// body in the theme_manager and gcode_viewer elements, so each case spells out only the groups it
// tests. ChangeAll fills every field listed in the settings descriptor table using a salt, so two
// objects filled with different salts differ everywhere and any value that crosses over is seen.
// IsThemeSection marks the descriptors a theme should carry; every other setting must come through
// a theme load unchanged.
IMementoPtr Theme(int version, const QString& body) {
    return Parse(
        QStringLiteral("<theme_manager version=\"%1\"><gcode_viewer>%2</gcode_viewer></theme_manager>")
            .arg(version)
            .arg(body));
}

// The tests treat only these four sections as theme content. A section added to the theme must be
// named here, or the round trip expects its settings to stay unchanged and fails.
bool IsThemeSection(TProgramSettingsSection s) {
    return s == pss_GCodeViewGeneral || s == pss_GCodeViewColors || s == pss_GCodeViewEditor ||
           s == pss_GCodeViewAnalysisAndSimulation;
}

// Fills every field; two fresh objects filled with salts 0 and 1000 differ in every field.
void ChangeAll(TProgramSettings& s, int salt) {
    // n starts at the salt and grows by one per descriptor, so each value depends on both the salt
    // and the descriptor's place. The first descriptor gets n = 1 with salt 0 (integer 7, double
    // 0.5, string "t1") and n = 1001 with salt 1000 (7007, 500.5, "t1001").
    int n = salt;
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
        ++n;
        switch (d.Kind) {
        case pskBoolean:
            // Booleans are flipped only for salt 0, so a fresh object filled with salt 0 and one
            // filled with salt 1000 hold opposite values for every boolean.
            if (salt == 0)
                s.*(d.Field.Boolean) = !(s.*(d.Field.Boolean));
            break;
        case pskInteger:
        case pskColor:
            s.*(d.Field.Integer) = 7 * n;
            break;
        case pskEnumeration:
            // Enumerations get index 1 for salt 0 and index 0 otherwise, so the two salts differ
            // for every enumeration as well.
            d.Field.SetEnum(s, salt == 0 ? 1 : 0);
            break;
        case pskDouble:
            s.*(d.Field.Double) = 0.5 * n;
            break;
        case pskString:
        case pskPassword:
            s.*(d.Field.String) = QStringLiteral("t%1").arg(n);
            break;
        }
    }
}

} // namespace

TEST(Themes, WrittenAndReadBackGivesEveryThemeValueAndNothingElse) {
    TProgramSettings source;
    ChangeAll(source, 0);
    const QString fileName = zctest::MakeSubDir(QStringLiteral("themes")) + QStringLiteral("/dark.zth");
    ASSERT_TRUE(TThemeManager(&source).SaveToFile(fileName));

    IMementoPtr root = LoadMementoFromFile(fileName);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), QStringLiteral("theme_manager"));
    int32_t version = 0;
    ASSERT_TRUE(root->GetInteger(QStringLiteral("version"), version));
    // Saving writes version 11, the same version the loading cases below treat as current; version
    // 12 is refused.
    EXPECT_EQ(version, 11);
    EXPECT_TRUE(zctest::ReadFileText(fileName).startsWith(QStringLiteral("<?xml")));

    TProgramSettings target;
    // The target is filled with the other salt, so every field starts different from the source. A
    // field the load does not touch is therefore caught by the EXPECT_NE below.
    ChangeAll(target, 1000);
    ASSERT_TRUE(TThemeManager(&target).LoadFromFile(fileName));
    int themed = 0;
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
        if (IsThemeSection(d.Section)) {
            ++themed;
            EXPECT_EQ(SettingValueText(d, target), SettingValueText(d, source)) << d.Key;
        } else {
            EXPECT_NE(SettingValueText(d, target), SettingValueText(d, source)) << d.Key; // left as it was
        }
    }
    // 71 is the number of descriptors in the four theme sections. Adding a setting to one of them
    // or removing one changes this count.
    EXPECT_EQ(themed, 71);
}

TEST(Themes, EachVersionReadsItsOwnAttributes) {
    struct Case {
        int Version;
        const char* Body;
        std::function<void(const TProgramSettings&, const TProgramSettings&)> Check; // (loaded, before)
    };
    // Each case loads one body under one version into fresh settings and checks which attributes
    // took effect. Check receives the loaded settings and a clone taken before loading, so "equal
    // to b" means the attribute was ignored under that version.
    const Case cases[] = {
        {8,
         "<general grid_size=\"1000\" grid_z_position=\"-250\" toolpath_preview_resolution=\"125\"/>"
         "<colors model=\"255\" background_file_name=\"bg.png\"/>",
         [](const TProgramSettings& s, const TProgramSettings& b) {
             // Under version 8 these numbers are scaled as they are read: grid_size 1000 gives
             // 10.0, grid_z_position -250 gives -0.25 and toolpath_preview_resolution 125 gives
             // 0.125.
             EXPECT_DOUBLE_EQ(s.GridSize, 10.0);
             EXPECT_DOUBLE_EQ(s.GridZPosition, -0.25);
             EXPECT_DOUBLE_EQ(s.ToolPathPreviewResolution, 0.125);
             EXPECT_EQ(s.ModelColor, 255);
             EXPECT_EQ(s.BackgroundFileName, b.BackgroundFileName); // version 10
         }},
        {9, "<general grid_size=\"1000\" grid_z_position=\"-250\"/><editor editor_mcode_color=\"255\"/>",
         [](const TProgramSettings& s, const TProgramSettings& b) {
             // From version 9 the same numbers are taken as written, and editor_mcode_color is not
             // read yet.
             EXPECT_DOUBLE_EQ(s.GridSize, 1000.0);
             EXPECT_DOUBLE_EQ(s.GridZPosition, -250.0);
             EXPECT_EQ(s.EditorMCodeColor, b.EditorMCodeColor);
         }},
        {3,
         "<analysis_and_simulation velocity_color_mode=\"1\" velocity_wavelength_min=\"400\" "
         "velocity_wavelength_max=\"650\" velocity_gradient_color_min=\"1\" "
         "velocity_gradient_color_max=\"2\" "
         "rf_threshold=\"77\" rz_color_mode=\"0\" rv_wavelength_min=\"1\"/>"
         "<editor editor_comment_color=\"255\"/><colors model=\"255\"/>",
         [](const TProgramSettings& s, const TProgramSettings& b) {
             // Under version 3 the velocity_* attributes fill the RV* fields, with
             // velocity_color_mode 1 giving rvcmGradient. rf_threshold, rz_color_mode,
             // editor_comment_color and the model color are not read.
             EXPECT_EQ(s.RVColorMode, rvcmGradient);
             EXPECT_EQ(s.RVWavelengthMin, 400);
             EXPECT_EQ(s.RVWavelengthMax, 650);
             EXPECT_EQ(s.RVGradientColorMin, 1);
             EXPECT_EQ(s.RVGradientColorMax, 2);
             EXPECT_EQ(s.RFThreshold, b.RFThreshold);
             EXPECT_EQ(s.RZColorMode, b.RZColorMode);
             EXPECT_EQ(s.EditorCommentColor, b.EditorCommentColor);
             EXPECT_EQ(s.ModelColor, b.ModelColor);
         }},
        {4,
         "<editor editor_background_color=\"255\" editor_background_in_edit_color=\"7\" "
         "editor_mocde_color=\"9\" "
         "editor_tab_size=\"8\" editor_font_name=\"Mono\"/>"
         "<analysis_and_simulation rf_feed_threshold=\"60\" rf_feed_threshold_color_upper=\"3\"/>",
         [](const TProgramSettings& s, const TProgramSettings& b) {
             // Under version 4 editor_background_color lands in EditorBackgroundInEditColor, and
             // editor_background_in_edit_color is ignored. The spelling editor_mocde_color fills
             // EditorMCodeColor, and rf_feed_threshold fills RFThreshold.
             EXPECT_EQ(s.EditorBackgroundInEditColor, 255);
             EXPECT_EQ(s.EditorMCodeColor, 9);
             EXPECT_EQ(s.EditorTabSize, b.EditorTabSize); // version 5
             EXPECT_EQ(s.EditorFontName, QStringLiteral("Mono"));
             EXPECT_EQ(s.RFThreshold, 60);
             EXPECT_EQ(s.RFThresholdColorUpper, 3);
         }},
        {5, "<editor editor_background_color=\"255\" editor_background_in_edit_color=\"7\"/>",
         [](const TProgramSettings& s, const TProgramSettings&) {
             // From version 5 editor_background_in_edit_color is read under its own name.
             EXPECT_EQ(s.EditorBackgroundInEditColor, 7);
         }},
        {10,
         "<editor editor_mocde_color=\"255\" editor_mcode_color=\"5\" editor_active_line_icon_color=\"6\"/>"
         "<colors background_file_name=\"bg.png\" tcp_axes_reference=\"-16777201\" "
         "scan_area_block_color=\"4\"/>",
         [](const TProgramSettings& s, const TProgramSettings& b) {
             // Under version 10, when both spellings are present, editor_mcode_color (5) wins over
             // editor_mocde_color (255).
             EXPECT_EQ(s.EditorMCodeColor, 5);
             EXPECT_EQ(s.EditorActiveLineIconColor, 6);
             EXPECT_EQ(s.BackgroundFileName, QStringLiteral("bg.png"));
             // A negative decimal color is taken as a 32-bit pattern: -16777201 is 0xFF00000F.
             EXPECT_EQ(s.TCPAxesReferenceColor, static_cast<TColor>(0xFF00000Fu));
             EXPECT_EQ(s.ScanAreaBlockColor, b.ScanAreaBlockColor); // version 11
         }},
        {11, "<colors scan_area_block_color=\"4\"/><general initial_view=\"2\" hide_tool=\"true\"/>",
         [](const TProgramSettings& s, const TProgramSettings&) {
             EXPECT_EQ(s.ScanAreaBlockColor, 4);
             EXPECT_EQ(s.InitialView, gcvm_Top);
             EXPECT_TRUE(s.HideTool);
         }},
        {11, "",
         [](const TProgramSettings& s, const TProgramSettings& b) {
             // An empty body under the current version succeeds and changes nothing.
             EXPECT_DOUBLE_EQ(s.GridSize, b.GridSize);
             EXPECT_EQ(s.EditorMCodeColor, b.EditorMCodeColor);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        TProgramSettings s;
        // Two settings outside the theme are set before loading and checked after every case, so
        // no version of the reader may touch them.
        s.ResourceIP = QStringLiteral("10.1.2.3");
        s.SceneCameraViewInfo03.Active = true;
        const std::unique_ptr<TProgramSettings> before = s.Clone();
        ASSERT_TRUE(TThemeManager(&s).LoadFromMemento(Theme(c.Version, QLatin1String(c.Body))));
        c.Check(s, *before);
        EXPECT_EQ(s.ResourceIP, QStringLiteral("10.1.2.3"));
        EXPECT_TRUE(s.SceneCameraViewInfo03.Active);
    }
}

TEST(Themes, ForeignOrUnknownThemeLeavesTheSettingsAlone) {
    // Each root is refused: a different element name, the right name in other letter case, version
    // 12, version 0 and no version at all.
    const QString cases[] = {
        QStringLiteral(
            "<theme version=\"11\"><gcode_viewer><general path_line_size=\"3\"/></gcode_viewer></theme>"),
        QStringLiteral(
            "<Theme_Manager version=\"11\"><gcode_viewer><general path_line_size=\"3\"/></gcode_viewer>"
            "</Theme_Manager>"),
        QStringLiteral(
            "<theme_manager version=\"12\"><gcode_viewer><general path_line_size=\"3\"/></gcode_viewer>"
            "</theme_manager>"),
        QStringLiteral(
            "<theme_manager version=\"0\"><gcode_viewer><general path_line_size=\"3\"/></gcode_viewer>"
            "</theme_manager>"),
        QStringLiteral(
            "<theme_manager><gcode_viewer><general path_line_size=\"3\"/></gcode_viewer></theme_manager>"),
    };
    for (const QString& xml : cases) {
        TProgramSettings s;
        EXPECT_FALSE(TThemeManager(&s).LoadFromMemento(Parse(xml))) << xml.toStdString();
        // 19 is the value of a fresh object, so a refused theme writes nothing, not even the
        // groups it could have read.
        EXPECT_EQ(s.PathLineSize, 19);
    }
    TProgramSettings s;
    // A missing file is refused.
    EXPECT_FALSE(TThemeManager(&s).LoadFromFile(zctest::DataDir() + QStringLiteral("/missing.zth")));
    s.PathLineSize = 33;
    // A version-11 root without a gcode_viewer element is accepted and keeps the value set just
    // before the load, 33.
    EXPECT_TRUE(TThemeManager(&s).LoadFromMemento(Parse(QStringLiteral("<theme_manager version=\"11\"/>"))));
    EXPECT_EQ(s.PathLineSize, 33);
}

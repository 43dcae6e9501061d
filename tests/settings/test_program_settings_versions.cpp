// Program settings files of versions 1 to 9.

#include "SettingsTestSupport.h"

#include "osProgramSettings.h"
#include "osXMLMemento.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zcsettings;

namespace {

// Pairs one data file with the checks run on the settings loaded from it; Check is called once,
// after a successful load.
struct VersionCase {
    const char* File;
    std::function<void(const TProgramSettings&)> Check;
};

// Builds a default-constructed TProgramSettings once, on first call, and returns the same object
// afterwards. Checks compare unread fields against it, so they keep passing if a default value
// changes.
const TProgramSettings& Defaults() {
    static const TProgramSettings defaults;
    return defaults;
}

} // namespace

// Loads each file of versions 1 to 9 into fresh settings and runs its checks. A trailing "version
// N" note marks a field that this file's version is expected not to read, so the expectation is
// the default or the value noted.
TEST(ProgramSettingsVersions, EachOlderVersionReadsItsOwnAttributes) {
    const TProgramSettings& d = Defaults();
    // The lambdas capture d by reference, which stays valid because it refers to the
    // function-local static from Defaults().
    const VersionCase cases[] = {
        {"program_settings_v1.xml",
         [&](const TProgramSettings& s) {
             EXPECT_EQ(s.UnitsMode, unmdINCH);
             EXPECT_TRUE(s.AutoUpdateCheck);
             EXPECT_EQ(s.CheckChangedFileAction, ccfaLoadIfReady);
             EXPECT_EQ(s.PageAtControlSoftwareOpening, pcso_Home);        // version 9
             EXPECT_FALSE(s.EnableOverwriteCNCBoardSettingsAtConnection); // version 4
             // Version 1 stores this as a scaled integer: the next test shows "25" read as 0.025.
             // Version 3 reads 25 literally.
             EXPECT_DOUBLE_EQ(s.DynamicOffsetsStep, 0.025);
             EXPECT_TRUE(s.PauseButtonVisible);
             EXPECT_DOUBLE_EQ(s.JogPulseDistance, d.JogPulseDistance); // version 3
             EXPECT_DOUBLE_EQ(s.ArcRadiusTolerance, 0.007);
             EXPECT_DOUBLE_EQ(s.MAPDAxisX, -1.5);
             EXPECT_DOUBLE_EQ(s.MAPDAxisC, 90.125);
             EXPECT_DOUBLE_EQ(s.RestartFirstMovementSpeed, 55.5); // a real already
             EXPECT_DOUBLE_EQ(s.RestartMaxDistance, 2.5);
             EXPECT_EQ(s.UserMacroPathMode, umpm_Disabled); // version 5
             // Also scaled in version 1: the next test shows grid_size "250" read as 2.5.
             EXPECT_DOUBLE_EQ(s.GridSize, 2.5);
             EXPECT_DOUBLE_EQ(s.GridZPosition, -0.125);
             EXPECT_DOUBLE_EQ(s.ToolPathPreviewResolution, 0.05);
             EXPECT_EQ(s.PathLineSize, 23); // "gcode_viewer", not "gcode_view"
             EXPECT_EQ(s.Toolxx3Color, 255);
             EXPECT_EQ(s.TCPAxesReferenceColor, d.TCPAxesReferenceColor); // version 6
             EXPECT_EQ(s.EditorMCodeColor, 255);
             EXPECT_EQ(s.EditorActiveLineIconColor, d.EditorActiveLineIconColor);
             EXPECT_EQ(s.HomingButtonType, hbmtSingle);
             EXPECT_FALSE(s.Aux1Enabled);
             EXPECT_EQ(s.Macro8FileName, QStringLiteral("m8.ngc"));
             EXPECT_TRUE(s.AccessLevelVisible);     // version 3
             EXPECT_TRUE(s.ShowJogControlsVisible); // version 3
             EXPECT_EQ(s.CameraType, camtUSB);
             EXPECT_EQ(s.IPCameraIPPort, 8080);
             EXPECT_EQ(s.IPCameraUsername, QStringLiteral("cam"));
             EXPECT_FALSE(s.CustomValue01Visible); // version 5
             // Access-level passwords and the level of entry 7 come from the version 1 file
             // through AccessLevelManager. The last test checks that they survive a save and
             // reload.
             EXPECT_EQ(s.AccessLevelManager->MasterPassword(), QStringLiteral("mp"));
             EXPECT_EQ(s.AccessLevelManager->L3Password(), QStringLiteral("2222"));
             EXPECT_EQ(s.AccessLevelManager->InfoFromID(7)->Level, alvl_Installer);
             EXPECT_TRUE(s.SceneCameraViewInfo01.Active);
             // Exact float equality holds here because 1.5 is exactly representable.
             EXPECT_EQ(s.SceneCameraViewInfo01.CameraX, 1.5f);
             // Only view 1 is active in the version 1 file, which is why the loop below skips the
             // camera-view check for it.
             EXPECT_FALSE(s.SceneCameraViewInfo02.Active);
         }},
        {"program_settings_v2.xml",
         [&](const TProgramSettings& s) {
             EXPECT_DOUBLE_EQ(s.DynamicOffsetsStep, 0.025);
             EXPECT_DOUBLE_EQ(s.ArcRadiusTolerance, 0.007);
             EXPECT_DOUBLE_EQ(s.MAPDAxisY, 12.25);
             EXPECT_DOUBLE_EQ(s.GridSize, 2.5);
             EXPECT_DOUBLE_EQ(s.GridZPosition, -0.125);
             EXPECT_DOUBLE_EQ(s.ToolPathPreviewResolution, 0.05);
             EXPECT_DOUBLE_EQ(s.JogPulseDistance, d.JogPulseDistance);
             EXPECT_TRUE(s.StartButtonVisible);
             EXPECT_TRUE(s.ProgrammedFeedVisible);
         }},
        {"program_settings_v3.xml",
         [&](const TProgramSettings& s) {
             EXPECT_FALSE(s.EnableOverwriteCNCBoardSettingsAtConnection);
             EXPECT_FALSE(s.StartButtonVisible);
             EXPECT_DOUBLE_EQ(s.JogPulseDistance, 0.5);
             // The same value 25 that version 1 scales to 0.025 is taken as it stands here.
             EXPECT_DOUBLE_EQ(s.DynamicOffsetsStep, 25); // a real from version 2 on
             EXPECT_FALSE(s.ProgrammedFeedVisible);
             EXPECT_TRUE(s.SpindleTorqueCustomized);
             EXPECT_DOUBLE_EQ(s.SpindleTorqueFactor, 2.5);
             EXPECT_DOUBLE_EQ(s.SpindleTorqueOffset, -1.5);
             EXPECT_EQ(s.SpindleTorqueDecimals, 3);
             EXPECT_FALSE(s.AccessLevelVisible);
             EXPECT_FALSE(s.ShowJogControlsVisible);
             EXPECT_FALSE(s.ShowMDICommandsVisible);
             EXPECT_TRUE(s.ProbeScannerVisible);
             EXPECT_FALSE(s.CustomState1Visible); // version 4
         }},
        {"program_settings_v4.xml",
         [&](const TProgramSettings& s) {
             EXPECT_TRUE(s.EnableOverwriteCNCBoardSettingsAtConnection);
             EXPECT_TRUE(s.CustomState2Visible);
             EXPECT_EQ(s.PageAtControlSoftwareOpening, pcso_Home);
             EXPECT_TRUE(s.ContinueButtonVisible);
             EXPECT_EQ(s.JogSpaceStopMode, jssmFullSpaceAtRelease);
             EXPECT_EQ(s.UserMacroPathMode, umpm_Disabled);
             EXPECT_TRUE(s.UserMacroPath.isEmpty());
             EXPECT_FALSE(s.APIServerEnabled);
             EXPECT_EQ(s.ScanAreaBlockColor, d.ScanAreaBlockColor);
             EXPECT_TRUE(s.BackgroundFileName.isEmpty());
             EXPECT_FALSE(s.JogModeVisible);
             EXPECT_FALSE(s.ExternalProgram1Visible);
             EXPECT_FALSE(s.Aux5Visible);
             EXPECT_TRUE(s.JogOverrideVisible);
             EXPECT_FALSE(s.CustomValue01Visible);
         }},
        {"program_settings_v5.xml",
         [&](const TProgramSettings& s) {
             EXPECT_TRUE(s.ContinueButtonVisible); // version 7
             EXPECT_EQ(s.UserMacroPathMode, umpm_PartProgram);
             // The surrounding spaces are expected back, so the path is read without trimming.
             EXPECT_EQ(s.UserMacroPath, QStringLiteral("  /macros  "));
             EXPECT_FALSE(s.APIServerEnabled); // version 6
             EXPECT_EQ(s.APIServerListenPort, 8000);
             EXPECT_TRUE(s.JogModeEnabled);
             EXPECT_TRUE(s.JogModeVisible);
             EXPECT_FALSE(s.OpenFileVisible); // version 6
             EXPECT_TRUE(s.CustomValue02Visible);
             EXPECT_EQ(s.CustomValue02Decimals, 4);
         }},
        {"program_settings_v6.xml",
         [&](const TProgramSettings& s) {
             EXPECT_TRUE(s.ContinueButtonVisible);
             EXPECT_TRUE(s.APIServerEnabled);
             EXPECT_EQ(s.APIServerListenPort, 9000);
             EXPECT_TRUE(s.APIServerTLSEnabled);
             EXPECT_EQ(s.BackgroundFileName, QStringLiteral("bg.png"));
             // The expected colour is compared through TColor so both sides have the same type.
             EXPECT_EQ(s.TCPAxesReferenceColor, static_cast<TColor>(0xFF00000Fu));
             EXPECT_EQ(s.ScanAreaBlockColor, d.ScanAreaBlockColor);
             EXPECT_TRUE(s.OpenFileVisible);
             EXPECT_TRUE(s.ExternalProgram3Visible);
             EXPECT_EQ(s.ExternalProgram3FileName, QStringLiteral("/usr/bin/calc"));
             EXPECT_EQ(s.ExternalProgram3Parameters, QStringLiteral("-x"));
             EXPECT_EQ(s.ExternalProgram3Hint, QStringLiteral("Calc"));
             EXPECT_EQ(s.ExternalProgram3ShortCut, QStringLiteral("F3"));
         }},
        {"program_settings_v7.xml",
         [&](const TProgramSettings& s) {
             EXPECT_FALSE(s.ContinueButtonVisible);
             // The version 7 file gives a different line size than version 1 (23), so the value is
             // read from the section name that version uses.
             EXPECT_EQ(s.PathLineSize, 27);
             EXPECT_EQ(s.EditorMCodeColor, 255);
             EXPECT_FALSE(s.ShowJogControlsVisible);
             EXPECT_TRUE(s.ShowMDICommandsVisible); // "left_toolbar" is not a section of version 7
             EXPECT_FALSE(s.MistVisible);
             EXPECT_TRUE(s.FloodVisible); // nor is "top_toolbar"
             EXPECT_FALSE(s.Aux5Visible); // version 8
             EXPECT_EQ(s.CameraType, camtUSB);
         }},
        {"program_settings_v8.xml",
         [&](const TProgramSettings& s) {
             EXPECT_EQ(s.EditorMCodeColor, 255);
             // EditorMCodeColor is read from this file, but the active-line icon colour keeps its
             // default until version 9.
             EXPECT_EQ(s.EditorActiveLineIconColor, d.EditorActiveLineIconColor); // version 9
             EXPECT_EQ(s.PathLineSize, 19);
             EXPECT_TRUE(s.Aux5Visible);
             EXPECT_TRUE(s.Aux8Enabled);
             EXPECT_TRUE(s.ShowJogControlsVisible); // read from "left_toolbar" only
             EXPECT_FALSE(s.ShowMDICommandsVisible);
             EXPECT_TRUE(s.MistVisible);
             EXPECT_TRUE(s.PlasmaPowerOverrideVisible);
             EXPECT_FALSE(s.JogOverrideVisible);
             EXPECT_EQ(s.CameraType, camtUSB);
             EXPECT_EQ(s.IPCameraIPPort, 554);
         }},
        {"program_settings_v9.xml",
         [&](const TProgramSettings& s) {
             // The default-side value pcso_Home seen for version 1 is replaced here, so version 9
             // reads this attribute.
             EXPECT_EQ(s.PageAtControlSoftwareOpening, pcso_ProjectSimulate);
             EXPECT_EQ(s.JogSpaceStopMode, jssmFullSpaceAtRelease); // version 10
             EXPECT_EQ(s.ScanAreaBlockColor, d.ScanAreaBlockColor);
             EXPECT_EQ(s.EditorMCodeColor, 65280);
             EXPECT_EQ(s.EditorActiveLineIconColor, 4);
             EXPECT_EQ(s.EditorStartResumePointIconColor, 5);
         }},
    };
    // SCOPED_TRACE tags each failure with the file name. A new TProgramSettings per file keeps
    // values from one file out of the next. A failed load stops the whole test, so later files go
    // unchecked.
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.File);
        TProgramSettings s;
        ASSERT_TRUE(s.LoadFromMemento(LoadMementoFromFile(DataFile(QLatin1String(c.File)))));
        c.Check(s);
        // The version 1 file is skipped because its view 1 is expected active.
        if (QLatin1String(c.File) != QLatin1String("program_settings_v1.xml")) {
            // No camera views in these files: all four inactive.
            for (int n = 0; n < 4; ++n)
                EXPECT_FALSE(s.CameraView(n)->Active);
        }
    }
}

// For version 1, numeric attributes are read as integers and scaled, for example 250 to 2.5 and
// -45500 to -45.5. The decimal text "0.025" is expected to give 0.01, not 0.025. A bare attribute
// element with no "program_settings" wrapper is expected to be read the same way as version 1.
TEST(ProgramSettingsVersions, VersionOneReadsScaledIntegersOnly) {
    struct Case {
        const char* Attribute;
        // Pointer to a double member of TProgramSettings, so one table can check different fields;
        // it is applied as s.*(c.Field).
        double TProgramSettings::*Field;
        double Expected;
    };
    const Case cases[] = {
        {"<controls dynamic_offsets_step=\"25\"/>", &TProgramSettings::DynamicOffsetsStep, 0.025},
        {"<controls dynamic_offsets_step=\"0.025\"/>", &TProgramSettings::DynamicOffsetsStep, 0.01},
        {"<gcode_viewer><general grid_size=\"250\"/></gcode_viewer>", &TProgramSettings::GridSize, 2.5},
        {"<compiler arc_radius_tollerance=\"7\"/>", &TProgramSettings::ArcRadiusTolerance, 0.007},
        {"<compiler mapd_axis_b=\"-45500\"/>", &TProgramSettings::MAPDAxisB, -45.5},
    };
    for (const Case& c : cases) {
        // Both XML forms of a case load into this one object, so the second load runs over the
        // values left by the first.
        TProgramSettings s;
        // Inside a "program_settings" element of version 1, and with no such element.
        for (const QString& xml : {QStringLiteral("<program_settings version=\"1\">%1</program_settings>")
                                       .arg(QLatin1String(c.Attribute)),
                                   QString::fromLatin1(c.Attribute)}) {
            // The XML is streamed into the failure message to show which of the two forms failed.
            ASSERT_TRUE(s.LoadFromMemento(ParseSettings(xml))) << xml.toStdString();
            EXPECT_DOUBLE_EQ(s.*(c.Field), c.Expected) << xml.toStdString();
        }
    }
}

// view_1 has no tz. It is expected to be marked inactive even though active is "true", while its
// other coordinates are still read. The missing value stays 0, and view_2 after it is read in
// full. View 3 is absent and stays inactive.
TEST(ProgramSettingsVersions, ViewWithoutTargetZIsInactiveAndTheNextIsRead) {
    TProgramSettings s;
    ASSERT_TRUE(s.LoadFromMemento(ParseSettings(
        QStringLiteral("<program_settings version=\"4\"><scene_camera_views_info>"
                       "<view_1 active=\"true\" cx=\"1\" cy=\"2\" cz=\"3\" tx=\"4\" ty=\"5\"/>"
                       "<view_2 active=\"true\" cx=\"6\" cy=\"7\" cz=\"8\" tx=\"9\" ty=\"10\" tz=\"11\"/>"
                       "</scene_camera_views_info></program_settings>"))));
    EXPECT_FALSE(s.SceneCameraViewInfo01.Active);
    // cx and ty of the incomplete view are still stored, so the view is not discarded as a whole.
    EXPECT_EQ(s.SceneCameraViewInfo01.CameraX, 1.0f);
    EXPECT_EQ(s.SceneCameraViewInfo01.TargetY, 5.0f);
    EXPECT_EQ(s.SceneCameraViewInfo01.TargetZ, 0.0f);
    EXPECT_TRUE(s.SceneCameraViewInfo02.Active);
    EXPECT_EQ(s.SceneCameraViewInfo02.TargetZ, 11.0f);
    EXPECT_FALSE(s.SceneCameraViewInfo03.Active);
}

// Loads the version 1 file and saves it. The saved element is expected to carry version 10, to use
// the "gcode_view" section rather than the "gcode_viewer" section of version 1, and to hold
// unscaled values: grid_size 2.5 rather than the scaled 250.
TEST(ProgramSettingsVersions, OldFileIsSavedAsVersionTen) {
    TProgramSettings s;
    ASSERT_TRUE(s.LoadFromMemento(LoadMementoFromFile(DataFile(QStringLiteral("program_settings_v1.xml")))));
    // SaveToMemento is expected to add a "program_settings" child under this root, which is then
    // looked up by name.
    IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    ASSERT_TRUE(s.SaveToMemento(root));
    IMementoPtr element = root->GetChild(QStringLiteral("program_settings"));
    ASSERT_TRUE(element);
    int32_t version = 0;
    // version starts at 0, so a failed read cannot pass the check for 10 by accident.
    ASSERT_TRUE(element->GetInteger(QStringLiteral("version"), version));
    EXPECT_EQ(version, 10);
    double grid = 0;
    // grid_size is read back as a double, and the expected 2.5 shows it is written unscaled.
    ASSERT_TRUE(element->GetChildByXPath(QStringLiteral("gcode_view/general"))
                    ->GetDouble(QStringLiteral("grid_size"), grid));
    EXPECT_DOUBLE_EQ(grid, 2.5);
    int32_t mcode = 0;
    ASSERT_TRUE(element->GetChildByXPath(QStringLiteral("gcode_view/editor"))
                    ->GetInteger(QStringLiteral("editor_mcode_color"), mcode));
    EXPECT_EQ(mcode, 255);

    // Reloading from the root that SaveToMemento filled checks that the version 10 form reads back
    // what the version 1 file supplied: passwords, access levels and a MAPD axis value.
    TProgramSettings again;
    ASSERT_TRUE(again.LoadFromMemento(root));
    EXPECT_EQ(again.AccessLevelManager->MasterPassword(), QStringLiteral("mp"));
    EXPECT_EQ(again.AccessLevelManager->InfoFromID(7)->Level, alvl_Installer);
    EXPECT_DOUBLE_EQ(again.MAPDAxisC, 90.125);
}

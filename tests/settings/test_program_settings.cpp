// Program settings: defaults, copies, the version-10 element and its reader.

#include "SettingsTestSupport.h"

#include "osCameraPasswordProtection.h"
#include "osMRUManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsTable.h"
#include "osXMLMemento.h"

#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <map>

using namespace zcsettings;

namespace {

// Every value of the table and the camera views equal; the first difference otherwise.
std::string Difference(const TProgramSettings& a, const TProgramSettings& b) {
    // Compares each table row by the text SettingValueText gives, so doubles and colors count as
    // equal when they print the same. The first row that differs is returned with both texts.
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors())
        if (SettingValueText(d, a) != SettingValueText(d, b))
            return std::string(d.FieldName) + ": " + SettingValueText(d, a) + " / " + SettingValueText(d, b);
    // The four camera views lie outside the table, so they are compared member by member; the
    // message numbers them from 1.
    for (int n = 0; n < 4; ++n) {
        const TGLSceneCameraViewInfo& x = *a.CameraView(n);
        const TGLSceneCameraViewInfo& y = *b.CameraView(n);
        if (x.Active != y.Active || x.CameraX != y.CameraX || x.CameraY != y.CameraY ||
            x.CameraZ != y.CameraZ || x.TargetX != y.TargetX || x.TargetY != y.TargetY ||
            x.TargetZ != y.TargetZ)
            return "camera view " + std::to_string(n + 1);
    }
    // An empty string means no difference, which is what the tests compare with "".
    return std::string();
}

// A value different from the default for every setting of the table.
void ChangeEveryValue(TProgramSettings& s) {
    // n numbers the table rows from 1, giving each row its own value. A value read back under
    // another row's key therefore shows up as a difference.
    int n = 0;
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
        ++n;
        switch (d.Kind) {
        case pskBoolean:
            s.*(d.Field.Boolean) = !(s.*(d.Field.Boolean));
            break;
        case pskInteger:
            // Row 5, for example, gets -1005.
            s.*(d.Field.Integer) = -1000 - n;
            break;
        case pskColor:
            // The top byte 0xFF plus the row number, so row 3 gives 0xFF000003. The sum is formed
            // unsigned because 0xFF000000 does not fit in an int32_t.
            s.*(d.Field.Integer) = static_cast<int32_t>(0xFF000000u + static_cast<uint32_t>(n));
            break;
        case pskEnumeration:
            // Switching between 0 and 1 always gives a value other than the current one.
            d.Field.SetEnum(s, d.Field.GetEnum(s) == 0 ? 1 : 0);
            break;
        case pskDouble:
            // Difference compares text, so this only passes if the writer keeps every one of these
            // digits.
            s.*(d.Field.Double) = 1234.56789012345 + n; // 15 significant digits
            break;
        case pskString:
        case pskPassword:
            // Each string holds a non-ASCII letter, quotes, angle brackets, an ampersand and a
            // tab, all of which XML must escape, plus the key and row number to keep it distinct.
            s.*(d.Field.String) = QStringLiteral("\u00e8 \"%1\" <&>\t%2").arg(QLatin1String(d.Key)).arg(n);
            break;
        }
    }
    // The third view (index 2) stays inactive while the others become active, so both states get
    // written; the coordinates mix large, small and negative values.
    for (int v = 0; v < 4; ++v) {
        TGLSceneCameraViewInfo& info = *s.CameraView(v);
        info.Active = v != 2;
        info.CameraX = 1.1f * (v + 1);
        info.CameraY = -2.2f;
        info.CameraZ = 3.3e5f;
        info.TargetX = 0.1f;
        info.TargetY = -7.75f;
        info.TargetZ = 1e-3f;
    }
    // The access levels are kept outside the table, so their passwords and per-entry levels are
    // changed here through the manager.
    TAccessLevelManager& levels = *s.AccessLevelManager;
    levels.ChangeL2Password(QStringLiteral("2222"));
    levels.ChangeL3Password(QStringLiteral("3333"));
    levels.ChangeMasterPassowrd(QStringLiteral("Master \u00fc"));
    for (int i = 0; i < levels.Count(); ++i)
        levels.Info(i)->Level = static_cast<TAccessLevel>(i % 3);
    // Entering the L3 password raises the manager's level; the clone test expects alvl_Installer
    // after this call.
    levels.ChangeAccessLevel(QStringLiteral("3333"));
}

// Wraps the settings in a root with a version attribute, the same root element the golden files
// are compared under. A failed save is recorded, but the text is still returned.
QString SaveDocument(const TProgramSettings& s) {
    IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    root->PutString(QStringLiteral("version"), QStringLiteral("1.0.1"));
    EXPECT_TRUE(s.SaveToMemento(root));
    return DocumentText(root);
}

// Marks attributes that CompareElements should not compare by value: any attribute whose name
// contains "password" on a path through "/access_levels". The level passwords are written in
// scrambled form.
bool IsPasswordOfLevels(const std::string& path, const std::string& name) {
    return path.find("/access_levels") != std::string::npos && name.find("password") != std::string::npos;
}

} // namespace

TEST(ProgramSettings, NewObjectHoldsTheDefaults) {
    TProgramSettings s;
    EXPECT_EQ(s.UnitsMode, unmdMM);
    EXPECT_EQ(s.CheckChangedFileAction, ccfaAskWhenReady);
    EXPECT_EQ(s.CutterCompensationOption, ccopNormal);
    EXPECT_EQ(s.InitialView, gcvm_ISO_1);
    EXPECT_EQ(s.SceneAntiAliasing, aa4xHQ);
    EXPECT_EQ(s.RZColorMode, rzcmGradient);
    EXPECT_EQ(s.HomingButtonType, hbmtFull);
    EXPECT_EQ(s.CameraType, camtIP);
    EXPECT_EQ(s.IPCameraCameraBrand, cambFoscam);
    EXPECT_EQ(s.IPCameraVideoFormat, camfH264);
    EXPECT_EQ(s.EditorBackgroundInRunColor, static_cast<TColor>(0xFF00000Fu));
    EXPECT_EQ(s.Toolxx9Color, 0xFF0080);
    EXPECT_DOUBLE_EQ(s.ArcRadiusTolerance, 0.005);
    EXPECT_DOUBLE_EQ(s.RestartFirstMovementSpeed, 100);
    EXPECT_EQ(s.PathLineSize, 19);
    EXPECT_EQ(s.APIServerListenPort, 8000);
    EXPECT_EQ(s.ResourceIP, QStringLiteral("192.168.0.253"));
    EXPECT_EQ(s.EditorFontName, QStringLiteral("Consolas"));
    EXPECT_TRUE(s.Aux4Enabled && s.Aux4Visible);
    EXPECT_FALSE(s.Aux5Enabled || s.Aux5Visible);
    EXPECT_TRUE(s.Macro1Visible);
    EXPECT_FALSE(s.Macro2Visible);
    EXPECT_TRUE(s.IPCameraPassword.isEmpty());

    // The manager exists from construction with eight entries, IDs 1 to 8, all at end-user level,
    // and the four camera views start inactive at zero.
    ASSERT_TRUE(s.AccessLevelManager);
    EXPECT_EQ(s.AccessLevelManager->Level(), alvl_EndUser);
    ASSERT_EQ(s.AccessLevelManager->Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.AccessLevelManager->Info(i)->ID, i + 1);
        EXPECT_EQ(s.AccessLevelManager->Info(i)->Level, alvl_EndUser);
    }
    for (int n = 0; n < 4; ++n) {
        const TGLSceneCameraViewInfo& v = *s.CameraView(n);
        EXPECT_FALSE(v.Active);
        EXPECT_EQ(v.CameraX, 0.0f);
        EXPECT_EQ(v.TargetZ, 0.0f);
    }
}

// The table's keys and fields follow one naming rule; a row that pairs a key with the
// field of another key breaks it.
TEST(ProgramSettings, EveryKeyNamesItsOwnField) {
    // Removing underscores and lowering the case turns both the key "path_line_size" and the field
    // "PathLineSize" into "pathlinesize".
    const auto normal = [](QString t) { return t.remove(QLatin1Char('_')).toLower(); };
    // Keys whose field does not follow the rule, including key spellings that differ from their
    // field's name.
    const std::map<std::string, std::string> exceptions = {
        {"ip", "ResourceIP"},
        {"ip_host", "IPCameraIPHost"},
        {"ip_port", "IPCameraIPPort"},
        {"username", "IPCameraUsername"},
        {"password", "IPCameraPassword"},
        {"camera_brand", "IPCameraCameraBrand"},
        {"video_format", "IPCameraVideoFormat"},
        {"arc_radius_tollerance", "ArcRadiusTolerance"},
        {"enable_overwrite_cnc_board_settings_at_connnection", "EnableOverwriteCNCBoardSettingsAtConnection"},
    };
    for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
        const std::string key = d.Key;
        const QString field = normal(QString::fromLatin1(d.FieldName));
        QString k =
            normal(QString::fromLatin1(d.Key)).replace(QStringLiteral("offeset"), QStringLiteral("offset"));
        auto it = exceptions.find(key);
        // A field may also carry a "Color" suffix that its key lacks.
        const bool named = field == k || field == k + QStringLiteral("color") ||
                           (it != exceptions.end() && it->second == d.FieldName);
        EXPECT_TRUE(named) << d.Key << " -> " << d.FieldName;
    }
}

// Attribute counts of each section per file version, as the version history gives them.
TEST(ProgramSettings, SectionsHoldTheAttributesOfEachVersion) {
    // Counts[i] is the attribute count for file version i + 1.
    struct Row {
        const char* Section;
        int Counts[10];
    };
    const Row rows[] = {
        {"general", {7, 7, 7, 8, 8, 8, 8, 8, 9, 9}},
        {"controls", {7, 7, 11, 11, 11, 11, 12, 12, 12, 13}},
        {"compiler", {22, 22, 22, 22, 24, 24, 24, 24, 24, 24}},
        {"api_server", {0, 0, 0, 0, 0, 5, 5, 5, 5, 5}},
        {"connection", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"dro_view", {0, 0, 40, 40, 40, 40, 40, 40, 40, 40}},
        {"gcode/general", {13, 13, 13, 13, 13, 13, 13, 13, 13, 13}},
        {"gcode/colors", {21, 21, 21, 21, 21, 23, 23, 23, 23, 24}},
        {"gcode/editor", {18, 18, 18, 18, 18, 18, 18, 18, 20, 20}},
        {"gcode/analysis_and_simulation", {14, 14, 14, 14, 14, 14, 14, 14, 14, 14}},
        {"toolbar", {46, 46, 61, 69, 71, 112, 112, 118, 118, 118}},
        {"left_toolbar", {0, 0, 0, 0, 0, 0, 0, 2, 2, 2}},
        {"overrides_view", {0, 0, 0, 0, 0, 0, 0, 8, 8, 8}},
        {"camera", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"camera/ip", {6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
        {"custom_values", {0, 0, 0, 0, 6, 6, 6, 6, 6, 6}},
    };
    // For each version, rows whose FirstVersion is later are left out, and the rest are counted
    // under the section name used in that version.
    for (int version = 1; version <= 10; ++version) {
        std::map<std::string, int> counts;
        for (const TProgramSettingDescriptor& d : ProgramSettingDescriptors()) {
            if (d.FirstVersion > version)
                continue;
            const TProgramSettingsSectionInfo& info = ProgramSettingsSectionInfo(d.Section);
            // A section with a NameBeforeVersion8 was written under that name up to version 7; a
            // null one means the name never changed.
            std::string name = version < 8 && info.NameBeforeVersion8 ? info.NameBeforeVersion8 : info.Name;
            // The names the toolbar and camera sections had across versions are merged under one
            // row name, so a single row of counts covers every version.
            if (name == "toolbar_viewer" || name == "top_toolbar")
                name = "toolbar";
            if (name == "camera_viewer" || name == "camera_view")
                name = "camera";
            // Subsections of the G-code view and camera view are counted with their parent's name
            // as a prefix.
            if (info.Parent == pss_GCodeView)
                name = "gcode/" + name;
            if (info.Parent == pss_CameraView)
                name = "camera/" + name;
            ++counts[name];
        }
        // A section that no row reaches is created in counts with the value 0, which is how the
        // zero counts get compared.
        for (const Row& row : rows)
            EXPECT_EQ(counts[row.Section], row.Counts[version - 1]) << row.Section << " version " << version;
    }
}

TEST(ProgramSettings, DefaultsAreWrittenAsTheHandWrittenFile) {
    TProgramSettings s;
    const QString written = SaveDocument(s);
    const QString golden =
        zctest::ReadFileText(DataFile(QStringLiteral("program_settings_v10_defaults.xml")));
    // The golden file is compared element by element, skipping the level passwords, whose
    // scrambled text is checked just below instead.
    EXPECT_EQ(CompareElements(golden, written, "zelvane_cnc/program_settings", IsPasswordOfLevels), "");

    // The level passwords are stored scrambled and read back as the factory ones.
    IMementoPtr root = TXMLMemento::CreateFromString(written);
    IMementoPtr general = root->GetChildByXPath(QStringLiteral("program_settings/access_levels/general"));
    ASSERT_TRUE(general);
    QString l2;
    ASSERT_TRUE(general->GetString(QStringLiteral("l2_password"), l2));
    // The stored L2 is eight characters long, is not the factory text, and descrambles back to it.
    EXPECT_NE(l2, QLatin1String(kFactoryL2));
    EXPECT_EQ(l2.size(), 8);
    EXPECT_EQ(TAccessLevelManager::DescramblePassword(l2), QLatin1String(kFactoryL2));

    // And the hand-written file reads back as the defaults.
    TProgramSettings loaded;
    // Loading into an object whose every value differs shows that a load first sets the defaults,
    // rather than only the values the file holds.
    ChangeEveryValue(loaded);
    ASSERT_TRUE(loaded.LoadFromMemento(Parse(golden)));
    EXPECT_EQ(Difference(loaded, s), "");
}

TEST(ProgramSettings, HandWrittenFileReadsValueByValueAndIsWrittenBackTheSame) {
    const QString golden = zctest::ReadFileText(DataFile(QStringLiteral("program_settings_v10_changed.xml")));
    TProgramSettings s;
    ASSERT_TRUE(s.LoadFromMemento(Parse(golden)));

    EXPECT_EQ(s.UnitsMode, unmdINCH);
    EXPECT_EQ(s.PageAtControlSoftwareOpening, pcso_ProjectEdit);
    EXPECT_EQ(s.JogSpaceStopMode, jssmStopSpaceAtRelease);
    EXPECT_DOUBLE_EQ(s.JogPulseDistance, 0.25);
    EXPECT_DOUBLE_EQ(s.DynamicOffsetsStep, 0.125);
    EXPECT_DOUBLE_EQ(s.ArcRadiusTolerance, 0.0075);
    EXPECT_DOUBLE_EQ(s.MAPDAxisX, -1250.125);
    EXPECT_DOUBLE_EQ(s.MAPDAxisC, 359.875);
    EXPECT_EQ(s.UserMacroPathMode, umpm_UserDefined);
    EXPECT_EQ(s.UserMacroPath, QStringLiteral("user_macro_path <36> \"x\""));
    EXPECT_EQ(s.ResourceIP, QStringLiteral("127.0.0.5"));
    EXPECT_EQ(s.InitialView, gcvm_CustomView4);
    EXPECT_EQ(s.SceneAntiAliasing, csa16xHQ);
    EXPECT_DOUBLE_EQ(s.GridSize, 12.5);
    EXPECT_DOUBLE_EQ(s.GridZPosition, -3.375);
    EXPECT_EQ(s.Toolxx9Color, static_cast<TColor>(0xFF000012u));
    EXPECT_EQ(s.EditorBackgroundInRunColor, static_cast<TColor>(0xFF000010u));
    EXPECT_EQ(s.EditorFontName, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(s.HomingButtonType, hbmtSingle);
    EXPECT_FALSE(s.Macro1Visible);
    EXPECT_TRUE(s.Aux8Visible);
    EXPECT_TRUE(s.ExternalProgram8Visible);
    EXPECT_FALSE(s.ShowMDICommandsVisible);
    EXPECT_TRUE(s.PlasmaVoltageOverrideVisible);
    EXPECT_EQ(s.CameraType, camtUSB);
    EXPECT_EQ(s.IPCameraIPHost, QStringLiteral("127.0.0.9"));
    EXPECT_EQ(s.IPCameraPassword, QStringLiteral("cam & pass"));
    EXPECT_EQ(s.IPCameraCameraBrand, cambVivotek);
    EXPECT_TRUE(s.CustomValue03Visible);
    EXPECT_TRUE(s.SceneCameraViewInfo04.Active);
    EXPECT_FALSE(s.SceneCameraViewInfo03.Active);
    EXPECT_EQ(s.SceneCameraViewInfo02.CameraX, -250.125f);
    EXPECT_EQ(s.SceneCameraViewInfo04.TargetZ, -32.25f);

    const TAccessLevelManager& levels = *s.AccessLevelManager;
    EXPECT_EQ(levels.MasterPassword(), QStringLiteral("Master-Key"));
    EXPECT_EQ(levels.L2Password(), QStringLiteral("2468"));
    EXPECT_EQ(levels.L3Password(), QStringLiteral("1357"));
    EXPECT_EQ(levels.L4Password(), QLatin1String(kFactoryL4));
    EXPECT_EQ(levels.Level(), alvl_EndUser);
    EXPECT_EQ(levels.InfoFromID(4)->Level, alvl_EndUser);
    // Per-entry levels come from the file, so ID 8 reads as alvl_VKTStaff, while the manager's own
    // level is end-user.
    EXPECT_EQ(levels.InfoFromID(8)->Level, alvl_VKTStaff);

    // Written back: every attribute in the same place with the same value, except the
    // protected forms (camera password; the level passwords, now version 3).
    const QString written = SaveDocument(s);
    // Besides the level passwords, two more are written in a new form: the camera password, and
    // the access-levels version, which the writer sets to 3 (checked below).
    const auto protectedForms = [](const std::string& path, const std::string& name) {
        return IsPasswordOfLevels(path, name) || name == "password" ||
               (path.find("/access_levels") != std::string::npos && name == "version");
    };
    EXPECT_EQ(CompareElements(golden, written, "zelvane_cnc/program_settings", protectedForms), "");

    IMementoPtr root = TXMLMemento::CreateFromString(written);
    QString stored;
    ASSERT_TRUE(root->GetChildByXPath(QStringLiteral("program_settings/camera_view/ip"))
                    ->GetString(QStringLiteral("password"), stored));
    // The stored camera password is in the protected form and does not contain the plain text.
    EXPECT_TRUE(IsProtectedCameraPassword(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("pass")));
    int32_t levelsVersion = 0;
    ASSERT_TRUE(root->GetChildByXPath(QStringLiteral("program_settings/access_levels"))
                    ->GetInteger(QStringLiteral("version"), levelsVersion));
    EXPECT_EQ(levelsVersion, 3);
}

TEST(ProgramSettings, DefaultsAndEveryChangedValueSurviveARoundTrip) {
    // Both the defaults and an object with every value changed take the same path: save, parse
    // back, then load into an object that starts changed.
    for (bool change : {false, true}) {
        TProgramSettings original;
        if (change)
            ChangeEveryValue(original);
        IMementoPtr root = Parse(SaveDocument(original));
        TProgramSettings loaded;
        ChangeEveryValue(loaded); // the load must start from the defaults
        ASSERT_TRUE(loaded.LoadFromMemento(root));
        EXPECT_EQ(Difference(original, loaded), "") << (change ? "changed" : "defaults");

        const TAccessLevelManager& a = *original.AccessLevelManager;
        const TAccessLevelManager& b = *loaded.AccessLevelManager;
        EXPECT_EQ(b.MasterPassword(), a.MasterPassword());
        EXPECT_EQ(b.L2Password(), a.L2Password());
        EXPECT_EQ(b.L3Password(), a.L3Password());
        // L4 reads back as the factory password and the level as end-user, whatever the saved
        // object held. Only the master, L2 and L3 passwords and the per-entry levels carry over.
        EXPECT_EQ(b.L4Password(), QLatin1String(kFactoryL4));
        EXPECT_EQ(b.Level(), alvl_EndUser);
        for (int i = 0; i < a.Count(); ++i)
            EXPECT_EQ(b.Info(i)->Level, a.Info(i)->Level) << i;
    }
}

TEST(ProgramSettings, CloneCarriesEverythingAndAssignBackChangesNothing) {
    TProgramSettings s;
    ChangeEveryValue(s);
    ASSERT_EQ(s.AccessLevelManager->Level(), alvl_Installer);
    // Clone copies every value and builds its own access-level manager, which keeps the raised
    // level and the passwords.
    std::unique_ptr<TProgramSettings> clone = s.Clone();
    EXPECT_EQ(Difference(s, *clone), "");
    EXPECT_NE(clone->AccessLevelManager.get(), s.AccessLevelManager.get());
    EXPECT_EQ(clone->AccessLevelManager->Level(), alvl_Installer);
    EXPECT_EQ(clone->AccessLevelManager->L2Password(), QStringLiteral("2222"));
    EXPECT_EQ(clone->AccessLevelManager->MasterPassword(), s.AccessLevelManager->MasterPassword());
    EXPECT_EQ(clone->AccessLevelManager->Info(2)->Level, alvl_Installer);

    TAccessLevelManager* own = s.AccessLevelManager.get();
    // Assign copies the values into the existing manager instead of taking the clone's, so the
    // pointer stays the same.
    s.Assign(*clone);
    EXPECT_EQ(s.AccessLevelManager.get(), own); // keeps its own object
    EXPECT_EQ(Difference(s, *clone), "");
    EXPECT_EQ(s.AccessLevelManager->Level(), alvl_Installer);
}

// The reason is what the operator reads about a settings file that is kept aside.
TEST(ProgramSettings, UnusableVersionFailsWithTheDefaultsAndSaysWhy) {
    // A version outside 1 to 10, a version that is not a number, or no version at all refuses the
    // whole element. The units mode and active camera view it carries are not read, and the reason
    // names the version found.
    const struct {
        const char* Version;
        const char* Error;
    } cases[] = {
        {"version=\"11\"",
         "its \"program_settings\" element has version 11; this program reads versions 1 to 10"},
        {"version=\"99\"",
         "its \"program_settings\" element has version 99; this program reads versions 1 to 10"},
        {"version=\"0\"",
         "its \"program_settings\" element has version 0; this program reads versions 1 to 10"},
        {"version=\"ten\"", "its \"program_settings\" version \"ten\" is not a number"},
        {"", "its \"program_settings\" element has no version"},
    };
    for (const auto& c : cases) {
        TProgramSettings s;
        const QString xml =
            QStringLiteral("<program_settings %1><general units_mode=\"1\"/>"
                           "<scene_camera_views_info><view_1 active=\"true\" cx=\"1\" cy=\"1\" "
                           "cz=\"1\" tx=\"1\" ty=\"1\" tz=\"1\"/></scene_camera_views_info>"
                           "</program_settings>")
                .arg(QLatin1String(c.Version));
        QString error;
        EXPECT_FALSE(s.LoadFromMemento(ParseSettings(xml), &error)) << c.Version;
        EXPECT_EQ(error, QLatin1String(c.Error));
        // Since s starts from the defaults, this shows that nothing from the refused element was
        // read.
        EXPECT_EQ(Difference(s, TProgramSettings()), "") << c.Version;
    }
    TProgramSettings s;
    QString error;
    // A null memento fails with a reason of its own.
    EXPECT_FALSE(s.LoadFromMemento(nullptr, &error));
    EXPECT_EQ(error, QStringLiteral("no settings element"));
    // A load that succeeds leaves the text alone.
    error = QStringLiteral("untouched");
    EXPECT_TRUE(
        s.LoadFromMemento(ParseSettings(QStringLiteral("<program_settings version=\"10\"/>")), &error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
}

// An empty element of the current version resets values set before the load, the master password
// included.
TEST(ProgramSettings, EmptyCurrentElementLoadsTheDefaults) {
    TProgramSettings s;
    s.SceneCameraViewInfo03.Active = true;
    s.SceneCameraViewInfo03.CameraX = 5;
    s.AccessLevelManager->ChangeMasterPassowrd(QStringLiteral("m"));
    ASSERT_TRUE(s.LoadFromMemento(ParseSettings(QStringLiteral("<program_settings version=\"10\"/>"))));
    EXPECT_EQ(s.UnitsMode, unmdMM);
    EXPECT_FALSE(s.SceneCameraViewInfo03.Active);
    EXPECT_EQ(s.SceneCameraViewInfo03.CameraX, 5.0f); // made inactive, coordinates kept
    EXPECT_TRUE(s.AccessLevelManager->MasterPassword().isEmpty());
    EXPECT_EQ(s.AccessLevelManager->L2Password(), QLatin1String(kFactoryL2));
}

TEST(ProgramSettings, AttributeTextsThatDoNotConvertKeepTheDefault) {
    struct Case {
        const char* Attributes;
        bool Expected;
    };
    // "TRUE" in capitals is read as true. "yes", "1" and an empty text do not convert and leave
    // the default of false.
    const Case booleans[] = {{"auto_update_check=\"TRUE\"", true},
                             {"auto_update_check=\"yes\"", false},
                             {"auto_update_check=\"1\"", false},
                             {"auto_update_check=\"\"", false}};
    for (const Case& c : booleans) {
        TProgramSettings s;
        ASSERT_TRUE(s.LoadFromMemento(
            ParseSettings(QStringLiteral("<program_settings version=\"10\"><general %1/></program_settings>")
                              .arg(QLatin1String(c.Attributes)))));
        EXPECT_EQ(s.AutoUpdateCheck, c.Expected) << c.Attributes;
    }
    TProgramSettings s;
    ASSERT_TRUE(s.LoadFromMemento(ParseSettings(QStringLiteral(
        "<program_settings version=\"10\"><gcode_view><editor editor_tab_size=\"4.5\" "
        "editor_font_size=\"12\"/>"
        "<general grid_size=\"abc\" path_line_size=\"25\"/></gcode_view></program_settings>"))));
    // editor_tab_size "4.5" is expected as 4. grid_size "abc" keeps the default of 10, and
    // path_line_size on the same element is still read.
    EXPECT_EQ(s.EditorTabSize, 4);
    EXPECT_EQ(s.EditorFontSize, 12);
    EXPECT_DOUBLE_EQ(s.GridSize, 10);
    EXPECT_EQ(s.PathLineSize, 25);
}

// camera_type 0 reads as camtUSB, and the brand's 259 keeps only its low byte, 3.
TEST(ProgramSettings, EnumerationTakesTheLowestByte) {
    TProgramSettings s;
    ASSERT_TRUE(s.LoadFromMemento(
        ParseSettings(QStringLiteral("<program_settings version=\"10\"><camera_view camera_type=\"0\"><ip "
                                     "camera_brand=\"259\"/></camera_view>"
                                     "</program_settings>"))));
    EXPECT_EQ(s.CameraType, camtUSB);
    EXPECT_EQ(s.IPCameraCameraBrand, cambAviosys); // 259 & 0xFF
}

// Views are read attribute by attribute. view_2 lacks cy, so cx is kept but cz is not read;
// view_4's tz does not convert, so it keeps its earlier values. Both end inactive, while the
// complete view_3 stays active.
TEST(ProgramSettings, IncompleteCameraViewIsInactiveAndKeepsWhatWasRead) {
    TProgramSettings s;
    ASSERT_TRUE(s.LoadFromMemento(ParseSettings(
        QStringLiteral("<program_settings version=\"10\"><scene_camera_views_info>"
                       "<view_1 active=\"true\" cx=\"1\" cy=\"2\" cz=\"3\" tx=\"4\" ty=\"5\" tz=\"6\"/>"
                       "<view_2 active=\"true\" cx=\"7.5\" cz=\"9\" tx=\"1\" ty=\"1\" tz=\"1\"/>"
                       "<view_3 active=\"true\" cx=\"10\" cy=\"11\" cz=\"12\" tx=\"13\" ty=\"14\" tz=\"15\"/>"
                       "<view_4 active=\"true\" cx=\"1\" cy=\"1\" cz=\"1\" tx=\"1\" ty=\"1\" tz=\"x\"/>"
                       "</scene_camera_views_info></program_settings>"))));
    EXPECT_TRUE(s.SceneCameraViewInfo01.Active);
    EXPECT_EQ(s.SceneCameraViewInfo01.TargetZ, 6.0f);
    EXPECT_FALSE(s.SceneCameraViewInfo02.Active);
    EXPECT_EQ(s.SceneCameraViewInfo02.CameraX, 7.5f);
    EXPECT_EQ(s.SceneCameraViewInfo02.CameraZ, 0.0f); // reading stopped at the missing "cy"
    EXPECT_TRUE(s.SceneCameraViewInfo03.Active);
    EXPECT_EQ(s.SceneCameraViewInfo03.TargetY, 14.0f);
    EXPECT_FALSE(s.SceneCameraViewInfo04.Active);
    EXPECT_EQ(s.SceneCameraViewInfo04.TargetY, 1.0f);
}

// 0.1f widened to double and written with 15 significant digits shows the single-precision
// rounding rather than "0.1".
TEST(ProgramSettings, CameraCoordinateIsWrittenAsTheWidenedSingle) {
    TProgramSettings s;
    s.SceneCameraViewInfo02.CameraY = 0.1f;
    IMementoPtr root = Parse(SaveDocument(s));
    QString text;
    ASSERT_TRUE(root->GetChildByXPath(QStringLiteral("program_settings/scene_camera_views_info/view_2"))
                    ->GetString(QStringLiteral("cy"), text));
    EXPECT_EQ(text, QStringLiteral("0.100000001490116"));
}

// Each save appends another program_settings element, and the reader takes the first one, whose
// PathLineSize is 31.
TEST(ProgramSettings, SecondSaveAppendsAndTheFirstElementIsRead) {
    TProgramSettings first;
    first.PathLineSize = 31;
    TProgramSettings second;
    second.PathLineSize = 47;
    IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
    ASSERT_TRUE(first.SaveToMemento(root));
    ASSERT_TRUE(second.SaveToMemento(root));
    EXPECT_EQ(root->GetChildren(QStringLiteral("program_settings")).size(), 2u);
    TProgramSettings loaded;
    ASSERT_TRUE(loaded.LoadFromMemento(root));
    EXPECT_EQ(loaded.PathLineSize, 31);
}

TEST(ProgramSettings, CameraPasswordIsStoredProtected) {
    // The test starts without a key file. Loading a plain password does not create one; the first
    // save does.
    QFile::remove(CameraPasswordKeyFileName());
    // A plain password in the file is taken as it is and comes back protected.
    TProgramSettings s;
    ASSERT_TRUE(s.LoadFromMemento(ParseSettings(QStringLiteral(
        "<program_settings version=\"10\"><camera_view><ip password=\"plain pw\"/></camera_view>"
        "</program_settings>"))));
    EXPECT_EQ(s.IPCameraPassword, QStringLiteral("plain pw"));
    EXPECT_FALSE(QFileInfo::exists(CameraPasswordKeyFileName()));

    const QString written = SaveDocument(s);
    EXPECT_FALSE(written.contains(QStringLiteral("plain pw")));
    const QFileInfo key(CameraPasswordKeyFileName());
    ASSERT_TRUE(key.exists());
    // Group and others may neither read nor write the key file.
    EXPECT_EQ(key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                   QFileDevice::WriteOther),
              QFileDevice::Permissions());
    TProgramSettings loaded;
    ASSERT_TRUE(loaded.LoadFromMemento(Parse(written)));
    EXPECT_EQ(loaded.IPCameraPassword, QStringLiteral("plain pw"));

    // Another user's key (here: a lost key file) opens nothing: the password is empty.
    ASSERT_TRUE(QFile::remove(CameraPasswordKeyFileName()));
    TProgramSettings foreign;
    ASSERT_TRUE(foreign.LoadFromMemento(Parse(written)));
    EXPECT_TRUE(foreign.IPCameraPassword.isEmpty());
}

TEST(ProgramSettings, UnsealablePasswordKeepsTheFileValueAndTheRestIsSaved) {
    // A folder where the key file belongs: it can be neither read nor created.
    const QString keyFile = CameraPasswordKeyFileName();
    // Seals "old pw" while the key file can still be made, and keeps the key bytes for a later
    // restore. Then a folder is put at the key file's path.
    QFile::remove(keyFile);
    QString sealedOld;
    ASSERT_TRUE(ProtectCameraPassword(QStringLiteral("old pw"), sealedOld));
    QFile keyCopy(keyFile);
    ASSERT_TRUE(keyCopy.open(QIODevice::ReadOnly));
    const QByteArray key = keyCopy.readAll();
    keyCopy.close();
    ASSERT_TRUE(QFile::remove(keyFile));
    ASSERT_TRUE(QDir().mkpath(keyFile));

    struct TCase {
        const char* name;
        QString inFile; // the password attribute as the file holds it; empty: none
    };
    const TCase cases[] = {
        {"sealed", sealedOld}, {"plain", QStringLiteral("legacy pw")}, {"none", QString()}};
    // The warning is shown once per run, so resetting it lets this test see it; the seam expects
    // the dialog with this title.
    ResetCameraPasswordWarning();
    zctest::TDialogSeam seam;
    seam.Expect(100, QStringLiteral("Camera password not stored")); // once for the whole run
    const QString fileName =
        zctest::MakeSubDir(QStringLiteral("unsealable")) + QStringLiteral("/zelvanecnc1.xml");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty inFile leaves the attribute out entirely, which is the "none" case.
        const QString attribute =
            c.inFile.isEmpty() ? QString() : QStringLiteral(" password=\"%1\"").arg(c.inFile);
        TProgramSettings s;
        ASSERT_TRUE(s.LoadFromMemento(ParseSettings(
            QStringLiteral(
                "<program_settings version=\"10\"><camera_view><ip%1/></camera_view></program_settings>")
                .arg(attribute))));
        // The new password cannot be sealed without the key, so the file must keep what it held,
        // and the other settings must still be saved.
        s.IPCameraPassword = QStringLiteral("new pw");
        s.PathLineSize = 37;
        TMRUManager mru;
        mru.Push(QStringLiteral("/work/part.ngc"));

        // What the desktop writes: the program settings and the recent files under one root.
        IMementoPtr root = CreateMemento(QStringLiteral("zelvane_cnc"));
        ASSERT_TRUE(s.SaveToMemento(root));
        ASSERT_TRUE(mru.SaveToMemento(root));
        ASSERT_TRUE(SaveMementoToFile(root, fileName));

        IMementoPtr read = LoadMementoFromFile(fileName);
        ASSERT_TRUE(read);
        TProgramSettings loaded;
        ASSERT_TRUE(loaded.LoadFromMemento(read));
        // The settings and the recent files both come back intact, despite the password that could
        // not be stored.
        EXPECT_EQ(loaded.PathLineSize, 37);
        TMRUManager loadedMru;
        ASSERT_TRUE(loadedMru.LoadFromMemento(read));
        ASSERT_EQ(loadedMru.Count(), 1);
        EXPECT_EQ(loadedMru.Items(0), QStringLiteral("/work/part.ngc"));
        IMementoPtr ip = read->GetChildByXPath(QStringLiteral("program_settings/camera_view/ip"));
        ASSERT_TRUE(ip);
        QString written;
        // GetString succeeds only when the attribute exists, so "none" must come back without it,
        // and the other cases with the value as it was read.
        EXPECT_EQ(ip->GetString(QStringLiteral("password"), written), !c.inFile.isEmpty());
        EXPECT_EQ(written, c.inFile) << "the password as it stood in the file";
        EXPECT_FALSE(zctest::ReadFileText(fileName).contains(QStringLiteral("new pw")));
    }
    // Three saves without a key raised the dialog only once.
    EXPECT_EQ(seam.Asked().size(), 1u);
    ASSERT_FALSE(seam.Asked().empty());
    EXPECT_EQ(seam.Asked()[0].Content, QStringLiteral("The camera password could not be stored."));

    // A sealed password this run cannot open reads as empty and is kept, not wiped.
    TProgramSettings unopened;
    ASSERT_TRUE(unopened.LoadFromMemento(ParseSettings(
        QStringLiteral("<program_settings version=\"10\"><camera_view><ip password=\"%1\"/></camera_view>"
                       "</program_settings>")
            .arg(sealedOld))));
    EXPECT_TRUE(unopened.IPCameraPassword.isEmpty());
    // The clone keeps the sealed text it could not open, so saving writes that text back instead
    // of an empty password.
    const QString again = SaveDocument(*unopened.Clone());
    EXPECT_TRUE(again.contains(sealedOld));

    // With the key back, the kept value opens as the old password.
    ASSERT_TRUE(QDir(keyFile).removeRecursively());
    // With the folder removed, writing back the saved bytes restores the key the old password was
    // sealed with.
    QFile restore(keyFile);
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly));
    ASSERT_EQ(restore.write(key), key.size());
    restore.close();
    TProgramSettings reopened;
    ASSERT_TRUE(reopened.LoadFromMemento(Parse(again)));
    EXPECT_EQ(reopened.IPCameraPassword, QStringLiteral("old pw"));

    // What a save of this run sealed is what the file holds from then on, and what is kept.
    reopened.IPCameraPassword = QStringLiteral("newer pw");
    const QString sealedNewer = SaveDocument(reopened);
    IMementoPtr newerIp =
        Parse(sealedNewer)->GetChildByXPath(QStringLiteral("program_settings/camera_view/ip"));
    ASSERT_TRUE(newerIp);
    QString newerStored;
    ASSERT_TRUE(newerIp->GetString(QStringLiteral("password"), newerStored));
    // The key is made unavailable again, so the next save can only keep the value sealed by the
    // last successful save.
    ASSERT_TRUE(QFile::remove(keyFile));
    ASSERT_TRUE(QDir().mkpath(keyFile));
    reopened.IPCameraPassword = QStringLiteral("newest pw");
    EXPECT_TRUE(SaveDocument(reopened).contains(newerStored)); // and no second dialog in this run
    // Removes the folder and resets the warning, so later tests start without either.
    ASSERT_TRUE(QDir(keyFile).removeRecursively());
    ResetCameraPasswordWarning();
}

// Sealing the same password twice gives different texts, and each opens only with the current key
// file.
TEST(ProgramSettings, ProtectedPasswordWithAWrongKeyOrBrokenTextIsEmpty) {
    QString stored;
    ASSERT_TRUE(ProtectCameraPassword(QStringLiteral("s3cret"), stored));
    EXPECT_EQ(UnprotectCameraPassword(stored), QStringLiteral("s3cret"));
    QString other;
    ASSERT_TRUE(ProtectCameraPassword(QStringLiteral("s3cret"), other));
    EXPECT_NE(other, stored); // a fresh nonce every time

    // One base64 digit in the middle changed: the sealed bytes no longer authenticate.
    QString tampered = stored;
    const int at = tampered.size() / 2;
    tampered[at] = tampered.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_TRUE(UnprotectCameraPassword(tampered).isEmpty());
    // A text cut down to its first twelve characters also opens as empty.
    EXPECT_TRUE(UnprotectCameraPassword(stored.left(12)).isEmpty());
    // A key file of another user: same length, other bytes.
    QFile key(CameraPasswordKeyFileName());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Overwriting the key with 32 bytes of another value stands in for another user's key.
    key.write(QByteArray(32, '\x5a'));
    key.close();
    EXPECT_TRUE(UnprotectCameraPassword(stored).isEmpty());
}

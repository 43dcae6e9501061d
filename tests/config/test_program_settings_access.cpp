// The Access Levels, Connection and Service Servers pages' rules without widgets: the
// page state table, the features grid, the API server's fields and the board address.

#include "osAccessLevelManager.h"
#include "osMessagesManager.h"
#include "osProgramSettings.h"
#include "osProgramSettingsAccess.h"
#include "osProgramSettingsRules.h"

#include "ZcDialogSeam.h"

#include <gtest/gtest.h>

namespace {

// One row of the page state table: whether a master password is set, the state the page held
// before, and the state, info HTML, button caption and edit mode expected after.
struct TStateCase {
    const char* Name;
    bool Master;
    TAccessLevelsState Before;
    TAccessLevelsState After;
    const char* Info;
    const char* Button;
    TAccessLevelEditMode Mode;
};

class AccessLevelsStateTest : public ::testing::TestWithParam<TStateCase> {};

// Builds a fresh manager with its features registered and may set a master password. With no
// master password the result is alst_NoMaster whatever state came before. With one set,
// alst_NoMaster becomes alst_MasterLocked, and a locked or unlocked state is kept.
TEST_P(AccessLevelsStateTest, StateTextsAndMode) {
    const TStateCase& c = GetParam();
    TAccessLevelManager levels;
    levels.RegisterFeatures();
    if (c.Master)
        levels.ChangeMasterPassowrd(QStringLiteral("m1"));
    const TAccessLevelsPageState page = AccessLevelsPageState(levels, c.Before);
    EXPECT_EQ(page.State, c.After);
    EXPECT_EQ(page.InfoHTML, QString::fromUtf8(c.Info));
    EXPECT_EQ(page.ButtonCaption, QString::fromUtf8(c.Button));
    // The password fields are enabled only in the unlocked state; the two other states leave them
    // disabled.
    EXPECT_EQ(page.PasswordsEnabled, c.After == alst_MasterUnlocked);
    // The edit mode depends on the resulting state alone: no master sets the password, locked
    // enters it, unlocked changes it.
    EXPECT_EQ(MasterPasswordEditMode(page.State), c.Mode);
}

// The HTML is compared exactly, so wording, spacing and tags must match what the page builds
// character for character.
const char* const kNoMaster =
    "<P align=\"center\">System unlocked. None master password and related level passwords are enabled.<BR>"
    "Use 'Set Master Password' button to enable access levels management.<P>";
const char* const kLocked =
    "<P align=\"center\">System locked. Use 'Enter Master Password' button to unlock settings.<P>";
const char* const kUnlocked =
    "<P align=\"center\">System unlocked. You can change features access levels and related passwords.<BR>"
    "Use 'Change Master Password' button to change or delete master password.<P>";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, AccessLevelsStateTest, ::testing::Values(
    TStateCase{"EmptyFromLocked",   false, alst_MasterLocked,   alst_NoMaster,       kNoMaster, "Set Master Password",    alem_SetMasterPassword},
    TStateCase{"EmptyFromUnlocked", false, alst_MasterUnlocked, alst_NoMaster,       kNoMaster, "Set Master Password",    alem_SetMasterPassword},
    TStateCase{"SetFromNone",       true,  alst_NoMaster,       alst_MasterLocked,   kLocked,   "Enter Master Password",  alem_EnterMasterPassword},
    TStateCase{"SetFromLocked",     true,  alst_MasterLocked,   alst_MasterLocked,   kLocked,   "Enter Master Password",  alem_EnterMasterPassword},
    TStateCase{"SetFromUnlocked",   true,  alst_MasterUnlocked, alst_MasterUnlocked, kUnlocked, "Change Master Password", alem_ChangeMasterPassword}),
    [](const ::testing::TestParamInfo<TStateCase>& info) { return std::string(info.param.Name); });
// clang-format on

TEST(AccessLevelsGrid, ImagesFollowTheMasterPasswordAndTheState) {
    TAccessLevelManager levels;
    levels.RegisterFeatures();
    // Grid rows start at 1 while GetInfo starts at 0, so row 2 of the grid shows the feature at
    // index 1.
    levels.GetInfo(1)->Level = alvl_Installer; // feature 2
    // Without a master password every feature is open to everybody, whatever its level.
    for (int row = 1; row <= levels.GetCount(); ++row) {
        // Without a master password column 0 shows open and columns 1 and 2 show nothing on every
        // row, even row 2 whose level was just raised to installer.
        EXPECT_EQ(AccessLevelsGridImage(levels, alst_NoMaster, row, 0), ali_Open) << row;
        EXPECT_EQ(AccessLevelsGridImage(levels, alst_NoMaster, row, 1), ali_None) << row;
        EXPECT_EQ(AccessLevelsGridImage(levels, alst_NoMaster, row, 2), ali_None) << row;
    }
    levels.ChangeMasterPassowrd(QStringLiteral("m1"));
    // Once a master password exists the image follows the feature's level. The installer feature
    // shows nothing in column 0 and the open image in column 2 while locked, and the editable
    // image in that column once unlocked.
    EXPECT_EQ(AccessLevelsGridImage(levels, alst_MasterLocked, 2, 0), ali_None);
    EXPECT_EQ(AccessLevelsGridImage(levels, alst_MasterLocked, 2, 2), ali_Open);
    EXPECT_EQ(AccessLevelsGridImage(levels, alst_MasterUnlocked, 2, 2), ali_Editable);
    // Row 1 keeps its registered level, which shows as editable in column 0 while unlocked.
    EXPECT_EQ(AccessLevelsGridImage(levels, alst_MasterUnlocked, 1, 0), ali_Editable);
    // The header row, the description column and rows beyond the features show nothing.
    EXPECT_EQ(AccessLevelsGridImage(levels, alst_MasterUnlocked, 0, 0), ali_None);
    EXPECT_EQ(AccessLevelsGridImage(levels, alst_MasterUnlocked, 1, 3), ali_None);
    EXPECT_EQ(AccessLevelsGridImage(levels, alst_MasterUnlocked, levels.GetCount() + 1, 0), ali_None);
}

TEST(AccessLevelsGrid, ClicksSetLevelsOnlyWhileUnlocked) {
    TAccessLevelManager levels;
    levels.RegisterFeatures();
    levels.ChangeMasterPassowrd(QStringLiteral("m1"));
    // A click on a locked page or without a master password returns false and leaves the level as
    // registered, as the next check shows.
    EXPECT_FALSE(AccessLevelsGridClick(levels, alst_MasterLocked, 3, 2));
    EXPECT_FALSE(AccessLevelsGridClick(levels, alst_NoMaster, 3, 2));
    EXPECT_EQ(levels.GetInfo(2)->Level, alvl_EndUser);
    // While unlocked, column 2 of row 3 sets the feature at index 2 to installer and column 1 sets
    // it to technical; each click returns true.
    EXPECT_TRUE(AccessLevelsGridClick(levels, alst_MasterUnlocked, 3, 2));
    EXPECT_EQ(levels.GetInfo(2)->Level, alvl_Installer);
    EXPECT_TRUE(AccessLevelsGridClick(levels, alst_MasterUnlocked, 3, 1));
    EXPECT_EQ(levels.GetInfo(2)->Level, alvl_Technical);
    // The description column and the header do nothing.
    EXPECT_FALSE(AccessLevelsGridClick(levels, alst_MasterUnlocked, 3, 3));
    EXPECT_FALSE(AccessLevelsGridClick(levels, alst_MasterUnlocked, 0, 0));
    EXPECT_EQ(levels.GetInfo(2)->Level, alvl_Technical);
}

// One row of the API server table: the inputs that decide whether the enable check and the port
// and command group fields are editable.
struct TAPICase {
    const char* Name;
    bool Master;               // a master password is set
    TAccessLevel FeatureLevel; // of feature 8
    TAccessLevelsState State;
    bool ServerOn;
    bool Enable; // the enable check
    bool Fields; // port and groups
};

class APIServerFieldsTest : public ::testing::TestWithParam<TAPICase> {};

// Uses whole program settings rather than a bare manager, so the display reads the feature level
// and the server switch from the same object.
TEST_P(APIServerFieldsTest, EnablingFollowsLevelStateAndSwitch) {
    const TAPICase& c = GetParam();
    TProgramSettings s;
    if (c.Master)
        s.AccessLevelManager->ChangeMasterPassowrd(QStringLiteral("m1"));
    s.AccessLevelManager->GetInfoFromID(APIServerSettingsFeature)->Level = c.FeatureLevel;
    s.APIServerEnabled = c.ServerOn;
    // The display is asked with an explicit page state. In the table the enable check is editable
    // except when a master password is set, the feature is at installer level and the page is
    // locked. The fields also need the server switched on.
    const TProgramSettingsDisplay d = ProgramSettingsDisplay(s, TMessagesManager(), c.State);
    EXPECT_EQ(d["APIServerEnabledEdit"].Enabled, c.Enable);
    for (const char* field : {"APIServerListenPortEdit", "APIServerCmdCommandsGroupEnabledEdit",
                              "APIServerSetCommandsGroupEnabledEdit"})
        EXPECT_EQ(d[QLatin1String(field)].Enabled, c.Fields) << field;
    // The TLS check is disabled in every row of the table.
    EXPECT_FALSE(d["APIServerTLSEnabledEdit"].Enabled);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, APIServerFieldsTest, ::testing::Values(
    TAPICase{"NoMasterOff",          false, alvl_Installer, alst_NoMaster,       false, true,  false},
    TAPICase{"NoMasterOn",           false, alvl_Installer, alst_NoMaster,       true,  true,  true},
    TAPICase{"OpenToEndUserOn",      true,  alvl_EndUser,   alst_MasterLocked,   true,  true,  true},
    TAPICase{"AboveTheLevelLocked",  true,  alvl_Installer, alst_MasterLocked,   true,  false, false},
    TAPICase{"AboveTheLevelEntered", true,  alvl_Installer, alst_MasterUnlocked, true,  true,  true},
    TAPICase{"EnteredButOff",        true,  alvl_Installer, alst_MasterUnlocked, false, true,  false}),
    [](const ::testing::TestParamInfo<TAPICase>& info) { return std::string(info.param.Name); });
// clang-format on

struct TAddressCase {
    const char* Text;
    // A null Stored marks an entry that must be refused with a dialog while the previous address
    // stays.
    const char* Stored; // null: refused, the old value kept
};

TEST(BoardAddress, StoredRebuiltOrRefusedKeepingTheOldValue) {
    // clang-format off
    const TAddressCase cases[] = {
        {"10.0.0.1", "10.0.0.1"},
        {" 10.0.0.1:5001 ", "10.0.0.1:5001"},
        {"010.000.0.1", "10.0.0.1"},
        {"256.1.1.1", nullptr},
        {"1.2.3", nullptr},
        {"1.2.3.4:65536", nullptr},
        {"1.2.3.4:", nullptr},
        {"host.example", nullptr},
    };
    // clang-format on
    for (const TAddressCase& c : cases) {
        // Each entry gets fresh settings, so one refusal cannot leak into the next case.
        TProgramSettings s;
        // Starts from a known address so a refusal can be seen to keep it.
        s.ResourceIP = QStringLiteral("192.168.0.253");
        zctest::TDialogSeam seam;
        // Only refusals expect a dialog; the seam answers it with 0, and the dialog must carry the
        // title "Invalid data format".
        if (!c.Stored)
            seam.Expect(0, QStringLiteral("Invalid data format"));
        // Committed with an empty third argument; the result tells a stored entry from a refused
        // one.
        const TProgramSettingCommit r = CommitProgramSetting("ResourceIPEdit", QLatin1String(c.Text), "", s);
        if (c.Stored) {
            EXPECT_EQ(r, psc_Stored) << c.Text;
            EXPECT_EQ(s.ResourceIP, QLatin1String(c.Stored));
        } else {
            EXPECT_EQ(r, psc_Refused) << c.Text;
            EXPECT_EQ(s.ResourceIP, "192.168.0.253") << c.Text;
            ASSERT_EQ(seam.Asked().size(), 1u) << c.Text;
            // The message quotes the trimmed entry with a space on each side inside the quotes.
            EXPECT_EQ(seam.Asked().front().Content,
                      QStringLiteral("The entered value ' %1 ' is not in a valid data format !")
                          .arg(QLatin1String(c.Text).trimmed()));
        }
    }
    TProgramSettings s;
    EXPECT_EQ(ProgramSettingsDisplay(s, TMessagesManager())["ResourceIPEdit"].Text, "192.168.0.253");
    EXPECT_TRUE(ProgramSettingsDisplay(s, TMessagesManager())["ResourceIPEdit"].Enabled);
}

} // namespace

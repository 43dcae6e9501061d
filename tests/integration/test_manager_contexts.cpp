// What the connect window and the firmware manager window take from the run's manager.

#include "ManagerFixture.h"

#include "osConnectJob.h"
#include "osControllerSettings.h"
#include "osFirmwareManagerViewContext.h"
#include "osProgramSettings.h"
#include "osStartup.h"

// The connect context copies the run's access, settings, resource address and paths; the firmware
// context holds functions instead, which read the run at each call.
TEST_F(ManagerBoardTest, WindowContextsCarryTheRunsFoldersSettingsAndLink) {
    TProgramSettings* settings = manager->ProgramSettings();
    settings->ResourceIP = QStringLiteral("127.0.0.9:5001");
    settings->EnableOverwriteCNCBoardSettingsAtConnection = true;

    const TConnectContext connect = manager->ConnectContext();
    EXPECT_EQ(connect.TargetKavroAccess, manager->TargetKavroAccess());
    EXPECT_EQ(connect.ControllerSettings, manager->ControllerSettings());
    EXPECT_EQ(connect.ResourceIP, QStringLiteral("127.0.0.9:5001"));
    EXPECT_TRUE(connect.EnableOverwriteCNCBoardSettingsAtConnection);
    EXPECT_EQ(connect.UserDataPath, manager->UserDataPath());
    EXPECT_FALSE(connect.PreRelease);

    const TFirmwareManagerViewContext firmware = manager->FirmwareManagerViewContext();
    // Both paths are joined to the run's folders without a separator.
    EXPECT_EQ(firmware.FirmwarePath, manager->UserDataPath() + QStringLiteral("firmware"));
    EXPECT_EQ(firmware.SettingsBackupFileName,
              manager->MachinePath() + QStringLiteral("settings-last-update.xml"));
    EXPECT_FALSE(firmware.PreRelease);
    ASSERT_TRUE(firmware.ResourceIP && firmware.ConnectionState && firmware.Disconnect);
    // They follow the run after the context was taken, and close the run's link.
    settings->ResourceIP = QStringLiteral("127.0.0.10");
    EXPECT_EQ(firmware.ResourceIP(), QStringLiteral("127.0.0.10"));
    EXPECT_EQ(firmware.ConnectionState(), cncs_Disconnected);
    ConnectBoard();
    EXPECT_EQ(firmware.ConnectionState(), cncs_Connected);
    // Closes the run's own link, as access() shows at once.
    firmware.Disconnect();
    EXPECT_EQ(access()->ConnectionState(), cncs_Disconnected);
    // Polled until the context's view also reads disconnected.
    EXPECT_TRUE(zctest::WaitUntil([&] { return firmware.ConnectionState() == cncs_Disconnected; }));
}

TEST_F(ManagerBoardTest, WindowContextsCarryThePreReleaseFlag) {
    // IsPreRelease is global: saved and put back, with only non-fatal checks in between, so later
    // tests see their own value.
    const bool saved = IsPreRelease;
    IsPreRelease = true;
    EXPECT_TRUE(manager->ConnectContext().PreRelease);
    EXPECT_TRUE(manager->FirmwareManagerViewContext().PreRelease);
    IsPreRelease = saved;
}

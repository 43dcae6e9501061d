#pragma once
// What the "Board Firmware Manager" window (a screen of the desktop) takes from the
// program: the folders, the shared connection's state and its close, and the board's
// address. Declared here so that the manager, below the screens, can make it.

#include "osTargetKavro.h"

#include <QString>

#include <functional>

// What the window takes from the program. The layer that owns the run's manager
// installs the provider of the default one (the link folder cannot reach the manager);
// tests fill their own.
struct TFirmwareManagerViewContext {
    QString FirmwarePath;           // the package folder: UserDataPath + "firmware"
    QString SettingsBackupFileName; // MachinePath + "settings-last-update.xml"
    // The program's connection state; empty: disconnected.
    std::function<TConnectionState()> ConnectionState;
    // Closes the polling thread's shared connection (its owner takes the board lock) before
    // a download opens its own; empty: there is none.
    std::function<void()> Disconnect;
    // The board address (program setting "ip" of "connection").
    std::function<QString()> ResourceIP;
    // A pre-release build skips parameters the board does not answer when it saves them.
    bool PreRelease = false;

    // Installed once at start-up; answers the context the window opens with.
    static void SetDefaultProvider(std::function<TFirmwareManagerViewContext()> provider);
    // From the installed provider; empty without one.
    static TFirmwareManagerViewContext Default();
};

#pragma once
// The global central manager as the program's entry leaves it before it makes the main
// window: the data folder of the test's own on the command line, the switches read, the
// manager with its folders and modules (a fresh machine folder, its files created without
// a question), one machine cycle so that its record holds the folders, and the manager's own
// steps of the desktop. Header-only: only programs that link the manager include it.
//
//   void SetUp() override { ASSERT_NO_FATAL_FAILURE(zctest::StartManager()); }
//   void TearDown() override { zctest::StopManager(); }

#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include "osCNCManager.h"
#include "osDesktopFrame.h"
#include "osStartup.h"
#include "osSysUtils.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

namespace zctest {

// The manager's own steps of the desktop, as the program's entry sets them for its
// manager; SetDesktopManagerSteps({}) takes them back.
inline void SetDesktopManagerStepsOf(TCNCManager& Manager) {
    SetDesktopManagerSteps(
        {[&Manager] { Manager.DetachActivities(false); }, [&Manager] { Manager.ResetExecutionTime(); }});
}

// Sets CNCManager; ExtraArguments go on the command line after the data folder.
inline void StartManager(const QStringList& ExtraArguments = {}) {
    const QString data = MakeSubDir(QStringLiteral("data"));
    SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data} + ExtraArguments);
    ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
    {
        TDialogSeam seam;
        CNCManager = new TCNCManager();
        ASSERT_TRUE(CNCManager->InitAndCheckPaths());
        ASSERT_TRUE(CNCManager->InitAndCheckModules());
    }
    CNCManager->UpdateTimerTick();
    SetDesktopManagerStepsOf(*CNCManager);
}

// Frees the manager and gives the command line and the switches back to the defaults.
inline void StopManager() {
    SetDesktopManagerSteps({});
    SafeFreeAndNil(CNCManager);
    SetCommandLineArguments(QStringList());
    ParseCommandLineSwitches(QCoreApplication::applicationFilePath());
}

} // namespace zctest

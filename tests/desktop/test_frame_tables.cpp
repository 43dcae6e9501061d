// The desktop frame's rules without widgets: the start page and the plasma overlay.

#include "osDesktopFrame.h"
#include "osKavroDataMonitor.h"
#include "osNGCTools.h"

#include <gtest/gtest.h>

// StartPageView opens the work page chosen for start-up, except that the plasma page needs both
// torch 1 and height control 2; any other pair falls back to the home view. The rows for the other
// pages pass 0 and 0, so those pages do not depend on the torch settings. Home with 1 and 2 still
// gives Home.
TEST(DesktopStartPage, EachStartSettingOpensItsViewAndPlasmaNeedsHeightControl) {
    // clang-format off
    const struct {
        TPageAtControlSoftwareOpening Page;
        int32_t Torch;
        int32_t HeightControl;
        TViewMode View;
    } cases[] = {
        {pcso_Home,              1, 2, vwmd_Home},
        {pcso_ProjectWork,       0, 0, vwmd_ProjectWork},
        {pcso_ProjectWork3D,     0, 0, vwmd_ProjectWork3D},
        {pcso_ProjectWorkPlasma, 1, 2, vwmd_ProjectWorkPlasma},
        {pcso_ProjectWorkPlasma, 1, 1, vwmd_Home}, // a torch without height control
        {pcso_ProjectWorkPlasma, 0, 2, vwmd_Home}, // no torch
        {pcso_ProjectWorkPlasma, 2, 2, vwmd_Home}, // only 1 enables the torch
        {pcso_ProjectSimulate,   0, 0, vwmd_ProjectSimulate},
        {pcso_ProjectEdit,       0, 0, vwmd_ProjectEdit},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(StartPageView(c.Page, c.Torch, c.HeightControl), c.View)
            << int(c.Page) << " torch " << c.Torch << " height control " << c.HeightControl;
}

// PlasmaInfoVisible looks up the spindle's tool number among the library's tool IDs. Here 7 is the
// plasma tool and 3 the milling tool. The overlay shows only if the machine is not disconnected,
// the torch is 1, and the ID found is a plasma tool. Tool 0 and tool 42 match no library entry, so
// both give false.
TEST(DesktopPlasmaOverlay, ShownForALibraryPlasmaToolInTheSpindleWhileConnected) {
    TNGCTools tools;
    // Add returns the entry's index, which the setters take. Cases look tools up by the ID set
    // here, not by this index.
    const int plasma = tools.Add();
    tools.SetToolID(plasma, 7);
    tools.SetToolType(plasma, ngctty_Plasma);
    const int mill = tools.Add();
    tools.SetToolID(mill, 3);
    tools.SetToolType(mill, ngctty_FlatEndMill);
    // clang-format off
    const struct {
        const char* Name;
        TStateMachine State;
        int32_t Torch;
        int32_t Tool;
        bool Visible;
    } cases[] = {
        {"plasma tool, torch on, idle",  smIdle,         1, 7,  true},
        {"any state but disconnected",   smAlarm,        1, 7,  true},
        {"disconnected",                 smDisconnected, 1, 7,  false},
        {"torch off",                    smIdle,         0, 7,  false},
        {"no tool in the spindle",       smIdle,         1, 0,  false},
        {"a tool the library lacks",     smIdle,         1, 42, false},
        {"a milling tool",               smIdle,         1, 3,  false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(PlasmaInfoVisible(c.State, c.Torch, c.Tool, tools), c.Visible) << c.Name;
}

// Monitor choice of the main window.

#include "osDesktopView.h"
#include "osSysUtils.h"

#include <gtest/gtest.h>

// ChooseMonitor returns the index of a 1920 x 1080 landscape monitor, or -1. With no request it
// picks the lowest qualifying index; with a request it picks only that index, and only if it
// qualifies.
TEST(DesktopMonitor, FirstFullHDLandscapeMonitorAtTheRequestedIndex) {
    const QRect fhd0(0, 0, 1920, 1080), fhd1(1920, 0, 1920, 1080), wide(0, 0, 1920, 1200),
        portrait(0, 0, 1080, 1920), small(0, 0, 1280, 1024);
    const struct {
        const char* Name;
        QList<QRect> Monitors;
        int Requested;
        int Chosen;
    } cases[] = {
        {"one full-HD", {fhd0}, -1, 0},
        {"two full-HD, no switch: the lower index", {fhd0, fhd1}, -1, 0},
        {"two full-HD, index 1", {fhd0, fhd1}, 1, 1},
        {"index 1 is not full-HD", {fhd0, wide}, 1, -1},
        {"index beyond the monitors", {fhd0}, 1, -1},
        {"1920 x 1200 does not qualify", {wide}, -1, -1},
        {"portrait does not qualify", {portrait, small}, -1, -1},
        {"the full-HD one after others", {small, wide, fhd1}, -1, 2},
        {"no monitors", {}, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDesktopView::ChooseMonitor(c.Monitors, c.Requested), c.Chosen) << c.Name;
}

// The switch's name matches in any letter case; a value that is not a number, or a missing value,
// gives -1 as if no switch were given.
TEST(DesktopMonitor, RequestedIndexFromTheSwitch) {
    const struct {
        QStringList Args;
        int Index;
    } cases[] = {
        {{}, -1},
        {{QStringLiteral("/use_monitor=1")}, 1},
        {{QStringLiteral("/USE_MONITOR=0")}, 0},
        {{QStringLiteral("/use_monitor=one")}, -1},
        {{QStringLiteral("/use_monitor")}, -1},
    };
    for (const auto& c : cases) {
        SetCommandLineArguments(c.Args);
        EXPECT_EQ(TDesktopView::RequestedMonitorIndex(), c.Index) << c.Args.join(' ').toStdString();
    }
    // Clears the arguments so later tests see no switch.
    SetCommandLineArguments(QStringList());
}

// The board settings editor as the installer meets it: from creation to the first section
// shown (the phased start), then RefreshSection of each section after a stored change,
// with p50 and p99 per section. Prints its figures; asserts nothing.

#include "DesktopBenchProgram.h"

#include "osControllerSettings.h"
#include "osControllerSettingsControls.h"
#include "osControllerSettingsFrame.h"
#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osSVGImagesRepository.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A value of each section that its rules depend on, flipped between refreshes.
// clang-format off
const char* const kChangedKey[BoardSettingsSectionCount] = {
    "NotHomedAllowedCommands", "KinematicsModel", "Gantry1Mode", "SpindleGearStages", "JogOverrideControlMode",
    "JogControllerType", "DoorSecurityInputNum", "EndWorkOutNum", "MistInputNum", "AxisLubeMode",
    "ToolChangeType", "ScanLaserLinearizationPoints", "PTorchHeightControlMode", "CustomAlr01InputNum",
    "MBTCPSlaveEnabled", "MachineType", "MachineType",
};
// clang-format on

double Ms(qint64 ns) {
    return double(ns) / 1e6;
}

// Run times two things. First, each of `starts` editor starts, from construction until InInit
// turns false and one event pass has painted. Then, for every section, `refreshes` calls of
// RefreshSection after a stored change. It returns 1 if a start does not finish within the 30000
// wait, otherwise 0.
int Run(int starts, int refreshes) {
    TSVGImagesRepository images;
    TGNURetranslateManager retranslate;
    TControllerSettings settings;
    TMessagesManager messages;
    QWidget window;
    window.resize(1600, 1000);
    window.show();

    std::vector<double> start;
    TControllerSettingsFrame* frame = nullptr;
    for (int i = 0; i < starts; ++i) {
        // Deleting the previous frame before the timer starts keeps its teardown out of the next
        // start's figure; on the first pass frame is null and delete does nothing.
        delete frame;
        QElapsedTimer t;
        t.start();
        frame = new TControllerSettingsFrame(&messages, &settings, nullptr, QString(), &window);
        // Each start is sized to the same 1600 x 1000 window, so every start lays out the same
        // area.
        frame->resize(window.size());
        frame->show();
        if (!zcbench::WaitUntil([&] { return !frame->InInit(); }, 30000)) {
            std::printf("the editor did not start\n");
            return 1;
        }
        QApplication::processEvents(); // the first section painted
        start.push_back(Ms(t.nsecsElapsed()));
    }
    // After sorting, back() is the slowest start, printed as the max.
    std::sort(start.begin(), start.end());
    std::printf("creation to first section: p50 %.1f ms, max %.1f ms (%d starts)\n",
                zcbench::Percentile(start, 0.5), start.back(), starts);

    // main clamps starts to at least 1, so frame here is the last editor built and never null.
    for (int s = 0; s < BoardSettingsSectionCount; ++s) {
        frame->SelectSection(s);
        // Selecting the section and draining events before the loop keeps the switch cost out of
        // the refresh times.
        QApplication::processEvents();
        std::vector<double> times;
        const std::string_view key(kChangedKey[s]);
        // base is written back at the end of the section, so each section starts from the stored
        // values the previous one left.
        const int32_t base = settings.GetValueByName(key);
        for (int i = 0; i < refreshes; ++i) {
            // Odd refreshes restore base and even ones store a change, so values alternate.
            // Section 1 instead cycles 0 to 5 on even steps: i=0 gives 0, i=2 gives 1, i=10 gives
            // 5, i=12 gives 0 again.
            settings.SetValueByName(key, i % 2 ? base : (s == 1 ? (i / 2) % 6 : base + 1));
            QElapsedTimer t;
            t.start();
            // Only RefreshSection is timed; the paint it triggers runs in processEvents after the
            // timer is read.
            frame->RefreshSection();
            times.push_back(Ms(t.nsecsElapsed()));
            QApplication::processEvents();
        }
        settings.SetValueByName(key, base);
        std::sort(times.begin(), times.end());
        std::printf("RefreshSection %-17s p50 %6.3f ms  p99 %6.3f ms\n", BoardSections()[s].Caption,
                    zcbench::Percentile(times, 0.5), zcbench::Percentile(times, 0.99));
    }
    delete frame;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    zcbench::RunUnderXvfbWithoutDisplay(argc, argv, ZC_RUN_UNDER_XVFB);
    int starts = 10;
    int refreshes = 200;
    for (int i = 1; i < argc; ++i) {
        // A value atoi cannot read gives 0, which the max turns into 1, so neither count can be
        // zero.
        if (std::strncmp(argv[i], "--starts=", 9) == 0)
            starts = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--refreshes=", 12) == 0)
            refreshes = std::max(1, std::atoi(argv[i] + 12));
    }
    const int cores = zcbench::PinToTwoCores();
    // Both variables are set before QApplication is constructed, because Qt reads them while
    // creating the application; xcb selects the X11 platform plugin.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    std::printf("board_settings_bench: pinned to %d cores\n", cores);
    return Run(starts, refreshes);
}

// One refresh tick of the three strips together (alarms strip, message strip with a long
// head-up message scrolling, information strip with a long compile message scrolling):
// UpdateObjects alone, and UpdateObjects followed by painting the strips. The program
// clock moves 50 ms a tick, as the desktop's refresh does. No board: the strips read the
// record of a machine that is not connected, so the board reads are not in the figure.

#include "osBaseInfoFrame.h"
#include "osClock.h"
#include "osCNCMessagesFrame.h"
#include "osMainMenuAlarmsWarningsFrame.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QWidget>

namespace {

class TBenchControl : public TFakeMachineControl {
public:
    TBenchControl() {
        Record.HUDUserMessage =
            QStringLiteral("Tool 12 loaded: check the clamp and the coolant nozzle before "
                           "the next roughing pass; the operator confirms on the hand panel");
    }
};

class TBenchDesktop : public TStubDesktopManager {
public:
    int GetCompileErrorLine() const override { return 0; }
    QString GetCompileMessage() const override {
        return QStringLiteral(
            "Compiled 48213 blocks in 2.4 s; estimated time 01:42:17; work extents X 0 .. 812.5 "
            "Y -20 .. 615 Z -48.2 .. 25 mm; tool changes 7; the longest rapid 1204 mm; spindle from 1200 "
            "to 18000 RPM; feeds from 150 to 6000 mm/min; coolant on in 5 sections");
    }
};

struct TStrips {
    TBenchControl Control;
    TBenchDesktop Desktop;
    QWidget Window;
    TMainMenuAlarmsWarningsFrame* Alarms;
    TCNCMessagesFrame* Messages;
    TBaseInfoFrame* Info;

    TStrips() {
        Window.resize(1920, 200);
        Alarms = new TMainMenuAlarmsWarningsFrame(Control, Desktop, &Window);
        Alarms->setGeometry(1807, 10, 113, 60);
        Messages = new TCNCMessagesFrame(Control, &Window);
        Messages->setGeometry(0, 90, 700, 36);
        Messages->SetShowHUDUserMessage(true);
        Info = new TBaseInfoFrame(Control, Desktop, &Window);
        Info->setGeometry(0, 130, 1080, 34);
        Window.show();
        Messages->UpdateAfterSoftOnShow();
        Info->UpdateAfterSoftOnShow();
        Tick();
    }
    void Tick() {
        AdvanceManualClock(50);
        Alarms->UpdateObjects();
        Messages->UpdateObjects();
        Info->UpdateObjects();
    }
};

void BM_StripsUpdateObjects(benchmark::State& State) {
    UseManualClock();
    TStrips strips;
    if (strips.Messages->Scroll().State() == TStripScroll::ssStill ||
        strips.Info->Scroll().State() == TStripScroll::ssStill)
        State.SkipWithError("a message does not scroll");
    for (auto _ : State)
        strips.Tick();
    UseRealClock();
}
BENCHMARK(BM_StripsUpdateObjects)->Unit(benchmark::kMicrosecond);

void BM_StripsUpdateObjectsAndRepaint(benchmark::State& State) {
    UseManualClock();
    TStrips strips;
    // Painted off screen, so the figure does not depend on the platform's exposure.
    QImage image(strips.Window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        strips.Tick();
        strips.Window.render(&image);
    }
    UseRealClock();
}
BENCHMARK(BM_StripsUpdateObjectsAndRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZC_OFFSCREEN_CONFIG);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

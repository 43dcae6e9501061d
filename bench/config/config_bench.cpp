// The program settings page and the style designer under an X server, pinned to two cores:
//   create    the page made (settings copied, editor built) until its first paint;
//   update    UpdateControls after one change of a check box (p50, p99);
//   language  a language switch until the editor, all fourteen pages, is retranslated
//             and repainted (p50, max);
//   designer  a colour typed into the designer until the page has repainted (p99).
// Targets: create 1 s, update p99 16 ms, language 250 ms, designer p99 50 ms at most.
//
//   config_bench [--rounds=<n>]   (default 300)

#include "osGNUGetTextUtils.h"
#include "osMessagesManager.h"
#include "osPageProgramSettingsFrame.h"
#include "osProgramSettings.h"
#include "osProgramSettingsFrame.h"
#include "osSVGImagesRepository.h"
#include "osUIButtonsManager.h"
#include "osUIStyleDesignerFrame.h"
#include "osUIStyleManager.h"
#include "ZcFakeMachineControl.h"
#include "ZcStubDesktopManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point Begin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - Begin).count();
}

double Percentile(std::vector<double> Values, double P) {
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, size_t(P * double(Values.size() - 1) + 0.5))];
}

void PinToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &pinned);
            ++n;
        }
    sched_setaffinity(0, sizeof pinned, &pinned);
}

void RunUnderXvfbWithoutDisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY"))
        return;
    std::vector<char*> args{const_cast<char*>(ZC_RUN_UNDER_XVFB)};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(ZC_RUN_UNDER_XVFB, args.data());
    std::perror("run-under-xvfb");
    std::exit(1);
}

// Every change of the designer re-themes the page, as the desktop does.
class TBenchDesktop : public TStubDesktopManager {
public:
    TPageProgramSettingsFrame* Page = nullptr;
    void SetStyleMode(TUIStyleMode Mode) override {
        UIStyleManager->SetStyleMode(Mode);
        if (Page)
            Page->UpdateTheme();
    }
    TUIStyleMode GetStyleMode() const override { return UIStyleManager->StyleMode(); }
};

} // namespace

int main(int argc, char** argv) {
    RunUnderXvfbWithoutDisplay(argc, argv);
    PinToTwoCores();
    int rounds = 300;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(10, std::atoi(argv[i] + 9));
    QApplication app(argc, argv);
    TSVGImagesRepository images;
    TGNURetranslateManager retranslate;
    TUIButtonsManagerPurgatoryManager parking;
    UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
    UIStyleManager->LoadFromFile(QStringLiteral(ZC_STYLES_DIR "/ui-dark.xml"));
    TBenchDesktop desktop;
    TProgramSettings running;
    TMessagesManager messages;
    TFakeMachineControl control;
    control.Program = &running;
    control.Messages = &messages;

    QWidget window;
    window.resize(1920, 1080);
    window.show();
    QCoreApplication::processEvents();

    const Clock::time_point created = Clock::now();
    auto* page = new TPageProgramSettingsFrame(&window, control, desktop);
    page->setGeometry(window.rect());
    page->show();
    page->repaint();
    const double createMs = Ms(created);
    desktop.Page = page;

    TProgramSettingsFrame* editor = page->Editor();
    auto* check = editor->findChild<QCheckBox*>(QStringLiteral("EnableCheckChangedFileEdit"));
    std::vector<double> updates;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point begin = Clock::now();
        check->click(); // commit and UpdateControls
        updates.push_back(Ms(begin));
        QCoreApplication::processEvents();
    }

    // Without a catalog the texts stay English; the editor rebuilds its tree, lists and
    // captions all the same.
    std::vector<double> switches;
    for (int i = 0; i < std::max(10, rounds / 10); ++i) {
        const Clock::time_point begin = Clock::now();
        TGNURetranslateManager::ChangeCurrentLanguage(i % 2 ? QStringLiteral("en") : QStringLiteral("de"));
        retranslate.Retranslate();
        page->repaint();
        switches.push_back(Ms(begin));
        QCoreApplication::processEvents();
    }

    TUIStyleDesignerFrame designer(desktop);
    designer.show();
    QTableWidget* grid = designer.FieldsGrid();
    const int row =
        grid->findItems(QStringLiteral("UIButtonBackgroundColor"), Qt::MatchExactly).front()->row();
    std::vector<double> changes;
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point begin = Clock::now();
        grid->item(row, 2)->setText(i % 2 ? QStringLiteral("ff0000") : QStringLiteral("00ff00"));
        page->repaint();
        changes.push_back(Ms(begin));
        QCoreApplication::processEvents();
    }

    std::printf("create    %.1f ms (target 1000)\n", createMs);
    std::printf("update    p50 %.2f ms  p99 %.2f ms (target p99 16)\n", Percentile(updates, 0.5),
                Percentile(updates, 0.99));
    std::printf("language  p50 %.1f ms  max %.1f ms (target 250)\n", Percentile(switches, 0.5),
                Percentile(switches, 1.0));
    std::printf("designer  p50 %.2f ms  p99 %.2f ms (target p99 50)\n", Percentile(changes, 0.5),
                Percentile(changes, 0.99));
    desktop.Page = nullptr;
    delete page;
    UIStyleManager.reset();
    return 0;
}

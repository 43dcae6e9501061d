// The loaded program changed on disk while it is analysed, with "reload changed file if
// ready" on: the desktop, the central manager, our compiler and the emulated board in one
// process. The change waits for the analysis to end, then the program is loaded and
// analysed again and a start is allowed.

#include "ManagerFixture.h"

#include "osAvailableFeatures.h"
#include "osDesktopFrame.h"
#include "osIUpdateFrame.h"
#include "osKeyboardState.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osStartup.h"
#include "osSysUtils.h"
#include "osTranslate.h"
#include "ZcManagerStart.h"
#include "ZcTestFiles.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace {

// A page that only has to exist for its view to be entered.
class TBlankPage : public QWidget, public IUpdateFrame {
public:
    using QWidget::QWidget;
    void UpdateAfterSoftOnShow() override {}
    void UpdateConfiguration() override {}
    void UpdateObjects() override {}
    void UpdateTheme() override {}
};

// Long enough that its analysis takes a while on any machine (half the size the operator
// tried; the reload does not depend on it).
QByteArray LongProgram(const char* FirstLine) {
    QByteArray text = QByteArray(FirstLine) + "\nG21 G90 G0 X0 Y0 Z0\n";
    for (int i = 0; i < 150000; ++i)
        text += "G1 X" + QByteArray::number(i % 50) + " Y" + QByteArray::number((i / 50) % 50) + " F2000\n";
    return text + "M30\n";
}

class ChangedFileReloadTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.EnableAutoConnection = false;
        settings.EnableCheckChangedFile = true;
        settings.CheckChangedFileAction = ccfaLoadIfReady;
        CommandLineSwitches.HideCarouselView = true;
        SetEscapeKeyHeldSeam([] { return false; });
        for (TViewMode v : {vwmd_OpenFile, vwmd_ProjectWork}) {
            TDesktopViewPage page;
            page.Create = [](QWidget* p, IMachineControl&, IDesktopManager&) -> QWidget* {
                return new TBlankPage(p);
            };
            RegisterDesktopView(v, page);
        }
        ASSERT_NO_FATAL_FAILURE(ConnectBoard());
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return manager->ProjectManager()->CompileRuntimeBoardValid(); }, 10000));
        manager->UpdateTimerTick();
        zctest::SetDesktopManagerStepsOf(*manager);
        window = std::make_unique<QWidget>();
        window->setGeometry(0, 0, 1920, 1080);
        frame = new TDesktopFrame(*manager, window.get());
        frame->setGeometry(window->rect());
        window->show();
        frame->OnShow();
        // Ticks only where the test turns them.
        frame->UpdateTimer()->stop();
        program = zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/long.ngc");
    }
    void TearDown() override {
        frame = nullptr;
        window.reset();
        for (TViewMode v : {vwmd_OpenFile, vwmd_ProjectWork})
            UnregisterDesktopView(v);
        SetEscapeKeyHeldSeam(nullptr);
        SetDesktopManagerSteps({});
        if (manager)
            manager->DetachActivities(false);
        CNCManager = nullptr;
        ManagerBoardTest::TearDown();
    }

    TProjectManager* pm() { return manager->ProjectManager(); }
    // A machine cycle and the desktop's refresh tick with what it posted.
    void Tick() {
        manager->UpdateTimerTick();
        frame->RefreshScreen();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    TDesktopFrame* frame = nullptr;
    QString program;
};

TEST_F(ChangedFileReloadTest, AFileChangedDuringItsAnalysisIsReloadedAfterItAndCanStart) {
    zctest::WriteFileBytes(program, LongProgram("(first)"));
    const QString compiling = ZTr("Compiling g-code file...");

    // Once the analysis compiles, the file changes on disk and the refresh ticks (from the
    // analysis's wait, as the desktop's timers would).
    bool changed = false, compilingAtTheTick = false, keptForLater = false;
    TCompileMessageEvent previous = pm()->OnCompileMessage();
    pm()->SetOnCompileMessage([&, previous](TProjectManager* Sender, int32_t Line, int32_t Code,
                                            int32_t FileLine, const QString& FileName, const QString& Text) {
        if (previous)
            previous(Sender, Line, Code, FileLine, FileName, Text);
        if (Text != compiling || changed)
            return;
        changed = true;
        QTimer::singleShot(0, [&] {
            zctest::WriteFileBytes(program, LongProgram("(second)"));
            ASSERT_TRUE(zctest::WaitUntil([&] { return pm()->FileChangedExternally(); }, 15000));
            compilingAtTheTick = pm()->Compiling();
            Tick();
            keptForLater = pm()->FileChangedExternally();
        });
    });

    ASSERT_TRUE(frame->ProjectFileLoad(program, false)) << "the first analysis ended";
    pm()->SetOnCompileMessage(previous);
    ASSERT_TRUE(changed);
    ASSERT_TRUE(compilingAtTheTick) << "the change came after the analysis: nothing tested";
    EXPECT_TRUE(keptForLater) << "the change waits for the analysis";
    EXPECT_FALSE(manager->InCompiling());

    // The next tick reloads: analysed again, and the start allowed.
    Tick();
    ASSERT_TRUE(zctest::WaitUntil(
        [&] {
            return !manager->InCompiling() && pm()->CompileRuntimeState() == crtsFinished &&
                   manager->ActiveGCodeEditor()->GetText().startsWith(QStringLiteral("(second)"));
        },
        60000));
    EXPECT_EQ(pm()->CompileMode(), cmmd_ProgramForAnalysis);
    EXPECT_FALSE(pm()->FileChangedExternally());
    ASSERT_TRUE(zctest::WaitUntil([&] { return pm()->CanStart(); }, 10000));
    manager->UpdateTimerTick();
    EXPECT_TRUE(manager->AvailableFeatures().Contains(cncf_ProgramStart));
}

} // namespace

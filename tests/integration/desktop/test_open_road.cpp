// Opening a program through the desktop's open command, the desktop, the manager, our
// compiler and the emulated board in one process: the screen keeps turning while the file
// is read and the editor filled, the busy view names the phase, its ABORT stops the
// analysis, and a second open asked meanwhile is refused instead of running inside the first.

#include "DesktopRoadFixture.h"

#include "osCarouselView.h"
#include "osGLSceneFrame.h"
#include "osIGCodeEditor.h"
#include "osPanelsRegistration.h"
#include "osProjectManager.h"
#include "osTranslate.h"
#include "ZcTap.h"
#include "ZcTestEnv.h"
#include "ZcTestFiles.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QByteArray Program(int Lines, const char* Axis) {
    QByteArray text = "G21 G90 G0 X0 Y0 Z0\nF2000\n";
    for (int i = 0; i < Lines; ++i)
        text += QByteArray("G1 ") + Axis + QByteArray::number(i % 40) + "\n";
    return text + "M30\n";
}

class OpenRoadTest : public DesktopRoadTest {
public:
    void SetUp() override {
        DesktopRoadTest::SetUp();
        if (HasFatalFailure())
            return;
        CNCManager = manager.get();
        manager->ProgramSettings()->EnableAutoConnection = false;
        RegisterWorkPages();
        OpenDesktop({vwmd_ProjectWork, vwmd_ProjectWork3D, vwmd_ProjectEdit});
        if (HasFatalFailure())
            return;
        frame->SetViewMode(vwmd_ProjectWork3D);
    }
    // Calls Probe on every turn of the main thread's event loop until stopped.
    void Watch(const std::function<void()>& Probe) {
        probe = std::make_unique<QTimer>();
        probe->setInterval(0);
        QObject::connect(probe.get(), &QTimer::timeout, Probe);
        probe->start();
    }
    // The load itself, before its analysis begins.
    bool Loading() const { return manager->InProjectFileLoad() && !manager->InCompiling(); }
    int EditorLines() const {
        const QString text = manager->ActiveGCodeEditor()->GetText();
        return int(text.count(QLatin1Char('\n')));
    }

    std::unique_ptr<QTimer> probe;
};

TEST_F(OpenRoadTest, AnOpenKeepsTheEventLoopTurning) {
    const QString file = zctest::WriteFileBytes(
        zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/a.ngc"), Program(2000, "X"));
    TCarouselView* busy = frame->CarouselView();
    ASSERT_TRUE(busy);
    int turnsWhileLoading = 0;
    bool fenced = true;
    QString phase;
    Watch([&] {
        if (!Loading())
            return;
        ++turnsWhileLoading;
        fenced = fenced && frame->InputHeld();
        if (busy->isVisible())
            phase = busy->PhaseLabel()->text();
    });

    ASSERT_TRUE(frame->ProjectFileLoad(file, true));
    probe->stop();

    EXPECT_GT(turnsWhileLoading, 0) << "the main thread's timer never fired while the file was loaded";
    EXPECT_TRUE(fenced) << "the desktop took input while the editor was half filled";
    EXPECT_EQ(phase, ZTr("Loading g-code file..."));
    // The whole program arrived, and its analysis ran after it.
    EXPECT_EQ(EditorLines(), 2003);
    EXPECT_EQ(manager->ProjectManager()->CompileRuntimeState(), crtsFinished);
    EXPECT_FALSE(manager->ProjectManager()->Modified());
    EXPECT_FALSE(frame->InputHeld());
    EXPECT_FALSE(busy->isVisible());
}

// The analysis after an open only turns the event loop, it never lets it wait: a tap on
// the busy view's ABORT must still get through and stop it as it would anywhere else.
TEST_F(OpenRoadTest, AbortInTheBusyViewStopsTheAnalysisOfAnOpen) {
    const QString file = zctest::WriteFileBytes(
        zctest::MakeSubDir(QStringLiteral("programs")) + QStringLiteral("/big.ngc"), Program(100000, "X"));
    TCarouselView* busy = frame->CarouselView();
    ASSERT_TRUE(busy);
    TProjectManager* pm = manager->ProjectManager();
    int waits = 0;
    const QMetaObject::Connection waited = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] { ++waits; });
    int waitsBeforeTheTap = -1;
    bool abortAsked = false;
    Watch([&] {
        if (waitsBeforeTheTap >= 0 || !manager->InCompiling() || !busy->isVisible() ||
            busy->PhaseLabel()->text() != ZTr("Compiling g-code file..."))
            return;
        waitsBeforeTheTap = waits;
        ASSERT_NO_FATAL_FAILURE(zctest::Tap(busy->AbortButton()));
        abortAsked = pm->AbortCompileRequested();
    });

    ASSERT_TRUE(frame->ProjectFileLoad(file, true));
    probe->stop();
    QObject::disconnect(waited);

    ASSERT_GE(waitsBeforeTheTap, 0) << "the busy view never showed the compilation";
    EXPECT_EQ(waitsBeforeTheTap, 0) << "the event loop waited during the open: the road is not the real one";
    EXPECT_TRUE(abortAsked) << "the tap on ABORT never reached the analysis";
    EXPECT_EQ(pm->CompileRuntimeState(), crtsError);
    EXPECT_EQ(manager->LastCompileErrorCode(), 501);
    EXPECT_FALSE(pm->Compiled());
    EXPECT_EQ(pm->ToolPathInfo().WorkEstimatedTime, 0);
    EXPECT_FALSE(frame->GLSceneFrame()->ToolPath()) << "an aborted analysis showed a tool path";
    // The program itself stays loaded; the desktop takes input again.
    EXPECT_EQ(pm->FileName(), file);
    EXPECT_EQ(EditorLines(), 100003);
    EXPECT_FALSE(frame->InputHeld());
    EXPECT_FALSE(busy->isVisible());
}

TEST_F(OpenRoadTest, ASecondOpenDuringAnOpenIsRefused) {
    const QString folder = zctest::MakeSubDir(QStringLiteral("programs"));
    const QString first = zctest::WriteFileBytes(folder + QStringLiteral("/first.ngc"), Program(2000, "X"));
    const QString second = zctest::WriteFileBytes(folder + QStringLiteral("/second.ngc"), Program(10, "Y"));
    int refused = 0, accepted = 0;
    Watch([&] {
        if (!Loading() || refused + accepted > 0)
            return;
        (manager->ProjectFileLoad(second) ? accepted : refused)++;
    });

    ASSERT_TRUE(frame->ProjectFileLoad(first, true));
    probe->stop();

    EXPECT_EQ(refused, 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(manager->ProjectManager()->FileName(), first);
    EXPECT_EQ(EditorLines(), 2003);
    EXPECT_TRUE(manager->ActiveGCodeEditor()->GetText().contains(QLatin1String("G1 X39")));
}

} // namespace

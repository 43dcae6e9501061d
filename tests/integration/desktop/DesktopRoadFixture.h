// The real desktop on the emulated board, as the program's entry makes it: one window of
// 1920x1080, the manager's steps, the connect window's wait turned on the program clock.
#pragma once

#include "ManagerFixture.h"

#include "osConnectView.h"
#include "osDesktopFrame.h"
#include "osGLSceneFrame.h"
#include "osKavroDataMonitor.h"
#include "osKeyboardState.h"
#include "osProgramSettings.h"
#include "osSVGImagesRepository.h"
#include "osSysUtils.h"
#include "osUIStyleManager.h"
#include "osVMManager.h"
#include "ZcManagerStart.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <initializer_list>
#include <memory>
#include <vector>

class DesktopRoadTest : public ManagerBoardTest {
public:
    // After the pages of Views are registered.
    void OpenDesktop(std::initializer_list<TViewMode> Views) {
        views.assign(Views.begin(), Views.end());
        window = std::make_unique<QWidget>();
        window->setGeometry(0, 0, 1920, 1080);
        manager->UpdateTimerTick();
        zctest::SetDesktopManagerStepsOf(*manager);
        frame = new TDesktopFrame(*manager, window.get());
        frame->setGeometry(window->rect());
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        // A loaded machine's X server can take longer than Qt's 5 s to activate it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 30000));
        frame->OnShow();
        // The machine model is read beside the main thread; the roads start on it.
        if (TGLSceneFrame* scene = frame->GLSceneFrame()) {
            ASSERT_TRUE(zctest::WaitUntil([&] { return !scene->VMManager()->MachineLoading(); }, 30000));
        }
        // The connect window waits on the program clock before it closes.
        clockWatch = new QTimer(qApp);
        clockWatch->setInterval(5);
        QObject::connect(clockWatch, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && qobject_cast<TConnectView*>(w))
                    AdvanceManualClock(100);
        });
        clockWatch->start();
    }
    void TearDown() override {
        delete clockWatch;
        clockWatch = nullptr;
        frame = nullptr;
        window.reset();
        for (TViewMode v : views)
            UnregisterDesktopView(v);
        SetEscapeKeyHeldSeam(nullptr);
        SetDesktopManagerSteps({});
        if (manager)
            manager->DetachActivities(false);
        CNCManager = nullptr;
        ManagerBoardTest::TearDown();
        if (shippedStyle) {
            UIStyleManager = std::move(savedStyle);
            shippedStyle = false;
        }
        images.reset();
    }

    // The icons and the style file StyleFile, as the program's start makes them; the style
    // before comes back after the test.
    void UseStyle(const QString& StyleFile) {
        images = std::make_unique<TSVGImagesRepository>();
        savedStyle = std::move(UIStyleManager);
        shippedStyle = true;
        UIStyleManager = std::make_unique<TUIStyleManager>(QString(), QString());
        ASSERT_TRUE(UIStyleManager->LoadFromFile(StyleFile)) << StyleFile.toStdString();
    }

    // The program's settings for a road: the test's own board, no automatic connection, and
    // Esc never held.
    TProgramSettings& UseTheTestBoard() {
        TProgramSettings& settings = *manager->ProgramSettings();
        settings.ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        settings.EnableAutoConnection = false;
        SetEscapeKeyHeldSeam([] { return false; });
        return settings;
    }

    TKavroDataMonitor& Monitor() { return *manager->KavroDataMonitor(); }
    TStateMachine State() { return Monitor().StateMachine(); }
    // Turns the event loop until the posted mouse messages are through: a tap that came
    // during a compilation is dropped until then.
    static void TurnTheLoop() {
        do {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        } while (MouseMessagesFlushPending());
    }

    std::unique_ptr<QWidget> window;
    TDesktopFrame* frame = nullptr;
    QTimer* clockWatch = nullptr;

private:
    std::vector<TViewMode> views;
    std::unique_ptr<TSVGImagesRepository> images;
    std::unique_ptr<TUIStyleManager> savedStyle;
    bool shippedStyle = false;
};

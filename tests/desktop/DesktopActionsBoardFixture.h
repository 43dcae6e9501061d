#pragma once
// The central manager over an emulated board, with the desktop's actions over a
// recording host and desktop. The connect, firmware and question windows show for real
// (offscreen); the test meets each one as it shows.

#include "../integration/ManagerFixture.h"
#include "ConnectTestSupport.h"
#include "DesktopActionsFixture.h"

#include "osConnectView.h"
#include "osControllerSettings.h"
#include "osFirmwareManagerView.h"
#include "osIGCodeEditor.h"
#include "osMessagesManager.h"
#include "osNGCParameters.h"
#include "osNGCTools.h"
#include "osProgramSettings.h"
#include "osProjectManager.h"
#include "osUserQuestionView.h"
#include "ZcTestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class DesktopActionsEditor : public TTextGCodeEditor {
public:
    QString GetText() const override { return text; }
    void SetText(const QString& Value) override { text = Value; }
    bool GetIsEmpty() const override { return TextIsEmpty(text); }
    QString text;
};

// Whether another thread can take the board lock while the caller waits (a recursive
// lock always answers yes to its owner). The polling thread holds it for a round at a
// time, so the probe tries until it gets it or gives up.
inline bool BoardLockFree(TTargetKavroAccess& access) {
    bool free = false;
    std::thread probe([&] {
        TSmartCriticalSection& lock = access.Thread()->BoardLock();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!free && std::chrono::steady_clock::now() < end) {
            if (lock.try_lock()) {
                lock.unlock();
                free = true;
            } else {
                std::this_thread::yield();
            }
        }
    });
    probe.join();
    return free;
}

inline QByteArray FileBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DesktopActionsBoardTest : public ManagerBoardTest {
public:
    void SetUp() override {
        ManagerBoardTest::SetUp();
        if (HasFatalFailure())
            return;
        manager->SetActiveGCodeEditor(&editor);
        manager->ProgramSettings()->ResourceIP = QStringLiteral("127.0.0.1:%1").arg(server->Port());
        // The state follows the link as the desktop frame has it follow; the cycle
        // subscribes the blocks while connected.
        manager->FollowBoardConnectionState();
        // The record holds the machine's folders the apply operations write in.
        manager->UpdateTimerTick();
        actions = std::make_unique<TDesktopActions>(*manager, desktop, host);
        watcher = new QTimer(qApp);
        watcher->setInterval(5);
        QObject::connect(watcher, &QTimer::timeout, [this] { Watch(); });
        watcher->start();
    }
    void TearDown() override {
        delete watcher;
        watcher = nullptr;
        actions.reset();
        if (manager) {
            manager->SetActiveGCodeEditor(nullptr);
            manager->DetachActivities(false);
        }
        if (firmwareFolderUsed)
            SetCurrentInstallationSettings(installationBefore);
        ManagerBoardTest::TearDown();
    }

    // ---- the windows as they show -------------------------------------------------
    // Each handler sees its window once when it shows; none set: the window is left to
    // close itself (the connect window does, in fast mode).
    std::function<void(TConnectView*)> onConnectView;
    std::function<void(TFirmwareManagerView*)> onFirmwareView;
    QStringList shown;

    void Watch() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->property("zcSeen").toBool())
                continue;
            if (auto* v = qobject_cast<TConnectView*>(w)) {
                Seen(w, QStringLiteral("ConnectView"));
                if (onConnectView)
                    onConnectView(v);
            } else if (auto* v = qobject_cast<TFirmwareManagerView*>(w)) {
                Seen(w, QStringLiteral("FirmwareManagerView"));
                if (onFirmwareView)
                    onFirmwareView(v);
            } else if (qobject_cast<TUserQuestionView*>(w)) {
                // Questions go through the dialog service: a window of its own is a fault.
                Seen(w, QStringLiteral("Question"));
            }
        }
    }
    void Seen(QWidget* w, const QString& name) {
        w->setProperty("zcSeen", true);
        shown << name;
        log << name + (host.TimerEnabled ? QStringLiteral(" timer on") : QStringLiteral(" timer off"));
    }

    // The link as the board thread has it.
    TConnectionState LinkState() { return access()->ConnectionState(); }
    bool BlocksSubscribed(bool value) {
        TKavroDataMonitor* m = manager->KavroDataMonitor();
        return m->EnabledBlockA() == value && m->EnabledBlockB() == value && m->EnabledBlockC() == value;
    }

    // Connects through the connect command and its window, in fast mode (the program
    // clock stands still: the window would wait for it otherwise).
    void ConnectThroughTheCommand() {
        ASSERT_EQ(manager->GetConnectionState(), cncs_Disconnected);
        // The command reads the connection of the cycle's record.
        manager->UpdateTimerTick();
        host.FastMode = true;
        actions->Connect();
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->GetConnectionState() == cncs_Connected; }));
    }

    QString FirmwareFolder() {
        installationBefore = CurrentInstallationSettings();
        firmwareFolderUsed = true;
        TInstallationSettings installation;
        EXPECT_TRUE(installation.ParseText(QStringLiteral("[firmware]\npackage_password=") +
                                           connecttest::PackagePassword + "\n"));
        SetCurrentInstallationSettings(installation);
        const QString folder = manager->UserDataPath() + QStringLiteral("firmware");
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder;
    }

    // Ready to run a job: the compile thread sees the board, the machine is idle.
    void ProjectManagerReady() {
        ASSERT_TRUE(
            zctest::WaitUntil([&] { return manager->ProjectManager()->CompileRuntimeBoardValid(); }, 10000));
        ASSERT_TRUE(zctest::WaitUntil([&] { return manager->KavroDataMonitor()->StateMachine() == smIdle; }));
    }

    QStringList log;
    TRecordingActionsHost host{log};
    TRecordingDesktop desktop{log};
    DesktopActionsEditor editor;
    std::unique_ptr<TDesktopActions> actions;
    QTimer* watcher = nullptr;
    TInstallationSettings installationBefore;
    bool firmwareFolderUsed = false;
};

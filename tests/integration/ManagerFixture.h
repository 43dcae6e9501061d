#pragma once
// The central manager made as the start routine makes it (folders, modules, polling
// thread), its board access pointed at an emulated board of the test's own.

#include "LinkTestSupport.h"
#include "ZcDialogSeam.h"
#include "ZcTestEnv.h"

#include "osClock.h"
#include "osCNCManager.h"
#include "osSysUtils.h"
#include "osTargetKavroAccess.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <future>
#include <memory>

class ManagerBoardTest : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        // Before the polling thread starts: keep-alive and block waits run on this clock.
        UseManualClock();
        const QString data = zctest::MakeSubDir(DataFolderName());
        SetCommandLineArguments(QStringList{QStringLiteral("/user_data_path=") + data} + ExtraArguments());
        seam = std::make_unique<zctest::TDialogSeam>();
        // A fresh machine folder: every file is created without a question.
        BeforeModules();
        manager = std::make_unique<TCNCManager>();
        ASSERT_TRUE(manager->InitAndCheckFolders());
        ASSERT_TRUE(manager->InitAndCheckModules());
    }
    void TearDown() override {
        manager.reset();
        seam.reset();
        TCNCManager::SetSmartXTQBackendFactory(nullptr);
        SetCommandLineArguments(QStringList());
        BoardTest::TearDown();
    }

    // Switches of the test's command line beside the data folder.
    virtual QStringList ExtraArguments() const { return {}; }
    // The data folder, under the test's own folder.
    virtual QString DataFolderName() const { return QStringLiteral("data"); }
    // Runs before the manager is made (factories, dialog expectations).
    virtual void BeforeModules() {}

    TTargetKavroAccess* access() const { return manager->TargetKavroAccess(); }

    // Connected with its symbols, polling on, the state followed as the program does.
    void ConnectBoard() {
        manager->FollowBoardConnectionState();
        ReconnectBoard();
    }
    void ReconnectBoard() {
        {
            int loaded = -1;
            {
                TBoardLockGuard t(*access());
                if (!t->OnConnectionStateChange)
                    t->OnConnectionStateChange = [this](TTargetKavro*, TConnectionState s) {
                        manager->SetConnectionState(s);
                    };
                PointAt(*t);
                t->SetCachePath(CacheFolder());
                t->Connect();
                loaded = t->LoadSymbols(QString(), true);
            }
            ASSERT_EQ(loaded, 0);
        }
        ASSERT_EQ(manager->GetConnectionState(), cncs_Connected);
        access()->SetRefreshDataEnabled(true);
        ASSERT_TRUE(WaitForRounds(1));
    }
    void DisconnectBoard() {
        {
            TBoardLockGuard t(*access());
            t->Disconnect();
        }
    }
    // Completed polling rounds (or passes while disconnected), pumping events meanwhile.
    bool WaitForRounds(uint32_t more) {
        const uint32_t target = access()->ValuesUpdateCounter() + more;
        return zctest::WaitUntil([&] { return access()->ValuesUpdateCounter() >= target; }, 10000);
    }
    // Calls of the manager's refresh-done handler (every pass, connected or not).
    bool WaitForHandOffs(int64_t more) {
        const int64_t target = manager->RefreshDataDoneCount() + more;
        return zctest::WaitUntil([&] { return manager->RefreshDataDoneCount() >= target; }, 10000);
    }

    std::unique_ptr<zctest::TDialogSeam> seam;
    std::unique_ptr<TCNCManager> manager;
};

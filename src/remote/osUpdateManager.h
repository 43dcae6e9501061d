#pragma once
// The update manager: knows the update source (the build's default, or "update.xml" in
// the program folder), runs the background check on a worker while it is armed, and
// opens the update wizard on request. The engine is shared by both, so the interactive
// check stops the worker (aborting its transfer) and starts it again afterwards.

#include "osIUpdateManager.h"
#include "osUpdateEngine.h"
#include "osUpdateManagerTypes.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class TThreadWrapper;

class TUpdateManager : public IUpdateManager {
public:
    // How long the worker waits before its first check, and its pause step.
    static constexpr int64_t FirstCheckDelayMs = 5000;
    static constexpr int64_t PauseStepMs = 200;

    TUpdateManager();
    ~TUpdateManager() override;
    TUpdateManager(const TUpdateManager&) = delete;
    TUpdateManager& operator=(const TUpdateManager&) = delete;

    TWebUpdateType Type_() const { return FType; }
    void SetType_(TWebUpdateType Value);
    QString Host() const { return FHost; }
    void SetHost(const QString& Value);
    int Port() const { return FPort; }
    void SetPort(int Value);
    QString UserID() const { return FUserID; }
    void SetUserID(const QString& Value);
    QString Password() const { return FPassword; }
    void SetPassword(const QString& Value);
    QString Path() const { return FPath; }
    void SetPath(const QString& Value);
    QString URL() const { return FURL; }
    void SetURL(const QString& Value);
    QString FileINF() const { return FFileINF; }
    void SetFileINF(const QString& Value);
    bool Enabled() const { return FEnabled; }
    uint32_t CheckInterval() const { return FCheckInterval; }

    void StartForFTP(const QString& Host, int Port, const QString& UserID, const QString& Password,
                     const QString& Path, const QString& FileINF);
    void StartForHTTP(const QString& URL, const QString& FileINF);
    bool StartFromFile(const QString& FileName);
    void Stop();

    bool HasUpdate() const override { return FHasUpdate.load(); }
    void CheckForUpdate(bool UseWizardDialog) override;
    void CheckForUpdateTimed(uint32_t Interval) override;

    TUpdateEngine& Engine() { return *FEngine; }
    // What CheckForUpdate(true) shows; the real wizard unless a test sets another.
    void SetWizardRunner(std::function<void(IUpdateEngine&)> Runner) { FWizardRunner = std::move(Runner); }
    // How many checks the worker has made (tests wait for passes, never for time).
    int Checks() const { return FChecks.load(); }
    // How many pause steps the worker has taken (each looks at the program clock).
    int PauseSteps() const { return FPauseSteps.load(); }
    bool WorkerRunning() const;

private:
    void StartWorker();
    void StopWorker();
    void WorkerMain(TThreadWrapper* Thread, int64_t Started);
    // Waits until End on the program clock; false when told to stop first.
    bool Pause(TThreadWrapper* Thread, int64_t End);

    TWebUpdateType FType = wutyNone;
    QString FHost;
    int FPort = 0;
    QString FUserID;
    QString FPassword;
    QString FPath;
    QString FURL;
    QString FFileINF;
    bool FEnabled = false;
    uint32_t FCheckInterval = 0;
    std::atomic<bool> FHasUpdate{false};
    std::atomic<int> FChecks{0};
    std::atomic<int> FPauseSteps{0};
    std::unique_ptr<TThreadWrapper> FUpdateThread;
    std::unique_ptr<TUpdateEngine> FEngine;
    std::function<void(IUpdateEngine&)> FWizardRunner;
};

// Step 11 of the desktop's creation: the default HTTP source (the build's, empty unless
// it names one), then "update.xml" in ProgramFolder when it is usable.
std::unique_ptr<TUpdateManager> MakeConfiguredUpdateManager(const QString& ProgramFolder,
                                                            const QString& DefaultUrl);

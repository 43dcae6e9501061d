#pragma once
// The program update as the desktop sees it: whether the background check found a newer
// version, the interactive check (the wizard), and the period of the background check.
// The program installs the factory that makes the real manager, so the desktop includes
// nothing of the folder that builds it.

#include <cstdint>
#include <functional>
#include <memory>

class IUpdateManager {
public:
    virtual ~IUpdateManager() = default;
    // Any thread: set by the background check.
    virtual bool HasUpdate() const = 0;
    // Main thread. UseWizardDialog true: the modal update wizard.
    virtual void CheckForUpdate(bool UseWizardDialog) = 0;
    // Main thread. A positive interval (ms) starts the background check, 0 stops it.
    virtual void CheckForUpdateTimed(uint32_t Interval) = 0;
};

// Makes the manager with its source configured; may answer null.
using TUpdateManagerFactory = std::function<std::unique_ptr<IUpdateManager>()>;

// Installed once by the program before the desktop is built (null removes it).
void SetUpdateManagerFactory(TUpdateManagerFactory Factory);
// The installed factory's manager; null when no factory is installed.
std::unique_ptr<IUpdateManager> CreateUpdateManager();

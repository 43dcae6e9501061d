#pragma once
// Per-process test environment: every test program runs in its own temporary
// HOME, XDG folders and data folder, created by the shared test main.

#include <functional>
#include <QString>

namespace zctest {

// The temporary data folder of this test process (ends without a delimiter).
QString DataDir();

// A fresh empty sub-folder of the data folder.
QString MakeSubDir(const QString& name);

// Hooks run by the test main after the application object exists and before the
// tests start (the dialog service installs its test seam this way).
void AddStartupHook(std::function<void()> hook);

// How many times longer a deadline is in this build (the sanitizer builds are slower).
int TimeoutFactor();

// Pumps the event loop until pred() holds or timeoutMs (times the factor) passes;
// answers pred().
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

} // namespace zctest

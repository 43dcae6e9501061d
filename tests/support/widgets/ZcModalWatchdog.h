#pragma once
// The widget side of the test programs' dialog safety net: the real task dialog window
// (the UI kit's presenter, as the program's start installs it) and a watchdog that
// fails the test and closes a real modal window left open too long, so no test hangs
// on a dialog. The widget test main installs both before the tests start.

#include <QString>

#include <functional>

namespace zctest {

// The modal watchdog: a real modal window that stays the active modal window longer
// than the limit is reported and closed. The reporter fails the running test unless
// replaced (an empty one restores that). Both answer the setting they replace.
int SetModalWatchdogLimit(int milliseconds);
std::function<void(const QString& windowTitle)>
SetModalWatchdogReporter(std::function<void(const QString& windowTitle)> reporter);

// Installs the dialog presenter and starts the watchdog; needs the QApplication.
void InstallWidgetSafetyNet();

} // namespace zctest

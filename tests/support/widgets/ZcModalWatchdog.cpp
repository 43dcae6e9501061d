/*
 * A 50 ms timer on the application object samples the active modal widget. A tick that sees a new
 * widget starts a stopwatch. Once the same widget has stayed modal for the limit, the tick reports
 * its title, then rejects it if it is a QDialog or closes it otherwise.
 */
#include "ZcModalWatchdog.h"

#include "osTaskDialogBox.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Main thread only, driven by the watchdog timer. Real time on purpose: a test that
// runs on the manual clock must not hang on a dialog either.
int gLimitMs = 20000;
// When empty, ReportLeftOpen is used.
std::function<void(const QString&)> gReporter;
// A QPointer nulls itself when the widget is deleted, so a new widget at a reused address still
// counts as new.
QPointer<QWidget> gWatched;
QElapsedTimer gWatchedSince;

void ReportLeftOpen(const QString& windowTitle) {
    ADD_FAILURE() << "A modal window was left open: \"" << windowTitle.toStdString()
                  << "\"; the watchdog closed it.";
}

void WatchdogTick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        // Forgotten when no modal is active, so a window that closes and reopens starts a fresh
        // count.
        gWatched = nullptr;
        return;
    }
    if (modal != gWatched.data()) {
        gWatched = modal;
        gWatchedSince.start();
        return;
    }
    // With the default limit and 50 ms ticks, the report comes on the first tick at least 20 s
    // after the window was first seen.
    if (gWatchedSince.elapsed() < gLimitMs)
        return;
    // Cleared first, so a window that survives the close starts a new count.
    gWatched = nullptr;
    const QString title = modal->windowTitle();
    std::function<void(const QString&)> report = gReporter ? gReporter : ReportLeftOpen;
    report(title);
    if (QDialog* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace

namespace zctest {

int SetModalWatchdogLimit(int milliseconds) {
    // Answers the old limit so that a test can restore it.
    int previous = gLimitMs;
    gLimitMs = milliseconds;
    return previous;
}

std::function<void(const QString&)> SetModalWatchdogReporter(std::function<void(const QString&)> reporter) {
    // The swap leaves the previous reporter in the parameter, which is then returned.
    std::swap(gReporter, reporter);
    return reporter;
}

void InstallWidgetSafetyNet() {
    // The static guard keeps repeated calls from starting a second timer.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    InstallTaskDialogPresenter();
    // Parented to the application object, so it needs the QApplication to exist and is deleted
    // with it.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [] { WatchdogTick(); });
    timer->start();
}

} // namespace zctest

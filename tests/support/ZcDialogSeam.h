#pragma once
// Test side of the program's task dialogs.
//
// The test main installs, before the tests start, an answerer that fails the running
// test on any dialog nobody expected (and answers it as cancelled). Widget test programs
// add the modal watchdog and the real dialog window (widgets/ZcModalWatchdog.h).

#include "osDialogUtils.h"

#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace zctest {

// Answers the dialogs of one test from a queue of expected answers and records every
// dialog asked. Installed for its lifetime; the previous answerer comes back after.
// A dialog beyond the queue, or whose title differs from the expected one, fails the
// test; so does an expectation still queued when the seam goes away.
class TDialogSeam {
public:
    TDialogSeam();
    ~TDialogSeam();
    TDialogSeam(const TDialogSeam&) = delete;
    TDialogSeam& operator=(const TDialogSeam&) = delete;

    // The next dialog gets `answer`; when title is not empty the dialog must carry it.
    void Expect(int answer, const QString& title = QString());
    // Every dialog asked so far, in order (texts as shown).
    std::vector<TDialogRequest> Asked() const;
    // Expectations not met yet.
    int Pending() const;

private:
    int Answer(const TDialogRequest& request);

    struct TExpected {
        int Answer;
        QString Title;
    };
    mutable std::mutex FLock;
    std::deque<TExpected> FExpected;
    std::vector<TDialogRequest> FAsked;
    TDialogAnswerer FPrevious;
};

// Lets the program show real dialog widgets for its lifetime (for tests of the widgets
// themselves; without widgets the dialogs go to the presenter hook); the modal watchdog
// still guards them.
class TRealDialogs {
public:
    TRealDialogs();
    ~TRealDialogs();
    TRealDialogs(const TRealDialogs&) = delete;
    TRealDialogs& operator=(const TRealDialogs&) = delete;

private:
    TDialogAnswerer FPrevious;
};

// Nobody at the screen for its lifetime: no answerer, so every dialog reaches Screen, which
// stands for the window the operator would see (it may note the dialog, close it at once
// or hold it open as a modal window does). Both come back after.
class TNobodyAtTheScreen {
public:
    explicit TNobodyAtTheScreen(TDialogPresenter Screen);
    ~TNobodyAtTheScreen();
    TNobodyAtTheScreen(const TNobodyAtTheScreen&) = delete;
    TNobodyAtTheScreen& operator=(const TNobodyAtTheScreen&) = delete;

private:
    TDialogAnswerer FAnswerer;
    TDialogPresenter FPresenter;
};

// Installs the strict answerer; the test main calls it.
void InstallDialogSafetyNet();

} // namespace zctest

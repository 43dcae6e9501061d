#pragma once
// The main thread and the hand-over of calls to it.
//
// Every hand-over goes through one queue of our own. The main thread drains it from
// its event loop (a queued wake-up posted to the application object) and from every
// wait of its own that calls ServeMainThreadHandOvers (the wait for a worker thread's
// end does), so a worker that hands a call over while the main thread waits for that
// worker does not dead-lock.

#include <functional>

// True on the thread of the application object. Before the application object exists
// (and after it is gone) the main thread is the thread that ran the program's static
// initialisation, that is the process's first thread.
bool IsMainThread();

// Runs fn on the main thread and waits for it to return. An exception of fn is carried
// back and raised again in the caller. On the main thread fn is called directly.
// From another thread, when no application object exists or it is being destroyed,
// fn does not run and EException is raised instead (nobody would serve the call);
// hand-overs still waiting when the application object goes away are failed the same
// way, never left hanging.
void RunOnMainThread(const std::function<void()>& fn);

// Runs every hand-over waiting now and those that arrive while it runs. Main thread
// only (elsewhere it does nothing and answers 0); may be called from within a
// handed-over call. Answers the number of calls it ran.
int ServeMainThreadHandOvers();

// Main-thread wait: serves hand-overs until done() holds. Waiters on other threads
// that change what done() reads call WakeMainThreadWaiters so the wait looks again
// at once (without it the wait still looks every few milliseconds). No time limit:
// a caller that needs one tests the clock in done(). On another thread it only waits.
void ServeMainThreadHandOversUntil(const std::function<bool()>& done);

// Worker: waits until the main thread's event loop has gone round once, its timers served
// (a worker that hands over its work in slices lets the main thread breathe between two),
// or until the main thread waits in ServeMainThreadHandOversUntil, where it cannot go
// round. Returns at once on the main thread or without a running application.
void AwaitMainThreadTurn();

// True on the main thread while it runs a handed-over call (its worker waits for it).
bool ServingMainThreadHandOver();
// How many handed-over calls wait for the main thread now (not counting running ones).
int PendingMainThreadHandOvers();

// Wakes a ServeMainThreadHandOversUntil wait so that it tests its condition again.
void WakeMainThreadWaiters();

#pragma once
// Long work that must not freeze the screen: it runs on a thread of its own while the main
// thread keeps its event loop turning (timers, paints, hand-overs). User input waits until
// the work is done, so nothing the operator does meets the half-made result.

#include <functional>

// Runs Work on a thread of its own and returns when it has ended; an exception of Work is
// raised again here. On the main thread the events are served meanwhile (the work's thread
// yields to the screen, see below); on any other thread, or without an application object,
// Work simply runs in place.
void RunBesideMainThread(const std::function<void()>& Work);

// For a thread made for one piece of background work: it yields to the other threads of
// the program when both want a core (a few cores, large files read or copied: else the
// screen's turns wait for them). It takes what the others leave. The thread cannot raise
// it again: call it only on a thread that ends with its work.
void YieldCoresToTheScreen();

// On the main thread: lets the event loop turn once, user input held back (between the
// slices of a long job that must stay on the main thread). Elsewhere nothing.
void TurnMainEventLoop();

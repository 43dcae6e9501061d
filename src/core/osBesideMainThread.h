#pragma once
// Long work that must not freeze the screen: it runs on a thread of its own while the main
// thread keeps its event loop turning (timers, paints, hand-overs). User input waits until
// the work is done, so nothing the operator does meets the half-made result.

#include <functional>

// Runs Work on a thread of its own and returns when it has ended; an exception of Work is
// raised again here. On the main thread the events are served meanwhile; on any other
// thread, or without an application object, Work simply runs in place.
void RunBesideMainThread(const std::function<void()>& Work);

// On the main thread: lets the event loop turn once, user input held back (between the
// slices of a long job that must stay on the main thread). Elsewhere nothing.
void TurnMainEventLoop();

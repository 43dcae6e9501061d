#pragma once
// The physical state of a key at this moment, not the state the event queue has
// reached: the desktop asks at its first show whether Esc is held, so that an operator
// can start the program without its automatic connection.

#include <functional>

// True while the Esc key is held down. Under X11 the server's key map is asked; on any
// other platform (offscreen, Wayland) the answer is false.
bool EscapeKeyHeld();

// Replaces the question for tests; an empty function restores the real one.
void SetEscapeKeyHeldSeam(std::function<bool()> Seam);

#pragma once
// The program text held as a plain document: the active editor of the run until the
// editor control takes its place.

#include "osIGCodeEditor.h"

class TPlainGCodeDocument final : public TTextGCodeEditor {};

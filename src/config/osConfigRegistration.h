#pragma once
// The configuration screens as the desktop's views, and the style designer's factory.
// main() calls it before the main form is made: the desktop reads the registry when it
// is created.

void RegisterConfigPages();

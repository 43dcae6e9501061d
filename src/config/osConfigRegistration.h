#pragma once
// The configuration and diagnostics screens as the desktop's views, and the style
// designer's factory. main() calls it beside RegisterWorkPages, before the main form is
// made: the desktop reads the registry when it is created.

void RegisterConfigPages();

#pragma once
// The config folder's pages as the desktop's views. main() calls it before the main form
// is made: the desktop reads the registry when it is created.

// The configuration and diagnostics pages, each freed when left.
void RegisterConfigPages();

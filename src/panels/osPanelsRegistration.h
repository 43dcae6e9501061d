#pragma once
// The panels folder's pages as the desktop's views. main() calls it before the main form
// is made: the desktop reads the registry when it is created.

// The plain and 3D work pages, the project edit and simulator pages, each kept once made;
// the work coordinates page, freed when left; and the desktop's go-to-position dialog.
void RegisterWorkPages();

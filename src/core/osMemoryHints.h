#pragma once
// Hints to the kernel and the C library about how the program uses large buffers.

#include <cstddef>
#include <string>

// Asks for huge pages for the whole 2 MiB pages inside a buffer not yet written: a buffer
// of a hundred megabytes touched once, in order or at random, costs more in small-page
// faults and TLB misses than the work done in it. Only a hint.
void AdviseHugePages(const void* Data, size_t Bytes);

// Large programs fill tens of megabytes of fresh memory at their first open (the editor's
// text and styles, the compiled blocks, the tool path); touched page by page that costs a
// fault each 4 KiB. The C library's allocator asks for transparent huge pages when its
// tunable says so, and the tunable is read only when a process starts: the program runs
// itself again with it set.

// The tunables text Current (the environment's, or null) with the allocator's huge pages
// asked for; empty when Current asks for them already (or says otherwise on purpose).
std::string TunablesWithHugePageMalloc(const char* Current);

// Runs the program again, the same arguments, with the allocator's huge pages asked for,
// before anything else is made. Returns when the process goes on as it is: the setting is
// there, the platform has none, or the new run could not be started.
void RunWithHugePageMalloc(char** Argv);

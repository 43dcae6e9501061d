#pragma once
// Hints to the kernel about how the program will use large buffers.

#include <cstddef>

// Asks for huge pages for the whole 2 MiB pages inside a buffer not yet written: a buffer
// of a hundred megabytes touched once, in order or at random, costs more in small-page
// faults and TLB misses than the work done in it. Only a hint.
void AdviseHugePages(const void* Data, size_t Bytes);

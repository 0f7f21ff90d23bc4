// Counts the heap bytes a piece of code takes: every block carries a 16-byte
// header with its requested size, so the counts are requested bytes (no
// allocator overhead), and a block freed while counting is subtracted only if
// it was counted when taken.
//
// Linux: heap_counter.cpp defines malloc, calloc, realloc and free (and the
// aligned entry points, so no foreign block ever reaches our free) and
// forwards them to glibc; libstdc++'s operator new and delete, and every
// shared library of the program, go through them.
//
// 32-bit Windows: bench/memory_report_win32.sh builds the library sources with
// bench/memory_report_win32.h forced in, which renames the C heap calls to the
// Counting* functions of heap_counter.cpp; operator new and delete are
// replaced there.
//
// Not under AddressSanitizer: it owns the allocator, so nothing is counted
// and HeapCounterWorks() is false.
#pragma once

struct HeapCounts {
    long long current; // bytes live now among the blocks taken while counting
    long long peak;    // the largest `current` since BeginHeapCount
    long long blocks;  // blocks live now among those taken while counting
};

bool HeapCounterWorks();
// Zeroes the counts and counts every block taken from here on.
void BeginHeapCount();
HeapCounts ReadHeapCount();
// Lets the peak start again from the bytes live now, to find the peak of
// one stretch of code.
void RestartHeapPeak();
// Stops counting new blocks; blocks already counted are still subtracted
// when freed.
void EndHeapCount();

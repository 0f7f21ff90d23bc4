// Forced into every library translation unit of the 32-bit memory report
// (see memory_report_win32.sh): the C heap calls become the counting wrappers
// that memory_report.cpp defines. The C headers come first, so their own
// declarations keep the real names; std:: gets the wrappers too, since the
// library calls std::malloc and friends.
#pragma once

#include <malloc.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif
void* CountingMalloc(size_t n);
void* CountingCalloc(size_t count, size_t size);
void* CountingRealloc(void* old, size_t n);
void CountingFree(void* p);
#ifdef __cplusplus
}
namespace std {
using ::CountingCalloc;
using ::CountingFree;
using ::CountingMalloc;
using ::CountingRealloc;
} // namespace std
#endif

#define malloc CountingMalloc
#define calloc CountingCalloc
#define realloc CountingRealloc
#define free CountingFree

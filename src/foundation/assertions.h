// BREVANE_ASSERT: a precondition that the caller guarantees, checked in debug
// builds (NDEBUG not defined) and in sanitizer builds (BREVANE_SANITIZE
// defines BREVANE_ASSERTIONS), compiled out of release builds. A failed check
// names itself on stderr and aborts. The condition only reads, so a build
// with the checks computes exactly what one without them does.
#pragma once

#if !defined(NDEBUG) || defined(BREVANE_ASSERTIONS)

#include <cstdio>
#include <cstdlib>

#define BREVANE_ASSERTIONS_ON 1

[[noreturn]] inline void BrevaneAssertionFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::abort();
}

#define BREVANE_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : BrevaneAssertionFailed(#condition, __FILE__, __LINE__))

#else

#define BREVANE_ASSERTIONS_ON 0

// Not evaluated; sizeof keeps the names in the condition used.
#define BREVANE_ASSERT(condition) static_cast<void>(sizeof(!(condition)))

#endif

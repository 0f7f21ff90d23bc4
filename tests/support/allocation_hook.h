// The allocation hook of the test build: with BREVANE_ALLOCATION_HOOK every
// heap request of the library (foundation/allocation.h) comes here, where a
// test makes the k-th request fail, or every request that would take the live
// bytes past a budget, and counts the blocks and bytes still live. Only the
// failure sweep and the fuzz targets' budget runs link it; the shipped
// libraries never contain it.
//
// A request is an allocation or a resize; freeing is never refused. A
// refused resize keeps its block, as realloc does. Counters run from the last
// ResetAllocationHook; blocks stay tracked across resets, so the live counts
// of a test include what its earlier steps still hold.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t kNoFailure = UINT64_MAX;
constexpr size_t kNoBudget = SIZE_MAX;

// Clears the counters and the refusals; no request fails after it.
void ResetAllocationHook();
// The request with this index (0 is the next one) fails; kNoFailure for none.
void FailAllocationAt(uint64_t request);
// Requests fail when the live bytes would pass this; kNoBudget for none.
void SetAllocationBudget(size_t bytes);

struct AllocationHookCounts {
    uint64_t requests;     // since the reset
    uint64_t refusals;     // refused requests since the reset
    bool refusedGrowth;    // a refused allocation or growth (a refused shrink does not count)
    size_t liveBlocks;     // blocks of the library's heap not yet freed
    size_t liveBytes;
    size_t peakLiveBytes;  // since the reset
};
AllocationHookCounts AllocationCounts();

#include "support/allocation_hook.h"

#include <cstdlib>
#include <unordered_map>

namespace {

struct HookState {
    uint64_t failAt = kNoFailure;
    size_t budget = kNoBudget;
    AllocationHookCounts counts = {};
    // The size of every live block the hook handed out. Blocks from
    // elsewhere (a host's malloc) may still be freed through the hook.
    std::unordered_map<void*, size_t> live;
};

HookState& State() {
    static HookState* state = new HookState;  // never destroyed: blocks may be freed at exit
    return *state;
}

// Whether the next request, growing the live bytes by growth, is refused.
bool Refuse(size_t growth, bool isGrowth) {
    HookState& s = State();
    const uint64_t index = s.counts.requests++;
    const bool overBudget =
        growth > 0 && (s.counts.liveBytes > s.budget || growth > s.budget - s.counts.liveBytes);
    const bool refused = index == s.failAt || overBudget;
    if (refused) {
        s.counts.refusals += 1;
        if (isGrowth) s.counts.refusedGrowth = true;
    }
    return refused;
}

void Track(void* block, size_t bytes) {
    HookState& s = State();
    s.live[block] = bytes;
    s.counts.liveBlocks = s.live.size();
    s.counts.liveBytes += bytes;
    if (s.counts.liveBytes > s.counts.peakLiveBytes) s.counts.peakLiveBytes = s.counts.liveBytes;
}

// The tracked size of block (0 when the hook did not hand it out), untracked.
size_t Untrack(void* block) {
    HookState& s = State();
    auto found = s.live.find(block);
    if (found == s.live.end()) return 0;
    const size_t bytes = found->second;
    s.live.erase(found);
    s.counts.liveBlocks = s.live.size();
    s.counts.liveBytes -= bytes;
    return bytes;
}

}  // namespace

void ResetAllocationHook() {
    HookState& s = State();
    s.failAt = kNoFailure;
    s.budget = kNoBudget;
    const size_t blocks = s.counts.liveBlocks, bytes = s.counts.liveBytes;
    s.counts = {};
    s.counts.liveBlocks = blocks;
    s.counts.liveBytes = s.counts.peakLiveBytes = bytes;
}

void FailAllocationAt(uint64_t request) { State().failAt = request; }

void SetAllocationBudget(size_t bytes) { State().budget = bytes; }

AllocationHookCounts AllocationCounts() { return State().counts; }

void* HookAllocate(size_t bytes) {
    if (Refuse(bytes, true)) return nullptr;
    void* block = std::malloc(bytes);
    if (block != nullptr) Track(block, bytes);
    return block;
}

void* HookResize(void* block, size_t bytes) {
    if (block == nullptr) return HookAllocate(bytes);
    auto found = State().live.find(block);
    const size_t old = found != State().live.end() ? found->second : 0;
    if (Refuse(bytes > old ? bytes - old : 0, bytes > old)) return nullptr;
    const bool tracked = found != State().live.end();
    Untrack(block);
    void* moved = std::realloc(block, bytes);
    if (moved == nullptr) {
        if (tracked) Track(block, old);
        return nullptr;
    }
    Track(moved, bytes);
    return moved;
}

void HookFree(void* block) {
    if (block == nullptr) return;
    Untrack(block);
    std::free(block);
}

#include "cleanup/edge_runs.h"

namespace {

// The entry of an edge ordered by its other end: the lower vertex, and the
// slot.
struct LowerEntry {
    uint32_t lower;
    uint32_t slot;
};

// Turns counts kept at v + 1 into the start of each vertex's range.
void CountsToStarts(uint32_t* starts, uint32_t V) {
    for (uint32_t v = 0; v < V; ++v) starts[v + 1] += starts[v];
}

}  // namespace

bool BuildEdgeRuns(ScopeAllocator& scope, EdgeRuns& runs, uint32_t V, uint32_t T, const uint32_t* indices) {
    runs = EdgeRuns{};
    if (T > 0x7FFFFFFFu / 3) return false;
    const uint32_t slots = 3 * T;
    const size_t ranges = static_cast<size_t>(V) + 1;
    ScopeAllocator build;
    LowerEntry* byUpper = ScopeArray<LowerEntry>(build, slots);
    uint32_t* upperStart = ScopeZeroedArray<uint32_t>(build, ranges);
    runs.entries = ScopeArray<EdgeRunEntry>(scope, slots);
    runs.lowerEnd = ScopeZeroedArray<uint32_t>(scope, ranges);
    if (!byUpper || !upperStart || !runs.entries || !runs.lowerEnd) return false;

    // First by the upper vertex, keeping slot order within each.
    for (uint32_t s = 0; s < slots; s += 3) {
        const uint32_t* tri = indices + s;
        for (uint32_t j = 0; j < 3; ++j) {
            const uint32_t a = tri[j == 0 ? 2 : j - 1], b = tri[j];
            upperStart[(a < b ? b : a) + 1] += 1;
            runs.lowerEnd[(a < b ? a : b) + 1] += 1;
        }
    }
    CountsToStarts(upperStart, V);
    CountsToStarts(runs.lowerEnd, V);
    for (uint32_t s = 0; s < slots; s += 3) {
        const uint32_t* tri = indices + s;
        for (uint32_t j = 0; j < 3; ++j) {
            const uint32_t a = tri[j == 0 ? 2 : j - 1], b = tri[j];
            byUpper[upperStart[a < b ? b : a]++] = LowerEntry{a < b ? a : b, s + j};
        }
    }
    // Then stably by the lower vertex: upper vertices ascend within each.
    // upperStart[u] is now the end of u's range, the start of u + 1's.
    uint32_t begin = 0;
    for (uint32_t u = 0; u < V; ++u) {
        const uint32_t end = upperStart[u];
        for (uint32_t i = begin; i < end; ++i)
            runs.entries[runs.lowerEnd[byUpper[i].lower]++] = EdgeRunEntry{u, byUpper[i].slot};
        begin = end;
    }
    return true;
}

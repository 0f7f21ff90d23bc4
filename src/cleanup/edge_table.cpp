/*
 * Hashes the three edges of each triangle by unordered vertex pair, so that triangles sharing an
 * edge meet in one entry. Building allocates four pools sized for the case where no edge is
 * shared, then chains entries per bucket and uses per entry by pool index. A failed build leaves
 * every pool pointer null, so callers may free the table after either outcome.
 */
#include "cleanup/edge_table.h"

#include "foundation/allocation.h"

namespace {

// The two multipliers differ, so the pair must arrive sorted as (min, max), or one edge could land
// in two buckets.
uint32_t EdgeBucket(uint32_t minVertex, uint32_t maxVertex, uint32_t bucketCount) {
    return (minVertex * 0x8DA6B343u + maxVertex * 0xD8163841u) % bucketCount;
}

}  // namespace

bool BuildEdgeTable(EdgeTable& table, uint32_t T, const uint32_t* indices) {
    // 3T slots; T beyond 2^32 / 3 cannot be held (nor indexed by int32 uses).
    if (T > 0x7FFFFFFFu / 3) {
        table = EdgeTable{};
        return false;
    }
    const uint32_t slots = 3 * T;
    table.bucketCount = slots;
    table.buckets = AllocArray<int32_t>(slots);
    table.entries = AllocArray<EdgeEntry>(slots);
    table.uses = AllocArray<EdgeUse>(slots);
    table.entryOfUse = AllocArray<int32_t>(slots);
    table.entryCount = 0;
    if (!table.buckets || !table.entries || !table.uses || !table.entryOfUse) {
        FreeEdgeTable(table);
        return false;
    }
    for (uint32_t i = 0; i < slots; ++i) table.buckets[i] = -1;

    for (uint32_t t = 0; t < T; ++t) {
        for (uint32_t j = 0; j < 3; ++j) {
            // For triangle (7, 4, 9), j = 0 gives s = 2: the use runs from 9 to 7, while its entry
            // is keyed (7, 9).
            const uint32_t s = (j + 2) % 3;
            const uint32_t a = indices[3 * t + s], b = indices[3 * t + j];
            const uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
            const uint32_t slot = 3 * t + j;
            EdgeUse& use = table.uses[slot];
            use.triangle = t;
            use.startCorner = s;

            const uint32_t bucket = EdgeBucket(lo, hi, slots);
            int32_t e = table.buckets[bucket];
            while (e >= 0 && !(table.entries[e].minVertex == lo && table.entries[e].maxVertex == hi))
                e = table.entries[e].nextInBucket;
            if (e >= 0) {
                // Uses are counted, not triangles: (5, 5, 8) runs along edge 5-8 twice and adds
                // two uses.
                use.nextUse = table.entries[e].firstUse;
                table.entries[e].firstUse = static_cast<int32_t>(slot);
                table.entries[e].useCount += 1;
            } else {
                e = static_cast<int32_t>(table.entryCount++);
                EdgeEntry& entry = table.entries[e];
                entry.minVertex = lo;
                entry.maxVertex = hi;
                entry.firstUse = static_cast<int32_t>(slot);
                entry.useCount = 1;
                entry.nextInBucket = table.buckets[bucket];
                table.buckets[bucket] = e;
                use.nextUse = -1;
            }
            table.entryOfUse[slot] = e;
        }
    }
    return true;
}

void FreeEdgeTable(EdgeTable& table) {
    FreeBlock(table.buckets);
    FreeBlock(table.entries);
    FreeBlock(table.uses);
    FreeBlock(table.entryOfUse);
    table.buckets = nullptr;
    table.entries = nullptr;
    table.uses = nullptr;
    table.entryOfUse = nullptr;
    table.bucketCount = table.entryCount = 0;
}

/*
 * Groups the corner-edges of a triangle list by undirected edge in a single pass. The two vertices
 * of each corner-edge, sorted, form a key that is hashed to a bucket and compared along that
 * bucket's chain; a match joins the entry's list of uses, and a miss starts a new entry. The
 * table's arrays belong to the caller's scope, the buckets to a local one.
 */
#include "cleanup/edge_table.h"

namespace {

// The key's hash mapped onto [0, bucketCount) by a multiply, not a division.
uint32_t EdgeBucket(uint32_t minVertex, uint32_t maxVertex, uint32_t bucketCount) {
    // The product wraps modulo 2^32, and the result stays below bucketCount: h = 2^31 with 12
    // buckets gives 6.
    const uint32_t h = minVertex * 0x8DA6B343u + maxVertex * 0xD8163841u;
    return static_cast<uint32_t>((static_cast<uint64_t>(h) * bucketCount) >> 32);
}

}  // namespace

bool BuildEdgeTable(ScopeAllocator& scope, EdgeTable& table, uint32_t T, const uint32_t* indices) {
    table = EdgeTable{};
    // 3T slots; T beyond 2^31 / 3 cannot be indexed by int32 uses.
    if (T > 0x7FFFFFFFu / 3) return false;
    const uint32_t slots = 3 * T;
    ScopeAllocator build;
    int32_t* buckets = ScopeArray<int32_t>(build, slots);
    // Each slot adds at most one entry, so 3T entries suffice even when no edge is shared.
    table.entries = ScopeArray<EdgeEntry>(scope, slots);
    table.uses = ScopeArray<EdgeUse>(scope, slots);
    table.entryOfUse = ScopeArray<int32_t>(scope, slots);
    if (!buckets || !table.entries || !table.uses || !table.entryOfUse) return false;
    for (uint32_t i = 0; i < slots; ++i) buckets[i] = -1;

    for (uint32_t t = 0; t < T; ++t) {
        for (uint32_t j = 0; j < 3; ++j) {
            const uint32_t s = (j + 2) % 3;
            const uint32_t a = indices[3 * t + s], b = indices[3 * t + j];
            const uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
            const uint32_t slot = 3 * t + j;
            EdgeUse& use = table.uses[slot];
            use.triangle = t;
            use.startCorner = s;

            const uint32_t bucket = EdgeBucket(lo, hi, slots);
            int32_t e = buckets[bucket];
            while (e >= 0 && !(table.entries[e].minVertex == lo && table.entries[e].maxVertex == hi))
                e = table.entries[e].nextInBucket;
            if (e >= 0) {
                // The new use goes in front, so slots 2 and then 7 of one edge read 7, 2, -1.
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
                entry.nextInBucket = buckets[bucket];
                buckets[bucket] = e;
                use.nextUse = -1;
            }
            table.entryOfUse[slot] = e;
        }
    }
    return true;
}

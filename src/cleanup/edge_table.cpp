#include "cleanup/edge_table.h"

#include <cstdlib>

namespace {

uint32_t EdgeBucket(uint32_t minVertex, uint32_t maxVertex, uint32_t bucketCount) {
    return (minVertex * 0x8DA6B343u + maxVertex * 0xD8163841u) % bucketCount;
}

}  // namespace

void BuildEdgeTable(EdgeTable& table, uint32_t T, const uint32_t* indices) {
    const uint32_t slots = 3 * T;
    const uint32_t room = slots > 0 ? slots : 1;
    table.bucketCount = slots;
    table.buckets = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * room));
    table.entries = static_cast<EdgeEntry*>(std::malloc(sizeof(EdgeEntry) * room));
    table.uses = static_cast<EdgeUse*>(std::malloc(sizeof(EdgeUse) * room));
    table.entryOfUse = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * room));
    table.entryCount = 0;
    for (uint32_t i = 0; i < slots; ++i) table.buckets[i] = -1;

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
            int32_t e = table.buckets[bucket];
            while (e >= 0 && !(table.entries[e].minVertex == lo && table.entries[e].maxVertex == hi))
                e = table.entries[e].nextInBucket;
            if (e >= 0) {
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
}

void FreeEdgeTable(EdgeTable& table) {
    std::free(table.buckets);
    std::free(table.entries);
    std::free(table.uses);
    std::free(table.entryOfUse);
    table.buckets = nullptr;
    table.entries = nullptr;
    table.uses = nullptr;
    table.entryOfUse = nullptr;
    table.bucketCount = table.entryCount = 0;
}

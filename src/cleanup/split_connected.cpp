#include "cleanup/split_connected.h"

#include <cstdlib>

#include "cleanup/edge_table.h"
#include "foundation/array.h"

void SplitConnected(uint32_t T, const uint32_t* indices, int32_t** componentOf, uint32_t* componentCount,
                    int32_t** componentSizes) {
    int32_t* of = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (T > 0 ? T : 1)));
    for (uint32_t t = 0; t < T; ++t) of[t] = -1;
    Array<int32_t> sizes;
    InitArray(sizes, 16);
    uint32_t count = 0;

    EdgeTable table;
    BuildEdgeTable(table, T, indices);
    Array<uint32_t> stack;
    InitArray(stack, 16);

    // Seeds are the lowest unassigned triangles; everything below the current
    // seed is already assigned, so the scan resumes where it stopped. A
    // triangle is labelled when first reached and each edge is expanded once,
    // so edges with many uses cost no more than their uses.
    unsigned char* expanded = static_cast<unsigned char*>(std::calloc(table.entryCount > 0 ? table.entryCount : 1, 1));
    for (uint32_t seed = 0; seed < T; ++seed) {
        if (of[seed] != -1) continue;
        const int32_t label = static_cast<int32_t>(count);
        Clear(stack);
        Append(stack, seed);
        of[seed] = label;
        int32_t size = 1;
        while (stack.count > 0) {
            const uint32_t t = stack[--stack.count];
            for (uint32_t j = 0; j < 3; ++j) {
                const int32_t e = table.entryOfUse[3 * t + j];
                if (expanded[e]) continue;
                expanded[e] = 1;
                for (int32_t u = table.entries[e].firstUse; u >= 0; u = table.uses[u].nextUse) {
                    const uint32_t other = table.uses[u].triangle;
                    if (of[other] != -1) continue;
                    of[other] = label;
                    size += 1;
                    Append(stack, other);
                }
            }
        }
        Append(sizes, size);
        count += 1;
    }
    std::free(expanded);

    FreeArray(stack);
    FreeEdgeTable(table);
    *componentOf = of;
    *componentCount = count;
    *componentSizes = sizes.storage;
}

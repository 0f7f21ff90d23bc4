#include "cleanup/split_connected.h"

#include "cleanup/edge_table.h"
#include "foundation/array.h"
#include "foundation/scope_allocator.h"

namespace {

// The components of a table's triangles into of (T entries, -1 on entry) and
// sizes; false when the heap refuses.
bool LabelComponents(uint32_t T, const EdgeTable& table, int32_t* of, unsigned char* expanded,
                     Array<int32_t>& sizes, Array<uint32_t>& stack) {
    // Seeds are the lowest unassigned triangles; everything below the current
    // seed is already assigned, so the scan resumes where it stopped. A
    // triangle is labelled when first reached and each edge is expanded once,
    // so edges with many uses cost no more than their uses.
    for (uint32_t seed = 0; seed < T; ++seed) {
        if (of[seed] != -1) continue;
        const int32_t label = static_cast<int32_t>(sizes.count);
        Clear(stack);
        if (!Append(stack, seed)) return false;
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
                    if (!Append(stack, other)) return false;
                }
            }
        }
        if (!Append(sizes, size)) return false;
    }
    return true;
}

}  // namespace

bool SplitConnected(uint32_t T, const uint32_t* indices, int32_t** componentOf, uint32_t* componentCount,
                    int32_t** componentSizes) {
    *componentOf = nullptr;
    *componentSizes = nullptr;
    *componentCount = 0;
    ScopeAllocator scope;
    int32_t* of = ScopeArray<int32_t>(scope, T);
    EdgeTable table;
    const bool built = BuildEdgeTable(scope, table, T, indices);
    unsigned char* expanded = built ? ScopeZeroedArray<unsigned char>(scope, table.entryCount) : nullptr;
    Array<int32_t> sizes;
    Array<uint32_t> stack;
    const bool sizesReady = InitArray(sizes, 16);
    const bool stackReady = InitArray(stack, 16);
    bool ok = of && expanded && sizesReady && stackReady;
    if (ok) {
        for (uint32_t t = 0; t < T; ++t) of[t] = -1;
        ok = LabelComponents(T, table, of, expanded, sizes, stack);
    }
    FreeArray(stack);
    if (!ok) {
        FreeArray(sizes);
        return false;
    }
    KeepBlock(scope, of);
    *componentOf = of;
    *componentCount = static_cast<uint32_t>(sizes.count);
    *componentSizes = sizes.storage;
    return true;
}

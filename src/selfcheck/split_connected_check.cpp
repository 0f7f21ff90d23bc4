/*
 * Checks that SplitConnected joins triangles over a shared edge but not over a single shared
 * vertex. The two result pointers are reused, so both blocks are freed between the calls.
 */
#include "cleanup/split_connected.h"
#include "foundation/allocation.h"
#include "selfcheck/self_checks.h"

bool TestSplitConnected() {
    int32_t* of = nullptr;
    int32_t* sizes = nullptr;
    uint32_t count = 0;

    // Two triangles sharing only vertex 0.
    const uint32_t bowTie[6] = {0, 1, 2, 0, 3, 4};
    bool ok = SplitConnected(2, bowTie, &of, &count, &sizes) && count == 2 && of[0] != of[1] && sizes[0] == 1 &&
              sizes[1] == 1;
    FreeBlock(of);
    FreeBlock(sizes);
    if (!ok) return false;

    // Three triangles on the edge 1-2.
    const uint32_t fin[9] = {0, 1, 2, 2, 1, 3, 2, 1, 4};
    // An edge with three triangles still joins them all.
    ok = SplitConnected(3, fin, &of, &count, &sizes) && count == 1 && sizes[0] == 3;
    FreeBlock(of);
    FreeBlock(sizes);
    return ok;
}

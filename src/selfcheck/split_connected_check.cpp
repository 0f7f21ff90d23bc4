#include <cstdlib>

#include "cleanup/split_connected.h"
#include "selfcheck/self_checks.h"

bool TestSplitConnected() {
    int32_t* of = nullptr;
    int32_t* sizes = nullptr;
    uint32_t count = 0;

    // Two triangles sharing only vertex 0.
    const uint32_t bowTie[6] = {0, 1, 2, 0, 3, 4};
    SplitConnected(2, bowTie, &of, &count, &sizes);
    bool ok = count == 2 && of[0] != of[1] && sizes[0] == 1 && sizes[1] == 1;
    std::free(of);
    std::free(sizes);
    if (!ok) return false;

    // Three triangles on the edge 1-2.
    const uint32_t fin[9] = {0, 1, 2, 2, 1, 3, 2, 1, 4};
    SplitConnected(3, fin, &of, &count, &sizes);
    ok = count == 1 && sizes[0] == 3;
    std::free(of);
    std::free(sizes);
    return ok;
}

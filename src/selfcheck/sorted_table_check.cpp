#include "foundation/sorted_table.h"
#include "selfcheck/self_checks.h"

namespace {

// Runs the fixed sequence of the self-check on t; false at the first failure.
bool RunSortedTableChecks(SortedTable<uint32_t, int32_t>& t) {
    if (!Set(t, 0u, 0) || t.count != 1) return false;
    if (!Set(t, 1u, 1) || t.count != 2) return false;
    int32_t* v = Find(t, 1u);
    if (!v || *v != 1) return false;
    if (Find(t, 2u)) return false;
    if (!Set(t, 2u, 2) || t.count != 3) return false;
    v = Find(t, 1u);
    if (!v || *v != 1) return false;
    v = Find(t, 2u);
    if (!v || *v != 2) return false;
    Erase(t, 16u);  // absent: nothing changes
    if (t.count != 3) return false;
    Erase(t, 2u);
    if (t.count != 2) return false;
    return Find(t, 2u) == nullptr;
}

}  // namespace

bool TestHashTab() {
    SortedTable<uint32_t, int32_t> t;
    const bool ok = InitSortedTable(t, 16) && RunSortedTableChecks(t);
    FreeSortedTable(t);
    return ok;
}

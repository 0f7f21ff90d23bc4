#include "foundation/hash_tab.h"

#include "brevane.h"

namespace {

// Runs the fixed sequence of the self-check on t; false at the first failure.
bool RunHashTabChecks(HashTab<uint32_t, int32_t>& t) {
    Set(t, 0u, 0);
    if (t.count != 1) return false;
    Set(t, 1u, 1);
    if (t.count != 2) return false;
    int32_t* v = Find(t, 1u);
    if (!v || *v != 1) return false;
    if (Find(t, 2u)) return false;
    Set(t, 2u, 2);
    if (t.count != 3) return false;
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

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestHashTab(void) {
    HashTab<uint32_t, int32_t> t;
    InitHashTab(t, 16);
    bool ok = RunHashTabChecks(t);
    FreeHashTab(t);
    return ok ? 1 : 0;
}

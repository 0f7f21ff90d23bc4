#include "foundation/array.h"
#include "selfcheck/self_checks.h"

bool TestArray() {
    Array<int32_t> a;
    InitArray(a, 4);
    Append(a, 1);
    bool ok = a[0] == 1;
    if (ok) {
        Grow(a);  // to capacity 8: the element must survive the reallocation
        ok = a[0] == 1;
    }
    FreeArray(a);
    return ok;
}

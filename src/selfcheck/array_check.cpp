#include "foundation/array.h"
#include "selfcheck/self_checks.h"

bool TestArray() {
    Array<int32_t> a;
    bool ok = InitArray(a, 4) && Append(a, 1) && a[0] == 1;
    // To capacity 8: the element must survive the reallocation.
    ok = ok && Grow(a) && a.capacity == 8 && a[0] == 1;
    FreeArray(a);
    return ok;
}

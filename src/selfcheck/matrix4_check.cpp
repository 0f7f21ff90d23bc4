#include "foundation/matrix4.h"
#include "selfcheck/self_checks.h"

bool TestMatrix4Invert() {
    Matrix4 m = {};
    Matrix4 out = {};
    for (int k = 0; k < 4; ++k) m(k, k) = 1.0;
    Matrix4Invert(m, out);
    // Diagonal first, then the twelve off-diagonal elements in index order.
    // Written as "below" so that a NaN fails.
    for (int k = 0; k < 4; ++k) {
        double d = 1.0 - out(k, k);
        if (!((d < 0 ? -d : d) < 1e-10)) return false;
    }
    for (int k = 0; k < 16; ++k) {
        if (k % 5 == 0) continue;
        double d = out.v[k];
        if (!((d < 0 ? -d : d) < 1e-10)) return false;
    }
    return true;
}

// A needle limit that lets a collapse leave needles no sharper than those it
// removes or those a face already has.
#include "progressive/inherited_needles.h"

#include <cmath>

#include "progressive/edge_collapse.h"
#include "progressive/normalised.h"

namespace {

// The limit of the first rules: an angle whose sides' |cosine| passes it is a
// needle.
constexpr double kNeedleCosine = 0.999;

// |cosine| of the angle at `at` between the sides to a and b.
double CornerCosine(const Vec3& at, const Vec3& a, const Vec3& b) {
    return std::fabs(Dot(Normalised(a - at), Normalised(b - at)));
}

// The sharpest corner of the face of e, or 0 when e has none.
double SharpestCornerOfFace(const TriMap& m, int32_t e) {
    if (!HasFace(m, e)) return 0.0;
    return SharpestCorner(HeadPosition(m, e), HeadPosition(m, Next(m, e)), HeadPosition(m, Prev(m, e)));
}

// The larger of a limit so far and c; a NaN c never raises it.
double Raised(double limit, double c) { return c > limit ? c : limit; }

}  // namespace

double SharpestCorner(const Vec3& a, const Vec3& b, const Vec3& c) {
    const double ca = CornerCosine(a, b, c), cb = CornerCosine(b, c, a), cc = CornerCosine(c, a, b);
    if (!(ca == ca) || !(cb == cb) || !(cc == cc)) return ca + cb + cc;
    return std::fmax(ca, std::fmax(cb, cc));
}

bool KeepsNeedlesAsTheyWere(const TriMap& m, int32_t h) {
    const int32_t g = Twin(m, h);
    const Vec3& pu = HeadPosition(m, g);
    const Vec3& pv = HeadPosition(m, h);
    const int32_t hFace = FaceOf(m, h), gFace = FaceOf(m, g);
    // The limit the removed faces allow, taken when a kept face first needs it.
    double removed = -1.0;
    // The faces kept are those of U's fan but the two on the edge; each
    // (B, U, A) becomes (B, V, A).
    const int32_t last = Prev(m, h);
    for (int32_t s = NextInFan(m, g); s != last; s = NextInFan(m, s)) {
        const int32_t face = FaceOf(m, s);
        if (face < 0 || face == hFace || face == gFace) continue;
        const Vec3& pb = HeadPosition(m, Twin(m, s));
        const Vec3& pa = HeadPosition(m, Next(m, s));
        const double after = CornerCosine(pv, pa, pb);
        if (after <= kNeedleCosine) continue;
        if (removed < 0.0)
            removed = Raised(Raised(kNeedleCosine, SharpestCornerOfFace(m, h)), SharpestCornerOfFace(m, g));
        // A NaN angle passes neither comparison and refuses.
        if (after <= removed || after <= SharpestCorner(pb, pu, pa)) continue;
        return false;
    }
    return true;
}

bool CanCollapseKeepingNeedles(SimplifyState& state, int32_t h) {
    return CanCollapseWithNeedles(state, h) && KeepsNeedlesAsTheyWere(*state.triMap, h);
}

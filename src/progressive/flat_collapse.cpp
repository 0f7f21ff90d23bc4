// The needle limit lifted for collapses that move nothing.
#include "progressive/flat_collapse.h"

#include <cmath>

#include "progressive/edge_collapse.h"
#include "progressive/inherited_needles.h"

namespace {

// How far off a plane or line V may lie, as a share of the longest side
// measured there: float positions of one plane are coplanar to about 1e-7
// of their size, and a sliver's plane tilts by the rounding over its width.
constexpr double kFlatTolerance = 1e-6;
// The sharpest angle such a collapse may leave at V, as |cosine| (about
// 0.026 degrees), chosen by measurement: without a bound fandisk's 1% level
// was 4% further off, and 0.99999 left blade's 1% level further off than
// meshoptimizer's (docs/quality-shape.md).
constexpr double kFlatNeedleCosine = 0.9999999;

double Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
double Larger(double a, double b) { return a > b ? a : b; }

// Whether d keeps V in the plane of the face (B, U, A): its distance off the
// plane, |n . d| / |n|, within the tolerance of the face's longest side at U
// or of d. A face of no area has no plane and refuses (a NaN compares false).
bool StaysInPlane(const Vec3& pu, const Vec3& pa, const Vec3& pb, const Vec3& d) {
    const Vec3 n = Cross(pa - pu, pb - pu);
    const double side = Larger(Larger(Length(pa - pu), Length(pb - pu)), Length(d));
    return std::fabs(Dot(n, d)) <= kFlatTolerance * side * Length(n);
}

// Whether W, a neighbour along a border or seam, lies on the line through U
// and V: its distance off the line within the tolerance of the longer side.
bool StaysOnLine(const Vec3& pu, const Vec3& pw, const Vec3& d) {
    const Vec3 w = pw - pu;
    const double side = Larger(Length(w), Length(d));
    return Length(Cross(w, d)) <= kFlatTolerance * side * Length(d);
}

// Whether every face kept round U (the tail of h) gets at V an angle within
// kFlatNeedleCosine. A side of zero length passes here: the flip test
// refuses the face of no area it makes.
bool KeepsNeedlesWithinFlatLimit(const TriMap& m, int32_t h) {
    const int32_t g = Twin(m, h);
    const Vec3& pv = HeadPosition(m, h);
    const int32_t hFace = FaceOf(m, h), gFace = FaceOf(m, g);
    const int32_t last = Prev(m, h);
    for (int32_t s = NextInFan(m, g); s != last; s = NextInFan(m, s)) {
        const int32_t face = FaceOf(m, s);
        if (face < 0 || face == hFace || face == gFace) continue;
        const Vec3 a = HeadPosition(m, Twin(m, s)) - pv, b = HeadPosition(m, Next(m, s)) - pv;
        if (!(std::fabs(Dot(a, b)) <= kFlatNeedleCosine * std::sqrt(Dot(a, a) * Dot(b, b)))) return false;
    }
    return true;
}

}  // namespace

bool MovesNothing(const SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    const int32_t u = HeadOf(m, Twin(m, h));
    const Vec3& pu = m.positions[u];
    const Vec3 d = HeadPosition(m, h) - pu;
    const uint32_t n = state.valences.storage[u];
    int32_t s = m.vertexSlots[u];
    for (uint32_t i = 0; i < n; ++i, s = NextInFan(m, s)) {
        // s ends at U; its face, when it has one, is (B, U, A).
        const int32_t t = Twin(m, s);
        const Vec3& pb = HeadPosition(m, t);
        if (HasFace(m, s) && !StaysInPlane(pu, HeadPosition(m, Next(m, s)), pb, d)) return false;
        const bool line = !HasFace(m, s) || !HasFace(m, t) || state.seamFlags.storage[s] == 1;
        if (line && t != h && !StaysOnLine(pu, pb, d)) return false;
    }
    return true;
}

// A collapse that passes the needle limit itself passes every rule here: each
// kept face's angle at V is then within kNeedleCosine, which is the needle
// rule's own limit. Most do, and they are answered by one pass over the fan.
bool CanCollapseKeepingNeedlesOrFlat(SimplifyState& state, int32_t h) {
    if (CanCollapsePrepared(state, h)) return true;
    return CanCollapseWithNeedles(state, h) &&
           (KeepsNeedlesPrepared(state, h) ||
            (MovesNothing(state, h) && KeepsNeedlesWithinFlatLimit(*state.triMap, h)));
}

/*
 * Charges the candidates of a sharp fan for how far U would lie from the faces left after the
 * collapse. FanShapeOf sums the fan's normals, and IsSharp decides from that shape whether
 * anything is charged. SquaredReach then walks the fan once per candidate, and its result, times
 * state.tipScale, is added to the cost.
 */
#include "progressive/sharp_tip.h"

#include "foundation/vec3.h"
#include "progressive/face_plane_cache.h"

namespace {

// The squared distance from p to the triangle (a, b, c): the nearest point
// found region by region (the corners, the sides, the inside).
double SquaredTriangleDistance(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    Vec3 nearest;
    if (d1 <= 0.0 && d2 <= 0.0) {
        nearest = a;
    } else {
        const Vec3 bp = p - b;
        const double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
        const Vec3 cp = p - c;
        const double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
        // Unnormalised barycentric weights of a, b and c: one at or below 0 puts p's projection on
        // or beyond the side opposite that corner.
        const double va = d3 * d6 - d5 * d4, vb = d5 * d2 - d1 * d6, vc = d1 * d4 - d3 * d2;
        if (d3 >= 0.0 && d4 <= d3) {
            nearest = b;
        } else if (d6 >= 0.0 && d5 <= d6) {
            nearest = c;
        } else if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
            // d1 - d3 is ab's squared length, so the quotient is the fraction of the way from a to
            // b. With a at the origin, b = (4, 0, 0), c = (0, 4, 0) and p = (1, -2, 0), d1 = 4 and
            // d3 = -12 give 0.25, the point (1, 0, 0).
            nearest = a + ab * (d1 / (d1 - d3));
        } else if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
            nearest = a + ac * (d2 / (d2 - d6));
        } else if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
            nearest = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        } else {
            const double sum = va + vb + vc;
            if (!(sum > 0.0)) return 0.0;  // no area: the sides above decided, or p is on it
            nearest = a + ab * (vb / sum) + ac * (vc / sum);
        }
    }
    const Vec3 e = p - nearest;
    return Dot(e, e);
}

}  // namespace

FanShape FanShapeOf(const SimplifyState& state, int32_t u) {
    const TriMap& m = *state.triMap;
    FanShape shape = {{0.0, 0.0, 0.0}, 0.0};
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        if (HasFace(m, s)) {
            const int32_t f = FaceOf(m, s);
            AddToFanShape(shape, state.faceNormals != nullptr ? state.faceNormals[f] : ScaledFaceNormal(m, f));
        }
        s = NextInFan(m, s);
    } while (s != start);
    return shape;
}

// The result is 0 when every face round U also touches v.
double SquaredReach(const TriMap& m, int32_t u, int32_t v) {
    const Vec3 at = m.positions[u], to = m.positions[v];
    bool any = false;
    double least = 0.0;
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        if (HasFace(m, s)) {
            const int32_t a = HeadOf(m, Prev(m, s)), b = HeadOf(m, Next(m, s));
            // Faces holding v vanish in the collapse; the others survive with U's corner moved to
            // v.
            if (a != v && b != v) {
                const double d = SquaredTriangleDistance(at, m.positions[a], to, m.positions[b]);
                if (!any || d < least) least = d;
                any = true;
            }
        }
        s = NextInFan(m, s);
    } while (s != start);
    return least;
}

void AddSharpTipCosts(const SimplifyState& state, int32_t u, const FanShape& shape, const int32_t* candidates,
                      uint32_t n, double* costs) {
    // Tested before the loop, since every candidate costs a full walk round U.
    if (!IsSharp(shape)) return;
    const TriMap& m = *state.triMap;
    for (uint32_t k = 0; k < n; ++k)
        costs[k] = costs[k] + state.tipScale * SquaredReach(m, u, HeadOf(m, candidates[k]));
}

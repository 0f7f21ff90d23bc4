// A quadric in coordinates relative to a vertex U: the error at U + d is
// d·A·d + l·d + c. Every face round U and every seam plane of U passes
// through U, so each adds only w·n·nᵀ to A: the sum has no cancellation (a
// flat fan sums to about 0 at every candidate, not to ±rounding of the
// distance from the origin) and a candidate costs O(1) however many faces
// U has. A general quadric (U's memory) adds its linear and constant parts
// about U as well.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/lanes.h"
#include "foundation/vec3.h"
#include "trimap/trimap.h"

struct RelativeQuadric {
    // A's terms xx, 2xy, 2xz, yy, 2yz, zz (the cross terms doubled, so the
    // error multiplies each once).
    double a[6];
    double l[3];
    double c;
};

// Adds m·mᵀ (each cross term doubled).
inline void AddOuterProduct(RelativeQuadric& q, Vec3 m) {
    q.a[0] = q.a[0] + m.x * m.x;
    q.a[1] = q.a[1] + 2.0 * (m.x * m.y);
    q.a[2] = q.a[2] + 2.0 * (m.x * m.z);
    q.a[3] = q.a[3] + m.y * m.y;
    q.a[4] = q.a[4] + 2.0 * (m.y * m.z);
    q.a[5] = q.a[5] + m.z * m.z;
}
// The vector whose outer product is w·n·nᵀ for the unit normal n of the
// plane through U along `normal`, whose length is not 1:
// normal·sqrt(weight / |normal|²). A zero normal makes it NaN.
inline Vec3 PlaneThroughU(Vec3 normal, double weight) { return normal * std::sqrt(weight / Dot(normal, normal)); }
// Adds its outer product w·n·nᵀ: a zero normal makes every error NaN.
void AddPlaneThroughU(RelativeQuadric& q, Vec3 normal, double weight);
// Adds weight times the general quadric g (PlaneError's layout, cross terms
// not doubled) about u, less heldShare of its error at u itself:
// weight·(g(u + d) - heldShare·g(u)).
void AddGeneralQuadric(RelativeQuadric& q, const double* g, Vec3 u, double weight, double heldShare);
// The errors at offsets d and e from U (d·A·d + l·d + c, summed in a fixed
// order), in the low and the high lane, or into errors[0] and errors[1]: each
// lane makes the same operations in the same order, so the same bits.
inline DoublePair RelativeErrorsAt(const RelativeQuadric& q, Vec3 d, Vec3 e) {
    const DoublePair x = PairOf(d.x, e.x);
    const DoublePair y = PairOf(d.y, e.y);
    const DoublePair z = PairOf(d.z, e.z);
    const DoublePair quadratic = PairSplat(q.a[0]) * (x * x) + PairSplat(q.a[1]) * (x * y) +
                                 PairSplat(q.a[2]) * (x * z) + PairSplat(q.a[3]) * (y * y) +
                                 PairSplat(q.a[4]) * (y * z) + PairSplat(q.a[5]) * (z * z);
    const DoublePair linear = PairSplat(q.l[0]) * x + PairSplat(q.l[1]) * y + PairSplat(q.l[2]) * z;
    return quadratic + linear + PairSplat(q.c);
}
inline void RelativeErrorPairAt(const RelativeQuadric& q, Vec3 d, Vec3 e, double* errors) {
    const DoublePair error = RelativeErrorsAt(q, d, e);
    errors[0] = PairLow(error);
    errors[1] = PairHigh(error);
}
// The same at positions a and b, U being at u.
inline void RelativeErrorPair(const RelativeQuadric& q, Vec3 u, Vec3 a, Vec3 b, double* errors) {
    RelativeErrorPairAt(q, a - u, b - u, errors);
}

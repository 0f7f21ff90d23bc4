// A quadric in coordinates relative to a vertex U: the error at U + d is
// d·A·d + l·d + c. Every face round U and every seam plane of U passes
// through U, so each adds only w·n·nᵀ to A: the sum has no cancellation (a
// flat fan sums to about 0 at every candidate, not to ±rounding of the
// distance from the origin) and a candidate costs O(1) however many faces
// U has. A general quadric (U's memory) adds its linear and constant parts
// about U as well.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "trimap/trimap.h"

struct RelativeQuadric {
    // A's terms xx, 2xy, 2xz, yy, 2yz, zz (the cross terms doubled, so the
    // error multiplies each once).
    double a[6];
    double l[3];
    double c;
};

// Adds w·n·nᵀ for the unit normal n of the plane through U along `normal`,
// whose length is not 1: weight·normal·normalᵀ / |normal|².
void AddPlaneThroughU(RelativeQuadric& q, Vec3 normal, double weight);
// Adds the plane of the face with corners U, U + a and U + b, weighted by its
// area (half the cross product's length, so normal·normalᵀ / (2·|normal|)).
// A face without area makes every error NaN.
void AddFaceThroughU(RelativeQuadric& q, Vec3 a, Vec3 b);
// Adds weight times the general quadric g (PlaneError's layout, cross terms
// not doubled) about u, less heldShare of its error at u itself:
// weight·(g(u + d) - heldShare·g(u)).
void AddGeneralQuadric(RelativeQuadric& q, const double* g, Vec3 u, double weight, double heldShare);
// The error at U + d, summed in a fixed order.
inline double RelativeError(const RelativeQuadric& q, Vec3 d) {
    const double quadratic = q.a[0] * (d.x * d.x) + q.a[1] * (d.x * d.y) + q.a[2] * (d.x * d.z) +
                             q.a[3] * (d.y * d.y) + q.a[4] * (d.y * d.z) + q.a[5] * (d.z * d.z);
    return quadratic + (q.l[0] * d.x + q.l[1] * d.y + q.l[2] * d.z) + q.c;
}

// The relative quadric: sums made once per cost of U, one error per candidate.
#include "progressive/fan_quadric.h"

#include <cmath>

#include "progressive/cost_records.h"

void AddPlaneThroughU(RelativeQuadric& q, Vec3 normal, double weight) {
    AddOuterProduct(q, PlaneThroughU(normal, weight));
}

void AddGeneralQuadric(RelativeQuadric& q, const double* g, Vec3 u, double weight, double heldShare) {
    // g(u + d) = g(u) + 2·(G·u + b)·d + d·G·d, with G the 3×3 part and b the
    // linear one.
    const Vec3 slope = {g[0] * u.x + g[1] * u.y + g[2] * u.z + g[6], g[1] * u.x + g[3] * u.y + g[4] * u.z + g[7],
                        g[2] * u.x + g[4] * u.y + g[5] * u.z + g[8]};
    const double at = PlaneError(g, u);
    q.a[0] = q.a[0] + weight * g[0];
    q.a[1] = q.a[1] + weight * (2.0 * g[1]);
    q.a[2] = q.a[2] + weight * (2.0 * g[2]);
    q.a[3] = q.a[3] + weight * g[3];
    q.a[4] = q.a[4] + weight * (2.0 * g[4]);
    q.a[5] = q.a[5] + weight * g[5];
    q.l[0] = q.l[0] + weight * (2.0 * slope.x);
    q.l[1] = q.l[1] + weight * (2.0 * slope.y);
    q.l[2] = q.l[2] + weight * (2.0 * slope.z);
    q.c = q.c + weight * (at - heldShare * at);
}

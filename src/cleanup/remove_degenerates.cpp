#include "cleanup/remove_degenerates.h"

#include <cmath>

#include "foundation/bit_set.h"
#include "foundation/scalar_math.h"
#include "foundation/scope_allocator.h"

namespace {

const double kPi = 3.141592653589793;

// Acos is needed only where the angle can fall below the limit, that is for
// cosines near -1. Above kNearStraightCosine the library's Acos (within
// 1.1e-6 of acos) stays below acos(-0.99) + 1.1e-6, about 3.00005, so the
// angle pi - Acos stays above 0.141 and no limit up to
// kLargestSkippedAngleLimit can be undercut. NaN cosines and larger limits
// take the full test.
constexpr double kNearStraightCosine = -0.99;
constexpr double kLargestSkippedAngleLimit = 0.1;

// Whether the interior angle pi - Acos(cosine) is below limit.
bool AngleBelow(double cosine, double limit) {
    if (cosine > kNearStraightCosine && limit <= kLargestSkippedAngleLimit) return false;
    return limit > kPi - Acos(cosine);
}

// Squared lengths in this range keep every product of two a normal double,
// so that the quick test below neither overflows nor loses its margin to
// subnormal rounding.
constexpr double kSmallestQuickSquare = 1e-150;
constexpr double kLargestQuickSquare = 1e150;
// cos^2 of the quick test's angle: a cosine above -0.98 by squares, far
// enough above -0.99 (kNearStraightCosine) that rounding cannot cross it.
constexpr double kQuickCosineSquare = 0.98 * 0.98;

bool InQuickRange(double square) { return square > kSmallestQuickSquare && square < kLargestQuickSquare; }

// Whether the corner between edges a and b (squared lengths aa, bb), in the
// full test's terms, is clearly no straight angle: their unit vectors' dot
// product above -0.98, decided on the unnormalised dot product.
bool ClearlyNotStraight(double ab, double aa, double bb) {
    return ab >= 0.0 || ab * ab < kQuickCosineSquare * (aa * bb);
}

// A quick sufficient test that a triangle is not degenerate, in squares
// without roots or divisions, with a factor of 2 of room wherever the full
// test rounds: the doubled area's square above twice area^4, each squared
// edge above twice edge^2, and no angle near a straight one (the only
// angles the full test can find below a limit up to
// kLargestSkippedAngleLimit). False (take the full test) when any of it
// fails, and for NaN, infinite or extreme values. A limit whose square or
// fourth power underflows to 0 asks only for a positive square, and every
// positive double's root is above it; one that overflows fails.
bool ClearlyNotDegenerate(const Vec3& e01, const Vec3& e12, const Vec3& e20, const Vec3& c,
                          const DegenerateLimits& limits) {
    if (!(limits.angle <= kLargestSkippedAngleLimit)) return false;
    const double aa = limits.area * limits.area, ee = limits.edge * limits.edge;
    const double d01 = Dot(e01, e01), d12 = Dot(e12, e12), d20 = Dot(e20, e20);
    const bool edges = d01 > 2.0 * ee && d12 > 2.0 * ee && d20 > 2.0 * ee && InQuickRange(d01) &&
                       InQuickRange(d12) && InQuickRange(d20);
    return edges && Dot(c, c) > 2.0 * (aa * aa) && ClearlyNotStraight(Dot(e20, e01), d20, d01) &&
           ClearlyNotStraight(Dot(e01, e12), d01, d12) && ClearlyNotStraight(Dot(e12, e20), d12, d20);
}

}  // namespace

bool IsDegenerateTriangle(uint32_t V, const Vec3* positions, const uint32_t* tri, const DegenerateLimits& limits) {
    const uint32_t v0 = tri[0], v1 = tri[1], v2 = tri[2];
    if (v0 == v1 || v1 == v2 || v2 == v0) return true;
    // Outside the input contract; treated as degenerate so nothing is read.
    if (v0 >= V || v1 >= V || v2 >= V) return true;

    const Vec3 p0 = positions[v0], p1 = positions[v1], p2 = positions[v2];
    const Vec3 e01 = p1 - p0, e12 = p2 - p1, e20 = p0 - p2;
    const Vec3 c = Cross(e01, p2 - p0);
    if (ClearlyNotDegenerate(e01, e12, e20, c, limits)) return false;
    if (limits.area > SafeSqrt(SafeSqrt(Dot(c, c)))) return true;

    const double l01 = SafeSqrt(Dot(e01, e01)), l12 = SafeSqrt(Dot(e12, e12)), l20 = SafeSqrt(Dot(e20, e20));
    if (limits.edge > l01 || limits.edge > l12 || limits.edge > l20) return true;

    const Vec3 u01 = e01 * (1.0 / l01), u12 = e12 * (1.0 / l12), u20 = e20 * (1.0 / l20);
    return AngleBelow(Dot(u20, u01), limits.angle) || AngleBelow(Dot(u01, u12), limits.angle) ||
           AngleBelow(Dot(u12, u20), limits.angle);
}

namespace {

// Bit `to` (at most `from`) takes the value of bit `from`.
void MoveBit(uint64_t* bits, int32_t from, int32_t to) {
    if (TestBit(bits, from)) {
        SetBit(bits, to);
    } else {
        ClearBit(bits, to);
    }
}

// The removal and compaction of RemoveDegenerates for any test of which
// triangles go: isRemoved(tri) for the three indices of a triangle.
template <typename Test>
bool RemoveTriangles(MeshData& mesh, SourceMap* map, uint64_t* loneVertices, const Test& isRemoved) {
    const uint32_t V = mesh.vertexCount, T = mesh.triangleCount;
    Vec3* const positions = mesh.positions;
    uint32_t* const indices = mesh.indices;
    const bool useMap = map != nullptr && map->sources != nullptr;
    // The compaction's blocks come first, so that a refusal changes nothing.
    ScopeAllocator scope;
    unsigned char* used = ScopeZeroedArray<unsigned char>(scope, V);
    uint32_t* newIndex = ScopeArray<uint32_t>(scope, V);
    if (!used || !newIndex) return false;

    // Backward walk: the triangle in the last kept slot fills each hole;
    // `kept` is one past the last kept slot.
    uint32_t kept = T;
    for (uint32_t i = T; i-- > 0;) {
        if (!isRemoved(indices + 3 * i)) continue;
        const uint32_t last = kept - 1;
        for (int k = 0; k < 3; ++k) indices[3 * i + k] = indices[3 * last + k];
        if (useMap) {
            uint32_t s = map->sources[i];
            map->sources[i] = map->sources[last];
            map->sources[last] = s;
        }
        kept = last;
    }
    mesh.triangleCount = kept;
    if (useMap && kept < T) map->removed = map->sources + kept;

    // Vertex compaction: used vertices move down over the unused ones.
    for (uint32_t i = 0; i < 3 * kept; ++i) used[indices[i]] = 1;
    uint32_t first = 0;
    while (first < V && used[first]) {
        newIndex[first] = first;
        ++first;
    }
    uint32_t count = V;
    if (first < V) {
        uint32_t w = first;
        for (uint32_t j = first; j < V; ++j) {
            if (!used[j]) continue;
            newIndex[j] = w;
            positions[w] = positions[j];
            if (loneVertices != nullptr) MoveBit(loneVertices, static_cast<int32_t>(j), static_cast<int32_t>(w));
            ++w;
        }
        for (uint32_t i = 0; i < 3 * kept; ++i) indices[i] = newIndex[indices[i]];
        count = w;
    }
    mesh.vertexCount = count;
    return true;
}

}  // namespace

bool RemoveDegenerates(MeshData& mesh, SourceMap* map, const DegenerateLimits& limits, uint64_t* loneVertices) {
    const uint32_t V = mesh.vertexCount;
    const Vec3* positions = mesh.positions;
    return RemoveTriangles(mesh, map, loneVertices,
                           [&](const uint32_t* tri) { return IsDegenerateTriangle(V, positions, tri, limits); });
}

bool RemoveRepeatedIndices(MeshData& mesh, SourceMap* map, uint64_t* loneVertices) {
    const uint32_t V = mesh.vertexCount;
    return RemoveTriangles(mesh, map, loneVertices, [V](const uint32_t* tri) {
        return tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0] || tri[0] >= V || tri[1] >= V || tri[2] >= V;
    });
}

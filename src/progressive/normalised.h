// Unit vectors for the collapse cost, the admissibility check and the
// segmentation lift.
#pragma once

#include "foundation/lanes.h"
#include "foundation/scalar_math.h"
#include "foundation/vec3.h"

// Multiplies by 1 / length. A zero vector becomes non-finite on purpose:
// every comparison made with it is false, and every cost that includes it is
// NaN, which never wins.
inline Vec3 Normalised(Vec3 v) { return v * (1.0 / SafeSqrt(Dot(v, v))); }

// Two vectors side by side (the first in the low lanes).
struct Vec3Pair {
    DoublePair x, y, z;
};

inline Vec3Pair PairOf(const Vec3& a, const Vec3& b) {
    return {PairOf(a.x, b.x), PairOf(a.y, b.y), PairOf(a.z, b.z)};
}
inline Vec3Pair operator-(const Vec3Pair& a, const Vec3Pair& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline DoublePair Dot(const Vec3Pair& a, const Vec3Pair& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3Pair Cross(const Vec3Pair& a, const Vec3Pair& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Normalised in each lane: the same dot product, SafeSqrt, reciprocal and
// products, each rounded as the scalar operation is.
inline Vec3Pair Normalised(const Vec3Pair& v) {
    const DoublePair inverse = PairSplat(1.0) / SqrtOrZero(Dot(v, v));
    return {v.x * inverse, v.y * inverse, v.z * inverse};
}
inline void StorePair(const Vec3Pair& v, Vec3& low, Vec3& high) {
    low = {PairLow(v.x), PairLow(v.y), PairLow(v.z)};
    high = {PairHigh(v.x), PairHigh(v.y), PairHigh(v.z)};
}

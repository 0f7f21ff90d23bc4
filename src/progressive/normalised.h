// Unit vectors for the collapse cost, the admissibility check and the
// segmentation lift.
#pragma once

#include <emmintrin.h>

#include "foundation/scalar_math.h"
#include "foundation/vec3.h"

// Multiplies by 1 / length. A zero vector becomes non-finite on purpose:
// every comparison made with it is false, and every cost that includes it is
// NaN, which never wins.
inline Vec3 Normalised(Vec3 v) { return v * (1.0 / SafeSqrt(Dot(v, v))); }

// Two vectors, one per SSE2 lane (the first in the low lane).
struct Vec3Pair {
    __m128d x, y, z;
};

inline Vec3Pair PairOf(const Vec3& a, const Vec3& b) {
    return {_mm_set_pd(b.x, a.x), _mm_set_pd(b.y, a.y), _mm_set_pd(b.z, a.z)};
}
inline Vec3Pair operator-(const Vec3Pair& a, const Vec3Pair& b) {
    return {_mm_sub_pd(a.x, b.x), _mm_sub_pd(a.y, b.y), _mm_sub_pd(a.z, b.z)};
}
inline __m128d Dot(const Vec3Pair& a, const Vec3Pair& b) {
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(a.x, b.x), _mm_mul_pd(a.y, b.y)), _mm_mul_pd(a.z, b.z));
}
inline Vec3Pair Cross(const Vec3Pair& a, const Vec3Pair& b) {
    return {_mm_sub_pd(_mm_mul_pd(a.y, b.z), _mm_mul_pd(a.z, b.y)),
            _mm_sub_pd(_mm_mul_pd(a.z, b.x), _mm_mul_pd(a.x, b.z)),
            _mm_sub_pd(_mm_mul_pd(a.x, b.y), _mm_mul_pd(a.y, b.x))};
}
// Normalised in each lane: the same dot product, SafeSqrt (a square root
// where the dot product is positive, else 0), reciprocal and products, each
// rounded as the scalar operation is.
inline Vec3Pair Normalised(const Vec3Pair& v) {
    const __m128d d = Dot(v, v);
    const __m128d root = _mm_and_pd(_mm_sqrt_pd(d), _mm_cmpgt_pd(d, _mm_setzero_pd()));
    const __m128d inverse = _mm_div_pd(_mm_set1_pd(1.0), root);
    return {_mm_mul_pd(v.x, inverse), _mm_mul_pd(v.y, inverse), _mm_mul_pd(v.z, inverse)};
}
inline void StorePair(const Vec3Pair& v, Vec3& low, Vec3& high) {
    _mm_storel_pd(&low.x, v.x);
    _mm_storel_pd(&low.y, v.y);
    _mm_storel_pd(&low.z, v.z);
    _mm_storeh_pd(&high.x, v.x);
    _mm_storeh_pd(&high.y, v.y);
    _mm_storeh_pd(&high.z, v.z);
}

// Two doubles computed side by side, and a prefetch hint: the one place that
// knows the processor's vector instructions. The SSE2 path and the scalar
// path make the same IEEE operations in the same order, each correctly
// rounded, so every result is the same bits on either path; the path is
// chosen at compile time, and defining BREVANE_NO_SIMD forces the scalar one
// (the tests build both). ARM uses the scalar path: its vector path would have
// to be checked bit for bit before it may take over.
#pragma once

#include <cmath>

#if !defined(BREVANE_NO_SIMD) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define BREVANE_LANES_SSE2 1
#include <emmintrin.h>
#else
#define BREVANE_LANES_SSE2 0
#endif

// Asks for the cache line holding *address ahead of a read; changes no result.
// GCC counts its prefetch builtin as no side effect, so a function made only
// of hints counts as pure and its calls are dropped; the asm form is kept
// wherever it is written.
#if BREVANE_LANES_SSE2 && defined(__GNUC__)
#define BREVANE_PREFETCH(address) \
    __asm__ __volatile__("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(address)))
#elif BREVANE_LANES_SSE2
#define BREVANE_PREFETCH(address) _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0)
#elif defined(__GNUC__)
#define BREVANE_PREFETCH(address) __builtin_prefetch(address)
#else
#define BREVANE_PREFETCH(address) static_cast<void>(address)
#endif

#if BREVANE_LANES_SSE2

// The first double in the low lane.
struct DoublePair {
    __m128d v;
};

inline DoublePair PairOf(double low, double high) { return {_mm_set_pd(high, low)}; }
inline DoublePair PairSplat(double x) { return {_mm_set1_pd(x)}; }
// Two consecutive doubles, p unaligned.
inline DoublePair PairLoad(const double* p) { return {_mm_loadu_pd(p)}; }
inline void PairStore(double* p, DoublePair a) { _mm_storeu_pd(p, a.v); }
inline double PairLow(DoublePair a) { return _mm_cvtsd_f64(a.v); }
inline double PairHigh(DoublePair a) { return _mm_cvtsd_f64(_mm_unpackhi_pd(a.v, a.v)); }
inline DoublePair operator+(DoublePair a, DoublePair b) { return {_mm_add_pd(a.v, b.v)}; }
inline DoublePair operator-(DoublePair a, DoublePair b) { return {_mm_sub_pd(a.v, b.v)}; }
inline DoublePair operator*(DoublePair a, DoublePair b) { return {_mm_mul_pd(a.v, b.v)}; }
inline DoublePair operator/(DoublePair a, DoublePair b) { return {_mm_div_pd(a.v, b.v)}; }
// A flip of the sign bit, as the scalar negation is.
inline DoublePair operator-(DoublePair a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }
// SafeSqrt in each lane: the square root where the lane is above 0, else 0
// (zero, negative and NaN lanes).
inline DoublePair SqrtOrZero(DoublePair a) {
    return {_mm_and_pd(_mm_sqrt_pd(a.v), _mm_cmpgt_pd(a.v, _mm_setzero_pd()))};
}

#else

struct DoublePair {
    double low, high;
};

inline DoublePair PairOf(double low, double high) { return {low, high}; }
inline DoublePair PairSplat(double x) { return {x, x}; }
inline DoublePair PairLoad(const double* p) { return {p[0], p[1]}; }
inline void PairStore(double* p, DoublePair a) {
    p[0] = a.low;
    p[1] = a.high;
}
inline double PairLow(DoublePair a) { return a.low; }
inline double PairHigh(DoublePair a) { return a.high; }
inline DoublePair operator+(DoublePair a, DoublePair b) { return {a.low + b.low, a.high + b.high}; }
inline DoublePair operator-(DoublePair a, DoublePair b) { return {a.low - b.low, a.high - b.high}; }
inline DoublePair operator*(DoublePair a, DoublePair b) { return {a.low * b.low, a.high * b.high}; }
inline DoublePair operator/(DoublePair a, DoublePair b) { return {a.low / b.low, a.high / b.high}; }
inline DoublePair operator-(DoublePair a) { return {-a.low, -a.high}; }
inline DoublePair SqrtOrZero(DoublePair a) {
    return {a.low > 0.0 ? std::sqrt(a.low) : 0.0, a.high > 0.0 ? std::sqrt(a.high) : 0.0};
}

#endif

// FitIntoCube: every step is single precision, as the host computes with floats.
#include "host_records/fit_into_cube.h"

#include <cstddef>

void FitIntoCube(uint32_t count, float* positions, const float* offset, float size) {
    // The reciprocal is taken in double and rounded once, so it is the float
    // nearest 1/n on every platform.
    const float inv = static_cast<float>(1.0 / static_cast<double>(count));
    float acc[3] = {-offset[0], -offset[1], -offset[2]};
    float lo[3] = {1e32f, 1e32f, 1e32f};
    float hi[3] = {-1e32f, -1e32f, -1e32f};
    for (uint32_t i = 0; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            float p = positions[3 * static_cast<size_t>(i) + a];
            if (lo[a] > p) lo[a] = p;
            if (p > hi[a]) hi[a] = p;
            acc[a] = acc[a] + p * inv;
        }
    }
    // The largest extent, floored at 9e-7; a NaN extent never compares greater.
    float s = 9e-7f;
    for (int a = 0; a < 3; ++a) {
        float e = hi[a] - lo[a];
        if (e > s) s = e;
    }
    if (s < 1e-6f || s > 1e6f) return;
    const float scale = (size * 0.5f) / s;
    for (uint32_t i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a) {
            float& p = positions[3 * static_cast<size_t>(i) + a];
            p = (p - acc[a]) * scale;
        }
}

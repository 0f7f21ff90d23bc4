// Centring and scaling the host's float positions in place.
#pragma once

#include <cstdint>

// Each coordinate becomes (p - centroid + offset) * scale, in single
// precision, where scale makes the largest side of the bounding box size/2.
// Nothing moves when count is 0 or the largest side is below 1e-6 or above 1e6.
void FitIntoCube(uint32_t count, float* positions, const float* offset, float size);

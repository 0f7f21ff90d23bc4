// Unit vectors for the collapse cost, the admissibility check and the
// segmentation lift.
#pragma once

#include "foundation/scalar_math.h"
#include "foundation/vec3.h"

// Multiplies by 1 / length. A zero vector becomes non-finite on purpose:
// every comparison made with it is false, and every cost that includes it is
// NaN, which never wins.
inline Vec3 Normalised(Vec3 v) { return v * (1.0 / SafeSqrt(Dot(v, v))); }

// The faithful sum of paired plane records for four candidates at a time:
// each record's terms are loaded once and serve two lane pairs, and the two
// independent sums overlap in the processor.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"

// PlaneCostPair's costs at a and b into costs[0..1] and at c and d into
// costs[2..3]: every lane makes the same operations in the same order, so
// each cost has the bits PlaneCostPair gives it.
void PlaneCostQuad(const double* pairs, uint32_t n, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                   double* costs);

// Near-equal costs as ties. The summed quality cost of two configurations
// that are equal in exact arithmetic (a symmetric mesh has many) differs by
// rounding in the last bits, which would order them by accident. With the
// lowest kTieBits of the mantissa cleared, costs that agree in their first
// 20 bits (about 1e-6 relative) compare equal, and the evaluator's strict
// comparisons then keep the first of them: the first candidate in turn, the
// vertex longest in its heap place.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

constexpr int kTieBits = 32;

// The cost with its lowest kTieBits mantissa bits cleared: nearer to zero by
// less than 2^-20 of itself (a denormal one may become 0), never past
// another cost (the order of any two is kept or becomes a tie). Infinite and
// NaN costs are left as they are.
inline double TieRounded(double cost) {
    if (!std::isfinite(cost)) return cost;
    uint64_t bits;
    std::memcpy(&bits, &cost, sizeof bits);
    bits &= ~((uint64_t{1} << kTieBits) - 1);
    std::memcpy(&cost, &bits, sizeof bits);
    return cost;
}

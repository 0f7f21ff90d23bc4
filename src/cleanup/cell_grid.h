// The integer grid shared by the vertex weld and the wedge hash: the cell index
// of a coordinate and the hash of a cell triple.
#pragma once

#include <cmath>
#include <cstdint>

// Grid constants: weld tolerance, and cell size evaluated as 5 * tolerance in
// double (4.9999999999999996e-06, one ulp below 5e-6).
constexpr double kWeldTolerance = 1e-6;
constexpr double kCellSize = 5.0 * kWeldTolerance;
constexpr uint32_t kCellBuckets = 512;

// Cell given to NaN and infinite scaled coordinates (the integer-indefinite
// value of the x86 truncating conversion).
constexpr uint32_t kNonFiniteCell = 0x80000000u;

// The cell index of a scaled coordinate s (already multiplied by 1/cellSize):
// s truncated toward zero, as the low 32 bits of that integer. Values beyond
// the 32-bit range wrap modulo 2^32; fmod by 2^32 is exact and keeps the sign,
// so trunc(s) and trunc(fmod(s, 2^32)) agree modulo 2^32 and the conversion
// below never leaves the range of int64_t.
inline uint32_t CellIndex(double s) {
    if (s > -2147483648.0 && s < 2147483648.0) {
        return static_cast<uint32_t>(static_cast<int32_t>(s));
    }
    if (!std::isfinite(s)) return kNonFiniteCell;
    double r = std::fmod(s, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(r));
}

// The hash of a cell before reduction: computed modulo 2^32 on the unsigned
// bit patterns.
inline uint32_t CellHashBits(uint32_t x, uint32_t y, uint32_t z) {
    return x * 0x8DA6B343u + y * 0xD8163841u + z * 0xCB1AB31Fu;
}

inline uint32_t CellHash(uint32_t x, uint32_t y, uint32_t z, uint32_t bucketCount) {
    return CellHashBits(x, y, z) % bucketCount;
}

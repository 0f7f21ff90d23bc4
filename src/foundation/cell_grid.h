// The integer grid that the vertex weld and the wedge table share: cells of
// kCellSize, the cell of a coordinate, CellHash (the 512-bucket hash whose
// order decides which stored point a weld query meets first), the candidate
// cells round a point, and CellTable, an exact map from a cell to the newest
// entry stored in it. Each side chains its entries through next fields of its
// own and keeps its own rule for the order in which candidates are searched
// (cleanup/weld_grid.h, trimap/wedge_table.cpp).
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/lanes.h"
#include "foundation/vec3.h"

// Grid constants: weld tolerance, and cell size evaluated as 5 * tolerance in
// double (4.9999999999999996e-06, one ulp below 5e-6).
constexpr double kWeldTolerance = 1e-6;
constexpr double kCellSize = 5.0 * kWeldTolerance;
constexpr uint32_t kCellBuckets = 512;

// Whether two points lie within the weld tolerance: the distance test of the
// weld, and the one by which the wedge table merges corners of distinct
// vertices into one wedge.
inline bool WithinWeldTolerance(const Vec3& p, const Vec3& q) {
    const Vec3 d = p - q;
    return kWeldTolerance * kWeldTolerance > Dot(d, d);
}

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

struct GridCell {
    uint32_t x, y, z;
};

inline bool SameCell(GridCell a, GridCell b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The cell that holds p.
inline GridCell CellOf(Vec3 p) {
    const double f = 1.0 / kCellSize;
    return {CellIndex(p.x * f), CellIndex(p.y * f), CellIndex(p.z * f)};
}

// The cells that a point within the weld tolerance of p can lie in: the
// corners of the cube p ± tolerance, in probe order (corner i takes the upper
// cell in x when bit 4 of i is set, in y for bit 2, in z for bit 1), each cell
// once. Returns how many were written (1 to 8).
//
// On an axis whose lower and upper cells agree, the corners that differ only
// in that axis's bit name the same cell, and the first of them (bit clear)
// comes first in probe order; on an axis where they differ, no two corners
// that differ in its bit agree. So the first occurrences are the corners
// with no bit of a collapsed axis set, in probe order: x slowest, z fastest,
// lower before upper.
inline uint32_t CandidateCells(const Vec3& p, GridCell cells[8]) {
    const double f = 1.0 / kCellSize, r = kWeldTolerance;
    const uint32_t x[2] = {CellIndex((p.x - r) * f), CellIndex((p.x + r) * f)};
    const uint32_t y[2] = {CellIndex((p.y - r) * f), CellIndex((p.y + r) * f)};
    const uint32_t z[2] = {CellIndex((p.z - r) * f), CellIndex((p.z + r) * f)};
    const int nx = x[0] == x[1] ? 1 : 2, ny = y[0] == y[1] ? 1 : 2, nz = z[0] == z[1] ? 1 : 2;
    uint32_t count = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) cells[count++] = {x[i], y[j], z[k]};
    return count;
}

// One slot of a CellTable: a cell and its newest entry; head -1 marks a free
// slot.
struct CellSlot {
    GridCell cell;
    int32_t head;
};

// An exact map from cells to the newest entry stored in each, by open
// addressing in a power-of-two table kept at most half full (it doubles when
// needed). A bit array of occupied cells answers most lookups of empty cells,
// the common case round a point, without touching the large table.
struct CellTable {
    CellSlot* slots;
    uint32_t slotMask;   // slot count - 1
    uint32_t cellCount;  // occupied slots
    uint64_t* occupied;  // one bit per hashed cell, set when the cell gets its first entry
    uint32_t occupiedMask;
};

// An empty table with room for expectedCells cells before it grows. False
// when the heap refuses: no blocks, and FreeCellTable still safe.
bool InitCellTable(CellTable& table, uint32_t expectedCells);
void FreeCellTable(CellTable& table);

// The cell hash mixed so that the low bits, which pick a slot or a bit,
// depend on all of it; the two mixers differ so that a slot collision is no
// bit collision.
inline uint32_t CellSlotHash(GridCell c) {
    uint32_t h = CellHashBits(c.x, c.y, c.z);
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

inline uint32_t CellOccupiedBit(const CellTable& table, GridCell c) {
    uint32_t h = CellHashBits(c.x, c.y, c.z);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return h & table.occupiedMask;
}

// The slot holding the cell, or the free slot where it would go.
inline CellSlot& LocateCell(const CellTable& table, GridCell c) {
    uint32_t i = CellSlotHash(c) & table.slotMask;
    while (table.slots[i].head != -1 && !SameCell(table.slots[i].cell, c)) i = (i + 1) & table.slotMask;
    return table.slots[i];
}

// The newest entry of the cell, or -1 when it holds none. Inline: every
// corner of the weld and of the wedge table probes up to eight cells.
inline int32_t CellHead(const CellTable& table, GridCell cell) {
    const uint32_t bit = CellOccupiedBit(table, cell);
    if (!((table.occupied[bit >> 6] >> (bit & 63)) & 1u)) return -1;
    return LocateCell(table, cell).head;
}

// Asks for the occupancy word and the first slot of a cell ahead of a
// lookup or a store; changes nothing.
inline void PrefetchCell(const CellTable& table, GridCell cell) {
    const uint32_t bit = CellOccupiedBit(table, cell);
    BREVANE_PREFETCH(&table.occupied[bit >> 6]);
    BREVANE_PREFETCH(&table.slots[CellSlotHash(cell) & table.slotMask]);
}

// Makes entry the newest of the cell and writes the entry it displaces (-1
// when the cell was empty) to *displaced, for the caller to chain behind it.
// False when a new cell needs the table to grow and the heap refuses: nothing
// was stored.
bool PushEntry(CellTable& table, GridCell cell, int32_t entry, int32_t* displaced);

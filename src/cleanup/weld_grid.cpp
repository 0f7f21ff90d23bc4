#include "cleanup/weld_grid.h"

#include <cstdlib>

#include "cleanup/cell_grid.h"

namespace {

// Slot of a cell's hash in the table: the cell hash, mixed so that the low
// bits used for the slot depend on all of it.
uint32_t SlotHash(uint32_t x, uint32_t y, uint32_t z) {
    uint32_t h = CellHashBits(x, y, z);
    h ^= h >> 16;
    h *= 0x45D9F35Bu;
    h ^= h >> 15;
    return h;
}

WeldCell* AllocateCells(uint32_t capacity) {
    WeldCell* cells = static_cast<WeldCell*>(std::malloc(sizeof(WeldCell) * capacity));
    for (uint32_t i = 0; i < capacity; ++i) cells[i].head = -1;
    return cells;
}

// The slot holding the cell, or the empty slot where it would go.
uint32_t LocateCell(const WeldGrid& grid, uint32_t x, uint32_t y, uint32_t z) {
    const uint32_t mask = grid.cellCapacity - 1;
    uint32_t slot = SlotHash(x, y, z) & mask;
    while (grid.cells[slot].head >= 0) {
        const WeldCell& c = grid.cells[slot];
        if (c.x == x && c.y == y && c.z == z) break;
        slot = (slot + 1) & mask;
    }
    return slot;
}

void GrowCells(WeldGrid& grid) {
    WeldCell* old = grid.cells;
    uint32_t oldCapacity = grid.cellCapacity;
    grid.cellCapacity = 2 * oldCapacity;
    grid.cells = AllocateCells(grid.cellCapacity);
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].head < 0) continue;
        grid.cells[LocateCell(grid, old[i].x, old[i].y, old[i].z)] = old[i];
    }
    std::free(old);
}

bool Matches(const WeldGrid& grid, int32_t i, Vec3 p, Vec3 n) {
    Vec3 d = p - grid.points[i];
    return grid.tolerance * grid.tolerance > Dot(d, d) && Dot(grid.pointNormals[i], n) > grid.minNormalDot;
}

// The newest matching point of one cell, or -1.
int32_t FindInCell(const WeldGrid& grid, const ProbeCell& cell, Vec3 p, Vec3 n) {
    uint32_t slot = LocateCell(grid, cell.x, cell.y, cell.z);
    for (int32_t i = grid.cells[slot].head; i >= 0; i = grid.next[i]) {
        if (Matches(grid, i, p, n)) return i;
    }
    return -1;
}

}  // namespace

void InitWeldGrid(WeldGrid& grid, uint32_t maxPoints) {
    grid.cellCapacity = 64;
    grid.cellCount = 0;
    grid.cells = AllocateCells(grid.cellCapacity);
    uint32_t room = maxPoints > 0 ? maxPoints : 1;
    grid.next = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * room));
    grid.points = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * room));
    grid.pointNormals = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * room));
    grid.count = 0;
    grid.bucketCount = kCellBuckets;
    grid.tolerance = kWeldTolerance;
    grid.cellSize = kCellSize;
    grid.minNormalDot = -0.9;
}

void FreeWeldGrid(WeldGrid& grid) {
    std::free(grid.cells);
    std::free(grid.next);
    std::free(grid.points);
    std::free(grid.pointNormals);
    grid.cells = nullptr;
    grid.next = nullptr;
    grid.points = grid.pointNormals = nullptr;
    grid.count = grid.cellCount = grid.cellCapacity = 0;
}

int32_t FindInBucket(const WeldGrid& grid, Vec3 p, Vec3 n, uint32_t bucket,
                     const ProbeCell* candidates, uint32_t candidateCount) {
    // Points are numbered in insertion order, so the newest is the largest.
    int32_t best = -1;
    for (uint32_t i = 0; i < candidateCount; ++i) {
        if (candidates[i].bucket != bucket) continue;
        int32_t found = FindInCell(grid, candidates[i], p, n);
        if (found > best) best = found;
    }
    return best;
}

uint32_t FindOrInsert(WeldGrid& grid, Vec3 p, Vec3 n) {
    const double f = 1.0 / grid.cellSize;
    const double tol = grid.tolerance;
    const uint32_t lo[3] = {CellIndex((p.x - tol) * f), CellIndex((p.y - tol) * f), CellIndex((p.z - tol) * f)};
    const uint32_t hi[3] = {CellIndex((p.x + tol) * f), CellIndex((p.y + tol) * f), CellIndex((p.z + tol) * f)};

    // The eight candidate cells in probe order, duplicates dropped (a repeated
    // cell repeats its bucket too, so the order of first buckets is kept).
    ProbeCell candidates[8];
    uint32_t candidateCount = 0;
    for (int i = 0; i < 8; ++i) {
        ProbeCell c;
        c.x = (i & 4) ? hi[0] : lo[0];
        c.y = (i & 2) ? hi[1] : lo[1];
        c.z = (i & 1) ? hi[2] : lo[2];
        bool seen = false;
        for (uint32_t j = 0; j < candidateCount && !seen; ++j)
            seen = candidates[j].x == c.x && candidates[j].y == c.y && candidates[j].z == c.z;
        if (seen) continue;
        c.bucket = CellHash(c.x, c.y, c.z, grid.bucketCount);
        candidates[candidateCount++] = c;
    }

    // Buckets in probe order, each searched once.
    for (uint32_t i = 0; i < candidateCount; ++i) {
        bool searched = false;
        for (uint32_t j = 0; j < i && !searched; ++j) searched = candidates[j].bucket == candidates[i].bucket;
        if (searched) continue;
        int32_t found = FindInBucket(grid, p, n, candidates[i].bucket, candidates + i, candidateCount - i);
        if (found >= 0) return static_cast<uint32_t>(found);
    }

    // No match: store p in its own cell, newest first.
    const uint32_t x = CellIndex(p.x * f), y = CellIndex(p.y * f), z = CellIndex(p.z * f);
    if (2 * (grid.cellCount + 1) > grid.cellCapacity) GrowCells(grid);
    uint32_t slot = LocateCell(grid, x, y, z);
    WeldCell& cell = grid.cells[slot];
    const int32_t index = static_cast<int32_t>(grid.count);
    if (cell.head < 0) {
        cell.x = x;
        cell.y = y;
        cell.z = z;
        grid.cellCount += 1;
    }
    grid.points[index] = p;
    grid.pointNormals[index] = n;
    grid.next[index] = cell.head;
    cell.head = index;
    grid.count += 1;
    return static_cast<uint32_t>(index);
}

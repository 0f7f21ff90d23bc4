#include "cleanup/weld_grid.h"

#include "foundation/allocation.h"

namespace {

bool Matches(const WeldGrid& grid, int32_t i, const Vec3& p, const Vec3& n) {
    Vec3 d = p - grid.points[i];
    return kWeldTolerance * kWeldTolerance > Dot(d, d) && Dot(grid.pointNormals[i], n) > kWeldNormalLimit;
}

// The newest matching point of the chain that starts at head, or -1.
int32_t FindInChain(const WeldGrid& grid, int32_t head, const Vec3& p, const Vec3& n) {
    for (int32_t i = head; i >= 0; i = grid.next[i]) {
        if (Matches(grid, i, p, n)) return i;
    }
    return -1;
}

uint32_t BucketOf(const WeldGrid& grid, GridCell c) {
    const uint32_t bits = CellHashBits(c.x, c.y, c.z);
    // The usual bucket count is a power of two: a mask, not a division.
    return grid.bucketCount == kCellBuckets ? bits & (kCellBuckets - 1) : bits % grid.bucketCount;
}

// Room for one more point: the arrays double, up to maxPoints. False (the
// stored points intact) when the heap refuses or the grid is full.
bool MakeRoom(WeldGrid& grid) {
    if (grid.count < grid.capacity) return true;
    if (grid.capacity >= grid.maxPoints) return false;
    const uint32_t half = grid.maxPoints / 2;
    const uint32_t capacity = grid.capacity >= half ? grid.maxPoints : 2 * grid.capacity;
    if (!ResizeArray(&grid.next, capacity) || !ResizeArray(&grid.points, capacity) ||
        !ResizeArray(&grid.pointNormals, capacity))
        return false;
    grid.capacity = capacity;
    return true;
}

}  // namespace

bool InitWeldGrid(WeldGrid& grid, uint32_t maxPoints) {
    const uint32_t capacity = maxPoints < 1024 ? maxPoints : (maxPoints / 4 > 1024 ? maxPoints / 4 : 1024);
    // The cell table has room for one cell per point before it grows.
    const bool cells = InitCellTable(grid.cells, capacity);
    grid.next = AllocArray<int32_t>(capacity);
    grid.points = AllocArray<Vec3>(capacity);
    grid.pointNormals = AllocArray<Vec3>(capacity);
    grid.count = 0;
    grid.capacity = capacity;
    grid.maxPoints = maxPoints;
    grid.bucketCount = kCellBuckets;
    if (cells && grid.next && grid.points && grid.pointNormals) return true;
    FreeWeldGrid(grid);
    return false;
}

void FreeWeldGrid(WeldGrid& grid) {
    FreeCellTable(grid.cells);
    FreeBlock(grid.next);
    FreeBlock(grid.points);
    FreeBlock(grid.pointNormals);
    grid.next = nullptr;
    grid.points = grid.pointNormals = nullptr;
    grid.count = grid.capacity = 0;
}

bool FindOrInsert(WeldGrid& grid, const Vec3& p, const Vec3& n, uint32_t* index) {
    // The bucket walk searches buckets in the order of their first candidate
    // cell and returns the first bucket's newest match. So each occupied
    // candidate cell is searched once, ranked by the first candidate sharing
    // its bucket; the lowest rank wins, and within a rank the newest point
    // (points are numbered in insertion order, so the largest index).
    GridCell cells[8];
    const uint32_t candidateCount = CandidateCells(p, cells);
    uint32_t buckets[8];
    for (uint32_t i = 0; i < candidateCount; ++i) buckets[i] = BucketOf(grid, cells[i]);
    int32_t best = -1;
    uint32_t bestRank = candidateCount;
    for (uint32_t i = 0; i < candidateCount; ++i) {
        const int32_t head = CellHead(grid.cells, cells[i]);
        if (head < 0) continue;
        uint32_t rank = 0;
        while (buckets[rank] != buckets[i]) ++rank;
        if (rank > bestRank) continue;
        const int32_t found = FindInChain(grid, head, p, n);
        if (found < 0) continue;
        if (rank < bestRank || found > best) best = found;
        bestRank = rank;
    }
    if (best >= 0) {
        *index = static_cast<uint32_t>(best);
        return true;
    }

    // No match: store p in its own cell, newest first.
    const int32_t stored = static_cast<int32_t>(grid.count);
    if (!MakeRoom(grid) || !PushEntry(grid.cells, CellOf(p), stored, &grid.next[stored])) return false;
    grid.points[stored] = p;
    grid.pointNormals[stored] = n;
    grid.count += 1;
    *index = static_cast<uint32_t>(stored);
    return true;
}

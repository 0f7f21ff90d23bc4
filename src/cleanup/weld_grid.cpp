#include "cleanup/weld_grid.h"

#include "foundation/allocation.h"

namespace {

bool Matches(const WeldGrid& grid, int32_t i, Vec3 p, Vec3 n) {
    Vec3 d = p - grid.points[i];
    return kWeldTolerance * kWeldTolerance > Dot(d, d) && Dot(grid.pointNormals[i], n) > kWeldNormalLimit;
}

// The newest matching point of one cell, or -1.
int32_t FindInCell(const WeldGrid& grid, GridCell cell, Vec3 p, Vec3 n) {
    for (int32_t i = CellHead(grid.cells, cell); i >= 0; i = grid.next[i]) {
        if (Matches(grid, i, p, n)) return i;
    }
    return -1;
}

}  // namespace

bool InitWeldGrid(WeldGrid& grid, uint32_t maxPoints) {
    // The cell table starts small and grows with the cells in use.
    const bool cells = InitCellTable(grid.cells, 32);
    grid.next = AllocArray<int32_t>(maxPoints);
    grid.points = AllocArray<Vec3>(maxPoints);
    grid.pointNormals = AllocArray<Vec3>(maxPoints);
    grid.count = 0;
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
    grid.count = 0;
}

int32_t FindInBucket(const WeldGrid& grid, Vec3 p, Vec3 n, uint32_t bucket,
                     const ProbeCell* candidates, uint32_t candidateCount) {
    // Points are numbered in insertion order, so the newest is the largest.
    int32_t best = -1;
    for (uint32_t i = 0; i < candidateCount; ++i) {
        if (candidates[i].bucket != bucket) continue;
        int32_t found = FindInCell(grid, candidates[i].cell, p, n);
        if (found > best) best = found;
    }
    return best;
}

uint32_t FindOrInsert(WeldGrid& grid, Vec3 p, Vec3 n) {
    // The candidate cells in probe order (a repeated cell repeats its bucket
    // too, so dropping it keeps the order of first buckets), with their
    // buckets.
    GridCell cells[8];
    const uint32_t candidateCount = CandidateCells(p, cells);
    ProbeCell candidates[8];
    for (uint32_t i = 0; i < candidateCount; ++i)
        candidates[i] = {cells[i], CellHash(cells[i].x, cells[i].y, cells[i].z, grid.bucketCount)};

    // Buckets in probe order, each searched once.
    for (uint32_t i = 0; i < candidateCount; ++i) {
        bool searched = false;
        for (uint32_t j = 0; j < i && !searched; ++j) searched = candidates[j].bucket == candidates[i].bucket;
        if (searched) continue;
        int32_t found = FindInBucket(grid, p, n, candidates[i].bucket, candidates + i, candidateCount - i);
        if (found >= 0) return static_cast<uint32_t>(found);
    }

    // No match: store p in its own cell, newest first.
    const int32_t index = static_cast<int32_t>(grid.count);
    const int32_t displaced = PushEntry(grid.cells, CellOf(p), index);
    if (displaced == kCellTableFull) return kWeldGridFull;
    grid.points[index] = p;
    grid.pointNormals[index] = n;
    grid.next[index] = displaced;
    grid.count += 1;
    return static_cast<uint32_t>(index);
}

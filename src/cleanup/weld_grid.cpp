#include "cleanup/weld_grid.h"

#include "foundation/allocation.h"

namespace {

bool Matches(const WeldGrid& grid, int32_t i, const Vec3& p, const Vec3& n) {
    return WithinWeldTolerance(p, grid.points[i]) && Dot(grid.pointNormals[i], n) > kWeldNormalLimit;
}

// The newest matching point of the chain that starts at head, or -1.
int32_t FindInChain(const WeldGrid& grid, int32_t head, const Vec3& p, const Vec3& n) {
    for (int32_t i = head; i >= 0; i = grid.next[i]) {
        if (Matches(grid, i, p, n)) return i;
    }
    return -1;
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

// Of the newest matches `found` of the candidate cells `matched` (at least
// two, in probe order), the one the bucket walk meets first: buckets are
// searched in the order of their first candidate cell, so a cell ranks by
// the first candidate sharing its bucket; the lowest rank wins, and within a
// rank the newest point (points are numbered in insertion order).
int32_t FirstInBucketOrder(const WeldGrid& grid, const GridCell* cells, const uint32_t* matched,
                           const int32_t* found, uint32_t matchCount) {
    uint32_t buckets[8];
    for (uint32_t i = 0; i <= matched[matchCount - 1]; ++i)
        buckets[i] = CellHash(cells[i].x, cells[i].y, cells[i].z, grid.bucketCount);
    int32_t best = -1;
    uint32_t bestRank = 8;
    for (uint32_t m = 0; m < matchCount; ++m) {
        uint32_t rank = 0;
        while (buckets[rank] != buckets[matched[m]]) ++rank;
        if (rank > bestRank || (rank == bestRank && found[m] < best)) continue;
        best = found[m];
        bestRank = rank;
    }
    return best;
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
    // Each occupied candidate cell is searched once for its newest match.
    // Mostly one cell matches, and then it is the answer whatever the bucket
    // order.
    GridCell cells[8];
    const uint32_t candidateCount = CandidateCells(p, cells);
    uint32_t matched[8];
    int32_t found[8];
    uint32_t matchCount = 0;
    for (uint32_t i = 0; i < candidateCount; ++i) {
        const int32_t head = CellHead(grid.cells, cells[i]);
        if (head < 0) continue;
        const int32_t match = FindInChain(grid, head, p, n);
        if (match < 0) continue;
        matched[matchCount] = i;
        found[matchCount++] = match;
    }
    if (matchCount > 0) {
        const int32_t best =
            matchCount == 1 ? found[0] : FirstInBucketOrder(grid, cells, matched, found, matchCount);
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

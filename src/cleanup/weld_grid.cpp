#include "cleanup/weld_grid.h"

#include "foundation/allocation.h"
#include "foundation/bit_set.h"

namespace {

// The newest matching point of the chain that starts at head, or -1; near
// is set when the chain holds a point within the tolerance (a match is one).
int32_t FindInChain(const WeldGrid& grid, int32_t head, const Vec3& p, const Vec3& n, bool& near) {
    for (int32_t i = head; i >= 0; i = grid.next[i]) {
        if (!WithinWeldTolerance(p, grid.points[i])) continue;
        near = true;
        if (Dot(grid.pointNormals[i], n) > kWeldNormalLimit) return i;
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
    if (grid.newestOwn != nullptr &&
        (!ResizeArray(&grid.olderOwn, capacity) || !ResizeArray(&grid.crowdedPoints, BitWords(capacity))))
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

bool InitWeldGrid(WeldGrid& grid, uint32_t maxPoints, uint32_t inputVertices) {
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
    grid.newestOwn = grid.olderOwn = nullptr;
    grid.crowdedPoints = nullptr;
    bool owners = true;
    if (inputVertices > 0) {
        grid.newestOwn = AllocArray<int32_t>(inputVertices);
        grid.olderOwn = AllocArray<int32_t>(capacity);
        grid.crowdedPoints = AllocArray<uint64_t>(BitWords(capacity));
        owners = grid.newestOwn && grid.olderOwn && grid.crowdedPoints;
        for (uint32_t v = 0; owners && v < inputVertices; ++v) grid.newestOwn[v] = -1;
    }
    if (cells && grid.next && grid.points && grid.pointNormals && owners) return true;
    FreeWeldGrid(grid);
    return false;
}

void FreeWeldGrid(WeldGrid& grid) {
    FreeCellTable(grid.cells);
    FreeBlock(grid.next);
    FreeBlock(grid.points);
    FreeBlock(grid.pointNormals);
    FreeBlock(grid.newestOwn);
    FreeBlock(grid.olderOwn);
    FreeBlock(grid.crowdedPoints);
    grid.newestOwn = grid.olderOwn = nullptr;
    grid.crowdedPoints = nullptr;
    grid.next = nullptr;
    grid.points = grid.pointNormals = nullptr;
    grid.count = grid.capacity = 0;
}

namespace {

// The answer of the candidate cells: the first match in bucket order, or -1.
// near is set when a cell holds a point within the tolerance.
int32_t SearchCandidates(const WeldGrid& grid, const GridCell* cells, uint32_t candidateCount, const Vec3& p,
                         const Vec3& n, bool& near) {
    // Each occupied candidate cell is searched once for its newest match.
    // Mostly one cell matches, and then it is the answer whatever the bucket
    // order.
    uint32_t matched[8];
    int32_t found[8];
    uint32_t matchCount = 0;
    for (uint32_t i = 0; i < candidateCount; ++i) {
        const int32_t head = CellHead(grid.cells, cells[i]);
        if (head < 0) continue;
        const int32_t match = FindInChain(grid, head, p, n, near);
        if (match < 0) continue;
        matched[matchCount] = i;
        found[matchCount++] = match;
    }
    if (matchCount == 0) return -1;
    return matchCount == 1 ? found[0] : FirstInBucketOrder(grid, cells, matched, found, matchCount);
}

// Stores p with normal n in its own cell, newest first; false (nothing
// stored) when there is no room.
bool StorePoint(WeldGrid& grid, const Vec3& p, const Vec3& n, uint32_t* index) {
    const int32_t stored = static_cast<int32_t>(grid.count);
    if (!MakeRoom(grid) || !PushEntry(grid.cells, CellOf(p), stored, &grid.next[stored])) return false;
    grid.points[stored] = p;
    grid.pointNormals[stored] = n;
    grid.count += 1;
    *index = static_cast<uint32_t>(stored);
    return true;
}

bool IsOwnPoint(const WeldGrid& grid, uint32_t vertex, int32_t point) {
    for (int32_t i = grid.newestOwn[vertex]; i >= 0; i = grid.olderOwn[i])
        if (i == point) return true;
    return false;
}

// Marks crowded every point of another vertex within the tolerance of p in
// the candidate cells; true when there was one.
bool MarkNearPointsCrowded(WeldGrid& grid, const GridCell* cells, uint32_t candidateCount, const Vec3& p,
                           uint32_t vertex) {
    bool marked = false;
    for (uint32_t c = 0; c < candidateCount; ++c)
        for (int32_t i = CellHead(grid.cells, cells[c]); i >= 0; i = grid.next[i]) {
            if (!WithinWeldTolerance(p, grid.points[i]) || IsOwnPoint(grid, vertex, i)) continue;
            SetBit(grid.crowdedPoints, i);
            marked = true;
        }
    return marked;
}

// Stores p as the newest point of vertex, crowded or not.
bool StoreOwnPoint(WeldGrid& grid, uint32_t vertex, const Vec3& p, const Vec3& n, bool crowded, uint32_t* index) {
    if (!StorePoint(grid, p, n, index)) return false;
    const int32_t stored = static_cast<int32_t>(*index);
    grid.olderOwn[stored] = grid.newestOwn[vertex];
    grid.newestOwn[vertex] = stored;
    if (crowded) {
        SetBit(grid.crowdedPoints, stored);
    } else {
        ClearBit(grid.crowdedPoints, stored);
    }
    return true;
}

// The cells round p and the best stored point among them; near tells whether
// any stored point lies near p at all.
struct CandidateSearch {
    GridCell cells[8];
    uint32_t cellCount;
    bool near;
    int32_t best;
};

CandidateSearch SearchAround(const WeldGrid& grid, const Vec3& p, const Vec3& n) {
    CandidateSearch search;
    search.cellCount = CandidateCells(p, search.cells);
    search.near = false;
    search.best = SearchCandidates(grid, search.cells, search.cellCount, p, n, search.near);
    return search;
}

}  // namespace

bool FindOrInsert(WeldGrid& grid, const Vec3& p, const Vec3& n, uint32_t* index) {
    const CandidateSearch search = SearchAround(grid, p, n);
    if (search.best >= 0) {
        *index = static_cast<uint32_t>(search.best);
        return true;
    }
    return StorePoint(grid, p, n, index);
}

bool StoreAlonePoint(WeldGrid& grid, uint32_t vertex, const Vec3& p, const Vec3& n, uint32_t* index) {
    return StoreOwnPoint(grid, vertex, p, n, false, index);
}

// A point of another vertex near p can come only from a store after a search
// of the candidate cells (a vertex alone stores only at its own position,
// where no other vertex's point is near). That search finds every point near
// p of the vertices before it, and each store marks the points it crowds, so
// a vertex whose newest point is not marked is alone. A vertex that took
// another's point has none of its own and is searched in full.
bool FindOrInsertNotAlone(WeldGrid& grid, uint32_t vertex, const Vec3& p, const Vec3& n, uint32_t* index) {
    const CandidateSearch search = SearchAround(grid, p, n);
    if (search.best >= 0) {
        *index = static_cast<uint32_t>(search.best);
        return true;
    }
    const bool crowded = search.near && MarkNearPointsCrowded(grid, search.cells, search.cellCount, p, vertex);
    return StoreOwnPoint(grid, vertex, p, n, crowded, index);
}

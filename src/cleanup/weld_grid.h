// WeldGrid: the stored points of the weld, found by grid cell
// (foundation/cell_grid.h).
//
// Which stored point a query welds to is defined over 512 buckets: the
// buckets of the candidate cells are searched in probe order, each once, and
// each bucket's chain (all points whose cell hashes to it) newest first. A
// fixed bucket count makes chains grow with the mesh, so the points are kept
// per exact cell instead (a CellTable) and the bucket walk is replayed over
// the candidate cells only: a point that matches lies in a candidate cell, so
// the first match of a bucket's chain is the newest match among the candidate
// cells hashing to that bucket.
#pragma once

#include <cstdint>

#include "foundation/bit_set.h"
#include "foundation/cell_grid.h"
#include "foundation/vec3.h"

// Two corners weld only when their face normals' dot product is above this.
constexpr double kWeldNormalLimit = -0.9;

struct WeldGrid {
    CellTable cells;        // per cell: its newest point
    int32_t* next;          // per stored point: next older point of its cell, -1 at the end
    Vec3* points;           // per stored point: its position
    Vec3* pointNormals;     // per stored point: normal of the triangle that stored it
    uint32_t count;         // stored points
    uint32_t capacity;      // room in next, points and pointNormals
    uint32_t maxPoints;     // the most points the grid is asked to hold
    uint32_t bucketCount;   // kCellBuckets: the buckets that decide the probe order
    // The points of each input vertex, for FindOrInsertByVertex (null when
    // the grid is made without input vertices).
    int32_t* newestOwn;        // per input vertex: its newest stored point, -1 before any
    int32_t* olderOwn;         // per stored point: next older point of the same input vertex
    uint64_t* crowdedPoints;   // per stored point: a point of another input vertex lies within tolerance
};

// An empty grid for at most maxPoints points. Its arrays start at a quarter
// of that (a closed mesh given one vertex per corner welds to about a sixth)
// and double as needed. With inputVertices > 0 it also keeps the points of
// each of that many input vertices, for FindOrInsertByVertex. False when the
// heap refuses: the grid then holds no blocks (FreeWeldGrid is still safe).
bool InitWeldGrid(WeldGrid& grid, uint32_t maxPoints, uint32_t inputVertices = 0);
void FreeWeldGrid(WeldGrid& grid);

// The index of the stored point p welds to, in *index; when none matches, p
// is stored with normal n and its new index written. False when p is to be
// stored and the heap refuses the room, or the grid already holds maxPoints:
// nothing was stored.
bool FindOrInsert(WeldGrid& grid, const Vec3& p, const Vec3& n, uint32_t* index);

// FindOrInsert for a corner of input vertex `vertex` at p, with the same
// answer. A vertex whose stored points have no point of another vertex
// within the tolerance is alone: every stored point a query at p can match
// is then one of its own, all at p and so in one cell, and the newest match
// among its own points is the answer without the candidate cells. The grid
// must be made with input vertices, and every call for one vertex give the
// same p.
inline bool FindOrInsertByVertex(WeldGrid& grid, uint32_t vertex, const Vec3& p, const Vec3& n, uint32_t* index);

// The two halves of FindOrInsertByVertex: a store for a vertex alone whose
// own points do not match, and the search of the candidate cells for any
// other vertex.
bool StoreAlonePoint(WeldGrid& grid, uint32_t vertex, const Vec3& p, const Vec3& n, uint32_t* index);
bool FindOrInsertNotAlone(WeldGrid& grid, uint32_t vertex, const Vec3& p, const Vec3& n, uint32_t* index);

// Inline: the common case, a later corner of a vertex alone, is a short
// walk over the vertex's own points.
inline bool FindOrInsertByVertex(WeldGrid& grid, uint32_t vertex, const Vec3& p, const Vec3& n, uint32_t* index) {
    const int32_t newest = grid.newestOwn[vertex];
    if (newest < 0 || TestBit(grid.crowdedPoints, newest)) return FindOrInsertNotAlone(grid, vertex, p, n, index);
    for (int32_t i = newest; i >= 0; i = grid.olderOwn[i])
        if (WithinWeldTolerance(p, grid.points[i]) && Dot(grid.pointNormals[i], n) > kWeldNormalLimit) {
            *index = static_cast<uint32_t>(i);
            return true;
        }
    return StoreAlonePoint(grid, vertex, p, n, index);
}

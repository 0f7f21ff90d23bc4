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
};

// An empty grid for at most maxPoints points. Its arrays start at a quarter
// of that (a closed mesh given one vertex per corner welds to about a sixth)
// and double as needed. False when the heap refuses: the grid then holds no
// blocks (FreeWeldGrid is still safe).
bool InitWeldGrid(WeldGrid& grid, uint32_t maxPoints);
void FreeWeldGrid(WeldGrid& grid);

// The index of the stored point p welds to, in *index; when none matches, p
// is stored with normal n and its new index written. False when p is to be
// stored and the heap refuses the room, or the grid already holds maxPoints:
// nothing was stored.
bool FindOrInsert(WeldGrid& grid, const Vec3& p, const Vec3& n, uint32_t* index);

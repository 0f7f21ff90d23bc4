// WeldGrid: the stored points of the weld, found by grid cell.
//
// Which stored point a query welds to is defined over 512 buckets: the
// buckets of the eight candidate cells are searched in probe order, each once,
// and each bucket's chain (all points whose cell hashes to it) newest first.
// A fixed bucket count makes chains grow with the mesh, so the points are kept
// per exact cell instead (an open-addressing table that grows with the number
// of cells) and the bucket walk is replayed over the candidate cells only: a
// point that matches lies in a candidate cell, so the first match of a bucket's
// chain is the newest match among the candidate cells hashing to that bucket.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"

// One occupied cell of the table: the cell triple and its newest point
// (head is -1 in an empty slot).
struct WeldCell {
    uint32_t x, y, z;
    int32_t head;
};

struct WeldGrid {
    WeldCell* cells;        // cellCapacity slots, a power of two
    uint32_t cellCapacity;
    uint32_t cellCount;
    int32_t* next;          // per stored point: next older point of its cell, -1 at the end
    Vec3* points;           // per stored point: its position
    Vec3* pointNormals;     // per stored point: normal of the triangle that stored it
    uint32_t count;         // stored points
    uint32_t bucketCount;   // 512: the buckets that decide the probe order
    double tolerance;       // 1e-6
    double cellSize;        // 5 * tolerance
    double minNormalDot;    // -0.9
};

// An empty grid with room for maxPoints points.
void InitWeldGrid(WeldGrid& grid, uint32_t maxPoints);
void FreeWeldGrid(WeldGrid& grid);

// A candidate cell of a query and its bucket among the 512.
struct ProbeCell {
    uint32_t x, y, z;
    uint32_t bucket;
};

// The point that the walk of `bucket`'s chain finds first for p with normal n:
// the newest matching point of the candidate cells in that bucket, or -1.
int32_t FindInBucket(const WeldGrid& grid, Vec3 p, Vec3 n, uint32_t bucket,
                     const ProbeCell* candidates, uint32_t candidateCount);

// The index of the stored point p welds to; when none matches, p is stored
// with normal n and its new index is returned.
uint32_t FindOrInsert(WeldGrid& grid, Vec3 p, Vec3 n);

// The error of a level of detail: a one-sided sampled distance from the
// level's surface to the full-detail surface, in percent of the diagonal of
// the full-detail bounding box. Points are sampled on the level's triangles
// (each centroid, plus a fixed budget spread by area along a low-discrepancy
// sequence, so the result is deterministic), and each point's nearest
// distance to the full-detail triangles is found through a bounding-volume
// hierarchy, which stays quick for points far from the surface (the coarsest
// levels) where a uniform grid would search many empty cells.
#pragma once

#include <cstdint>
#include <vector>

// The full-detail triangles in a tree of axis-aligned boxes.
struct SurfaceTree {
    struct Node {
        float lo[3], hi[3];
        uint32_t first, count; // leaf: its triangles in `order`; inner: count 0, children first and first + 1
    };
    const float* positions = nullptr;
    const uint32_t* indices = nullptr;
    std::vector<Node> nodes;
    std::vector<uint32_t> order; // triangle indices, leaf by leaf
    double diagonal = 0;         // of the bounding box of the triangles' vertices
};

// The arrays must outlive the tree.
SurfaceTree BuildSurfaceTree(const float* positions, const uint32_t* indices, uint32_t triangleCount);

// The distance from `point` to the nearest triangle of the tree (infinity
// for an empty one).
double NearestSurfaceDistance(const SurfaceTree& tree, const double point[3]);

// The largest sampled distance from the triangles `indices` (over the same
// vertex positions) to the tree's surface, in percent of its diagonal;
// 0 for an empty level or a zero diagonal.
double LevelErrorPercent(const SurfaceTree& full, const std::vector<uint32_t>& indices);

// Sampled distances between triangle surfaces: a bounding-volume hierarchy
// over a triangle list with the nearest distance from a point to its
// triangles, and deterministic sample points on a triangle list. The tree
// stays quick for points far from the surface (the coarse levels of a
// simplification), where a uniform grid would search many empty cells. The
// brevane tool's level error and the quality benchmark measure with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The triangles in a tree of axis-aligned boxes.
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

// The arrays must outlive the tree. With threads other than 1 (0: the cores)
// the subtrees of a large tree are built on several threads; the tree is the
// same node for node.
SurfaceTree BuildSurfaceTree(const float* positions, const uint32_t* indices, uint32_t triangleCount,
                             unsigned threads = 1);

// The distance from `point` to the nearest triangle of the tree (infinity
// for an empty one).
double NearestSurfaceDistance(const SurfaceTree& tree, const double point[3]);
// The same distance when it is above `bound`; otherwise some value at most
// `bound` (the search stops at the first triangle within it). The largest
// distance over many points needs only this, with the largest so far as the
// bound, and comes out exactly as with NearestSurfaceDistance. `hint` is a
// triangle tried first (UINT32_MAX: none); it is set to the triangle the
// search ended at, which for points in surface order is often near the next.
double NearestSurfaceDistanceAbove(const SurfaceTree& tree, const double point[3], double bound, uint32_t& hint);

// The nearest point of the tree's triangles: its distance (as
// NearestSurfaceDistance), its triangle and its place there, corner 0 +
// u (corner 1 - corner 0) + v (corner 2 - corner 0). An empty tree gives an
// infinite distance and triangle 0xFFFFFFFF.
struct NearestPoint {
    double distance;
    uint32_t triangle;
    double u, v;
};
NearestPoint NearestSurfacePoint(const SurfaceTree& tree, const double point[3]);

struct SurfaceSample {
    double point[3];
    uint32_t triangle; // the point is corner 0 + u (corner 1 - corner 0) + v (corner 2 - corner 0) of it
    double u, v;
    bool centroid; // a triangle's centroid, not one of the points spread by area
};

// Points on the triangles, triangle by triangle: each one's centroid, then
// its share of `spread` points placed by area along a low-discrepancy
// sequence (the R2 sequence). A running remainder carries the fractions of
// the shares over, so they add up to `spread` but for rounding; there are
// none when the total area is zero.
std::vector<SurfaceSample> SampleSurface(const float* positions, const uint32_t* indices, size_t triangleCount,
                                         uint32_t spread);

// The level error: exact on a case worked by hand, zero for full detail, and
// the tree's nearest-distance search equal to a search of every triangle.
#include <gtest/gtest.h>

#include <cmath>

#include "level_error.h"
#include "mesh_io.h"

namespace {

TEST(LevelError, FlatSquareOverAPyramid) {
    // Full detail: a unit square whose centre is lifted by h (4 triangles).
    // The level: the flat square (2 triangles over the corners). Its farthest
    // point from the pyramid is the centre, at 0.5h / sqrt(h^2 + 0.25).
    const float h = 0.1f;
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 0.5f, h};
    const std::vector<uint32_t> pyramid = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    const std::vector<uint32_t> square = {0, 1, 2, 0, 2, 3};
    SurfaceTree tree = BuildSurfaceTree(positions.data(), pyramid.data(), 4);
    EXPECT_NEAR(tree.diagonal, std::sqrt(2.0 + double(h) * h), 1e-7);
    const double exact = 100 * 0.5 * h / std::sqrt(double(h) * h + 0.25) / tree.diagonal;
    const double sampled = LevelErrorPercent(tree, square);
    EXPECT_LE(sampled, exact * (1 + 1e-9));
    EXPECT_GE(sampled, exact * 0.97) << "the samples come near the centre";
    EXPECT_LT(LevelErrorPercent(tree, pyramid), 1e-9) << "full detail lies on itself";
    EXPECT_EQ(LevelErrorPercent(tree, {}), 0.0);
}

TEST(LevelError, TreeSearchFindsTheNearestTriangle) {
    Mesh cow = ReadMesh(std::string(BREVANE_MESH_DIR) + "/cow.off");
    const uint32_t n = cow.TriangleCount();
    SurfaceTree tree = BuildSurfaceTree(cow.positions.data(), cow.indices.data(), n);
    // Each triangle alone, for the search over all of them.
    std::vector<SurfaceTree> single;
    for (uint32_t t = 0; t < n; ++t) single.push_back(BuildSurfaceTree(cow.positions.data(), &cow.indices[3 * t], 1));
    // Points near the surface (vertices pushed off it) and far outside.
    for (uint32_t i = 0; i < 60; ++i) {
        const uint32_t v = (i * 7919u) % cow.VertexCount();
        const double scale = i % 3 == 0 ? 2.0 : 0.01;
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = cow.positions[3 * v + k] + scale * tree.diagonal * std::sin(1.7 * i + 2.3 * k);
        double brute = INFINITY;
        for (const SurfaceTree& one : single) brute = std::min(brute, NearestSurfaceDistance(one, p));
        EXPECT_EQ(NearestSurfaceDistance(tree, p), brute) << "point " << i;
    }
}

} // namespace

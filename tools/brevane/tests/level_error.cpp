// The level error: exact on cases worked by hand in both directions (a lost
// half shows only from full detail), zero for full detail, the same for any
// thread count, and the tree's nearest-distance search equal to a search of
// every triangle, with or without a bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "level_error.h"
#include "mesh_io.h"

namespace {

TEST(LevelError, FlatSquareOverAPyramid) {
    // Full detail: a unit square whose centre is lifted by h (4 triangles).
    // The level: the flat square (2 triangles over the corners). Its farthest
    // point from the pyramid is the centre, at 0.5h / sqrt(h^2 + 0.25); the
    // pyramid's farthest from the square is the apex, at h.
    const float h = 0.1f;
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0.5f, 0.5f, h};
    const std::vector<uint32_t> pyramid = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    const std::vector<uint32_t> square = {0, 1, 2, 0, 2, 3};
    const FullDetailSurface full = BuildFullDetailSurface(positions.data(), 5, pyramid.data(), 4);
    const double diagonal = full.tree.diagonal;
    EXPECT_NEAR(diagonal, std::sqrt(2.0 + double(h) * h), 1e-7);
    const double exact = 100 * 0.5 * h / std::sqrt(double(h) * h + 0.25) / diagonal;
    const LevelError e = MeasureLevelError(full, square, 1);
    EXPECT_LE(e.toFull, exact * (1 + 1e-9));
    EXPECT_GE(e.toFull, exact * 0.97) << "the samples come near the centre";
    EXPECT_NEAR(e.fromFull, 100 * double(h) / diagonal, 1e-9) << "the apex is a sample";
    EXPECT_EQ(e.Larger(), e.fromFull);
    const LevelError self = MeasureLevelError(full, pyramid, 1);
    EXPECT_LT(self.Larger(), 1e-9) << "full detail lies on itself";
    EXPECT_EQ(MeasureLevelError(full, {}, 1).Larger(), 0.0);
}

TEST(LevelError, LostAreaShowsFromFullDetailOnly) {
    // A unit square of two triangles; the level keeps one. Every point of the
    // level lies on full detail, but the far corner is sqrt(2)/2 from it: half
    // the diagonal.
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<uint32_t> quad = {0, 1, 3, 1, 2, 3};
    const FullDetailSurface full = BuildFullDetailSurface(positions.data(), 4, quad.data(), 2);
    const LevelError e = MeasureLevelError(full, {0, 1, 3}, 2);
    EXPECT_EQ(e.toFull, 0.0);
    EXPECT_NEAR(e.fromFull, 50.0, 1e-9);
    EXPECT_NEAR(e.Larger(), 50.0, 1e-9);
}

TEST(LevelError, SameForAnyThreadCountWithProgressToTheEnd) {
    Mesh cow = ReadMesh(std::string(BREVANE_MESH_DIR) + "/cow.off");
    const FullDetailSurface full =
        BuildFullDetailSurface(cow.positions.data(), cow.VertexCount(), cow.indices.data(), cow.TriangleCount());
    // A level that drops every third triangle and moves nothing.
    std::vector<uint32_t> level;
    for (uint32_t t = 0; t < cow.TriangleCount(); ++t)
        if (t % 3 != 0) level.insert(level.end(), &cow.indices[3 * t], &cow.indices[3 * t] + 3);
    std::vector<double> fractions;
    const LevelError one = MeasureLevelError(full, level, 1, [&](double f) {
        fractions.push_back(f);
        return true;
    });
    EXPECT_GT(one.fromFull, 0.0);
    EXPECT_LT(one.toFull, 1e-9);
    ASSERT_FALSE(fractions.empty());
    for (size_t i = 1; i < fractions.size(); ++i) EXPECT_LE(fractions[i - 1], fractions[i]);
    EXPECT_EQ(fractions.back(), 1.0);
    for (unsigned threads : {0u, 2u, 3u, 8u}) {
        // The full-detail side built on two threads is the same as well.
        const FullDetailSurface built = BuildFullDetailSurface(cow.positions.data(), cow.VertexCount(),
                                                               cow.indices.data(), cow.TriangleCount(), threads);
        EXPECT_EQ(built.points, full.points) << threads;
        EXPECT_EQ(built.tree.order, full.tree.order) << threads;
        EXPECT_EQ(built.tree.diagonal, full.tree.diagonal) << threads;
        const LevelError many = MeasureLevelError(built, level, threads);
        EXPECT_EQ(many.toFull, one.toFull) << threads;
        EXPECT_EQ(many.fromFull, one.fromFull) << threads;
    }
    // A progress that says stop ends the measuring at its first report.
    size_t reports = 0;
    MeasureLevelError(full, level, 1, [&](double) { return ++reports < 1; });
    EXPECT_EQ(reports, 2u) << "one report per direction";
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
        // With a bound: exact above it, at most the bound otherwise.
        for (double bound : {0.0, brute * 0.5, brute, brute * 2}) {
            uint32_t hint = i * 31u % n;
            const double above = NearestSurfaceDistanceAbove(tree, p, bound, hint);
            if (brute > bound) EXPECT_EQ(above, brute) << "point " << i << ", bound " << bound;
            else EXPECT_LE(above, bound) << "point " << i << ", bound " << bound;
        }
    }
}

} // namespace

// A tree large enough to be built on several threads is the same node for
// node and in the same triangle order as the one built on one, and so is the
// largest distance measured with it.
TEST(LevelError, LargeTreeIsTheSameOnAnyThreadCount) {
    // A wavy 200 x 200 grid of quads: 80,000 triangles, with boxes that
    // overlap and centres that tie along the rows.
    const uint32_t n = 200;
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i <= n; ++i)
        for (uint32_t j = 0; j <= n; ++j)
            positions.insert(positions.end(), {float(j), float(i), float(std::sin(0.1 * i) * std::cos(0.13 * j))});
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    const uint32_t triangles = uint32_t(indices.size() / 3);
    const SurfaceTree one = BuildSurfaceTree(positions.data(), indices.data(), triangles, 1);
    ASSERT_GT(one.nodes.size(), 2u * triangles / 4 - 1);
    for (unsigned threads : {0u, 2u, 3u, 16u}) {
        SCOPED_TRACE(threads);
        const SurfaceTree many = BuildSurfaceTree(positions.data(), indices.data(), triangles, threads);
        EXPECT_EQ(many.order, one.order);
        ASSERT_EQ(many.nodes.size(), one.nodes.size());
        size_t differing = 0;
        for (size_t k = 0; k < one.nodes.size(); ++k) {
            const SurfaceTree::Node &a = one.nodes[k], &b = many.nodes[k];
            differing += a.first != b.first || a.count != b.count || !std::equal(a.lo, a.lo + 3, b.lo) ||
                         !std::equal(a.hi, a.hi + 3, b.hi);
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(many.diagonal, one.diagonal);
    }
    // Every triangle is in exactly one leaf.
    std::vector<uint32_t> seen(triangles, 0);
    for (const SurfaceTree::Node& node : one.nodes)
        for (uint32_t i = node.first; node.count > 0 && i < node.first + node.count; ++i) ++seen[one.order[i]];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1u), std::ptrdiff_t(triangles));
}

// TriMap records: the links an interior half-edge's index implies, boundary
// loop links, liveness, and the queries.
#include <gtest/gtest.h>

#include "trimap/check_trimap.h"
#include "trimap_fixtures.h"

namespace {

TEST(TriMapLinks, InteriorLinksFollowTheIndexAndBoundaryLinksTheTable) {
    TestMesh grid = MakeGrid(2);
    BuiltTriMap t(grid);
    ASSERT_TRUE(t.built);
    const TriMap& m = t.m;
    for (int32_t f = 0; f < m.faceCount; ++f) {
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t h = 3 * f + k;
            EXPECT_EQ(Next(m, h), 3 * f + (k + 1) % 3);
            EXPECT_EQ(Prev(m, h), 3 * f + (k + 2) % 3);
            EXPECT_EQ(FaceOf(m, h), f);
            EXPECT_EQ(HeadOf(m, h), static_cast<int32_t>(grid.indices[h]));
        }
    }
    // Eight border edges, one loop of boundary half-edges linked both ways.
    ASSERT_EQ(m.halfEdgeCount, 3 * m.faceCount + 8);
    for (int32_t b = 3 * m.faceCount; b < m.halfEdgeCount; ++b) {
        EXPECT_EQ(FaceOf(m, b), -1);
        EXPECT_EQ(Prev(m, Next(m, b)), b);
        EXPECT_EQ(HeadOf(m, Twin(m, Next(m, b))), HeadOf(m, b));
    }
    int32_t steps = 0;
    for (int32_t b = Next(m, 3 * m.faceCount); b != 3 * m.faceCount && steps < 20; b = Next(m, b)) ++steps;
    EXPECT_EQ(steps, 7);
}

TEST(TriMapLinks, ABoundaryHalfEdgeLivesWithTheFaceAcrossIt) {
    TestMesh grid = MakeGrid(1);
    BuiltTriMap t(grid);
    ASSERT_TRUE(t.built);
    TriMap& m = t.m;
    const int32_t b = 3 * m.faceCount;
    const int32_t across = FaceOf(m, Twin(m, b));
    EXPECT_TRUE(IsLiveHalfEdge(m, b));
    ClearBit(m.liveFaces, across);
    EXPECT_FALSE(IsLiveHalfEdge(m, b));
    EXPECT_FALSE(IsLiveHalfEdge(m, Twin(m, b)));
    EXPECT_TRUE(IsLiveHalfEdge(m, 3 * (1 - across)));
    SetBit(m.liveFaces, across);
}

TEST(TriMapQueries, FindHalfEdgeAndBoundaryFaces) {
    // A closed octahedron: no face touches a boundary.
    TestMesh octa;
    octa.positions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    octa.indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    BuiltTriMap closed(octa);
    ASSERT_TRUE(closed.built);
    for (int32_t f = 0; f < 8; ++f) EXPECT_FALSE(IsBoundaryFace(closed.m, f));

    const int32_t h = FindHalfEdge(closed.m, 0, 2);
    EXPECT_EQ(h, 1);  // triangle 0 runs 0 -> 2 with its half-edge 3t + 1
    EXPECT_EQ(FindHalfEdge(closed.m, 2, 0), Twin(closed.m, h));
    EXPECT_EQ(FindHalfEdge(closed.m, 0, 1), -1);  // opposite vertices share no edge
    ClearBit(closed.m.liveFaces, 0);
    EXPECT_EQ(FindHalfEdge(closed.m, 0, 2), -1);  // never a half-edge taken out
    SetBit(closed.m.liveFaces, 0);

    TestMesh grid = MakeGrid(3);
    BuiltTriMap open(grid);
    ASSERT_TRUE(open.built);
    // Triangle (a, b, d) of quad (i, j) touches the border when i = 0 or
    // j = 2, triangle (a, d, c) when i = 2 or j = 0.
    for (int32_t q = 0; q < 9; ++q) {
        int32_t i = q / 3, j = q % 3;
        EXPECT_EQ(IsBoundaryFace(open.m, 2 * q), i == 0 || j == 2) << q;
        EXPECT_EQ(IsBoundaryFace(open.m, 2 * q + 1), i == 2 || j == 0) << q;
    }
    EXPECT_FALSE(IsBoundaryFace(open.m, 8));
    EXPECT_FALSE(IsBoundaryFace(open.m, 9));
}

TEST(TriMapQueries, DestroyLeavesAnEmptyTriMapThatBuildsAgain) {
    TestMesh grid = MakeGrid(2);
    BuiltTriMap t(grid);
    ASSERT_TRUE(t.built);
    DestroyTriMap(t.m);
    EXPECT_EQ(t.m.vertexCount + t.m.faceCount + t.m.halfEdgeCount, 0);
    EXPECT_EQ(t.m.halfEdges, nullptr);
    EXPECT_EQ(CheckTriMap(t.m, nullptr), nullptr);
    EXPECT_EQ(BuildTriMap(t.m, grid.VertexCount(), grid.positions.data(), grid.TriangleCount(), grid.indices.data()), TriMapBuild::kBuilt);
    EXPECT_EQ(CheckTriMap(t.m, nullptr), nullptr);
}

}  // namespace

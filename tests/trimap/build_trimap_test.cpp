// BuildTriMap: numbering, boundary loops, rejected input, and equality with
// the literal sorted-map build on shuffled meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "brevane.h"
#include "literal_build.h"
#include "trimap/check_trimap.h"
#include "trimap_fixtures.h"

namespace {

TestMesh Fixture(std::vector<Vec3> positions, std::vector<uint32_t> indices) {
    TestMesh f;
    f.positions = std::move(positions);
    f.indices = std::move(indices);
    return f;
}

TEST(BuildTriMap, SelfCheck) { EXPECT_EQ(Brevane_TestTriMapBasic(), 1); }

TEST(BuildTriMap, NumberingAndBoundaryLoops) {
    TestMesh square = Fixture({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    BuiltTriMap t(square);
    ASSERT_TRUE(t.built);
    const TriMap& m = t.m;
    ASSERT_EQ(m.halfEdges.count, 10);
    for (int32_t f = 0; f < 2; ++f) {
        EXPECT_EQ(m.faceSlots[f], &m.halfEdges[3 * f]);
        for (int32_t k = 0; k < 3; ++k) {
            const HalfEdge& h = m.halfEdges[3 * f + k];
            EXPECT_EQ(VertexIndexOf(m, h.vertex), static_cast<int32_t>(square.indices[3 * f + k]));
            EXPECT_EQ(h.next, &m.halfEdges[3 * f + (k + 1) % 3]);
        }
    }
    // The diagonal: 2 -> 0 is half-edge 0 (face 0, corner 0), 0 -> 2 is 4.
    HalfEdge* diagonal = FindHalfEdge(m, 2, 0);
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(HalfEdgeIndex(m, diagonal), 0);
    EXPECT_EQ(HalfEdgeIndex(m, diagonal->twin), 4);
    // Boundary half-edges come from 6 on, in the order of the interior
    // half-edges they are twinned with.
    std::vector<int32_t> twinned;
    for (int32_t i = 6; i < 10; ++i) {
        EXPECT_EQ(m.halfEdges[i].face, nullptr);
        twinned.push_back(HalfEdgeIndex(m, m.halfEdges[i].twin));
    }
    EXPECT_EQ(twinned, (std::vector<int32_t>{1, 2, 3, 5}));
    // One boundary loop of four, running against the faces.
    const HalfEdge* b = &m.halfEdges[6];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b->face, nullptr);
        EXPECT_EQ(b->next->twin->vertex, b->vertex);
        b = b->next;
    }
    EXPECT_EQ(b, &m.halfEdges[6]);
    // Slots hold the half-edge of the highest triangle using the vertex.
    EXPECT_EQ(m.vertexSlots[0], &m.halfEdges[3]);
    EXPECT_EQ(m.vertexSlots[1], &m.halfEdges[1]);
    EXPECT_EQ(m.vertexSlots[2], &m.halfEdges[4]);
    EXPECT_EQ(m.vertexSlots[3], &m.halfEdges[5]);
    EXPECT_EQ(CheckTriMap(m, nullptr), nullptr);

    TestMesh tetra = Fixture({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});
    BuiltTriMap closed(tetra);
    ASSERT_TRUE(closed.built);
    EXPECT_EQ(closed.m.halfEdgeList.count, 12);
    EXPECT_EQ(CheckTriMap(closed.m, nullptr), nullptr);
}

// Input outside the contract is rejected and leaves an empty TriMap, which
// a later build can still fill.
TEST(BuildTriMap, RejectsInputOutsideTheContract) {
    const std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    struct Case {
        const char* what;
        std::vector<uint32_t> indices;
        uint32_t vertexCount;
    };
    const Case cases[] = {
        {"repeated vertex", {0, 1, 1}, 3},
        {"directed edge used twice", {0, 1, 2, 0, 1, 3}, 4},
        {"edge with three uses", {0, 1, 2, 1, 0, 3, 1, 0, 4}, 5},
        {"duplicate triangle", {0, 1, 2, 0, 1, 2}, 3},
        {"unused vertex", {0, 1, 2}, 4},
        {"index out of range", {0, 1, 5}, 5},
        {"huge index", {0, 1, 0xffffffffu}, 3},
    };
    for (const Case& c : cases) {
        TriMap m;
        InitTriMap(m, 1, 1);
        EXPECT_FALSE(BuildTriMap(m, c.vertexCount, p.data(), static_cast<uint32_t>(c.indices.size() / 3),
                                 c.indices.data()))
            << c.what;
        EXPECT_EQ(m.vertexSlots.count + m.halfEdges.count + m.faceSlots.count + m.positions.count, 0) << c.what;
        EXPECT_EQ(m.vertexList.count + m.halfEdgeList.count + m.faceList.count, 0) << c.what;
        EXPECT_EQ(m.halfEdgeList.head, -1) << c.what;
        EXPECT_EQ(CheckTriMap(m, nullptr), nullptr) << c.what;
        const uint32_t valid[3] = {0, 1, 2};
        EXPECT_TRUE(BuildTriMap(m, 3, p.data(), 1, valid)) << c.what;
        EXPECT_EQ(m.halfEdgeList.count, 6) << c.what;
        EXPECT_EQ(CheckTriMap(m, nullptr), nullptr) << c.what;
        DestroyTriMap(m);
    }
    // Counts beyond what the arrays can index are refused before any index is read.
    TriMap huge;
    InitTriMap(huge, 3, 1);
    const uint32_t one[3] = {0, 1, 2};
    EXPECT_FALSE(BuildTriMap(huge, 3, p.data(), 0x7fffffffu / 6 + 1, one));
    EXPECT_EQ(huge.halfEdges.count + huge.faceSlots.count + huge.vertexSlots.count, 0);
    DestroyTriMap(huge);
    TriMap empty;
    InitTriMap(empty, 0, 0);
    EXPECT_TRUE(BuildTriMap(empty, 0, nullptr, 0, nullptr));
    EXPECT_EQ(CheckTriMap(empty, nullptr), nullptr);
    DestroyTriMap(empty);
}

// Two fans meeting at one vertex are inside the contract: accepted, and
// every walk closes, each fan on its own.
TEST(BuildTriMap, VertexSharedByTwoFans) {
    TestMesh bowtie = Fixture({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {0, 1, 2, 0, 3, 4});
    BuiltTriMap t(bowtie);
    ASSERT_TRUE(t.built);
    EXPECT_EQ(t.m.halfEdgeList.count, 12);
    EXPECT_EQ(CheckTriMap(t.m, nullptr), nullptr);
}

// Renumbers the vertices and reorders the triangles and their corners.
TestMesh Shuffled(const TestMesh& f, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> vertexOrder(f.VertexCount()), triangleOrder(f.TriangleCount());
    for (uint32_t i = 0; i < vertexOrder.size(); ++i) vertexOrder[i] = i;
    for (uint32_t i = 0; i < triangleOrder.size(); ++i) triangleOrder[i] = i;
    std::shuffle(vertexOrder.begin(), vertexOrder.end(), rng);
    std::shuffle(triangleOrder.begin(), triangleOrder.end(), rng);
    TestMesh s;
    s.positions.resize(f.positions.size());
    for (uint32_t i = 0; i < vertexOrder.size(); ++i) s.positions[vertexOrder[i]] = f.positions[i];
    for (uint32_t t : triangleOrder) {
        uint32_t rotation = rng() % 3;
        for (uint32_t k = 0; k < 3; ++k) s.indices.push_back(vertexOrder[f.indices[3 * t + (k + rotation) % 3]]);
    }
    return s;
}

TEST(BuildTriMap, SameAsLiteralBuildOnShuffledMeshes) {
    // The bow-tie's boundary loop passes its shared vertex twice, once per fan.
    std::vector<TestMesh> meshes = {
        MakeGrid(9), MakeTorus(12, 7),
        MeshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {0, 1, 2, 0, 3, 4})};
    TestMesh holes;
    if (ReadOff(MeshPath("holes.off"), holes)) meshes.push_back(holes);
    for (const TestMesh& original : meshes) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            TestMesh f = Shuffled(original, seed);
            BuiltTriMap fast(f);
            ASSERT_TRUE(fast.built);
            TriMap literal;
            InitTriMap(literal, f.VertexCount(), f.TriangleCount());
            LiteralBuildTriMap(literal, f.VertexCount(), f.positions.data(), f.TriangleCount(), f.indices.data());
            EXPECT_TRUE(SameTriMap(Snapshot(fast.m), Snapshot(literal)));
            EXPECT_EQ(CheckTriMap(fast.m, nullptr), nullptr);
            DestroyTriMap(literal);
        }
    }
}

}  // namespace

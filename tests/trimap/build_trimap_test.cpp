// BuildTriMap: numbering, boundary loops, rejected input, and equality with
// the literal sorted-map build on shuffled meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "brevane.h"
#include "cleanup/cleanup_fixtures.h"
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
    ASSERT_EQ(m.halfEdgeCount, 10);
    for (int32_t f = 0; f < 2; ++f) {
        EXPECT_EQ(FaceSlot(m, f), 3 * f);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(HeadOf(m, 3 * f + k), static_cast<int32_t>(square.indices[3 * f + k]));
    }
    // The diagonal: 2 -> 0 is half-edge 0 (face 0, corner 0), 0 -> 2 is 4.
    const int32_t diagonal = FindHalfEdge(m, 2, 0);
    EXPECT_EQ(diagonal, 0);
    EXPECT_EQ(Twin(m, diagonal), 4);
    // Boundary half-edges come from 6 on, in the order of the interior
    // half-edges they are twinned with.
    std::vector<int32_t> twinned;
    for (int32_t i = 6; i < 10; ++i) {
        EXPECT_FALSE(HasFace(m, i));
        twinned.push_back(Twin(m, i));
    }
    EXPECT_EQ(twinned, (std::vector<int32_t>{1, 2, 3, 5}));
    // One boundary loop of four, running against the faces.
    int32_t b = 6;
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(HasFace(m, b));
        EXPECT_EQ(HeadOf(m, Twin(m, Next(m, b))), HeadOf(m, b));
        b = Next(m, b);
    }
    EXPECT_EQ(b, 6);
    // Slots hold the half-edge of the highest triangle using the vertex.
    EXPECT_EQ(m.vertexSlots[0], 3);
    EXPECT_EQ(m.vertexSlots[1], 1);
    EXPECT_EQ(m.vertexSlots[2], 4);
    EXPECT_EQ(m.vertexSlots[3], 5);
    EXPECT_EQ(CheckTriMap(m, nullptr), nullptr);

    TestMesh tetra = Fixture({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});
    BuiltTriMap closed(tetra);
    ASSERT_TRUE(closed.built);
    EXPECT_EQ(closed.m.halfEdgeCount, 12);
    EXPECT_EQ(closed.m.liveHalfEdgeCount, 12);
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
    // A TriMap that held a mesh before, so that a refusal must also drop that.
    TestMesh square = Fixture({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    for (const Case& c : cases) {
        BuiltTriMap t(square);
        TriMap& m = t.m;
        EXPECT_EQ(BuildTriMap(m, c.vertexCount, p.data(), static_cast<uint32_t>(c.indices.size() / 3),
                              c.indices.data()),
                  TriMapBuild::kRefused)
            << c.what;
        EXPECT_EQ(m.vertexCount + m.halfEdgeCount + m.faceCount, 0) << c.what;
        EXPECT_EQ(m.liveVertexCount + m.liveHalfEdgeCount + m.liveFaceCount, 0) << c.what;
        EXPECT_EQ(m.halfEdges, nullptr) << c.what;
        EXPECT_EQ(CheckTriMap(m, nullptr), nullptr) << c.what;
        const uint32_t valid[3] = {0, 1, 2};
        EXPECT_EQ(BuildTriMap(m, 3, p.data(), 1, valid), TriMapBuild::kBuilt) << c.what;
        EXPECT_EQ(m.liveHalfEdgeCount, 6) << c.what;
        EXPECT_EQ(CheckTriMap(m, nullptr), nullptr) << c.what;
    }
    // Counts beyond what the arrays can index are refused before any index is read.
    TriMap huge;
    InitTriMap(huge);
    const uint32_t one[3] = {0, 1, 2};
    EXPECT_EQ(BuildTriMap(huge, 3, p.data(), 0x7fffffffu / 6 + 1, one), TriMapBuild::kRefused);
    EXPECT_EQ(huge.halfEdgeCount + huge.faceCount + huge.vertexCount, 0);
    DestroyTriMap(huge);
    TriMap empty;
    InitTriMap(empty);
    EXPECT_EQ(BuildTriMap(empty, 0, nullptr, 0, nullptr), TriMapBuild::kBuilt);
    EXPECT_EQ(CheckTriMap(empty, nullptr), nullptr);
    DestroyTriMap(empty);
}

// Two fans meeting at one vertex are inside the contract: accepted, and
// every walk closes, each fan on its own.
TEST(BuildTriMap, VertexSharedByTwoFans) {
    TestMesh bowtie = Fixture({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {0, 1, 2, 0, 3, 4});
    BuiltTriMap t(bowtie);
    ASSERT_TRUE(t.built);
    EXPECT_EQ(t.m.liveHalfEdgeCount, 12);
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
            LiteralBuildTriMap(literal, f.VertexCount(), f.positions.data(), f.TriangleCount(), f.indices.data());
            EXPECT_TRUE(SameTriMap(Snapshot(fast.m), Snapshot(literal)));
            EXPECT_EQ(CheckTriMap(fast.m, nullptr), nullptr);
            DestroyTriMap(literal);
        }
    }
}

// Whether a triangle list is inside the build's contract, by plain sets:
// indices in range, no triangle repeating a vertex, every directed edge
// once, every vertex used.
bool InsideTheContract(const TestMesh& f) {
    const uint32_t V = f.VertexCount();
    std::set<std::pair<uint32_t, uint32_t>> directed;
    std::set<uint32_t> used;
    for (uint32_t t = 0; t < f.TriangleCount(); ++t) {
        const uint32_t* c = &f.indices[3 * t];
        for (int k = 0; k < 3; ++k) {
            if (c[k] >= V || c[k] == c[(k + 1) % 3]) return false;
            if (!directed.insert({c[k], c[(k + 1) % 3]}).second) return false;
            used.insert(c[k]);
        }
    }
    return used.size() == V;
}

// The cleaned shared meshes, reproducers and broken grids give the literal
// build's TriMap; the raw broken grids, full of repeated and flipped faces,
// are refused exactly when the plain sets find them outside the contract.
TEST(BuildTriMap, SameAsLiteralBuildOnCleanedRealAndBrokenMeshes) {
    std::vector<std::pair<std::string, TestMesh>> raw;
    for (const char* name : {"bunny00.off", "bear.off", "fandisk.off", "holes.off", "lion.off", "man.off"}) {
        TestMesh m;
        ASSERT_TRUE(ReadOff(MeshPath(name), m)) << name;
        raw.push_back({name, m});
    }
    TestMesh degenerate;
    ASSERT_TRUE(ReadOff(std::string(BREVANE_SOURCE_DIR) + "/tests/progressive/repeated_index/degen_level.off",
                        degenerate));
    raw.push_back({"degen_level.off", degenerate});
    for (uint32_t seed = 1; seed <= 4; ++seed) raw.push_back({"broken grid " + std::to_string(seed), MakeBrokenGrid(seed, 15)});
    raw.push_back({"tangle", MakeTangle(7, 25, 200)});
    int refused = 0;
    for (auto& [name, mesh] : raw) {
        BuiltTriMap asGiven(mesh);
        EXPECT_EQ(asGiven.built, InsideTheContract(mesh)) << name;
        refused += asGiven.built ? 0 : 1;
        const TestMesh cleaned = Clean(mesh).mesh;
        BuiltTriMap fast(cleaned);
        ASSERT_TRUE(fast.built) << name;
        TriMap literal;
        LiteralBuildTriMap(literal, cleaned.VertexCount(), cleaned.positions.data(), cleaned.TriangleCount(),
                           cleaned.indices.data());
        EXPECT_TRUE(SameTriMap(Snapshot(fast.m), Snapshot(literal))) << name;
        EXPECT_EQ(CheckTriMap(fast.m, nullptr), nullptr) << name;
        DestroyTriMap(literal);
    }
    EXPECT_GE(refused, 5);
}

}  // namespace

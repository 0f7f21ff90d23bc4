#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "brevane.h"
#include "cleanup/cleanup_mesh.h"
#include "cleanup/remove_degenerates.h"
#include "cleanup_fixtures.h"

namespace {

std::vector<uint32_t> Identity(uint32_t n) {
    std::vector<uint32_t> v(n);
    std::iota(v.begin(), v.end(), 0u);
    return v;
}

// Twelve outward triangles of the unit cube, one vertex per corner.
TestMesh CubeSoup() {
    const Vec3 p[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const uint32_t quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    TestMesh m;
    for (const auto& q : quads) {
        for (uint32_t c : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
            m.positions.push_back(p[c]);
            m.indices.push_back(m.VertexCount() - 1);
        }
    }
    return m;
}

TEST(CleanupMesh, CubeSoupWeldsToEightVertices) {
    CleanedMesh c = Clean(CubeSoup());
    EXPECT_EQ(c.mesh.positions.size(), 8u);
    EXPECT_EQ(c.mesh.indices.size(), 36u);
    EXPECT_EQ(c.sources, Identity(12));
    EXPECT_EQ(c.removedAt, -1);
    EXPECT_EQ(ContractViolation(8, 12, c.mesh.indices.data()), "");
}

TEST(CleanupMesh, PerpendicularTrianglesSharingAnEdgeTheSameWayAreSplit) {
    CleanedMesh c = Clean(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(c.mesh.positions.size(), 6u);
    EXPECT_EQ(c.mesh.indices, (std::vector<uint32_t>{4, 5, 2, 0, 1, 3}));
    // Coplanar with opposite normals: welding already keeps them apart.
    CleanedMesh apart =
        Clean(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}}, {0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(apart.mesh.positions.size(), 6u);
    EXPECT_EQ(apart.mesh.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
}

TEST(CleanupMesh, DegenerateFirstTriangleIsReplacedByTheLast) {
    TestMesh cube = CubeSoup();
    cube.positions[1] = cube.positions[0];  // corners 0 and 1 of triangle 0 coincide
    CleanedMesh c = Clean(cube);
    ASSERT_EQ(c.mesh.indices.size(), 33u);
    EXPECT_EQ(c.sources[0], 11u);
    EXPECT_EQ(c.sources[11], 0u);
    EXPECT_EQ(c.removedAt, 11);
}

TEST(CleanupMesh, OutsideTheContract) {
    // An index beyond the vertices: removed as degenerate, into the tail.
    CleanedMesh bad = Clean(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3, 0, 1, 2}));
    EXPECT_EQ(bad.mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(bad.sources, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(bad.removedAt, 1);
    // Every triangle lost: nothing left, the whole map in the removed tail.
    CleanedMesh lost = Clean(MeshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2, 2, 1, 0}));
    EXPECT_TRUE(lost.mesh.positions.empty());
    EXPECT_TRUE(lost.mesh.indices.empty());
    EXPECT_EQ(lost.removedAt, 0);
    // Null arrays with counts: an empty mesh, whose map still names every
    // input triangle, all of them removed.
    MeshData m;
    std::memset(&m, 0, sizeof m);
    m.vertexCount = 5;
    m.triangleCount = 3;
    SourceMap map = {nullptr, nullptr};
    EXPECT_TRUE(CleanupMesh(m, map));
    EXPECT_EQ(m.vertexCount, 0u);
    EXPECT_EQ(m.triangleCount, 0u);
    ASSERT_NE(map.sources, nullptr);
    EXPECT_EQ(map.removed, map.sources);
    EXPECT_EQ(std::vector<uint32_t>(map.sources, map.sources + 3), (std::vector<uint32_t>{0, 1, 2}));
    std::free(map.sources);
    ReleaseMeshData(m);
}

// Which triangles each degenerate rule removes: beside a reference triangle,
// one more triangle of the case. The quality mode's rule removes only a
// repeated index (after the weld) and an area that is zero within rounding;
// the default one also every thin triangle.
TEST(CleanupMesh, ThinTrianglesStayUnderTheTrulyDegenerateRule) {
    struct Case {
        const char* what;
        Vec3 apex;     // third corner of the case's triangle over (0, 0, 0) - (100, 0, 0)
        bool removed;  // by the truly degenerate rule; the default rule removes every case
    };
    const Case cases[] = {
        {"a sliver of 1e-4 radians", {50, 5e-3, 0}, false},
        {"a sliver of 1e-7 radians", {50, 5e-6, 0}, false},
        {"collinear", {50, 0, 0}, true},
        {"an apex on an end point, within the weld", {100, 1e-7, 0}, true},
        {"an edge of 1.5e-6, longer than the weld", {100, 1.5e-6, 0}, false},
    };
    for (const Case& c : cases) {
        const TestMesh input = MeshOf({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, c.apex}, {0, 1, 2, 1, 0, 3});
        const CleanedMesh truly = Clean(input, false, true), usual = Clean(input);
        EXPECT_EQ(truly.mesh.TriangleCount(), c.removed ? 1u : 2u) << c.what;
        EXPECT_EQ(truly.removedAt, c.removed ? 1 : -1) << c.what;
        EXPECT_EQ(usual.mesh.TriangleCount(), 1u) << c.what;
        EXPECT_EQ(usual.sources[0], 0u) << c.what;
    }
}

// ---- The export -----------------------------------------------------------

// A cube soup whose triangle 0 is degenerate, with tags and every attribute
// set to values that name their triangle and corner.
TestMesh TaggedCube() {
    TestMesh m = CubeSoup();
    m.positions[1] = m.positions[0];
    for (uint32_t t = 0; t < 12; ++t) {
        m.tags.push_back(100 + static_cast<int32_t>(t));
        for (int k = 0; k < 3; ++k) {
            float v = static_cast<float>(t) + 0.25f * static_cast<float>(k);
            m.normals.insert(m.normals.end(), {v, -v, 0.0f});  // deliberately not the face normals
            m.uv.insert(m.uv.end(), {v, 1});
            m.uv2.insert(m.uv2.end(), {v, 2});
            m.colors.insert(m.colors.end(), {v, 3, 4, 5});
        }
    }
    return m;
}

TEST(CleanupGeometry, TagsAndAttributesFollowTheirTriangles) {
    TestMesh host = TaggedCube();
    MeshDesc desc = LibraryDesc(host);
    const TestMesh::Floats& in = host.floats;
    int32_t* hostTags = desc.triangleTags;
    TriangleSourceMap map = {nullptr, nullptr};
    Brevane_CleanupGeometry(&desc, &map);

    ASSERT_EQ(desc.triangleCount, 11u);
    EXPECT_EQ(desc.vertexCount, 8u);  // host normals do not split the weld
    ASSERT_EQ(map.removed, map.sources + 11);
    EXPECT_EQ(map.removed[0], 0u);
    EXPECT_NE(desc.triangleTags, hostTags);
    for (uint32_t i = 0; i < desc.triangleCount; ++i) {
        const uint32_t s = map.sources[i];
        EXPECT_EQ(desc.triangleTags[i], 100 + static_cast<int32_t>(s));
        EXPECT_EQ(std::memcmp(desc.normals + 9 * i, &in.normals[9 * s], 9 * sizeof(float)), 0) << i;
        EXPECT_EQ(std::memcmp(desc.uv + 6 * i, &in.uv[6 * s], 6 * sizeof(float)), 0) << i;
        EXPECT_EQ(std::memcmp(desc.uv2 + 6 * i, &in.uv2[6 * s], 6 * sizeof(float)), 0) << i;
        EXPECT_EQ(std::memcmp(desc.colors + 12 * i, &in.colors[12 * s], 12 * sizeof(float)), 0) << i;
        // The corner positions are those of the source triangle.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::memcmp(desc.positions + 3 * desc.indices[3 * i + k],
                                  &in.positions[3 * host.indices[3 * s + k]], 3 * sizeof(float)),
                      0);
    }
    Brevane_Deallocate(hostTags);  // the host's tag block stays the host's
    Brevane_DestroyMeshDesc(&desc);
    Brevane_Deallocate(map.sources);
}

TEST(CleanupGeometry, AbsentArraysAndEmptyInput) {
    TestMesh host = CubeSoup();
    MeshDesc desc = LibraryDesc(host);
    TriangleSourceMap map = {nullptr, nullptr};
    Brevane_CleanupGeometry(&desc, &map);
    ASSERT_EQ(desc.triangleCount, 12u);
    EXPECT_EQ(std::vector<int32_t>(desc.triangleTags, desc.triangleTags + 12), std::vector<int32_t>(12, 0));
    EXPECT_EQ(desc.normals, nullptr);
    EXPECT_EQ(desc.uv, nullptr);
    EXPECT_EQ(desc.colors, nullptr);
    EXPECT_EQ(map.removed, nullptr);
    Brevane_DestroyMeshDesc(&desc);
    Brevane_Deallocate(map.sources);

    // Null positions or indices with counts: taken as an empty mesh. The map
    // has one entry per input triangle, all removed; attributes given with
    // them come back as new empty blocks, absent ones stay absent.
    TestMesh tagged = TaggedCube();
    for (bool nullIndices : {false, true}) {
        MeshDesc empty = LibraryDesc(tagged);
        float* const oldNormals = empty.normals;
        int32_t* const hostTags = empty.triangleTags;
        Brevane_Deallocate(empty.uv2);
        empty.uv2 = nullptr;
        if (nullIndices) {
            Brevane_Deallocate(empty.indices);
            empty.indices = nullptr;
        } else {
            Brevane_Deallocate(empty.positions);
            empty.positions = nullptr;
        }
        map = {nullptr, nullptr};
        Brevane_CleanupGeometry(&empty, &map);
        EXPECT_EQ(empty.vertexCount, 0u);
        EXPECT_EQ(empty.triangleCount, 0u);
        ASSERT_NE(map.sources, nullptr);
        EXPECT_EQ(map.removed, map.sources);
        for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(map.sources[i], i);
        EXPECT_NE(empty.normals, nullptr);
        EXPECT_NE(empty.normals, oldNormals);
        EXPECT_EQ(empty.uv2, nullptr);
        EXPECT_NE(empty.triangleTags, hostTags);
        Brevane_Deallocate(hostTags);
        Brevane_DestroyMeshDesc(&empty);
        Brevane_Deallocate(map.sources);
    }
}

// ---- The cleaned mesh meets the half-edge mesh's contract -------------------

// The pipeline runs no degenerate pass after the fixer, because one would
// find nothing: run on the cleaned mesh, it removes, moves and renumbers
// nothing and leaves the map as it was.
void ExpectSecondDegeneratePassFindsNothing(TestMesh host, const std::string& what) {
    MeshData m = WorkingCopy(host);
    const uint32_t T = m.triangleCount;
    SourceMap map = {nullptr, nullptr};
    ASSERT_TRUE(CleanupMesh(m, map)) << what;
    const std::vector<uint32_t> indices(m.indices, m.indices + 3 * m.triangleCount);
    const std::vector<Vec3> positions(m.positions, m.positions + m.vertexCount);
    const std::vector<uint32_t> sources(map.sources, map.sources + T);
    SourceMap again = map;
    ASSERT_TRUE(RemoveDegenerates(m, &again, kCleanupDegenerateLimits)) << what;
    EXPECT_EQ(std::vector<uint32_t>(m.indices, m.indices + 3 * m.triangleCount), indices) << what;
    ASSERT_EQ(m.vertexCount, positions.size()) << what;
    EXPECT_EQ(std::memcmp(m.positions, positions.data(), sizeof(Vec3) * positions.size()), 0) << what;
    EXPECT_EQ(std::vector<uint32_t>(map.sources, map.sources + T), sources) << what;
    EXPECT_EQ(again.removed, map.removed) << what;
    std::free(map.sources);
    ReleaseMeshData(m);
}

// The cleaned mesh meets the contract. Cleaning it again keeps it sound, and
// when the input had no degenerate triangle it removes, welds and splits
// nothing (a degenerate triangle can decide the first weld and then be
// removed; see DegenerateTriangleCanGlueOppositeFaces).
void ExpectSoundAndStable(TestMesh host, const std::string& what) {
    ExpectSecondDegeneratePassFindsNothing(host, what);
    const uint32_t T = host.TriangleCount();
    CleanedMesh cleaned = Clean(host);
    const TestMesh& once = cleaned.mesh;
    const uint32_t V1 = once.VertexCount();
    const uint32_t T1 = once.TriangleCount();
    ASSERT_EQ(ContractViolation(V1, T1, once.indices.data()), "") << what;
    EXPECT_EQ(cleaned.removedAt, T1 < T ? static_cast<long>(T1) : -1) << what;

    CleanedMesh again = Clean(MeshOf(once.positions, once.indices));
    const TestMesh& twice = again.mesh;
    EXPECT_EQ(ContractViolation(twice.VertexCount(), twice.TriangleCount(), twice.indices.data()), "") << what;
    if (HasDegenerateTriangle(host)) return;
    EXPECT_EQ(twice.indices.size(), once.indices.size()) << what;
    EXPECT_EQ(twice.positions.size(), once.positions.size()) << what;
    EXPECT_EQ(again.sources, Identity(T1)) << what;
    EXPECT_EQ(again.removedAt, -1) << what;
    // The same vertices in the same triangles, up to the numbering of the
    // weld (first use in the new triangle order).
    std::vector<uint32_t> renumber(V1, 0xFFFFFFFFu);
    bool consistent = twice.indices.size() == once.indices.size();
    for (size_t i = 0; consistent && i < once.indices.size(); ++i) {
        uint32_t& r = renumber[once.indices[i]];
        if (r == 0xFFFFFFFFu) r = twice.indices[i];
        consistent = r == twice.indices[i] &&
                     std::memcmp(&once.positions[once.indices[i]], &twice.positions[r], sizeof(Vec3)) == 0;
    }
    EXPECT_TRUE(consistent) << what;
}

TEST(CleanupMesh, GeneratedMeshesBecomeSoundAndStayStable) {
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        ExpectSoundAndStable(MakeTangle(seed, 5 + seed % 25, 10 + 9 * seed), "tangle " + std::to_string(seed));
        TestMesh clean = MakeTangle(seed, 5 + seed % 25, 10 + 9 * seed, false);
        ASSERT_FALSE(HasDegenerateTriangle(clean));
        ExpectSoundAndStable(clean, "tangle without degenerates " + std::to_string(seed));
    }
    for (uint32_t seed = 1; seed <= 4; ++seed)
        ExpectSoundAndStable(MakeDamagedTorus(seed, 16, 12), "damaged torus " + std::to_string(seed));
    ExpectSoundAndStable(MakeTorus(20, 14), "torus");
    TorusOptions soup;
    soup.soup = true;
    ExpectSoundAndStable(MakeTorus(20, 14, soup), "torus soup");
    ExpectSoundAndStable(MakeGrid(12), "grid");
    ExpectSoundAndStable(CubeSoup(), "cube");
}

// The smallest mesh found on which a second cleaning differs: triangle 0 is
// degenerate, so its zero normal welds with anything, and triangles 1 and 2,
// facing almost opposite ways, weld through its corners. Once it is removed a
// second weld keeps them apart. Both results are sound.
TEST(CleanupMesh, DegenerateTriangleCanGlueOppositeFaces) {
    TestMesh m = MeshOf({{0, 2, 0}, {0, 2, 1}, {2, 0, 2}, {2, 1, 0}}, {0, 0, 1, 1, 0, 2, 0, 1, 3});
    CleanedMesh once = Clean(m);
    EXPECT_EQ(once.mesh.indices, (std::vector<uint32_t>{0, 1, 3, 1, 0, 2}));
    EXPECT_EQ(once.sources, (std::vector<uint32_t>{2, 1, 0}));
    CleanedMesh twice = Clean(MeshOf(once.mesh.positions, once.mesh.indices));
    EXPECT_EQ(twice.mesh.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ContractViolation(4, 2, once.mesh.indices.data()), "");
}

TEST(CleanupMesh, RealMeshesBecomeSoundAndStayStable) {
    for (const char* name : {"cow.off", "fandisk.off", "holes.off", "bunny00.off"}) {
        TestMesh m;
        ASSERT_TRUE(ReadOff(MeshPath(name), m)) << name;
        ExpectSoundAndStable(m, name);
    }
}

}  // namespace

// Level-of-detail exports: which level a target reaches, what the full-detail
// geometry and the level triangles carry, and which outputs are null.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/assertions.h"
#include "level_support.h"

namespace {

TestMesh SeamedTorus(uint32_t rings, uint32_t segments) {
    TorusOptions options;
    options.uv = true;
    options.tags = true;
    return MakeTorus(rings, segments, options);
}

void SetLevel(ProgressiveMesh& pm, int32_t level) {
    while (pm.collapsesApplied < level) ApplyNextCollapse(pm);
    while (pm.collapsesApplied > level) UndoLastCollapse(pm);
}

}  // namespace

TEST(LevelTargets, ReachTheCoarsestLevelWithEnoughFaces) {
    TestMesh torus = SeamedTorus(10, 8);
    ProgressiveMeshPtr pm = Create(torus);
    const std::vector<uint32_t> faces = FaceCountPerLevel(*pm);
    const int32_t coarsest = pm->collapses.count;
    ASSERT_GT(coarsest, 10);
    // A step where one collapse removes two faces, so that a target falls
    // strictly between two levels.
    int32_t k = 0;
    while (k < coarsest && faces[k] - faces[k + 1] != 2) ++k;
    ASSERT_LT(k, coarsest);
    const uint32_t between = faces[k] - 1;
    EXPECT_EQ(ExpectedLevel(faces, between), k);

    const uint32_t targets[] = {0u, 1u, faces.back(), faces.back() + 1, between, faces[k], faces[0] - 1,
                                faces[0], faces[0] + 1, 0xFFFFFFFFu};
    for (int32_t start : {0, coarsest, coarsest / 2, k + 1}) {
        for (uint32_t target : targets) {
            SCOPED_TRACE(testing::Message() << "start " << start << " target " << target);
            SetLevel(*pm, start);
            const Level level = ReadLevel(pm.get(), target);
            const int32_t expected = ExpectedLevel(faces, target);
            EXPECT_EQ(level.applied, expected);
            EXPECT_EQ(level.source.size(), faces[expected]);
        }
    }
}

TEST(LevelTargets, CurrentCountMovesNothing) {
    TestMesh torus = SeamedTorus(10, 8);
    ProgressiveMeshPtr pm = Create(torus);
    const std::vector<uint32_t> faces = FaceCountPerLevel(*pm);
    for (int32_t level : {0, pm->collapses.count / 3, pm->collapses.count}) {
        SetLevel(*pm, level);
        const Level first = ReadLevel(pm.get(), faces[level]);
        const Level second = ReadLevel(pm.get(), faces[level]);
        EXPECT_EQ(first.applied, level);
        EXPECT_EQ(second.applied, level);
        EXPECT_EQ(first.indices, second.indices);
        EXPECT_EQ(first.source, second.source);
    }
}

TEST(LevelTargets, LoneTriangleHasOneLevel) {
    TestMesh tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.indices = {0, 1, 2};
    ProgressiveMeshPtr pm = Create(tri);
    for (uint32_t target : {0u, 1u, 5u}) {
        const Level level = ReadLevel(pm.get(), target);
        EXPECT_EQ(level.applied, 0);
        EXPECT_EQ(level.source, std::vector<uint32_t>({0}));
    }
}

// After moves both ways the output is in ascending face order, and full
// detail comes back with every face in its own cyclic order.
TEST(LevelOutput, AscendingAndUnreflectedAfterUndos) {
    TestMesh torus = SeamedTorus(16, 12);
    ProgressiveMeshPtr pm = Create(torus);
    MeshDesc full = {};
    Brevane_PMGenerateGeometry(pm.get(), &full);
    const std::vector<uint32_t> fullIndices(full.indices, full.indices + 3 * full.triangleCount);
    Brevane_DestroyMeshDesc(&full);

    for (uint32_t target : {0u, 300u, 120u, 250u, 20u}) {
        const Level level = ReadLevel(pm.get(), target);
        EXPECT_TRUE(std::is_sorted(level.source.begin(), level.source.end()));
        EXPECT_TRUE(std::adjacent_find(level.source.begin(), level.source.end()) == level.source.end());
    }

    const Level back = ReadLevel(pm.get(), static_cast<uint32_t>(fullIndices.size() / 3));
    std::vector<uint32_t> all(fullIndices.size() / 3);
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(back.source, all);
    EXPECT_EQ(CyclicTriples(back.indices), CyclicTriples(fullIndices));
}

// The scan of the live bits lists exactly the live faces, ascending, over
// face counts that end inside a word and levels reached both ways.
TEST(LevelOutput, SortedLiveFacesListsTheLiveFacesAscending) {
    for (uint32_t rings : {6u, 40u}) {
        TestMesh torus = SeamedTorus(rings, 30);
        ProgressiveMeshPtr pm = Create(torus);
        for (uint32_t target : {0u, 1500u, 90u, 4000u, 700u, 2300u}) {
            ReadLevel(pm.get(), target);
            const TriMap& m = *pm->triMap;
            std::vector<uint32_t> expected;
            for (int32_t f = 0; f < m.faceCount; ++f)
                if (IsLiveFace(m, f)) expected.push_back(static_cast<uint32_t>(f));
            ASSERT_EQ(expected.size(), static_cast<size_t>(m.liveFaceCount));
            std::vector<uint32_t> sorted(expected.size());
            SortedLiveFaces(m, sorted.data());
            EXPECT_EQ(sorted, expected);
        }
    }
}

// Full detail: one vertex per wedge, and every triangle is its input triangle
// (through the cleanup's sources) with the same corner positions, texture
// coordinates, colours and tag, in the same cyclic order.
TEST(LevelOutput, FullDetailCarriesTheInputCorners) {
    TorusOptions options;
    options.uv = options.tags = options.normals = options.colors = true;
    TestMesh torus = MakeTorus(9, 7, options);
    AddUv2(torus);
    const std::vector<uint32_t> sources = CleanSources(torus);
    ProgressiveMeshPtr pm = Create(torus);
    MeshDesc out = {};
    Brevane_PMGenerateGeometry(pm.get(), &out);
    EXPECT_EQ(pm->collapsesApplied, 0);
    EXPECT_EQ(out.vertexCount, pm->wedges->wedgeCount);
    ASSERT_EQ(out.triangleCount, sources.size());
    ASSERT_TRUE(out.normals && out.uv && out.uv2 && out.colors && out.triangleTags);
    for (uint32_t j = 0; j < out.triangleCount; ++j) {
        const uint32_t s = sources[j];
        const uint32_t* w = &out.indices[3 * j];
        auto samePosition = [&](uint32_t wedge, uint32_t corner) {
            const uint32_t v = torus.indices[3 * s + corner];
            return std::equal(&out.positions[3 * wedge], &out.positions[3 * wedge + 3], &torus.floats.positions[3 * v]);
        };
        int rotation = -1;
        for (int r = 0; r < 3 && rotation < 0; ++r)
            if (samePosition(w[0], r) && samePosition(w[1], (r + 1) % 3) && samePosition(w[2], (r + 2) % 3))
                rotation = r;
        ASSERT_GE(rotation, 0) << "triangle " << j << " is not its input triangle";
        for (int k = 0; k < 3; ++k) {
            const uint32_t wedge = w[k], corner = 3 * s + (rotation + k) % 3;
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(out.uv[2 * wedge + c], torus.uv[2 * corner + c]);
                EXPECT_EQ(out.uv2[2 * wedge + c], torus.uv2[2 * corner + c]);
            }
            for (int c = 0; c < 4; ++c) EXPECT_EQ(out.colors[4 * wedge + c], torus.colors[4 * corner + c]);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.normals[3 * wedge + c], torus.normals[3 * corner + c], 1e-5);
        }
        EXPECT_EQ(out.triangleTags[j], torus.tags[s]);
    }
    Brevane_DestroyMeshDesc(&out);
}

// Triangle j's tag and source face agree with the input at every level.
TEST(LevelOutput, SourceAndTagNameTheSameFace) {
    TorusOptions options;
    options.uv = true;
    TestMesh torus = MakeTorus(16, 10, options);
    torus.tags.resize(torus.TriangleCount());
    for (uint32_t t = 0; t < torus.TriangleCount(); ++t) torus.tags[t] = static_cast<int32_t>(10 + (t / 40) % 4);
    const std::vector<uint32_t> sources = CleanSources(torus);
    ProgressiveMeshPtr pm = Create(torus);
    for (uint32_t target : {0u, 37u, 150u, 320u}) {
        const Level level = ReadLevel(pm.get(), target);
        ASSERT_FALSE(level.tagsNull);
        for (size_t j = 0; j < level.source.size(); ++j)
            EXPECT_EQ(level.tags[j], torus.tags[sources[level.source[j]]]) << "triangle " << j;
    }
}

namespace {

struct AttributeCase {
    const char* name;
    TestMesh mesh;
};

TestMesh Degenerate() {
    TestMesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    m.indices = {0, 1, 2, 0, 0, 1};
    return m;
}

TestMesh TorusWith(bool uv, bool tags, bool normals, bool colors) {
    TorusOptions options;
    options.uv = uv;
    options.tags = tags;
    options.normals = normals;
    options.colors = colors;
    return MakeTorus(6, 5, options);
}

}  // namespace

// An output attribute is null exactly when the mesh has none; tags always
// come out, as zeros when the host gave none, since creation fills them in.
// The exports
// overwrite the descriptor's pointers without freeing them (under the
// sanitizer a freed block would be freed twice below), and the updates leave
// the vertex fields alone.
TEST(LevelOutput, AbsentAttributesAreNullAndOldBlocksStayTheHosts) {
    AttributeCase cases[] = {
        {"bare grid", MakeGrid(4)},
        {"uv only", TorusWith(true, false, false, false)},
        {"tags and normals", TorusWith(false, true, true, false)},
        {"colours only", TorusWith(false, false, false, true)},
        {"everything", TorusWith(true, true, true, true)},
        {"all triangles degenerate", Degenerate()},
    };
    cases[4].mesh.uv2 = cases[4].mesh.uv;
    for (AttributeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressiveMeshPtr pm = Create(c.mesh);
        void* old[7];
        for (void*& block : old) block = std::malloc(4);
        MeshDesc out = {0, static_cast<float*>(old[0]), 0, static_cast<uint32_t*>(old[1]),
                        static_cast<int32_t*>(old[2]), static_cast<float*>(old[3]), static_cast<float*>(old[4]),
                        static_cast<float*>(old[5]), static_cast<float*>(old[6])};
        Brevane_PMGenerateGeometry(pm.get(), &out);
        for (void* block : old) std::free(block);
        EXPECT_EQ(out.normals != nullptr, !c.mesh.normals.empty());
        EXPECT_EQ(out.uv != nullptr, !c.mesh.uv.empty());
        EXPECT_EQ(out.uv2 != nullptr, !c.mesh.uv2.empty());
        EXPECT_EQ(out.colors != nullptr, !c.mesh.colors.empty());
        ASSERT_NE(out.triangleTags, nullptr);
        for (uint32_t j = 0; j < out.triangleCount && c.mesh.tags.empty(); ++j) EXPECT_EQ(out.triangleTags[j], 0);
        const bool empty = std::string(c.name) == "all triangles degenerate";
        EXPECT_EQ(out.vertexCount == 0, empty);
        EXPECT_EQ(out.triangleCount == 0, empty);

        MeshDesc level = out;
        Brevane_PMUpdateTriangles(pm.get(), 0, &level);
        EXPECT_EQ(level.vertexCount, out.vertexCount);
        EXPECT_EQ(level.positions, out.positions);
        EXPECT_EQ(level.normals, out.normals);
        EXPECT_EQ(level.uv, out.uv);
        EXPECT_EQ(level.uv2, out.uv2);
        EXPECT_EQ(level.colors, out.colors);
        EXPECT_NE(level.triangleTags, nullptr);
        EXPECT_EQ(level.triangleCount, static_cast<uint32_t>(pm->triMap->liveFaceCount));
        Brevane_Deallocate(level.indices);
        Brevane_Deallocate(level.triangleTags);
        Brevane_DestroyMeshDesc(&out);
    }
}

// Without per-face tags in the wedge tables the level's tags are null.
TEST(LevelOutput, NoFaceTagsGiveNullTags) {
    ProgressiveMeshPtr pm = HandBuilt({{0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}},
                                      {0, 1, 5, 5, 1, 4, 4, 1, 2, 3, 0, 5, 3, 5, 4, 3, 4, 2}, {{4, 5}});
    ASSERT_EQ(pm->wedges->faceTags, nullptr);
    const Level coarse = ReadLevel(pm.get(), 0);
    EXPECT_TRUE(coarse.tagsNull);
    EXPECT_EQ(coarse.source, std::vector<uint32_t>({0, 2, 3, 5}));
    MeshDesc out = {};
    Brevane_PMGenerateGeometry(pm.get(), &out);
    EXPECT_EQ(out.triangleTags, nullptr);
    EXPECT_EQ(out.triangleCount, 6u);
    Brevane_DestroyMeshDesc(&out);
}

// Moving past either end of the records would read outside them; debug and
// sanitizer builds stop at the precondition instead.
TEST(LevelMovesDeathTest, RecordBoundsAreAsserted) {
    if (!BREVANE_ASSERTIONS_ON) GTEST_SKIP() << "assertions are compiled out of this build";
    ProgressiveMeshPtr pm = HandBuilt({{0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}},
                                      {0, 1, 5, 5, 1, 4, 4, 1, 2, 3, 0, 5, 3, 5, 4, 3, 4, 2}, {{4, 5}});
    ASSERT_EQ(pm->collapsesApplied, 1);
    EXPECT_DEATH(ApplyNextCollapse(*pm), "assertion failed: .*collapsesApplied < pm.collapses.count");
    UndoLastCollapse(*pm);
    EXPECT_DEATH(UndoLastCollapse(*pm), "assertion failed: pm.collapsesApplied > 0");
}

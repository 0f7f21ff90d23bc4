// The cleanup's structures against their reference procedures (the weld's
// bucket chains, the fixer's sorted sets and fan search) on the shared
// meshes, the reproducers and generated broken meshes: non-manifold fans,
// duplicate and flipped faces, degenerate triangles, NaN and infinite
// coordinates, isolated vertices and distinct vertices within the tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cleanup/face_normals.h"
#include "cleanup/non_manifold_fixer.h"
#include "cleanup/remove_degenerates.h"
#include "cleanup/weld_vertices.h"
#include "cleanup_fixtures.h"
#include "literal_reference.h"
#include "support/export_case.h"

namespace {

struct NamedMesh {
    std::string name;
    TestMesh mesh;
};

std::vector<NamedMesh> ReferenceMeshes() {
    std::vector<NamedMesh> meshes;
    for (const char* name : {"bunny00.off", "bear.off", "bull.off", "cow.off", "elk.off", "fandisk.off", "hand.off",
                             "holes.off", "lion.off", "man.off", "mannequin-devil.off", "triceratops.off"}) {
        NamedMesh m{name, {}};
        EXPECT_TRUE(ReadOff(MeshPath(name), m.mesh)) << name;
        meshes.push_back(m);
    }
    const std::string repro = std::string(BREVANE_SOURCE_DIR) + "/tests/progressive/repeated_index/";
    for (const char* name : {"degen_level.off", "levels_case1.txt", "levels_case2.txt"}) {
        NamedMesh m{name, {}};
        const std::string path = repro + name;
        EXPECT_TRUE(path.substr(path.size() - 4) == ".off" ? ReadOff(path, m.mesh) : ReadExportCase(path, m.mesh))
            << name;
        meshes.push_back(m);
    }
    for (uint32_t seed = 1; seed <= 6; ++seed)
        meshes.push_back({"broken grid " + std::to_string(seed), MakeBrokenGrid(seed, 12 + 5 * seed)});
    meshes.push_back({"damaged torus", MakeDamagedTorus(11, 24, 16)});
    meshes.push_back({"tangle", MakeTangle(3, 30, 300)});
    meshes.push_back({"pinched torus", MakePinchedTorus(12, 10)});
    return meshes;
}

// The weld of the library and of the bucket chains, on every mesh; then the
// fixer and its reference on what the weld and the degenerate pass leave, as
// the pipeline hands it on.
TEST(CleanupReferences, WeldAndFixerAgreeOnRealReproducedAndBrokenMeshes) {
    for (NamedMesh& named : ReferenceMeshes()) {
        const char* what = named.name.c_str();
        MeshData m = WorkingCopy(named.mesh);
        Vec3* normals = ComputeFaceNormals(m);
        ASSERT_NE(normals, nullptr) << what;
        std::vector<uint32_t> literalIndices(m.indices, m.indices + 3 * m.triangleCount);
        const std::vector<Vec3> literalPoints =
            LiteralWeld(m.vertexCount, m.positions, m.triangleCount, literalIndices.data(), normals);
        ASSERT_TRUE(WeldVertices(m, normals)) << what;
        std::free(normals);
        EXPECT_EQ(std::vector<uint32_t>(m.indices, m.indices + 3 * m.triangleCount), literalIndices) << what;
        ASSERT_EQ(m.vertexCount, literalPoints.size()) << what;
        EXPECT_EQ(std::memcmp(m.positions, literalPoints.data(), sizeof(Vec3) * m.vertexCount), 0) << what;

        ASSERT_TRUE(RemoveDegenerates(m, nullptr, kCleanupDegenerateLimits)) << what;
        const uint32_t V = m.vertexCount, T = m.triangleCount;
        std::vector<uint32_t> fast(m.indices, m.indices + 3 * T), slow = fast;
        uint32_t* sources = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(SplitNonManifold(V, T, fast.data(), &sources, &count)) << what;
        EXPECT_EQ(std::vector<uint32_t>(sources, sources + count), LiteralSplitNonManifold(V, T, slow.data())) << what;
        EXPECT_EQ(fast, slow) << what;
        std::free(sources);
        ReleaseMeshData(m);
    }
}

// The broken grids must hold what they are made for: vertices shared by
// several corners (the weld then follows each vertex's points), distinct
// vertices merged by the weld, and non-manifold parts for the fixer.
TEST(CleanupReferences, BrokenGridsHoldWhatTheyAreMadeFor) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        TestMesh grid = MakeBrokenGrid(seed, 12 + 5 * seed);
        EXPECT_LE(2 * grid.VertexCount(), 3 * grid.TriangleCount()) << seed;
        MeshData m = WorkingCopy(grid);
        Vec3* normals = ComputeFaceNormals(m);
        ASSERT_TRUE(WeldVertices(m, normals));
        std::free(normals);
        // Welded points that corners of two or more input vertices took.
        std::map<uint32_t, std::set<uint32_t>> inputsOfPoint;
        for (size_t c = 0; c < grid.indices.size(); ++c) inputsOfPoint[m.indices[c]].insert(grid.indices[c]);
        size_t merged = 0;
        for (const auto& point : inputsOfPoint) merged += point.second.size() > 1 ? 1 : 0;
        EXPECT_GT(merged, 10u) << seed;
        ASSERT_TRUE(RemoveDegenerates(m, nullptr, kCleanupDegenerateLimits));
        std::vector<uint32_t> indices(m.indices, m.indices + 3 * m.triangleCount);
        EXPECT_GT(LiteralSplitNonManifold(m.vertexCount, m.triangleCount, indices.data()).size(), 0u) << seed;
        ReleaseMeshData(m);
    }
}

}  // namespace

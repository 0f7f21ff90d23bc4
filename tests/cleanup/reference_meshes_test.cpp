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

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// An indexed grid (every vertex serves up to six corners) damaged at random:
// copies of vertices moved by less than the tolerance or not at all, taking
// some of the corners; fans of extra triangles round one vertex; repeated
// and flipped faces; triangles that repeat a vertex or are collinear; NaN
// and infinite corners; unused vertices, some on used ones.
TestMesh MakeBrokenGrid(uint32_t seed, uint32_t n) {
    TestMesh m = MakeGrid(n);
    std::mt19937 rng(seed);
    const uint32_t gridVertices = m.VertexCount(), gridTriangles = m.TriangleCount();
    auto copyOf = [&](uint32_t v, int jitter) {
        Vec3 p = m.positions[v];
        p.x = Single(p.x + jitter * 3e-7);
        p.y = Single(p.y - jitter * 2e-7);
        m.positions.push_back(p);
        return m.VertexCount() - 1;
    };
    for (uint32_t t = 0; t < gridTriangles; ++t) {
        uint32_t* tri = &m.indices[3 * t];
        const uint32_t r = rng() % 16;
        if (r == 0) tri[rng() % 3] = copyOf(tri[0], static_cast<int>(rng() % 3) - 1);
        if (r == 1) m.indices.insert(m.indices.end(), {tri[0], tri[1], tri[2]});
        if (r == 2) m.indices.insert(m.indices.end(), {tri[0], tri[2], tri[1]});
        if (r == 3) m.indices.insert(m.indices.end(), {tri[0], tri[0], tri[1]});
        if (r == 4) tri[1] = copyOf(tri[1], 0);
    }
    // Fans of triangles round one vertex that share no edge with the grid.
    for (int fan = 0; fan < 3; ++fan) {
        const uint32_t apex = rng() % gridVertices;
        const Vec3 c = m.positions[apex];
        const uint32_t first = m.VertexCount();
        for (int k = 0; k < 5; ++k)
            m.positions.push_back({c.x + 0.3 * (k % 2), c.y + 0.1 * k, c.z + 0.2 + 0.05 * fan});
        for (uint32_t k = 0; k + 1 < 5; ++k) m.indices.insert(m.indices.end(), {apex, first + k, first + k + 1});
    }
    // Collinear corners, then corners at NaN and infinity.
    m.positions.push_back({0.25, 0.0, 0.0});
    m.indices.insert(m.indices.end(), {0, 1, m.VertexCount() - 1});
    for (float bad : {kNaN, kInf, -kInf}) {
        m.positions.push_back({bad, 0.5, 0.5});
        m.positions.push_back({0.5, bad, bad});
        const uint32_t a = m.VertexCount() - 2, b = m.VertexCount() - 1;
        m.indices.insert(m.indices.end(), {a, 1, 2, b, 2, 1, a, b, 3, a, 3, b});
    }
    // Unused vertices: one far away, one on a used vertex, one within the
    // tolerance of another.
    m.positions.push_back({9, 9, 9});
    m.positions.push_back(m.positions[5]);
    m.positions.push_back({Single(m.positions[7].x + 4e-7), m.positions[7].y, m.positions[7].z});
    return m;
}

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

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "brevane.h"
#include "cleanup/non_manifold_fixer.h"
#include "cleanup_fixtures.h"
#include "literal_reference.h"

namespace {

TEST(NonManifoldFixer, SelfCheckPasses) { EXPECT_EQ(Brevane_TestNonManifoldFixer(), 1); }

struct Fixed {
    uint32_t vertexCount;
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
};

Fixed Fix(std::vector<Vec3> positions, std::vector<uint32_t> indices) {
    Fixed f;
    TestMesh host = MeshOf(positions, indices);
    MeshData m = WorkingCopy(host);
    EXPECT_TRUE(FixNonManifold(m));
    f.vertexCount = m.vertexCount;
    f.positions.assign(m.positions, m.positions + m.vertexCount);
    f.indices.assign(m.indices, m.indices + 3 * m.triangleCount);
    ReleaseMeshData(m);
    return f;
}

// Takes the indices by value because the split rewrites them in place. The sources array belongs
// to the caller; with no splits, an empty range gives an empty result.
std::vector<uint32_t> Sources(uint32_t V, std::vector<uint32_t> indices) {
    uint32_t* sources = nullptr;
    uint32_t count = 0;
    SplitNonManifold(V, static_cast<uint32_t>(indices.size() / 3), indices.data(), &sources, &count);
    std::vector<uint32_t> result(sources, sources + count);
    std::free(sources);
    return result;
}

const std::vector<Vec3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// Both triangles run along the diagonal from 2 to 0, so it is cut and vertices 0 and 2 each have
// two fans. Triangle 1 keeps the originals; triangle 0 gets 4 for vertex 0 and 5 for vertex 2.
TEST(FixNonManifold, SameDirectionEdgeSplitsTheLowerTriangle) {
    Fixed f = Fix(kSquare, {0, 1, 2, 0, 3, 2});
    EXPECT_EQ(f.vertexCount, 6u);
    EXPECT_EQ(f.indices, (std::vector<uint32_t>{4, 1, 5, 0, 3, 2}));
    EXPECT_EQ(Sources(4, {0, 1, 2, 0, 3, 2}), (std::vector<uint32_t>{0, 2}));
    // New vertices sit exactly on the vertex they were split from.
    EXPECT_EQ(std::memcmp(&f.positions[4], &f.positions[0], sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(&f.positions[5], &f.positions[2], sizeof(Vec3)), 0);
}

// No edge is shared here, only vertex 2. Its two triangles form separate fans, so the lower one
// gets the copy, numbered 5 after the five input vertices.
TEST(FixNonManifold, BowTieGetsOneCopyOfThePinchedVertex) {
    const std::vector<Vec3> positions = {{-1, 1, 0}, {-1, -1, 0}, {0, 0, 0}, {1, -1, 0}, {1, 1, 0}};
    Fixed f = Fix(positions, {0, 1, 2, 2, 3, 4});
    EXPECT_EQ(f.indices, (std::vector<uint32_t>{0, 1, 5, 2, 3, 4}));
    EXPECT_EQ(Sources(5, {0, 1, 2, 2, 3, 4}), (std::vector<uint32_t>{2}));
}

TEST(FixNonManifold, ManifoldMeshesAndBordersAreLeftAlone) {
    const std::vector<Vec3> tetra = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<uint32_t> closed = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
    Fixed f = Fix(tetra, closed);
    EXPECT_EQ(f.vertexCount, 4u);
    EXPECT_EQ(f.indices, closed);
    // An open fan and a single triangle: border edges split nothing.
    const std::vector<uint32_t> open = {0, 1, 3, 0, 3, 2, 1, 2, 3};
    EXPECT_EQ(Fix(tetra, open).indices, open);
    EXPECT_EQ(Fix(tetra, {0, 1, 2}).vertexCount, 4u);
}

// The eight cases of the self-check: every result meets the contract, and
// the specific shapes come out as described.
TEST(FixNonManifold, SelfCheckCasesBecomeManifold) {
    struct Case {
        std::vector<Vec3> positions;
        std::vector<uint32_t> indices;
        uint32_t vertexCount;
    };
    const Vec3 apex = {0, 0, 1}, top = {1, 1, 1};
    // The expected count is the sum of fans over all vertices. In case 4 the edge 0-2 has three
    // uses, so both its ends go from one vertex to three: 5 + 2 + 2 = 9. Where every triangle ends
    // up alone the count is three per triangle: four give 12, six give 18 and eight give 24.
    const Case cases[] = {
        {kSquare, {0, 1, 2, 0, 3, 2}, 6},
        {{kSquare[0], kSquare[1], kSquare[2]}, {0, 1, 2, 0, 1, 2}, 6},
        {{kSquare[0], kSquare[1], kSquare[2]}, {0, 1, 2, 0, 2, 1}, 6},
        {{kSquare[0], kSquare[1], kSquare[2], kSquare[3], top}, {0, 1, 2, 0, 2, 3, 0, 2, 4}, 9},
        {kSquare, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, 12},
        {{{-1, 1, 0}, {-1, -1, 0}, {0, 0, 0}, {1, -1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 3, 4}, 6},
        {{kSquare[0], kSquare[1], kSquare[2], kSquare[3], apex},
         {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 0, 2, 4, 0, 4, 2},
         18},
        {{kSquare[0], kSquare[1], kSquare[2], kSquare[3], apex, top},
         {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 0, 2, 4, 0, 4, 2, 2, 4, 5, 2, 5, 4},
         24},
    };
    for (size_t i = 0; i < 8; ++i) {
        Fixed f = Fix(cases[i].positions, cases[i].indices);
        EXPECT_EQ(f.vertexCount, cases[i].vertexCount) << "case " << i + 1;
        EXPECT_EQ(ContractViolation(f.vertexCount, static_cast<uint32_t>(f.indices.size() / 3), f.indices.data()), "")
            << "case " << i + 1;
    }
    // Case 3: two coincident triangles of opposite winding end up apart.
    Fixed twins = Fix(cases[2].positions, cases[2].indices);
    std::set<uint32_t> first(twins.indices.begin(), twins.indices.begin() + 3);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(first.count(twins.indices[k]), 0u);
    // Case 4: three triangles on one edge each get their own copy of it.
    Fixed fin = Fix(cases[3].positions, cases[3].indices);
    std::set<std::set<uint32_t>> diagonals;
    // The shared edge sits at corners 0 and 2 of triangle 0 (0,1,2) but at corners 0 and 1 of the
    // other two, hence the extra 1 for t == 0. Three different sets mean no two triangles still
    // share the edge.
    for (int t = 0; t < 3; ++t) diagonals.insert({fin.indices[3 * t], fin.indices[3 * t + 1 + (t == 0)]});
    EXPECT_EQ(diagonals.size(), 3u);
}

// Triangles that repeat a vertex, outside the pipeline's contract (its first
// degenerate pass removes them) but not outside the fixer's: every few
// triangles one corner takes another's vertex, or all three take one.
TestMesh WithRepeatedCorners(TestMesh m, uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint32_t t = 0; t < m.TriangleCount(); ++t) {
        uint32_t* tri = m.indices.data() + 3 * t;
        const uint32_t r = rng() % 10;
        if (r < 3) tri[r] = tri[(r + 1) % 3];
        if (r == 3) tri[0] = tri[1] = tri[2];
    }
    return m;
}

// The fixer's corner union gives exactly the result of the sorted-array sets
// and the per-vertex fan search, on meshes full of non-manifold parts, with
// and without triangles that repeat a vertex.
TEST(SplitNonManifold, MatchesTheLiteralSetsOnTangledMeshes) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        for (bool repeats : {false, true}) {
            TestMesh tangle = MakeTangle(seed, 4 + seed % 20, 10 + 7 * seed);
            if (repeats) tangle = WithRepeatedCorners(tangle, seed);
            const uint32_t V = tangle.VertexCount(), T = tangle.TriangleCount();
            std::vector<uint32_t> fast = tangle.indices, slow = tangle.indices;
            uint32_t* sources = nullptr;
            uint32_t count = 0;
            ASSERT_TRUE(SplitNonManifold(V, T, fast.data(), &sources, &count));
            std::vector<uint32_t> literalSources = LiteralSplitNonManifold(V, T, slow.data());
            EXPECT_EQ(fast, slow) << "seed " << seed << " repeats " << repeats;
            EXPECT_EQ(std::vector<uint32_t>(sources, sources + count), literalSources)
                << "seed " << seed << " repeats " << repeats;
            if (!repeats) {
                EXPECT_EQ(ContractViolation(V + count, T, fast.data(), false), "") << "seed " << seed;
            }
            std::free(sources);
        }
    }
}

}  // namespace

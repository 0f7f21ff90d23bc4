#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "foundation/cell_grid.h"
#include "cleanup/face_normals.h"
#include "cleanup/weld_grid.h"
#include "cleanup/weld_vertices.h"
#include "cleanup_fixtures.h"
#include "literal_reference.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(CellIndex, TruncatesTowardZeroAndWrapsModulo2To32) {
    struct Case {
        double scaled;
        uint32_t cell;
    };
    const Case cases[] = {
        {0.0, 0},
        {0.99, 0},
        {-0.99, 0},
        {1.0, 1},
        {-1.5, 0xFFFFFFFFu},
        {2147483647.5, 0x7FFFFFFFu},
        {2147483648.0, 0x80000000u},
        {-2147483648.0, 0x80000000u},
        {-2147483649.5, 0x7FFFFFFFu},
        {4294967301.25, 5},
        {-4294967301.25, 0xFFFFFFFBu},
        {123456789012.75, 0xBE991A14u},
        {-123456789012.75, 0x4166E5ECu},
        {1e20, 0x63100000u},
        {-1e20, 0x9CF00000u},
        {4611686020574871552.0, 0x80000000u},  // 2^62 + 2^33 + 2^31
        {1e300, 0},
        {kNaN, kNonFiniteCell},
        {kInf, kNonFiniteCell},
        {-kInf, kNonFiniteCell},
    };
    for (const Case& c : cases) EXPECT_EQ(CellIndex(c.scaled), c.cell) << c.scaled;
}

TEST(CellHash, MultipliesOnBitPatternsThenReduces) {
    EXPECT_EQ(CellHash(1, 0, 0, 512), 0x8DA6B343u % 512);
    EXPECT_EQ(CellHash(1, 1, 1, 512), 0xA3u);
    EXPECT_EQ(CellHash(7, 0xFFFFFFFFu, 3, 512), 497u);
    EXPECT_EQ(CellHashBits(0xFFFFFFFFu, 0, 0), 0u - 0x8DA6B343u);
}

struct WeldPair {
    const char* what;
    Vec3 storedPoint, storedNormal, queryPoint, queryNormal;
    bool welded;
};

// FindOrInsert's index; 0xFFFFFFFF (and a failure) when the grid refused.
uint32_t Weld(WeldGrid& grid, Vec3 p, Vec3 n) {
    uint32_t index = 0xFFFFFFFFu;
    EXPECT_TRUE(FindOrInsert(grid, p, n, &index));
    return index;
}

TEST(FindOrInsert, ToleranceAndNormalLimitAreStrict) {
    const Vec3 up = {0, 0, 1}, down = {0, 0, -1}, zero = {0, 0, 0};
    const double edge = kCellSize;
    const WeldPair cases[] = {
        {"distance exactly the tolerance", {0, 0, 0}, up, {1e-6, 0, 0}, up, false},
        {"distance below the tolerance", {0, 0, 0}, up, {0.9e-6, 0, 0}, up, true},
        {"diagonal just beyond", {0, 0, 0}, up, {6e-7, 6e-7, 6e-7}, up, false},
        {"diagonal within", {0, 0, 0}, up, {5e-7, 5e-7, 5e-7}, up, true},
        {"normal dot exactly -0.9", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {-0.9, 0, 0}, false},
        {"normal dot above -0.9", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {-0.89, 0, 0}, true},
        {"opposite normals", {0, 0, 0}, up, {0, 0, 0}, down, false},
        {"zero normal welds with any", {0, 0, 0}, zero, {0, 0, 0}, down, true},
        {"straddling zero, apart", {-2e-6, 0, 0}, up, {2e-6, 0, 0}, up, false},
        {"straddling zero, within", {-4e-7, 0, 0}, up, {4e-7, 0, 0}, up, true},
        {"across a cell boundary", {edge - 3e-7, 0, 0}, up, {edge + 3e-7, 0, 0}, up, true},
        {"across a negative boundary", {0, -edge - 3e-7, 0}, up, {0, -edge + 3e-7, 0}, up, true},
        {"huge coordinates", {1e12, -1e12, 3e11}, up, {1e12, -1e12, 3e11}, up, true},
        {"NaN never welds", {kNaN, 0, 0}, up, {kNaN, 0, 0}, up, false},
        {"infinity never welds", {kInf, 0, 0}, up, {kInf, 0, 0}, up, false},
    };
    for (const WeldPair& c : cases) {
        WeldGrid grid;
        InitWeldGrid(grid, 2);
        EXPECT_EQ(Weld(grid, c.storedPoint, c.storedNormal), 0u) << c.what;
        EXPECT_EQ(Weld(grid, c.queryPoint, c.queryNormal), c.welded ? 0u : 1u) << c.what;
        FreeWeldGrid(grid);
    }
}

TEST(ComputeFaceNormals, UnitNormalsOfEverySizeZeroBelowTheLengthLimit) {
    struct Case {
        const char* what;
        double scale;  // legs of a right triangle in the xz plane
        Vec3 normal;
    };
    const Case cases[] = {
        {"unit legs", 1.0, {0, -1, 0}},
        {"small legs, still unit", 1e-3, {0, -1, 0}},           // |e1 x e2| = 1e-6
        {"cross product length 1e-12: zero", 1e-6, {0, 0, 0}},  // at or below 1e-10
    };
    for (const Case& c : cases) {
        TestMesh host = MeshOf({{0, 0, 0}, {c.scale, 0, 0}, {0, 0, c.scale}}, {0, 1, 2, 0, 1, 9});
        MeshData m = WorkingCopy(host);
        Vec3* normals = ComputeFaceNormals(m);
        EXPECT_NEAR(normals[0].x, c.normal.x, 1e-15) << c.what;
        EXPECT_NEAR(normals[0].y, c.normal.y, 1e-15) << c.what;
        EXPECT_NEAR(normals[0].z, c.normal.z, 1e-15) << c.what;
        // A triangle with an index beyond the vertices gets the zero vector.
        EXPECT_EQ(normals[1].x, 0.0);
        EXPECT_EQ(normals[1].y, 0.0);
        EXPECT_EQ(normals[1].z, 0.0);
        std::free(normals);
        ReleaseMeshData(m);
    }
}

// Welds a host mesh with face normals and returns the working copy.
MeshData Weld(TestMesh host, bool keepHostVertices = false) {
    MeshData m = WorkingCopy(host);
    Vec3* normals = ComputeFaceNormals(m);
    EXPECT_TRUE(WeldVertices(m, normals, keepHostVertices));
    std::free(normals);
    return m;
}

std::vector<uint32_t> IndicesOf(const MeshData& m) { return {m.indices, m.indices + 3 * m.triangleCount}; }

TEST(WeldVertices, MergesSharedCornersInFirstUseOrder) {
    MeshData m = Weld(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                             {0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(m.vertexCount, 4u);
    EXPECT_EQ(IndicesOf(m), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    const Vec3 expected[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.positions[i].x, expected[i].x);
        EXPECT_EQ(m.positions[i].y, expected[i].y);
        EXPECT_EQ(m.positions[i].z, expected[i].z);
    }
    ReleaseMeshData(m);
}

TEST(WeldVertices, KeepsTheFirstCornerPositionAndDropsUnusedVertices) {
    // Vertex 3 is within the tolerance of vertex 0 and welds to it unmoved;
    // vertex 5 is used by nothing.
    MeshData m = Weld(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5e-6, 0, 0}, {1, 1, 0}, {9, 9, 9}},
                             {0, 1, 2, 3, 4, 2}));
    ASSERT_EQ(m.vertexCount, 4u);
    EXPECT_EQ(IndicesOf(m), (std::vector<uint32_t>{0, 1, 2, 0, 3, 2}));
    EXPECT_EQ(m.positions[0].x, 0.0);
    ReleaseMeshData(m);
}

TEST(WeldVertices, BackToBackTrianglesStayApart) {
    // Small triangles too: their normals are unit vectors whatever the area.
    for (double size : {1.0, 1e-3}) {
        MeshData m = Weld(MeshOf({{0, 0, 0}, {size, 0, 0}, {0, size, 0}}, {0, 1, 2, 0, 2, 1}));
        EXPECT_EQ(m.vertexCount, 6u) << size;
        EXPECT_EQ(IndicesOf(m), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5})) << size;
        ReleaseMeshData(m);
    }
}

// Undirected edges that one triangle uses.
uint32_t BorderEdges(const MeshData& m) {
    std::map<std::pair<uint32_t, uint32_t>, int> uses;
    for (uint32_t t = 0; t < m.triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = m.indices[3 * t + k], b = m.indices[3 * t + (k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    uint32_t count = 0;
    for (const auto& use : uses) count += use.second == 1;
    return count;
}

TEST(WeldVertices, KeepingHostVerticesClosesKnifeEdgeFolds) {
    // A ring of a thick 20-degree V: at its knife edges the faces of one
    // input vertex point nearly opposite ways, so the normal rule splits the
    // vertex and the closed surface opens there. Kept whole, every input
    // vertex stays one vertex and the ring stays closed.
    const TestMesh fold = MakeSweptProfile(FoldProfile(20.0, 1.0, 0.05, 0.25), 12, 2.5);
    MeshData split = Weld(fold);
    EXPECT_GT(BorderEdges(split), 0u);
    EXPECT_GT(split.vertexCount, fold.VertexCount());
    MeshData kept = Weld(fold, true);
    EXPECT_EQ(BorderEdges(kept), 0u);
    EXPECT_EQ(kept.vertexCount, fold.VertexCount());
    ReleaseMeshData(split);
    ReleaseMeshData(kept);
}

TEST(WeldVertices, KeepingHostVerticesStillSeparatesDifferentInputVertices) {
    // Back to back over the same three input vertices: kept together. Over
    // three vertices each, at the same positions: still apart.
    MeshData shared = Weld(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 1}), true);
    EXPECT_EQ(shared.vertexCount, 3u);
    EXPECT_EQ(IndicesOf(shared), (std::vector<uint32_t>{0, 1, 2, 0, 2, 1}));
    MeshData apart = Weld(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                                 {0, 1, 2, 3, 5, 4}),
                          true);
    EXPECT_EQ(apart.vertexCount, 6u);
    // Coincident corners of different input vertices still weld when their
    // faces agree.
    MeshData joined = Weld(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                  {0, 1, 2, 3, 4, 5}),
                           true);
    EXPECT_EQ(IndicesOf(joined), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
    ReleaseMeshData(shared);
    ReleaseMeshData(apart);
    ReleaseMeshData(joined);
}

TEST(WeldVertices, OutOfRangeTriangleWeldsNothing) {
    MeshData m = Weld(MeshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7, 0, 1, 2}));
    EXPECT_EQ(m.vertexCount, 3u);
    EXPECT_EQ(IndicesOf(m), (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 1, 2}));
    ReleaseMeshData(m);
}

TEST(WeldVertices, NoTrianglesLeavesNoVertex) {
    MeshData m = Weld(MeshOf({{0, 0, 0}, {1, 0, 0}}, {}));
    EXPECT_EQ(m.vertexCount, 0u);
    ReleaseMeshData(m);
}

// Queries around a few centres: within 2e-6 of each other, so that most are
// within the tolerance of several stored points, with normals that weld,
// refuse or are zero. Centres sit on cell boundaries, near the wrap of the
// cell index and at NaN or infinite coordinates.
struct Query {
    Vec3 p, n;
};

std::vector<Query> ClusteredQueries(uint32_t seed, uint32_t count) {
    const double c = kCellSize;
    const Vec3 centres[] = {{0, 0, 0},
                            {c, c, c},
                            {-c, 2 * c, -3 * c},
                            {0.37, -0.25, 0.5},
                            {2147483648.0 * c, -2147483648.0 * c, 4294967296.0 * c},
                            {1e12, 1e12, -1e12},
                            {kNaN, 0, 0},
                            {kInf, 1, 0}};
    const Vec3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {0, 0, 0}, {0.6, 0, -0.8}, {-0.6, 0, 0.8}};
    std::mt19937 rng(seed);
    auto jitter = [&]() { return (static_cast<double>(rng() % 4001) - 2000.0) * 1e-9; };
    std::vector<Query> queries;
    for (uint32_t i = 0; i < count; ++i) {
        Vec3 p = centres[rng() % 8];
        p = {p.x + jitter(), p.y + jitter(), p.z + jitter()};
        queries.push_back({p, normals[rng() % 6]});
    }
    return queries;
}

TEST(FindOrInsert, MatchesTheBucketChainWalkForAnyBucketCount) {
    // With few buckets many candidate cells share one, so the newest match
    // across cells decides; with 512 the bucket order does.
    for (uint32_t buckets : {1u, 2u, 5u, 512u}) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            std::vector<Query> queries = ClusteredQueries(seed, 3000);
            WeldGrid grid;
            InitWeldGrid(grid, static_cast<uint32_t>(queries.size()));
            grid.bucketCount = buckets;
            LiteralWeldGrid literal;
            literal.heads.assign(buckets, -1);
            literal.bucketCount = buckets;
            for (size_t i = 0; i < queries.size(); ++i) {
                uint32_t fast = Weld(grid, queries[i].p, queries[i].n);
                uint32_t slow = LiteralFindOrInsert(literal, queries[i].p, queries[i].n);
                ASSERT_EQ(fast, slow) << "buckets " << buckets << " seed " << seed << " query " << i;
            }
            EXPECT_EQ(grid.count, literal.points.size());
            // The fixture must really merge and really keep points apart.
            EXPECT_GT(grid.count, 50u);
            EXPECT_LT(grid.count, queries.size() / 2);
            FreeWeldGrid(grid);
        }
    }
}

void ExpectSameWeldAsLiteral(TestMesh host, const char* what) {
    MeshData m = WorkingCopy(host);
    Vec3* normals = ComputeFaceNormals(m);
    std::vector<uint32_t> literalIndices(m.indices, m.indices + 3 * m.triangleCount);
    std::vector<Vec3> literalPoints =
        LiteralWeld(m.vertexCount, m.positions, m.triangleCount, literalIndices.data(), normals);
    WeldVertices(m, normals);
    std::free(normals);
    EXPECT_EQ(IndicesOf(m), literalIndices) << what;
    ASSERT_EQ(m.vertexCount, literalPoints.size()) << what;
    EXPECT_EQ(std::memcmp(m.positions, literalPoints.data(), sizeof(Vec3) * m.vertexCount), 0) << what;
    ReleaseMeshData(m);
}

TEST(WeldVertices, MatchesTheLiteralGridOnNearCoincidentMeshes) {
    // Opposite-facing sheets: a grid and its reversed copy, both as soups,
    // the copy jittered below the tolerance.
    TestMesh sheets = MakeGrid(40);
    TestMesh soup;
    std::mt19937 rng(7);
    for (int copy = 0; copy < 2; ++copy) {
        for (uint32_t t = 0; t < sheets.TriangleCount(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const Vec3 p = sheets.positions[sheets.indices[3 * t + (copy ? 2 - k : k)]];
                float corner[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
                for (int a = 0; a < 3; ++a) {
                    float jitter = copy ? static_cast<float>((static_cast<int>(rng() % 7) - 3) * 2e-7) : 0.0f;
                    corner[a] += jitter;
                }
                soup.positions.push_back({Single(corner[0]), Single(corner[1]), Single(corner[2])});
                soup.indices.push_back(soup.VertexCount() - 1);
            }
        }
    }
    ExpectSameWeldAsLiteral(soup, "opposite sheets");
    ExpectSameWeldAsLiteral(MakeDamagedTorus(3, 30, 20), "damaged torus");
    ExpectSameWeldAsLiteral(MakeTangle(5, 12, 400), "tangle");

    // Triangles whose corners are the clustered queries.
    std::vector<Query> queries = ClusteredQueries(9, 3000);
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
    for (const Query& q : queries) {
        positions.push_back(q.p);
        indices.push_back(static_cast<uint32_t>(indices.size()));
    }
    ExpectSameWeldAsLiteral(MeshOf(positions, indices), "clusters");

    // Corners that all stay apart: the grid's arrays, sized for a quarter of
    // the corners, grow twice.
    std::vector<Vec3> apart;
    std::vector<uint32_t> corners;
    for (uint32_t i = 0; i < 3 * 2000; ++i) {
        apart.push_back({static_cast<double>(i % 97), static_cast<double>(i / 97), static_cast<double>(i % 3)});
        corners.push_back(i);
    }
    ExpectSameWeldAsLiteral(MeshOf(apart, corners), "disjoint triangles");
}

}  // namespace

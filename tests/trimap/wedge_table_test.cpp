// BuildWedgeTable: wedge merging rules, boundary wedges, sources, channels,
// and the per-cell wedge hash against the literal 512-bucket grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "brevane.h"
#include "literal_wedge_table.h"
#include "trimap/check_trimap.h"
#include "trimap/collapse_record.h"
#include "trimap_fixtures.h"

namespace {

struct Wedges {
    BuiltTriMap trimap;
    WedgeTable* wedges;
    Wedges(TestMesh& f, const uint32_t* sources = nullptr, WedgeNormalRule rule = WedgeNormalRule::kSummed)
        : trimap(f) {
        MeshData d = f.Data();
        wedges = BuildWedgeTable(d, trimap.m, sources, rule);
    }
    ~Wedges() { DestroyWedgeTable(wedges); }
    int32_t Of(int32_t halfEdge) const { return wedges->wedgeOf[halfEdge]; }
};

TestMesh Square() {
    TestMesh f;
    f.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    f.indices = {0, 1, 2, 0, 2, 3};
    return f;
}

TEST(WedgeTable, SelfCheck) { EXPECT_EQ(Brevane_TestTriMapVertexIndex(), 1); }

// Half-edges 0, 1, 2 end at corners 0, 1, 2 of face 0 (vertices 0, 1, 2),
// half-edges 3, 4, 5 at those of face 1 (vertices 0, 2, 3).
TEST(WedgeTable, UvDecidesWhichSharedCornersMerge) {
    struct Case {
        const char* what;
        double shift;  // added to u of the second triangle's corners at vertices 0 and 2
        uint32_t wedges;
    };
    const Case cases[] = {
        {"continuous", 0.0, 4},
        {"apart by exactly the tolerance", 1e-6, 4},
        {"apart by more than the tolerance", 1.0000001e-6, 6},
    };
    for (const Case& c : cases) {
        TestMesh f = Square();
        f.uv = {0, 0, 1, 0, 1, 1, 0 + c.shift, 0, 1 + c.shift, 1, 0, 1};
        Wedges w(f);
        EXPECT_EQ(w.wedges->wedgeCount, c.wedges) << c.what;
        EXPECT_EQ(w.Of(0), 0) << c.what;
        EXPECT_EQ(w.Of(3), c.wedges == 4 ? 0 : 3) << c.what;
        EXPECT_EQ(w.Of(4), c.wedges == 4 ? 2 : 4) << c.what;
        // A merged wedge keeps its first corner's uv.
        EXPECT_EQ(w.wedges->wedgeUv[2 * w.Of(3)], c.wedges == 4 ? 0.0 : c.shift) << c.what;
        EXPECT_EQ(CheckTriMap(w.trimap.m, w.wedges), nullptr) << c.what;
    }
}

TEST(WedgeTable, NormalsMergeAtNonNegativeDotAndAccumulate) {
    struct Case {
        const char* what;
        Vec3 second;  // normal of the second triangle's corners; the first has (0, 0, 2)
        uint32_t wedges;
    };
    const Case cases[] = {
        {"same side", {0, 3, 4}, 4},
        {"dot exactly zero", {1, 0, 0}, 4},
        {"opposite", {0, 0.1, -1}, 6},
    };
    for (const Case& c : cases) {
        TestMesh f = Square();
        for (int k = 0; k < 3; ++k) f.normals.insert(f.normals.end(), {0, 0, 2});
        for (int k = 0; k < 3; ++k) f.normals.insert(f.normals.end(), {c.second.x, c.second.y, c.second.z});
        Wedges w(f);
        EXPECT_EQ(w.wedges->wedgeCount, c.wedges) << c.what;
        // Wedge 1 (vertex 1) took one corner: its normal stays as given.
        EXPECT_EQ(w.wedges->wedgeNormals[3 * 1 + 2], 2.0) << c.what;
        if (c.wedges == 4) {  // wedge 0 took two corners: normalised sum
            Vec3 s = {0 + c.second.x, 0 + c.second.y, 2 + c.second.z};
            double inv = 1.0 / std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
            EXPECT_EQ(w.wedges->wedgeNormals[0], s.x * inv) << c.what;
            EXPECT_EQ(w.wedges->wedgeNormals[1], s.y * inv) << c.what;
            EXPECT_EQ(w.wedges->wedgeNormals[2], s.z * inv) << c.what;
        }
    }
    // Two zero normals keep a zero sum rather than dividing by zero.
    TestMesh f = Square();
    f.normals.assign(18, 0.0);
    Wedges w(f);
    EXPECT_EQ(w.wedges->wedgeCount, 4u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(w.wedges->wedgeNormals[i], 0.0);
}

// With the host's creases, a corner joins a wedge only within about a
// degree of its first normal, the wedge keeps that normal as given, and the
// diagonal (half-edges 0 and 4) between corners apart is a seam.
TEST(WedgeTable, HostCreasesKeepEachNormalAndMakeSeams) {
    const double kPi = 3.14159265358979323846;
    struct Case {
        const char* what;
        double degrees;  // the second triangle's normal turned from (0, 0, 1) about x
        uint32_t wedges;
    };
    const Case cases[] = {
        {"equal", 0.0, 4},
        {"half a degree", 0.5, 4},
        {"two degrees", 2.0, 6},
        {"a right angle", 90.0, 6},
        {"opposite", 180.0, 6},
    };
    for (const Case& c : cases) {
        TestMesh f = Square();
        const double a = c.degrees * kPi / 180.0;
        for (int k = 0; k < 3; ++k) f.normals.insert(f.normals.end(), {0, 0, 1});
        for (int k = 0; k < 3; ++k) f.normals.insert(f.normals.end(), {0, -std::sin(a), std::cos(a)});
        Wedges w(f, nullptr, WedgeNormalRule::kHostCreases);
        EXPECT_EQ(w.wedges->wedgeCount, c.wedges) << c.what;
        EXPECT_EQ(w.wedges->creaseNormals, w.wedges->wedgeNormals) << c.what;
        // Each corner's wedge has its own face's normal as given, but the
        // corners of face 1 at vertices 0 and 2 (3, 4) when they merged into
        // face 0's wedges.
        for (int32_t h = 0; h < 6; ++h) {
            const double* n = w.wedges->wedgeNormals + 3 * w.Of(h);
            const bool ownFace = h < 3 || h == 5 || c.wedges == 6;
            const double* given = f.normals.data() + (ownFace ? 3 * h : 0);
            EXPECT_EQ(n[0], given[0]) << c.what << " " << h;
            EXPECT_EQ(n[1], given[1]) << c.what << " " << h;
            EXPECT_EQ(n[2], given[2]) << c.what << " " << h;
        }
        EXPECT_EQ(IsSeamEdge(*w.wedges, 0), c.wedges == 6) << c.what;
        EXPECT_EQ(IsSeamEdge(*w.wedges, 4), c.wedges == 6) << c.what;
        EXPECT_EQ(CheckTriMap(w.trimap.m, w.wedges), nullptr) << c.what;
    }
    // The default rule merges the two degrees into a summed normal and makes
    // no seam of normals.
    TestMesh f = Square();
    for (int k = 0; k < 3; ++k) f.normals.insert(f.normals.end(), {0, 0, 1});
    for (int k = 0; k < 3; ++k) f.normals.insert(f.normals.end(), {0, 0.5, 0.5});
    Wedges w(f);
    EXPECT_EQ(w.wedges->wedgeCount, 4u);
    EXPECT_EQ(w.wedges->creaseNormals, nullptr);
    EXPECT_FALSE(IsSeamEdge(*w.wedges, 0));
}

TEST(WedgeTable, CornersMergeByPositionAcrossVertices) {
    // Two triangles that touch at a point given as two vertices (as a vertex
    // split leaves them): one wedge, numbered after the first corner's vertex.
    TestMesh f;
    f.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, -1, 0}};
    f.indices = {0, 1, 2, 3, 4, 5};
    Wedges w(f);
    EXPECT_EQ(w.wedges->wedgeCount, 5u);
    EXPECT_EQ(w.Of(0), w.Of(3));
    EXPECT_EQ(w.wedges->wedgeVertex[w.Of(3)], 0);
    // Every boundary half-edge has the wedge of twin.prev, never -1.
    const TriMap& m = w.trimap.m;
    for (int32_t i = 6; i < m.halfEdgeCount; ++i) {
        ASSERT_FALSE(HasFace(m, i));
        EXPECT_EQ(w.Of(i), w.Of(Prev(m, Twin(m, i))));
    }
    EXPECT_EQ(CheckTriMap(w.trimap.m, w.wedges), nullptr);

    // The squared distance must be strictly below the squared tolerance.
    struct Case {
        double offset;  // of the second point along x
        bool merged;
    };
    for (const Case& c : {Case{0.999e-6, true}, Case{1e-6, false}, Case{-1e-6, false}}) {
        TestMesh apart = f;
        apart.positions[3].x = c.offset;
        Wedges a(apart);
        EXPECT_EQ(a.Of(0) == a.Of(3), c.merged) << c.offset;
        EXPECT_EQ(a.wedges->wedgeCount, c.merged ? 5u : 6u) << c.offset;
        // A wedge shared within the tolerance is sound.
        EXPECT_EQ(CheckTriMap(a.trimap.m, a.wedges), nullptr) << c.offset;
    }

    // Without attributes, a closed torus has one wedge per vertex.
    TestMesh torus = MakeTorus(6, 5);
    Wedges t(torus);
    EXPECT_EQ(t.wedges->wedgeCount, torus.VertexCount());
    EXPECT_EQ(t.wedges->wedgeNormals, nullptr);
    EXPECT_EQ(t.wedges->faceTags, nullptr);
}

TEST(WedgeTable, SourcesSelectCornersAndTags) {
    TestMesh f = Square();
    f.uv = {0, 0, 1, 0, 1, 1, 5, 5, 6, 6, 7, 7};
    f.tags = {10, 20};
    const uint32_t sources[2] = {1, 0};  // face 0 carries triangle 1 and the reverse
    Wedges w(f, sources);
    EXPECT_EQ(w.wedges->faceTags[0], 20);
    EXPECT_EQ(w.wedges->faceTags[1], 10);
    EXPECT_EQ(w.wedges->wedgeUv[0], 5.0);  // wedge 0: corner 0 of face 0, that is corner 0 of triangle 1
    EXPECT_EQ(w.wedges->wedgeUv[2 * w.Of(3)], 0.0);
    EXPECT_EQ(w.wedges->wedgeCount, 6u);
}

TEST(WedgeTable, AttributeChannels) {
    TestMesh f = Square();
    f.uv.assign(12, 0.25);
    f.colors.assign(24, 0.5);
    Wedges w(f);
    AttributeChannels ch;
    FillAttributeChannels(ch, *w.wedges);
    ASSERT_EQ(ch.channelCount, 6);
    const double* expected[6] = {w.wedges->wedgeUv, w.wedges->wedgeUv + 1, w.wedges->wedgeColors, w.wedges->wedgeColors + 1,
                                 w.wedges->wedgeColors + 2, w.wedges->wedgeColors + 3};
    const int32_t strides[6] = {2, 2, 4, 4, 4, 4};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(ch.channelValues[c], expected[c]);
        EXPECT_EQ(ch.channelStride[c], strides[c]);
    }
    TestMesh all = Square();
    all.uv.assign(12, 0.0);
    all.uv2.assign(12, 0.0);
    all.colors.assign(24, 0.0);
    all.normals.assign(18, 1.0);
    Wedges wa(all);
    FillAttributeChannels(ch, *wa.wedges);
    EXPECT_EQ(ch.channelCount, 8);
    EXPECT_EQ(ch.channelValues[2], wa.wedges->wedgeUv2);
}

// A soup of separate triangles whose corners crowd round a few thousand
// points, often across cell borders, so that chains of the 512-bucket grid
// mix many cells, several corners of one wedge arrive in any order, and
// attributes split some of them.
TestMesh CrowdedSoup(uint32_t seed, uint32_t triangles, double spread, Vec3 origin) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-1.2e-6, 1.2e-6);
    std::uniform_int_distribution<int> pick(0, 2999);
    const double cell = 5e-6;
    TestMesh f;
    for (uint32_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) {
            int c = pick(rng);
            Vec3 centre = {origin.x + spread * (c % 17) * cell, origin.y + spread * ((c / 17) % 13) * cell,
                           origin.z + spread * (c / 221) * cell};
            f.positions.push_back({centre.x + jitter(rng), centre.y + jitter(rng), centre.z + jitter(rng)});
            f.indices.push_back(3 * t + k);
            f.uv.insert(f.uv.end(), {static_cast<double>(rng() % 2) * 1e-6, 0.0});
            const double dirs[4][3] = {{0, 0, 1}, {0, 1, 0.2}, {0, 0, -1}, {1, 0, 0}};
            const double* d = dirs[rng() % 4];
            f.normals.insert(f.normals.end(), {d[0], d[1], d[2]});
        }
        f.tags.push_back(static_cast<int32_t>(t % 3));
    }
    return f;
}

void ExpectSameAsLiteral(TestMesh& f, const uint32_t* sources, const char* what) {
    Wedges w(f, sources);
    ASSERT_TRUE(w.trimap.built) << what;
    MeshData d = f.Data();
    LiteralWedges literal = LiteralMergeWedges(d, w.trimap.m, sources);
    ASSERT_EQ(w.wedges->wedgeCount, literal.wedgeVertex.size()) << what;
    EXPECT_TRUE(std::equal(literal.wedgeOf.begin(), literal.wedgeOf.end(), w.wedges->wedgeOf)) << what;
    EXPECT_TRUE(std::equal(literal.wedgeVertex.begin(), literal.wedgeVertex.end(), w.wedges->wedgeVertex)) << what;
    if (w.wedges->wedgeNormals) {
        EXPECT_EQ(std::memcmp(literal.normals.data(), w.wedges->wedgeNormals, sizeof(double) * 3 * w.wedges->wedgeCount), 0)
            << what;
    }
    if (w.wedges->wedgeUv) {
        for (uint32_t e = 0; e < w.wedges->wedgeCount; ++e)
            EXPECT_EQ(w.wedges->wedgeUv[2 * e], d.uv[2 * literal.corners[e]]) << what;
    }
}

// The per-cell hash relies on this: no two distinct cells of a 2 x 2 x 2
// block of cells share one of the 512 buckets, wherever the block lies.
TEST(WedgeHash, NeighbouringCellsNeverShareABucket) {
    std::mt19937 rng(3);
    for (int trial = 0; trial < 2000; ++trial) {
        // The first block straddles the 32-bit wrap on every axis.
        uint32_t x = trial ? rng() : 0xFFFFFFFFu, y = trial ? rng() : 0xFFFFFFFFu, z = trial ? rng() : 0xFFFFFFFFu;
        for (int a = 0; a < 8; ++a)
            for (int b = a + 1; b < 8; ++b)
                EXPECT_NE(CellHash(x + (a >> 2), y + ((a >> 1) & 1), z + (a & 1), 512),
                          CellHash(x + (b >> 2), y + ((b >> 1) & 1), z + (b & 1), 512));
    }
}

TEST(WedgeHash, SameFirstMatchesAsThe512BucketGrid) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double spread;
        Vec3 origin;
        bool wraps;  // the points straddle both cell index wraps
    };
    // Cell indices pass 2^31 (the end of the direct conversion) at x =
    // 10737.41824 and wrap from 0xFFFFFFFF to 0 at y = -21474.83648; at 1e12
    // and 1e17 neighbouring doubles lie far apart or coincide.
    const Case cases[] = {
        {"crowded near the origin", 1.0, {-20e-6, -30e-6, -7e-6}, false},
        {"points half a cell apart", 0.5, {0, 0, 0}, false},
        {"across the 32-bit cell wrap", 1.0, {10737.41824 - 40e-6, -21474.83648 - 40e-6, 0}, true},
        {"huge coordinates", 1e6, {1e12, -1e12, 3e5}, false},
        {"beyond the integer range", 1.0, {1e17, 1e17, -1e17}, false},
    };
    uint32_t seed = 7;
    for (const Case& c : cases) {
        TestMesh f = CrowdedSoup(seed++, 4000, c.spread, c.origin);
        if (c.wraps) {
            std::set<uint32_t> xs, ys;
            for (const Vec3& p : f.positions) {
                xs.insert(CellIndex(p.x * (1.0 / kCellSize)));
                ys.insert(CellIndex(p.y * (1.0 / kCellSize)));
            }
            EXPECT_TRUE(xs.count(0x7FFFFFFFu) && xs.count(0x80000000u)) << c.what;
            EXPECT_TRUE(ys.count(0xFFFFFFFFu) && ys.count(0u)) << c.what;
        }
        ExpectSameAsLiteral(f, nullptr, c.what);
    }
    // Non-finite corners never match anything, even themselves.
    TestMesh f = CrowdedSoup(seed++, 300, 1.0, {0, 0, 0});
    for (size_t i = 0; i < f.positions.size(); i += 7) f.positions[i].x = (i % 2) ? nan : inf;
    ExpectSameAsLiteral(f, nullptr, "non-finite positions");

    // Real meshes, with a permutation of sources and per-corner attributes.
    for (TestMesh torus : {MakeTorus(20, 13, {true, true, true, true, false}),
                              MakeTorus(9, 8, {true, false, true, false, true})}) {
        std::vector<uint32_t> sources(torus.TriangleCount());
        for (uint32_t t = 0; t < sources.size(); ++t) sources[t] = (t * 7 + 3) % sources.size();
        ExpectSameAsLiteral(torus, nullptr, "torus");
        ExpectSameAsLiteral(torus, sources.data(), "torus with sources");
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "brevane.h"
#include "cleanup/remove_degenerates.h"
#include "foundation/scalar_math.h"

namespace {

TEST(DegenerateRemoval, SelfCheckPasses) { EXPECT_EQ(Brevane_TestDegenerateRemoval(), 1); }

TEST(IsDegenerateTriangle, ChecksInOrderWithStrictThresholds) {
    struct Case {
        const char* what;
        std::vector<Vec3> positions;
        uint32_t tri[3];
        double area, edge, angle;
        bool degenerate;
    };
    const Case cases[] = {
        {"good triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.001, false},
        {"collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.001, true},
        {"needle: legs 1e-5 and 1", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.001, true},
        // The same needle with its corners rotated: the small angle at each corner in turn.
        {"needle, small angle at corner 0", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {2, 0, 1}, 1e-10, 1e-6, 0.001, true},
        {"needle, small angle at corner 1", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {1, 2, 0}, 1e-10, 1e-6, 0.001, true},
        {"needle passes without angle check", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.0,
         false},
        {"area below threshold (sqrt of |e1 x e2| = 0.01)", {{0, 0, 0}, {1e-4, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.011,
         0.0, 0.0, true},
        {"area above threshold", {{0, 0, 0}, {1e-4, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.009, 0.0, 0.0, false},
        {"edge equal to threshold passes", {{0, 0, 0}, {0.5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.0, 0.5, 0.0, false},
        {"edge below threshold", {{0, 0, 0}, {0.5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.0, 0.5000001, 0.0, true},
        {"angles above the threshold pass", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.0, 0.0,
         0.7853981633974483 * 0.99, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDegenerateTriangle(static_cast<uint32_t>(c.positions.size()), c.positions.data(), c.tri,
                                       {c.area, c.edge, c.angle}),
                  c.degenerate)
            << c.what;
    // Index checks fire before any position is read (there are none here).
    const uint32_t repeated[3] = {1, 2, 1}, outOfRange[3] = {0, 1, 5};
    EXPECT_TRUE(IsDegenerateTriangle(3, nullptr, repeated, kCleanupDegenerateLimits));
    EXPECT_TRUE(IsDegenerateTriangle(3, nullptr, outOfRange, kCleanupDegenerateLimits));
}

// The degenerate test with every angle through Acos, as first written.
bool DegenerateWithEveryAcos(const Vec3* p, const DegenerateLimits& limits) {
    const Vec3 e01 = p[1] - p[0], e12 = p[2] - p[1], e20 = p[0] - p[2];
    const Vec3 c = Cross(e01, p[2] - p[0]);
    if (limits.area > SafeSqrt(SafeSqrt(Dot(c, c)))) return true;
    const double l01 = SafeSqrt(Dot(e01, e01)), l12 = SafeSqrt(Dot(e12, e12)), l20 = SafeSqrt(Dot(e20, e20));
    if (limits.edge > l01 || limits.edge > l12 || limits.edge > l20) return true;
    const Vec3 u01 = e01 * (1.0 / l01), u12 = e12 * (1.0 / l12), u20 = e20 * (1.0 / l20);
    const double pi = 3.141592653589793;
    return limits.angle > pi - Acos(Dot(u20, u01)) || limits.angle > pi - Acos(Dot(u01, u12)) ||
           limits.angle > pi - Acos(Dot(u12, u20));
}

// Acos is skipped away from cosine -1; the outcome must be the one with
// every Acos, for needles and slivers round each limit, including the
// limits on both sides of the largest one the skip serves.
TEST(IsDegenerateTriangle, AngleTestSkipsAcosOnlyWhereItCannotDecide) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double limits[] = {0.0, 0.001, 0.05, 0.0999, 0.1, 0.1001, 0.1415, 0.2, 1.0, 2.0};
    int degenerate = 0, kept = 0;
    for (int i = 0; i < 20000; ++i) {
        // An angle from 1e-5 to 1 radian at corner 0, and corner 2 at a
        // distance from 1/20 to 20 times the first edge: near the middle it
        // makes a sliver, whose angle at corner 2 nears pi.
        const double angle = std::exp(std::log(1e-5) * (1.0 - unit(rng)));
        const double scale = std::exp(6.0 * unit(rng) - 3.0);
        const double r = scale * std::exp(6.0 * unit(rng) - 3.0);
        const Vec3 p[3] = {{0, 0, 0}, {scale, 0, 0}, {r * std::cos(angle), r * std::sin(angle), 0}};
        const uint32_t tri[3] = {0, 1, 2};
        for (double limit : limits) {
            const DegenerateLimits l = {0.0, 0.0, limit};
            const bool expected = DegenerateWithEveryAcos(p, l);
            ASSERT_EQ(IsDegenerateTriangle(3, p, tri, l), expected) << "triangle " << i << " limit " << limit;
            (expected ? degenerate : kept) += 1;
        }
    }
    EXPECT_GT(degenerate, 20000);
    EXPECT_GT(kept, 20000);
}

// Four good triangles over six vertices; a test makes some of them
// degenerate by repeating an index.
struct Strip {
    std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0}};
    std::vector<uint32_t> indices = {0, 1, 2, 1, 3, 2, 1, 4, 3, 2, 3, 5};
    uint32_t sources[4] = {0, 1, 2, 3};
    // The map points into this object's own array, so a copied Strip would still write to the
    // original's sources.
    SourceMap map = {sources, nullptr};
    // Starts at values no test expects, so an output left unwritten shows up.
    uint32_t vertexCount = 99, triangleCount = 99;

    void Run(uint32_t T) { RunOn(T, &map); }
    // The step on the first T triangles, the counts written back.
    bool RunOn(uint32_t T, SourceMap* with) {
        MeshData m = {};
        m.vertexCount = static_cast<uint32_t>(positions.size());
        m.positions = positions.data();
        m.triangleCount = T;
        m.indices = indices.data();
        const bool ok = RemoveDegenerates(m, with, kCleanupDegenerateLimits);
        vertexCount = m.vertexCount;
        triangleCount = m.triangleCount;
        return ok;
    }
    std::vector<uint32_t> Kept() const { return {indices.begin(), indices.begin() + 3 * triangleCount}; }
};

TEST(RemoveDegenerates, LastKeptTriangleFillsEachHole) {
    Strip s;
    // Triangle 0 becomes 0,0,2. Triangle 2 (1,4,3) moves into its slot and triangle 1 (1,3,2)
    // stays. Vertices 1 to 4 remain in use and become 0 to 3, which gives 0,3,2 and 0,2,1.
    s.indices[1] = 0;  // triangle 0 degenerate
    s.Run(3);
    EXPECT_EQ(s.triangleCount, 2u);
    // Old triangle 2 in slot 0, renumbered after vertex 0 dropped out.
    EXPECT_EQ(s.Kept(), (std::vector<uint32_t>{0, 3, 2, 0, 2, 1}));
    EXPECT_EQ(std::vector<uint32_t>(s.sources, s.sources + 3), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(s.map.removed, s.sources + 2);
    // Vertices 0 and 5 are no longer used: the others move down in order.
    EXPECT_EQ(s.vertexCount, 4u);
    EXPECT_EQ(s.positions[0].x, 1.0);
    EXPECT_EQ(s.positions[3].x, 2.0);
}

TEST(RemoveDegenerates, RemovedTailInOrderOfTheSlotsFound) {
    Strip s;
    s.indices[1] = 0;   // triangle 0
    s.indices[7] = 1;   // triangle 2
    s.Run(4);
    EXPECT_EQ(s.triangleCount, 2u);
    // Triangle 3 fills slot 0 and triangle 1 stays. The tail lists 0 before 2, the order in which
    // they were found; plain swaps with the end would leave 3, 1, 2, 0.
    EXPECT_EQ(std::vector<uint32_t>(s.sources, s.sources + 4), (std::vector<uint32_t>{3, 1, 0, 2}));
    EXPECT_EQ(s.Kept(), (std::vector<uint32_t>{1, 2, 3, 0, 2, 1}));
    EXPECT_EQ(s.vertexCount, 4u);
}

TEST(RemoveDegenerates, NothingRemovedLeavesMapAndVerticesAlone) {
    Strip s;
    uint32_t sentinel = 7;
    // With nothing removed the pointer must stay as the caller set it, which the sentinel's
    // address shows.
    s.map.removed = &sentinel;
    std::vector<Vec3> before = s.positions;
    s.Run(4);
    EXPECT_EQ(s.triangleCount, 4u);
    EXPECT_EQ(s.vertexCount, 6u);
    EXPECT_EQ(s.map.removed, &sentinel);
    EXPECT_EQ(std::vector<uint32_t>(s.sources, s.sources + 4), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(s.Kept(), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 1, 4, 3, 2, 3, 5}));
    EXPECT_EQ(std::memcmp(s.positions.data(), before.data(), sizeof(Vec3) * 6), 0);
}

TEST(RemoveDegenerates, OptionalMapAndEmptyMesh) {
    Strip s;
    s.indices[1] = 0;
    EXPECT_TRUE(s.RunOn(4, nullptr));
    EXPECT_EQ(s.sources[0], 0u);  // no map given: untouched
    EXPECT_EQ(s.triangleCount, 3u);
    SourceMap nullSources = {nullptr, nullptr};
    EXPECT_TRUE(s.RunOn(0, &nullSources));
    EXPECT_EQ(s.triangleCount, 0u);
    EXPECT_EQ(s.vertexCount, 0u);
    EXPECT_EQ(nullSources.removed, nullptr);
}

}  // namespace

namespace {

// The index-only removal against RemoveDegenerates with every limit at 0, on
// triangles that come as close to each geometric test as doubles allow:
// needles and slivers whose angle nears 0 or pi, corners on one point,
// collinear corners, NaN and infinite corners, next to repeated and
// out-of-range indices. Indices, vertices, counts and the map must agree.
TEST(RemoveRepeatedIndices, EqualsTheRemovalWithZeroLimits) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double nan = std::nan(""), inf = HUGE_VAL;
    std::vector<Vec3> positions;
    for (int i = 0; i < 400; ++i) {
        const double angle = std::exp(std::log(1e-12) * unit(rng));
        const double r = std::exp(8.0 * unit(rng) - 4.0);
        positions.push_back({0, 0, 0});
        positions.push_back({1, 0, 0});
        positions.push_back({r * std::cos(angle), r * std::sin(angle), 0});
        positions.push_back({0.5 + 1e-17 * i, 0, 0});
    }
    positions.push_back({nan, 0, 0});
    positions.push_back({inf, 1, 0});
    positions.push_back({-inf, inf, nan});
    const uint32_t V = static_cast<uint32_t>(positions.size());
    std::vector<uint32_t> indices;
    auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (uint32_t t = 0; t < 3000; ++t) {
        const uint32_t kind = below(8);
        const uint32_t base = 4 * below(400);
        uint32_t tri[3] = {base + below(4), base + below(4), base + below(4)};
        if (kind == 0) tri[1] = tri[0];
        if (kind == 1) tri[2] = V - 1 - below(3);
        if (kind == 2) tri[0] = V + below(3);
        if (kind >= 4) {
            // The middle point between the first two, or a needle corner.
            tri[0] = base;
            tri[1] = kind == 4 ? base + 3 : base + 1;
            tri[2] = kind == 4 ? base + 1 : base + 2 + below(2);
        }
        indices.insert(indices.end(), tri, tri + 3);
    }
    std::vector<Vec3> slowPositions = positions;
    std::vector<uint32_t> slowIndices = indices;
    std::vector<uint32_t> fastSources(3000), slowSources(3000);
    for (uint32_t t = 0; t < 3000; ++t) fastSources[t] = slowSources[t] = t;
    SourceMap fastMap = {fastSources.data(), nullptr}, slowMap = {slowSources.data(), nullptr};
    MeshData fast = {}, slow = {};
    fast.vertexCount = slow.vertexCount = V;
    fast.triangleCount = slow.triangleCount = 3000;
    fast.positions = positions.data();
    fast.indices = indices.data();
    slow.positions = slowPositions.data();
    slow.indices = slowIndices.data();
    ASSERT_TRUE(RemoveRepeatedIndices(fast, &fastMap));
    ASSERT_TRUE(RemoveDegenerates(slow, &slowMap, DegenerateLimits{0.0, 0.0, 0.0}));
    ASSERT_EQ(fast.triangleCount, slow.triangleCount);
    ASSERT_EQ(fast.vertexCount, slow.vertexCount);
    EXPECT_EQ(indices, slowIndices);
    EXPECT_EQ(fastSources, slowSources);
    EXPECT_EQ(fastMap.removed - fastSources.data(), slowMap.removed - slowSources.data());
    EXPECT_EQ(std::memcmp(positions.data(), slowPositions.data(), sizeof(Vec3) * fast.vertexCount), 0);
    // Both kinds of triangle are there: some go, most stay.
    EXPECT_GT(fast.triangleCount, 1000u);
    EXPECT_LT(fast.triangleCount, 2500u);
}

}  // namespace

namespace {

// The quick test in squares must leave every outcome of the full test as it
// was: triangles scaled round the area and edge limits, needles and slivers,
// corners far out, tiny, NaN and infinite, under the pipeline's limits and
// others up to tiny, huge and NaN ones.
TEST(IsDegenerateTriangle, QuickTestKeepsEveryOutcomeOfTheFullOne) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double nan = std::nan(""), inf = HUGE_VAL;
    const DegenerateLimits limits[] = {kCleanupDegenerateLimits, {0.0, 0.0, 0.0},        {1e-3, 1e-2, 0.05},
                                       {1e-80, 1e-160, 0.001},   {1e75, 1e-6, 0.001},    {1e-10, 1e80, 0.0},
                                       {nan, 1e-6, 0.001},       {1e-10, nan, 0.001},    {1e-10, 1e-6, 0.2},
                                       {1e-2, 1e-6, 0.001},      {1e-5, 1e-8, 0.001}};
    int outcomes[2] = {0, 0};
    for (int i = 0; i < 40000; ++i) {
        // Edges of 1e-8 to 1e-4 round the edge limit, of any size, or of
        // about 1e-80, whose areas round to subnormal numbers; a third corner
        // off the first edge's line by a share from 1e-16 to 1.
        const double decades[3][2] = {{280.0, -140.0}, {4.0, -82.0}, {4.0, -8.0}};
        const double scale = std::exp(std::log(10.0) * (decades[i % 3][0] * unit(rng) + decades[i % 3][1]));
        const double along = 2.0 * unit(rng) - 0.5, off = std::exp(std::log(10.0) * (-16.0 * unit(rng)));
        Vec3 p[3] = {{0.3, -0.2, 0.1}, {0.3 + scale, -0.2, 0.1}, {0.3 + along * scale, -0.2 + off * scale, 0.1}};
        const int damage = static_cast<int>(rng() % 24);
        if (damage == 0) p[rng() % 3].x = nan;
        if (damage == 1) p[rng() % 3].y = inf;
        if (damage == 2) p[rng() % 3].z = -inf;
        if (damage == 3) p[2] = p[rng() % 2];
        const uint32_t tri[3] = {0, 1, 2};
        for (const DegenerateLimits& l : limits) {
            const bool expected = DegenerateWithEveryAcos(p, l);
            ASSERT_EQ(IsDegenerateTriangle(3, p, tri, l), expected)
                << "triangle " << i << " scale " << scale << " off " << off << " limits " << l.area << " " << l.edge
                << " " << l.angle;
            outcomes[expected] += 1;
        }
    }
    EXPECT_GT(outcomes[0], 50000);
    EXPECT_GT(outcomes[1], 50000);
}

}  // namespace

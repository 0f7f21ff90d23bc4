// Face and seam records, their errors, and the choice of a vertex's cheapest
// collapse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "creation_fixture.h"
#include "progressive/collapse_cost.h"
#include "progressive/edge_collapse.h"
#include "progressive/quality_terms.h"

namespace {

// Seam state and attribute blocks filled, as the simplification does before
// it costs the vertices.
void PrepareCosts(SimplifyState& state) {
    InitSeamState(state);
    RefreshEveryFace(state);
    state.bestCollapse.count = state.bestCollapse.capacity;
}

TEST(FaceQuadric, PlaneAreaAndScaledAttributeGradient) {
    // One channel (u) with values 5, 7, 11 at (0,0,0), (2,0,0), (0,3,0); v is 0.
    TestMesh mesh;
    mesh.positions = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
    mesh.indices = {0, 1, 2};
    mesh.uv = {5, 0, 7, 0, 11, 0};
    PmFixture f(mesh);
    ASSERT_EQ(f.state.channels.channelCount, 2);
    ASSERT_EQ(f.state.faceGradients.recordDoubles, 8);
    RefreshEveryFace(f.state);
    double q[10];
    EXPECT_EQ(FacePlane(*f.map, 0, q), 3.0);
    const double plane[10] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q[i], plane[i]) << i;
    // Six (twice the area) times the interpolating coefficients (1, 2, 0, 5).
    const double* blocks = f.state.faceGradients.storage;
    const double u[4] = {6, 12, 0, 30};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks[i], u[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks[4 + i], 0.0) << i;
}

TEST(FaceQuadric, ExactAttributesAreTheCoefficientsThemselves) {
    // The triangle above, doubled area 6: the blocks become (1, 2, 0, 5).
    TestMesh mesh;
    mesh.positions = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
    mesh.indices = {0, 1, 2};
    mesh.uv = {5, 0, 7, 0, 11, 0};
    PmFixture f(mesh, SimplifyOptions{true, false, 0.0, 0.0});
    RefreshEveryFace(f.state);
    const double* blocks = f.state.faceGradients.storage;
    const double u[4] = {1, 2, 0, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks[i], u[i]) << i;
}

// Only meshes with channels keep per-face data (four doubles per channel,
// above); a plain mesh keeps none.
TEST(FaceQuadric, PlainMeshesKeepNoFaceData) {
    TestMesh plain;
    plain.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    plain.indices = {0, 1, 2};
    PmFixture f(plain);
    EXPECT_EQ(f.state.channels.channelCount, 0);
    EXPECT_EQ(f.state.faceGradients.recordDoubles, 0);
    EXPECT_EQ(f.state.faceGradients.storage, nullptr);
    RefreshEveryFace(f.state);  // nothing to fill
}

TEST(SeamQuadric, PlaneThroughEdgeAcrossFaceWeightedByLength) {
    // Seam along the x axis beside a face in z = 0: the plane y = 0. Both the
    // boundary half-edge (no face) and the interior one ending at U give it.
    // The soft seams of the quality mode weigh 10 per squared unit of length
    // (the weight VertexCost passes for a uv or tag border).
    struct Case {
        double scale;
        int32_t from, to; // s runs from -> to, ending at U = to
        double weight, softWeight;
    } cases[] = {{1, 1, 0, 10000, 10}, {1, 0, 1, 10000, 10}, {2, 1, 0, 40000, 40}, {2, 0, 1, 40000, 40}};
    for (const Case& c : cases) {
        TestMesh mesh;
        mesh.positions = {{0, 0, 0}, {c.scale, 0, 0}, {0, c.scale, 0}};
        mesh.indices = {0, 1, 2};
        PmFixture f(mesh);
        double record[14], weight = 0, softWeight = 0;
        SeamQuadric(*f.map, f.Edge(c.from, c.to), record, &weight);
        const double plane[10] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 10; ++i) EXPECT_EQ(record[i], plane[i]) << "scale " << c.scale << " term " << i;
        EXPECT_EQ(weight, c.weight);
        SeamQuadric(*f.map, f.Edge(c.from, c.to), record, &softWeight, kSoftSeamWeight);
        EXPECT_EQ(softWeight, c.softWeight);
    }
}

TEST(QuadricError, ExpandedPlaneErrorIsSquaredDistancePlusChannelTerms) {
    const double planes[][4] = {{0.6, 0.0, 0.8, -2.0}, {0.0, 1.0, 0.0, 0.5}, {0.48, 0.6, 0.64, 3.25}};
    const Vec3 points[] = {{0, 0, 0}, {1.5, -2, 7}, {-3, 4, 0.25}};
    for (const auto& pl : planes) {
        double q[18] = {pl[0] * pl[0], pl[0] * pl[1], pl[0] * pl[2], pl[1] * pl[1], pl[1] * pl[2],
                        pl[2] * pl[2], pl[0] * pl[3], pl[1] * pl[3], pl[2] * pl[3], pl[3] * pl[3],
                        1, 2, 0, 5, 0, 0, 0, 0};
        for (const Vec3& p : points) {
            double distance = pl[0] * p.x + pl[1] * p.y + pl[2] * p.z + pl[3];
            EXPECT_NEAR(PlaneError(q, p), distance * distance, 1e-12);
            // Channel 0 predicts x + 2y + 5 against wedge 1's value 4;
            // channel 1 predicts 0 against 3. Only the first m channels count.
            const double values[] = {9, 4, 0, 3};
            AttributeChannels ch = {};
            ch.channelValues[0] = values;
            ch.channelStride[0] = 1;
            ch.channelValues[1] = values + 1;
            ch.channelStride[1] = 2;
            ch.channelCount = 2;
            double r0 = p.x + 2 * p.y + 5 - 4;
            EXPECT_EQ(QuadricError(q, p, 0, ch, 1), PlaneError(q, p));
            EXPECT_NEAR(QuadricError(q, p, 1, ch, 1), distance * distance + r0 * r0, 1e-9);
            EXPECT_NEAR(QuadricError(q, p, 2, ch, 1), distance * distance + r0 * r0 + 9, 1e-9);
        }
    }
}

TEST(VertexCost, VertexWithoutAdmissibleCollapseGetsMarkAndNone) {
    TestMesh triangle;
    triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.indices = {0, 1, 2};
    PmFixture f(triangle);
    PrepareCosts(f.state);
    for (int32_t v = 0; v < 3; ++v) {
        f.state.bestCollapse.storage[v] = f.Edge(v, (v + 1) % 3); // must be overwritten
        EXPECT_EQ(VertexCost(f.state, v), 1e32);
        EXPECT_EQ(f.state.bestCollapse.storage[v], -1);
    }
}

TEST(VertexCost, FlatRegionPicksFirstValidCandidateOfTheWalk) {
    // Around the hexagon's centre every collapse costs exactly 0. The candidate
    // walk starts at 0 -> 1 (the twin of the slot half-edge, from the last
    // triangle (0, 6, 1)) and turns 0 -> 2, 0 -> 3, ...
    PmFixture flat(FanMesh(HexagonRing()));
    PrepareCosts(flat.state);
    EXPECT_EQ(VertexCost(flat.state, 0), 0.0);
    EXPECT_EQ(flat.state.bestCollapse.storage[0], flat.Edge(0, 1));

    // Pulling vertex 1 far out makes 0 -> 1 a needle collapse; the tie among
    // the rest goes to the next in the walk.
    std::vector<Vec3> ring = HexagonRing();
    ring[0] = {100, 0, 0};
    PmFixture pulled(FanMesh(ring));
    PrepareCosts(pulled.state);
    ASSERT_EQ(Twin(*pulled.map, pulled.map->vertexSlots[0]), pulled.Edge(0, 1));
    EXPECT_FALSE(CanCollapse(pulled.state, pulled.Edge(0, 1)));
    EXPECT_EQ(VertexCost(pulled.state, 0), 0.0);
    EXPECT_EQ(pulled.state.bestCollapse.storage[0], pulled.Edge(0, 2));
}

TEST(VertexCost, PrefersTheCollapseThatKeepsTheShape) {
    // A ridge along the y axis (flanks z = 1 + x and z = 1 - x): folding the
    // crest vertex 0 into a crest neighbour (2 or 6) costs nothing, into a
    // flank vertex a positive amount.
    TestMesh ridge;
    ridge.positions = {{0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 1}};
    ridge.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 1};
    PmFixture f(ridge);
    PrepareCosts(f.state);
    double cost = VertexCost(f.state, 0);
    const int32_t best = f.state.bestCollapse.storage[0];
    ASSERT_GE(best, 0);
    int32_t v = HeadOf(*f.map, best);
    EXPECT_TRUE(v == 2 || v == 6) << v;
    EXPECT_NEAR(cost, 0.0, 1e-12);
}

// The slit of uv seam edges on a 4 x 4 grid from (2, 2) to (4, 2): (2, 2) is
// its end point (one seam edge), (3, 2) lies inside it (two).
TEST(VertexCost, SeamCandidateLeavesAttributeTermsOut) {
    const uint32_t n = 4;
    double costs[2], endCosts[2];
    int32_t chosen[2];
    for (int i = 0; i < 2; ++i) {
        TestMesh mesh = GridMesh(n);
        AddSlitUv(mesh, i == 0 ? 1.0 : 3.0, 2, 2);
        PmFixture f(mesh);
        PrepareCosts(f.state);
        const int32_t inside = static_cast<int32_t>(GridVertex(n, 3, 2));
        const int32_t end = static_cast<int32_t>(GridVertex(n, 2, 2));
        ASSERT_EQ(f.state.seamCounts.storage[inside], 2u);
        ASSERT_EQ(f.state.seamCounts.storage[end], 1u);
        costs[i] = VertexCost(f.state, inside);
        const int32_t best = f.state.bestCollapse.storage[inside];
        ASSERT_GE(best, 0);
        chosen[i] = best;
        EXPECT_EQ(f.state.seamFlags.storage[chosen[i]], 1);
        endCosts[i] = VertexCost(f.state, end);
        ASSERT_GE(f.state.bestCollapse.storage[end], 0);
    }
    // Scaling the uv leaves a seam collapse's cost as it was, bit for bit...
    EXPECT_EQ(costs[0], costs[1]);
    EXPECT_EQ(chosen[0], chosen[1]);
    // ...whereas the end point, which can only leave across a non-seam edge,
    // pays attribute terms, which change with the uv.
    EXPECT_NE(endCosts[0], endCosts[1]);
}

TEST(VertexCost, GatheredSeamRecordIgnoresScratchContents) {
    // The slit's end point costs a non-seam candidate with one gathered seam
    // record; its attribute blocks are zero whatever the scratch held.
    const uint32_t n = 4;
    TestMesh mesh = GridMesh(n);
    AddSlitUv(mesh, 1.0, 2, 2);
    PmFixture f(mesh);
    PrepareCosts(f.state);
    const int32_t end = static_cast<int32_t>(GridVertex(n, 2, 2));
    double fresh = VertexCost(f.state, end);
    const int32_t freshBest = f.state.bestCollapse.storage[end];
    ASSERT_GE(freshBest, 0);
    ASSERT_LT(fresh, 1e32);

    const uint32_t garbage = 1 << 16;
    f.state.scratch.storage = static_cast<unsigned char*>(std::realloc(f.state.scratch.storage, garbage));
    f.state.scratch.size = garbage;
    std::memset(f.state.scratch.storage, 0x7f, garbage);
    EXPECT_EQ(VertexCost(f.state, end), fresh);
    EXPECT_EQ(f.state.bestCollapse.storage[end], freshBest);
}

TEST(VertexCost, ScratchGrowsToTheLargestNeighbourhoodOnly) {
    PmFixture f(FanMesh(HexagonRing()));
    PrepareCosts(f.state);
    // Per fan half-edge: a record of ten plane terms and a weight, twice
    // over (no channels), a cost and a candidate; one spare cost.
    auto bytes = [](size_t n) { return 8 * 22 * n + 8 * (n + 1) + 4 * n; };
    VertexCost(f.state, 1);
    EXPECT_EQ(f.state.scratch.size, bytes(3));
    VertexCost(f.state, 0);
    EXPECT_EQ(f.state.scratch.size, bytes(6));
    VertexCost(f.state, 2);
    EXPECT_EQ(f.state.scratch.size, bytes(6));
}

// A flat grid of half-unit cells (doubled area 0.25 per triangle) with
// per-corner uv linear in the position, plus an offset.
TestMesh LinearUvGrid(uint32_t n, double offset) {
    TestMesh m = MakeGrid(n, 0.5 * n);
    for (uint32_t c : m.indices) {
        const Vec3& p = m.positions[c];
        m.uv.push_back(0.3 * p.x + 0.1 * p.y + offset);
        m.uv.push_back(0.7 * p.y + offset);
    }
    return m;
}

TEST(VertexCost, ExactAttributesMakeALinearUvFree) {
    // The faithful blocks are the coefficients times the doubled area, so a
    // linear uv on triangles whose doubled area is not 1 costs something.
    const uint32_t n = 4;
    const int32_t inside = static_cast<int32_t>(GridVertex(n, 2, 2));
    PmFixture faithful(LinearUvGrid(n, 0.0));
    PrepareCosts(faithful.state);
    EXPECT_GT(VertexCost(faithful.state, inside), 1e-3);
    PmFixture exact(LinearUvGrid(n, 0.0), SimplifyOptions{true, false, 0.0, 0.0});
    PrepareCosts(exact.state);
    EXPECT_LT(VertexCost(exact.state, inside), 1e-24);
    EXPECT_GE(exact.state.bestCollapse.storage[inside], 0);
}

TEST(VertexCost, ExactAttributesLeaveSeamRecordsWithoutAttributeTerms) {
    // The slit's end point leaves across a non-seam edge, so its cost has
    // attribute terms; adding 1000 to every uv changes none of the exact
    // face terms (the uv stays linear per face) and would add 1000^2 per
    // seam record that carried them, as the faithful ones do.
    const uint32_t n = 4;
    const int32_t end = static_cast<int32_t>(GridVertex(n, 2, 2));
    double exact[2], faithful[2];
    for (int i = 0; i < 2; ++i) {
        TestMesh mesh = GridMesh(n);
        AddSlitUv(mesh, 0.25, 2, 2);
        for (double& value : mesh.uv) value += i == 0 ? 0.0 : 1000.0;
        PmFixture e(mesh, SimplifyOptions{true, false, 0.0, 0.0});
        PrepareCosts(e.state);
        ASSERT_EQ(e.state.seamCounts.storage[end], 1u);
        exact[i] = VertexCost(e.state, end);
        PmFixture f(mesh);
        PrepareCosts(f.state);
        faithful[i] = VertexCost(f.state, end);
    }
    EXPECT_NEAR(exact[1], exact[0], 1e-9);
    EXPECT_GT(faithful[1], faithful[0] + 1e6);
}

TEST(VertexCost, SoftSeamsCountTheFaceBesideASeam) {
    // U = (2, 0) on the grid's lower border has three faces; the western
    // one, whose half-edge ending at U lies on the border, is tilted by
    // lifting (1, 0) to z = 1. Faithfully that face's plane is left out (a
    // seam record stands for its half-edge), so sliding U east along the
    // border into (3, 0) is free. With soft seams its plane x + z = 2 counts
    // too, and the same collapse pays its squared distance 1/2 times its
    // area sqrt(2)/2.
    const uint32_t n = 4;
    TestMesh mesh = GridMesh(n);
    mesh.positions[GridVertex(n, 1, 0)].z = 1;
    const int32_t u = static_cast<int32_t>(GridVertex(n, 2, 0)), east = static_cast<int32_t>(GridVertex(n, 3, 0));
    PmFixture hard(mesh);
    PrepareCosts(hard.state);
    EXPECT_EQ(VertexCost(hard.state, u), 0.0);
    EXPECT_EQ(hard.state.bestCollapse.storage[u], hard.Edge(u, east));
    PmFixture soft(mesh, SimplifyOptions{false, true, 0.0, 0.0});
    PrepareCosts(soft.state);
    // Near-equal costs are made ties (tie_rounding.h): the cost keeps its
    // first 20 bits.
    EXPECT_NEAR(VertexCost(soft.state, u), std::sqrt(2.0) / 4, std::ldexp(std::sqrt(2.0) / 4, -20));
    EXPECT_EQ(soft.state.bestCollapse.storage[u], soft.Edge(u, east));
}

TEST(VertexCost, SoftSeamsHoldBoundariesLooserThanUvSeams) {
    // A seam line on a flat 4 x 4 grid with its middle vertex U pulled half a
    // unit off the line. Sliding U along the line into either neighbour is
    // the only admissible kind of collapse, and costs the plane of its other
    // seam edge: squared distance 0.8 times squared length 1.25, times the
    // weight. On the lower border that is a boundary; on the slit, a uv seam.
    const uint32_t n = 4;
    struct Case {
        const char* what;
        bool boundary;
        double faithful, soft;
    } cases[] = {{"boundary", true, kSeamWeight, kSoftBoundaryWeight}, {"uv seam", false, kSeamWeight, kSoftSeamWeight}};
    for (const Case& c : cases) {
        TestMesh mesh = GridMesh(n);
        if (!c.boundary) AddSlitUv(mesh, 0.25, 2, 2);
        const uint32_t row = c.boundary ? 0 : 2;
        const int32_t u = static_cast<int32_t>(GridVertex(n, 3, row));
        mesh.positions[u].y = row - 0.5;
        const int32_t west = static_cast<int32_t>(GridVertex(n, 2, row));
        const int32_t east = static_cast<int32_t>(GridVertex(n, 4, row));
        for (bool soft : {false, true}) {
            PmFixture f(mesh, SimplifyOptions{false, soft, 0.0, 0.0});
            PrepareCosts(f.state);
            const double weight = soft ? c.soft : c.faithful;
            EXPECT_NEAR(VertexCost(f.state, u), weight, 1e-12 * weight) << c.what << (soft ? ", soft" : "");
            const int32_t best = f.state.bestCollapse.storage[u];
            EXPECT_TRUE(best == f.Edge(u, west) || best == f.Edge(u, east)) << c.what;
        }
    }
}

TEST(VertexCost, QuadricMemoryAddsItsWeightedError) {
    // Around the flat hexagon's centre every collapse is free; a memory of
    // the plane x = 0 (area 1) weighted 2 charges 2 x^2 at each candidate,
    // so the cheapest are the ring vertices at x = +-0.5, the first of them
    // in the walk (0 -> 2) winning the tie.
    PmFixture f(FanMesh(HexagonRing()), SimplifyOptions{false, false, 2.0, 0.0});
    PrepareCosts(f.state);
    EXPECT_EQ(VertexCost(f.state, 0), 0.0);  // the memory is still empty
    double* memory = f.state.memory;         // vertex 0's
    const double plane[11] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::copy(plane, plane + 11, memory);
    EXPECT_DOUBLE_EQ(VertexCost(f.state, 0), 0.5);
    EXPECT_EQ(f.state.bestCollapse.storage[0], f.Edge(0, 2));
}

TEST(VertexCost, QuadricMemoryChargesHalfLessOfWhatUAlreadyHolds) {
    // U, at the hexagon's centre, remembers the plane x = 0.5 (area 1),
    // whose error at U itself is 0.25. Moving onto that plane (ring vertex
    // 2 at x = 0.5) removes the error instead of adding to it: the cost is
    // the weight 2 times 0 less half of 0.25, below zero.
    PmFixture f(FanMesh(HexagonRing()), SimplifyOptions{false, false, 2.0, 0.0});
    PrepareCosts(f.state);
    const double plane[11] = {1, 0, 0, 0, 0, 0, -0.5, 0, 0, 0.25, 1};
    std::copy(plane, plane + 11, f.state.memory);
    EXPECT_DOUBLE_EQ(VertexCost(f.state, 0), -0.25);
    EXPECT_EQ(f.state.bestCollapse.storage[0], f.Edge(0, 2));
}

TEST(VertexCost, DegenerateFaceNeverWins) {
    // A zero-area face beside vertex 0 makes every cost that includes its
    // record NaN: vertex 0 keeps the mark and no collapse.
    std::vector<Vec3> ring = HexagonRing();
    TestMesh mesh = FanMesh(ring);
    mesh.positions[2] = mesh.positions[1]; // face (0, 1, 2) has zero area
    PmFixture f(mesh);
    PrepareCosts(f.state);
    EXPECT_EQ(VertexCost(f.state, 0), 1e32);
    EXPECT_EQ(f.state.bestCollapse.storage[0], -1);
}

} // namespace

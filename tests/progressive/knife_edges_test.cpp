// Knife edges: the rim of two sheets back to back is held like a border.
#include <gtest/gtest.h>

#include <vector>

#include "creation_fixture.h"
#include "progressive/knife_edges.h"
#include "progressive/simplify.h"
#include "progressive/tip_distance.h"

namespace {

// Two hexagonal fans sharing their ring 1..6 (radius 1, z = 0): the front
// one round centre 0 at the origin facing +z, the back one round centre 7 at
// (0, 0, -depth) facing away from it. At depth 0 they lie back to back and
// every ring edge is a knife edge.
TestMesh DoubleSheet(double depth) {
    TestMesh m;
    m.positions.push_back({0, 0, 0});
    for (const Vec3& p : HexagonRing()) m.positions.push_back(p);
    m.positions.push_back({0, 0, -depth});
    for (uint32_t k = 1; k <= 6; ++k) {
        const uint32_t next = k % 6 + 1;
        m.indices.insert(m.indices.end(), {0u, k, next});
        m.indices.insert(m.indices.end(), {7u, next, k});
    }
    return m;
}

const SimplifyOptions kWithTips = {false, false, 1.0, kTipWeight};

TEST(KnifeEdges, MarksTheRimOfSheetsBackToBackOnly) {
    // At depth 0.1 the two faces at a ring edge are 6.6 degrees from lying
    // back to back, at 0.5 they are 30 (a sharp crease the planes of the
    // faces already hold); the centres' edges join faces of one sheet.
    struct Case {
        double depth;
        bool rimMarked;
    };
    for (const Case c : {Case{0.0, true}, Case{0.1, true}, Case{0.5, false}}) {
        PmFixture f(DoubleSheet(c.depth), kWithTips);
        if (!c.rimMarked) {
            // A mesh without a knife edge keeps no marks at all.
            EXPECT_EQ(f.state.knifeVertices, nullptr) << c.depth;
            continue;
        }
        ASSERT_NE(f.state.knifeVertices, nullptr);
        EXPECT_EQ(f.state.knifeVertices[0], 0) << c.depth;
        EXPECT_EQ(f.state.knifeVertices[7], 0) << c.depth;
        for (int32_t v = 1; v <= 6; ++v) EXPECT_EQ(f.state.knifeVertices[v], 1) << c.depth;
    }
    // Without the tip distance nothing is marked.
    PmFixture off(DoubleSheet(0.0), SimplifyOptions{false, false, 1.0, 0.0});
    EXPECT_EQ(off.state.knifeVertices, nullptr);
}

TEST(KnifeEdges, RimVertexPaysForLeavingEachRimEdgesLine) {
    // Ring vertex 1 at (1, 0, 0) has the knife edges to 2 and 6 (length 1).
    // Along the rim to 2 it stays on the line of edge 1-2 and moves sqrt(3)/2
    // off that of edge 1-6 (and the other way round into 6); into either
    // centre it moves sqrt(3)/2 off both. The planes of the faces, all z = 0,
    // charge none of it.
    PmFixture f(DoubleSheet(0.0), kWithTips);
    ASSERT_TRUE(StartSimplify(f.pm, f.state));
    const std::vector<int32_t> towards = {2, 6, 0, 7};
    const double expected[] = {0.75, 0.75, 1.5, 1.5};
    std::vector<int32_t> candidates;
    for (int32_t v : towards) candidates.push_back(f.Edge(1, v));
    std::vector<double> costs(candidates.size(), 0.0);
    AddKnifeEdgeCosts(f.state, 1, candidates.data(), static_cast<uint32_t>(candidates.size()), costs.data());
    for (size_t k = 0; k < costs.size(); ++k)
        EXPECT_NEAR(costs[k], kKnifeEdgeWeight * expected[k], 1e-12) << towards[k];
    // A centre is on no knife edge and pays nothing.
    std::vector<int32_t> fromCentre = {f.Edge(0, 1), f.Edge(0, 4)};
    std::vector<double> none(2, 0.0);
    AddKnifeEdgeCosts(f.state, 0, fromCentre.data(), 2, none.data());
    EXPECT_EQ(none[0], 0.0);
    EXPECT_EQ(none[1], 0.0);
}

}  // namespace

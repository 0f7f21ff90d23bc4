// The tip distance: what cutting a vertex away costs by how far it lies from
// what replaces it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "creation_fixture.h"
#include "progressive/quality_terms.h"
#include "progressive/simplify.h"
#include "progressive/tip_distance.h"

namespace {

// Every half-edge leaving U, in the evaluator's turn.
std::vector<int32_t> CandidatesOf(const TriMap& m, int32_t u) {
    std::vector<int32_t> candidates;
    const int32_t first = Twin(m, m.vertexSlots[u]);
    int32_t c = first;
    do {
        candidates.push_back(c);
        c = Twin(m, Prev(m, c));
    } while (c != first);
    return candidates;
}

// The term alone on vertex 0's candidates, read towards the given vertices.
std::vector<double> TipCosts(PmFixture& f, const std::vector<int32_t>& towards) {
    const std::vector<int32_t> candidates = CandidatesOf(*f.map, 0);
    std::vector<double> costs(candidates.size(), 0.0);
    AddTipDistanceCosts(f.state, 0, candidates.data(), static_cast<uint32_t>(candidates.size()), costs.data());
    std::vector<double> towardsCosts;
    for (int32_t v : towards)
        for (size_t k = 0; k < candidates.size(); ++k)
            if (candidates[k] == f.Edge(0, v)) towardsCosts.push_back(costs[k]);
    EXPECT_EQ(towardsCosts.size(), towards.size());
    return towardsCosts;
}

TEST(TipDistance, ApexPaysItsHeightOverTheBaseAtTheMeanFaceArea) {
    // A hexagonal pyramid: apex 0 at height h over a unit hexagon. Its fan's
    // normal is the axis, so collapsing the apex into any base vertex cuts it
    // h off the surface there. The six faces (base edge 1, slant height
    // sqrt(h^2 + 3/4)) have the mean area sqrt(h^2 + 3/4) / 2.
    const double weight = 2.0;
    for (double h : {0.0, 0.25, 1.0, 4.0}) {
        std::vector<Vec3> ring = HexagonRing();
        for (Vec3& p : ring) p.z = -h;
        PmFixture f(FanMesh(ring), SimplifyOptions{false, false, 0.0, weight});
        const double expected = weight * std::sqrt(h * h + 0.75) / 2 * h * h;
        const std::vector<double> costs = TipCosts(f, {1, 2, 3, 4, 5, 6});
        for (size_t k = 0; k < costs.size(); ++k)
            EXPECT_NEAR(costs[k], expected, 1e-12 * (1 + expected)) << h << " " << k;
    }
}

TEST(TipDistance, BorderVertexPaysItsDistanceToTheNewBorderEdges) {
    // Half a hexagon, flat: vertex 0 on the border between 1 = (1, 0) and
    // 4 = (-1, 0). Along the border (into 1 or 4) the new border edge runs
    // through 0's position; into 2 or 3 the farther new border edge is a
    // hexagon side, sqrt(3)/2 from 0. Three faces of area sqrt(3)/4.
    const std::vector<Vec3> ring = HexagonRing();
    TestMesh half;
    half.positions = {{0, 0, 0}, ring[0], ring[1], ring[2], ring[3]};
    half.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4};
    const double weight = 2.0;
    PmFixture f(half, SimplifyOptions{false, false, 0.0, weight});
    const double acrossSide = weight * std::sqrt(3.0) / 4 * 0.75;
    const std::vector<double> costs = TipCosts(f, {1, 2, 3, 4});
    const double expected[] = {0.0, acrossSide, acrossSide, 0.0};
    for (size_t k = 0; k < costs.size(); ++k) EXPECT_NEAR(costs[k], expected[k], 1e-12) << k;
}

TEST(TipDistance, ScaleFollowsTheLevelAndStaleKeysWaitForTheTop) {
    // A torus with every vertex moved a little at random, so that no two
    // costs tie and the heap's order cannot matter. The scale is taken anew
    // each time the live faces have halved; the library then re-costs a
    // vertex only when it reaches the top of the heap. A copy that re-costs
    // the whole heap at each new scale must take the same collapses.
    TestMesh mesh = MakeTorus(32, 20);
    uint32_t seed = 12345;
    for (Vec3& p : mesh.positions)
        for (double* c : {&p.x, &p.y, &p.z}) {
            seed = seed * 1664525u + 1013904223u;
            *c += 0.01 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
        }
    const SimplifyOptions options = {false, false, 1.0, kTipWeight};
    PmFixture lazy(mesh, options);
    PmFixture eager(mesh, options);
    StartSimplify(lazy.pm, lazy.state);
    StartSimplify(eager.pm, eager.state);
    const double area = lazy.state.tipArea;
    int32_t faces = lazy.map->liveFaceCount;
    int32_t epochs = 0;
    for (;;) {
        const bool more = CollapseStep(lazy.pm, lazy.state);
        ASSERT_EQ(CollapseStep(eager.pm, eager.state), more) << lazy.pm.collapses.count;
        if (!more) break;
        const int32_t last = lazy.pm.collapses.count - 1;
        ASSERT_EQ(std::memcmp(&lazy.pm.collapses.storage[last], &eager.pm.collapses.storage[last],
                              sizeof(CollapseRecord)),
                  0)
            << "collapse " << last;
        if (lazy.state.tipFaces == faces) continue;
        ++epochs;
        ASSERT_LE(2 * lazy.map->liveFaceCount, faces);
        faces = lazy.map->liveFaceCount;
        EXPECT_EQ(lazy.state.tipFaces, faces);
        EXPECT_EQ(lazy.state.tipScale, kTipWeight * (area / faces));
        UseRules(eager.state, eager.state.admissible);
    }
    EXPECT_GE(epochs, 6);
}

TEST(TipDistance, CandidatesGiveTheFanWalksBits) {
    // The costs sum U's fan normal and find its border from the candidates
    // rather than from a walk round U, or (the summed cost's form) from the
    // offsets its own walk keeps; on noisy meshes, closed and with a border,
    // every vertex's every candidate costs what the fan walk gives, bit for
    // bit, either way. Faces summed in another order, the wrong border
    // neighbours or offsets, or lanes that round otherwise, fail.
    const struct {
        const char* name;
        TestMesh mesh;
    } cases[] = {{"closed torus", MakeTorus(12, 9)}, {"grid with a border", GridMesh(7)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMesh mesh = c.mesh;
        uint32_t seed = 777;
        for (Vec3& p : mesh.positions)
            for (double* x : {&p.x, &p.y, &p.z}) {
                seed = seed * 1664525u + 1013904223u;
                *x += 0.05 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
            }
        PmFixture f(mesh, SimplifyOptions{false, false, 0.0, kTipWeight});
        const TriMap& m = *f.map;
        for (int32_t u = 0; u < m.vertexCount; ++u) {
            const std::vector<int32_t> candidates = CandidatesOf(m, u);
            std::vector<double> costs(candidates.size(), 0.0);
            AddTipDistanceCosts(f.state, u, candidates.data(), static_cast<uint32_t>(candidates.size()),
                                costs.data());
            // The summed cost's form: the fan from one walk round U and each
            // candidate's offset from U, two candidates at a time off a border.
            const uint32_t n = static_cast<uint32_t>(candidates.size());
            TipFan fan = EmptyTipFan();
            std::vector<Vec3> offsets(n);
            const Vec3 pu = m.positions[u];
            int32_t s = m.vertexSlots[u];
            for (uint32_t i = 0; i < n; ++i, s = NextInFan(m, s)) {
                const Vec3 behind = HeadPosition(m, Twin(m, s)) - pu, ahead = HeadPosition(m, Next(m, s)) - pu;
                offsets[n - 1 - i] = ahead;
                if (HasFace(m, s))
                    AddFaceToTipFan(fan, behind, ahead);
                else
                    AddBorderToTipFan(fan, HeadOf(m, Twin(m, s)), HeadOf(m, Next(m, s)), behind, ahead);
            }
            std::vector<double> summed(n, 0.0);
            FinishTipFan(f.state, u, fan);
            AddTipFanCosts(f.state, fan, candidates.data(), offsets.data(), n, summed.data());
            for (size_t k = 0; k < candidates.size(); ++k) {
                const double walked = 0.0 + f.state.tipScale * TipSquaredDistance(m, u, HeadOf(m, candidates[k]));
                ASSERT_EQ(std::memcmp(&costs[k], &walked, sizeof walked), 0)
                    << "vertex " << u << " candidate " << k << ": " << costs[k] << " vs " << walked;
                ASSERT_EQ(std::memcmp(&summed[k], &walked, sizeof walked), 0)
                    << "vertex " << u << " candidate " << k << " from the walk: " << summed[k] << " vs " << walked;
            }
        }
    }
}

TEST(TipDistance, OnlyWithAPositiveWeight) {
    // Without the term its scale stays 0; with it alone the quality terms
    // serve the costs.
    PmFixture none(FanMesh(HexagonRing()), SimplifyOptions{false, false, 1.0, 0.0});
    EXPECT_EQ(none.state.tipArea, 0.0);
    PmFixture some(FanMesh(HexagonRing()), SimplifyOptions{false, false, 0.0, kTipWeight});
    EXPECT_NEAR(some.state.tipArea, 6 * std::sqrt(3.0) / 4, 1e-12);
    EXPECT_EQ(some.state.terms, &kQualityTerms);
}

}  // namespace

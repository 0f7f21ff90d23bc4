// The channel terms summed about U against the same records gathered one per
// face: equal costs up to rounding and the same cheapest candidate wherever
// it is not a near tie. A wrong term in the expansion (a sign, a missing
// doubling, the reference value left out of one sum) moves costs far beyond
// rounding on these fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "creation_fixture.h"
#include "progressive/quality_terms.h"
#include "progressive/simplify.h"
#include "support/textured_meshes.h"

namespace {

// U's costs from the terms, which must list U's candidates in the
// evaluator's turn, each cost belonging to the candidate beside it.
std::vector<double> CostsOf(SimplifyState& state, const CostTerms& terms, int32_t u) {
    const TriMap& m = *state.triMap;
    const uint32_t n = state.valences.storage[u];
    std::vector<int32_t> listed(n);
    ListCandidates(m, u, n, listed.data());
    std::vector<int32_t> candidates(n, -1);
    std::vector<double> room(terms.roomDoubles(state, u, n) + 1);
    std::vector<double> costs(n + 1, 0.0);
    terms.costs(state, u, room.data(), candidates.data(), n, costs.data());
    EXPECT_EQ(candidates, listed) << "vertex " << u;
    costs.resize(n);
    return costs;
}

// Every live vertex's costs both ways; returns how many winners were compared.
int ExpectSameCosts(SimplifyState& state) {
    const TriMap& m = *state.triMap;
    int winners = 0;
    for (int32_t u = 0; u < m.vertexCount; ++u) {
        if (!IsLiveVertex(m, u) || state.valences.storage[u] == 0) continue;
        const std::vector<double> gathered = CostsOf(state, kGatheredQualityTerms, u);
        const std::vector<double> summed = CostsOf(state, kQualityTerms, u);
        double scale = 0.0;
        for (double g : gathered)
            if (std::isfinite(g)) scale = std::max(scale, std::fabs(g));
        for (size_t k = 0; k < gathered.size(); ++k) {
            if (!std::isfinite(gathered[k])) {
                EXPECT_FALSE(summed[k] < gathered[k]) << "vertex " << u << " candidate " << k;
                continue;
            }
            EXPECT_NEAR(summed[k], gathered[k], 1e-6 * std::fabs(gathered[k]) + 1e-10 * scale)
                << "vertex " << u << " candidate " << k;
        }
        // The cheapest gathered candidate, when the next is clearly dearer.
        size_t best = 0;
        for (size_t k = 1; k < gathered.size(); ++k)
            if (gathered[k] < gathered[best]) best = k;
        bool clear = std::isfinite(gathered[best]);
        for (size_t k = 0; k < gathered.size(); ++k)
            if (k != best && !(gathered[k] - gathered[best] > 1e-4 * std::fabs(gathered[best]) + 1e-8 * scale))
                clear = false;
        if (!clear) continue;
        ++winners;
        const size_t summedBest =
            static_cast<size_t>(std::min_element(summed.begin(), summed.end()) - summed.begin());
        EXPECT_EQ(summedBest, best) << "vertex " << u;
    }
    return winners;
}

// A grid whose uv is bent (not linear in position) and cut by a slit, so
// fans have channel error, seam vertices and seam candidates.
TestMesh BentSlitGrid() {
    TestMesh grid = GridMesh(6);
    AddSlitUv(grid, 0.2, 2.0, 3.0);
    for (size_t c = 0; c < grid.uv.size(); c += 2) grid.uv[c + 1] += 0.05 * grid.uv[c] * grid.uv[c];
    for (Vec3& p : grid.positions) p.z = 0.1 * std::sin(p.x) * std::cos(0.7 * p.y);
    return grid;
}

TEST(ChannelSums, SummedCostsMatchTheGatheredRecords) {
    const std::pair<const char*, TestMesh> meshes[] = {{"torus, uv seam", MakeTorus(8, 6, SeamAndTagTorus())},
                                                       {"bent slit grid", BentSlitGrid()},
                                                       {"uv sphere", MakeUvSphere(10, 6)}};
    for (const auto& [name, mesh] : meshes)
    for (const auto& [terms, options] : QualityTerms()) {
        SCOPED_TRACE(std::string(name) + ", " + terms);
        PmFixture f(mesh, options);
        ASSERT_GT(f.state.channels.channelCount, 0);
        ASSERT_TRUE(StartSimplify(f.pm, f.state));
        int winners = ExpectSameCosts(f.state);
        // Again part way down, where fans have grown, memories hold more
        // than one plane and faces carry other corners' blocks.
        for (int step = 0; step < f.map->vertexCount / 3 && CollapseStep(f.pm, f.state); ++step) {
        }
        winners += ExpectSameCosts(f.state);
        EXPECT_GT(winners, 0);
    }
}

}  // namespace

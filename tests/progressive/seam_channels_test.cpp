// The attribute error of collapses along seams, held to what the collapse
// does: applied, each of U's faces that stays has its corner at V on some
// wedge of V, and the cost is what those faces' attributes, interpolated
// before the move, miss at V against the wedges they got.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "creation_fixture.h"
#include "progressive/cost_records.h"
#include "progressive/edge_collapse.h"
#include "progressive/seam_channels.h"
#include "progressive/simplify.h"

namespace {

struct FaceBefore {
    int32_t face;
    double weight;
    std::vector<double> blocks;
};

// What U's faces that stay pay at V once the collapse along h is applied,
// from their attribute blocks before it.
double ErrorAfterCollapse(PmFixture& f, int32_t h) {
    const TriMap& m = *f.map;
    SimplifyState& state = f.state;
    const int32_t channels = state.channels.channelCount;
    std::vector<FaceBefore> before;
    const int32_t start = Twin(m, h);
    int32_t s = start;
    do {
        if (HasFace(m, s)) {
            const int32_t face = FaceOf(m, s);
            const Vec3 n = ScaledFaceNormal(m, face);
            const double* blocks = GradientBlocks(state, face);
            before.push_back({face, Dot(n, n), std::vector<double>(blocks, blocks + 4 * channels)});
        }
        s = NextInFan(m, s);
    } while (s != start);
    const int32_t v = HeadOf(m, h);
    const Vec3 p = m.positions[v];
    CollapseRecord record;
    EXPECT_TRUE(MakeCollapseRecord(*f.wedges, h, f.pm.savedWedges, record));
    ApplyCollapse(*f.map, *f.wedges, record);
    double error = 0;
    for (const FaceBefore& b : before) {
        if (!IsLiveFace(m, b.face)) continue;
        int32_t corner = -1;
        for (int32_t k = 0; k < 3; ++k)
            if (HeadOf(m, 3 * b.face + k) == v) corner = 3 * b.face + k;
        EXPECT_GE(corner, 0);
        const int32_t wedge = f.wedges->wedgeOf[corner];
        double sum = 0;
        for (int32_t k = 0; k < channels; ++k) {
            const double* g = &b.blocks[4 * k];
            const AttributeChannels& c = state.channels;
            const double value = c.channelValues[k][static_cast<size_t>(wedge) * c.channelStride[k]];
            const double e = g[0] * p.x + g[1] * p.y + g[2] * p.z + g[3] - value;
            sum += e * e;
        }
        error += b.weight * sum;
    }
    UndoCollapse(*f.map, *f.wedges, record, f.pm.savedWedges);
    f.pm.savedWedges.count = static_cast<int32_t>(record.savedWedgeFirst);
    return error;
}

// U's candidates (the half-edges out of U, round its fan) and what the seam
// channel term adds to each.
std::vector<double> SeamCostsAround(PmFixture& f, int32_t u, std::vector<int32_t>& candidates) {
    const TriMap& m = *f.map;
    const uint32_t n = f.state.valences.storage[u];
    candidates.assign(n, 0);
    int32_t h = Twin(m, m.vertexSlots[u]);
    for (uint32_t k = 0; k < n; ++k, h = Twin(m, Prev(m, h))) candidates[k] = h;
    std::vector<double> costs(n, 0.0);
    AddSeamChannelCosts(f.state, candidates.data(), n, costs.data());
    return costs;
}

// Every admissible candidate of every vertex: a seam candidate's cost is
// its share of the error after its collapse (the two faces it removes pay nothing, as
// each takes V's wedge of its own corner); any other is left alone.
TEST(SeamChannels, PriceWhatTheCollapseLeaves) {
    TestMesh slit = GridMesh(8);
    AddSlitUv(slit, 0.25, 3, 4);
    const std::vector<std::pair<const char*, TestMesh>> meshes = {
        {"slit", slit}, {"torus with uv seam and tags", MakeTorus(12, 8, SeamAndTagTorus())}};
    const SimplifyOptions exact = {true, true, 1.0, 2.0};
    for (const auto& [name, mesh] : meshes) {
        SCOPED_TRACE(name);
        PmFixture f(mesh, exact);
        ASSERT_TRUE(StartSimplify(f.pm, f.state));
        const TriMap& m = *f.map;
        int32_t seamCandidates = 0;
        bool apart = false;  // some seam collapse costs clearly more than 0
        for (int32_t u = 0; u < m.vertexCount; ++u) {
            std::vector<int32_t> candidates;
            const std::vector<double> costs = SeamCostsAround(f, u, candidates);
            for (size_t k = 0; k < costs.size(); ++k) {
                const int32_t h = candidates[k];
                if (f.state.seamFlags.storage[h] != 1) {
                    EXPECT_EQ(costs[k], 0.0) << "vertex " << u << " candidate " << k;
                    continue;
                }
                if (!CanCollapse(f.state, h)) continue;
                ++seamCandidates;
                const double expected = ErrorAfterCollapse(f, h);
                EXPECT_NEAR(costs[k], kSeamChannelShare * expected, 1e-9 * (1 + expected))
                    << "vertex " << u << " candidate " << k;
                apart = apart || expected > 1e-6;
            }
        }
        EXPECT_GT(seamCandidates, 4);
        EXPECT_TRUE(apart);
    }
}

// Without exact attributes seam records carry the attribute values
// themselves, and without channels there is nothing to price.
TEST(SeamChannels, NothingWithoutExactAttributesOrChannels) {
    TestMesh slit = GridMesh(6);
    AddSlitUv(slit, 0.25, 2, 3);
    const std::vector<std::pair<const char*, std::pair<TestMesh, SimplifyOptions>>> cases = {
        {"soft seams only", {slit, {false, true, 1.0, 2.0}}},
        {"no channels", {GridMesh(6), {true, true, 1.0, 2.0}}}};
    for (const auto& [name, c] : cases) {
        SCOPED_TRACE(name);
        PmFixture f(c.first, c.second);
        ASSERT_TRUE(StartSimplify(f.pm, f.state));
        const TriMap& m = *f.map;
        for (int32_t u = 0; u < m.vertexCount; ++u) {
            std::vector<int32_t> candidates;
            for (double cost : SeamCostsAround(f, u, candidates)) EXPECT_EQ(cost, 0.0) << "vertex " << u;
        }
    }
}

}  // namespace

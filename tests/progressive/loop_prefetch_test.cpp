// The creation loop's cache hints: walks over every kind of fan the loop
// meets (borders, holes, seams, fans that a collapse has just reshaped) stay
// inside the map's records and end, and the loop with them makes the same
// collapses as without. The faithful loop walks only on large meshes, so the
// walks are driven here directly on small ones (under the sanitizers, a
// read past a record or a walk that does not end shows up here).
#include <gtest/gtest.h>

#include <vector>

#include "creation_fixture.h"
#include "progressive/loop_prefetch.h"
#include "progressive/simplify.h"

namespace {

std::vector<int32_t> LiveVertices(const TriMap& m) {
    std::vector<int32_t> live;
    for (int32_t x = 0; x < m.vertexCount; ++x)
        if (IsLiveVertex(m, x)) live.push_back(x);
    return live;
}

// Every collapse the loop records, step by step; with `hinted`, every hint
// is asked before each step, around the heap's top and its children and over
// every live vertex's fan.
std::vector<CollapseRecord> Collapses(const TestMesh& mesh, const SimplifyOptions& options, bool hinted) {
    PmFixture f(mesh, options);
    EXPECT_TRUE(StartSimplify(f.pm, f.state));
    const PriorityQueue<double>& heap = f.state.heap;
    for (;;) {
        if (hinted && heap.size > 0) {
            const int32_t top = heap.elements[0];
            const int32_t child = heap.size > 1 ? heap.elements[1] : -1;
            PrefetchVertexRecords(f.state, top);
            PrefetchAround(f.state, top, child);
            if (f.state.formerNeighbours.count > 0 && child >= 0) PrefetchFormerNeighbours(f.state, top, child);
            const std::vector<int32_t> live = LiveVertices(*f.map);
            PrefetchFans(f.state, live.data(), static_cast<uint32_t>(live.size()));
        }
        if (!CollapseStep(f.pm, f.state)) break;
    }
    return std::vector<CollapseRecord>(f.pm.collapses.storage, f.pm.collapses.storage + f.pm.collapses.count);
}

TEST(LoopPrefetch, HintsOnEveryFanLeaveTheCollapsesAsTheyWere) {
    TestMesh holes;
    ASSERT_TRUE(ReadOff(MeshPath("holes.off"), holes));
    TorusOptions seams;
    seams.uv = true;
    seams.tags = true;
    const std::pair<const char*, TestMesh> meshes[] = {
        {"grid with a border", GridMesh(6)},
        {"torus with uv seams and tags", MakeTorus(10, 8, seams)},
        {"holes", Clean(holes).mesh},
    };
    const std::pair<const char*, SimplifyOptions> modes[] = {{"faithful", SimplifyOptions{}},
                                                             {"quality", SimplifyOptions{true, true, 1.0, 2.0}}};
    for (const auto& [meshName, mesh] : meshes)
        for (const auto& [modeName, options] : modes) {
            SCOPED_TRACE(std::string(meshName) + ", " + modeName);
            const std::vector<CollapseRecord> plain = Collapses(mesh, options, false);
            const std::vector<CollapseRecord> hinted = Collapses(mesh, options, true);
            ASSERT_GT(plain.size(), 0u);
            ASSERT_EQ(plain.size(), hinted.size());
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(plain[i].edge, hinted[i].edge) << "collapse " << i;
                ASSERT_EQ(plain[i].savedWedgeCount, hinted[i].savedWedgeCount) << "collapse " << i;
            }
        }
}

}  // namespace

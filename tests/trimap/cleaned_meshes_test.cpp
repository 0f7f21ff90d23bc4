// The production path: meshes cleaned by the cleanup pipeline load into a
// sound TriMap with wedges read through the source map, and a long run of
// collapses on them undoes exactly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "collapse_fixtures.h"
#include "support/working_copies.h"

namespace {

TEST(CleanedMeshes, BuildSoundlyAndUndoLongRuns) {
    std::vector<std::pair<std::string, TestMesh>> meshes;
    for (const char* name : {"cow.off", "fandisk.off", "holes.off", "bunny00.off"}) {
        TestMesh h;
        ASSERT_TRUE(ReadOff(MeshPath(name), h)) << name;
        meshes.emplace_back(name, h);
    }
    // One vertex per corner, so that the weld has to rebuild the sharing.
    meshes.emplace_back("torus soup with attributes", MakeTorus(30, 20, {true, true, true, true, true}));
    uint32_t seed = 1;
    for (auto& [name, host] : meshes) {
        CleanedMesh c = Clean(host);
        Session s(c.mesh, c.sources.data());
        ASSERT_TRUE(s.t.built) << name;
        ASSERT_EQ(s.Check(), nullptr) << name;
        const LiveState start = Live(s, false);
        std::mt19937 rng(seed++);
        for (int k = 0; k < 300; ++k) {
            const int32_t h = PickCollapse(s.m(), rng);
            if (h < 0) break;
            s.Collapse(h);
        }
        ASSERT_EQ(s.records.size(), 300u) << name;
        EXPECT_EQ(s.Check(), nullptr) << name;
        for (size_t k = s.records.size(); k-- > 0;) s.Undo(s.records[k]);
        EXPECT_EQ(s.Check(), nullptr) << name;
        EXPECT_TRUE(Live(s, false) == start) << name;
    }
}

}  // namespace

// The production path: meshes cleaned by the cleanup pipeline load into a
// sound TriMap with wedges read through the source map, and a long run of
// collapses on them undoes exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cleanup/cleanup_fixtures.h"
#include "foundation/bit_set.h"
#include "trimap/build_trimap.h"
#include "trimap/wedge_table.h"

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

// The two tables agree in every array, the lone bits included.
void ExpectSameWedges(const WedgeTable& a, const WedgeTable& b, const TriMap& m, const std::string& what) {
    ASSERT_EQ(a.wedgeCount, b.wedgeCount) << what;
    const uint32_t w = a.wedgeCount;
    EXPECT_EQ(std::memcmp(a.wedgeOf, b.wedgeOf, sizeof(int32_t) * m.halfEdgeCount), 0) << what;
    EXPECT_EQ(std::memcmp(a.wedgeVertex, b.wedgeVertex, sizeof(int32_t) * w), 0) << what;
    EXPECT_EQ(std::memcmp(a.loneVertices, b.loneVertices, sizeof(uint64_t) * BitWords(m.vertexCount)), 0) << what;
    const std::pair<const double*, const double*> blocks[] = {{a.wedgeNormals, b.wedgeNormals},
                                                              {a.wedgeUv, b.wedgeUv},
                                                              {a.wedgeUv2, b.wedgeUv2},
                                                              {a.wedgeColors, b.wedgeColors}};
    const size_t widths[] = {3, 2, 2, 4};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(blocks[i].first == nullptr, blocks[i].second == nullptr) << what;
        if (blocks[i].first) {
            EXPECT_EQ(std::memcmp(blocks[i].first, blocks[i].second, sizeof(double) * widths[i] * w), 0) << what;
        }
    }
}

// The lone vertices the weld hands on spare the wedge table their search:
// every one of them is lone by the table's own search, and the table built
// with them is the table built by searching every vertex, in every cleanup
// mode and with either normal rule.
TEST(CleanedMeshes, LoneVerticesOfTheWeldGiveTheSearchedWedgeTable) {
    std::vector<std::pair<std::string, TestMesh>> meshes;
    for (const char* name : {"bunny00.off", "fandisk.off", "holes.off", "man.off"}) {
        TestMesh h;
        ASSERT_TRUE(ReadOff(MeshPath(name), h)) << name;
        meshes.emplace_back(name, h);
    }
    TorusOptions every = EveryAttributeTorus();
    every.soup = false;
    meshes.emplace_back("torus with every attribute", MakeTorus(30, 20, every));
    meshes.emplace_back("torus soup", MakeTorus(12, 9, SoupTorus()));
    meshes.emplace_back("pinched torus", MakePinchedTorus(16, 12));
    for (uint32_t seed = 1; seed <= 3; ++seed) meshes.emplace_back("broken grid", MakeBrokenGrid(seed, 20));
    for (auto& [name, host] : meshes) {
        for (int mode = 0; mode < 4; ++mode) {
            const bool keepHost = mode & 1, keepThin = mode & 2;
            const std::string what = name + " mode " + std::to_string(mode);
            MeshData m = WorkingCopy(host);
            SourceMap map = {nullptr, nullptr};
            uint64_t* lone = nullptr;
            ASSERT_TRUE(CleanupMesh(m, map, keepHost, keepThin, &lone)) << what;
            TriMap t;
            InitTriMap(t);
            ASSERT_EQ(BuildTriMap(t, m.vertexCount, m.positions, m.triangleCount, m.indices), TriMapBuild::kBuilt)
                << what;
            const WedgeNormalRule rule = keepThin ? WedgeNormalRule::kHostCreases : WedgeNormalRule::kSummed;
            WedgeTable* given = BuildWedgeTable(m, t, map.sources, rule, lone);
            WedgeTable* searched = BuildWedgeTable(m, t, map.sources, rule, nullptr);
            ASSERT_TRUE(given && searched) << what;
            uint32_t known = 0, alone = 0;
            for (int32_t v = 0; v < t.vertexCount; ++v) {
                const bool isAlone = TestBit(searched->loneVertices, v);
                if (lone != nullptr && TestBit(lone, v)) {
                    EXPECT_TRUE(isAlone) << what << " vertex " << v;
                    ++known;
                }
                alone += isAlone ? 1 : 0;
            }
            ExpectSameWedges(*given, *searched, t, what);
            // A mesh of shared vertices hands on nearly all of its lone ones,
            // as does one whose vertices are welded once each; a soup welded
            // corner by corner hands on none.
            if (name == "torus soup" && !keepHost) {
                EXPECT_EQ(lone, nullptr) << what;
            } else {
                EXPECT_GE(known, alone - alone / 10) << what;
            }
            DestroyWedgeTable(given);
            DestroyWedgeTable(searched);
            DestroyTriMap(t);
            std::free(lone);
            std::free(map.sources);
            ReleaseMeshData(m);
        }
    }
}

}  // namespace

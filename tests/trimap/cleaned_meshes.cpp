// The production path: meshes cleaned by the cleanup pipeline load into a
// sound TriMap with wedges read through the source map, and a long run of
// collapses on them undoes exactly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cleanup/cleanup_mesh.h"
#include "collapse_fixtures.h"

namespace {

struct CleanedMesh {
    MeshFixture fixture;  // cleaned positions and indices, input attributes and tags
    std::vector<uint32_t> sources;
};

CleanedMesh Clean(HostMesh host) {
    MeshDesc desc = host.Desc();
    MeshData m;
    std::memset(&m, 0, sizeof(m));
    MeshDescToMeshData(m, desc);
    MeshFixture attributes(host);
    TriangleSourceMap map = {nullptr, nullptr};
    CleanupMesh(m, map);
    CleanedMesh c;
    c.fixture = attributes;
    c.fixture.positions.assign(m.positions, m.positions + m.vertexCount);
    c.fixture.indices.assign(m.indices, m.indices + 3 * m.triangleCount);
    c.sources.assign(map.sources, map.sources + m.triangleCount);
    std::free(map.sources);
    ReleaseMeshData(m);
    return c;
}

TEST(CleanedMeshes, BuildSoundlyAndUndoLongRuns) {
    std::vector<std::pair<std::string, HostMesh>> meshes;
    for (const char* name : {"cow.off", "fandisk.off", "holes.off", "bunny00.off"}) {
        HostMesh h;
        ASSERT_TRUE(ReadOff(MeshPath(name), h)) << name;
        meshes.emplace_back(name, h);
    }
    // One vertex per corner, so that the weld has to rebuild the sharing.
    meshes.emplace_back("torus soup with attributes", MakeTorus(30, 20, {true, true, true, true, true}));
    uint32_t seed = 1;
    for (auto& [name, host] : meshes) {
        CleanedMesh c = Clean(host);
        Session s(c.fixture, c.sources.data());
        ASSERT_TRUE(s.t.built) << name;
        ASSERT_EQ(s.Check(), nullptr) << name;
        const LiveState start = Live(s, false);
        std::mt19937 rng(seed++);
        for (int k = 0; k < 300; ++k) {
            HalfEdge* h = PickCollapse(s.m(), rng);
            if (!h) break;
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

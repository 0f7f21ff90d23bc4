// The quality mode's last steps on meshes of separate open parts: boundaries
// that move at the end, and small parts taken out whole. Small fixtures
// whose budgets the earlier rules cannot reach.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "brevane.h"
#include "progressive/lod_extraction.h"
#include "progressive/small_parts.h"
#include "level_support.h"
#include "trimap/check_trimap.h"
#include "trimap/part_removal.h"

namespace {

const BrevaneOptions kQuality = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, 0.0f};

ProgressiveMeshPtr CreateQuality(TestMesh& mesh) {
    const MeshDesc desc = mesh.Desc();
    return ProgressiveMeshPtr(Brevane_CreateProgressiveMeshWithOptions(&desc, &kQuality));
}

// b appended to a, its vertices after a's.
TestMesh Joined(TestMesh a, const TestMesh& b) {
    const uint32_t base = a.VertexCount();
    a.positions.insert(a.positions.end(), b.positions.begin(), b.positions.end());
    for (uint32_t i : b.indices) a.indices.push_back(base + i);
    return a;
}

TestMesh Moved(TestMesh m, Vec3 by) {
    for (Vec3& p : m.positions) p = p + by;
    return m;
}

// Per corner uv: the position's x and y, so every collapse along a panel
// changes the uv the level shows, and the panel's boundary is a uv seam's too.
TestMesh WithPlanarUv(TestMesh m) {
    m.uv.clear();
    for (uint32_t i : m.indices) m.uv.insert(m.uv.end(), {Single(m.positions[i].x), Single(m.positions[i].y)});
    return m;
}

// A strip of n quads in a row: every vertex lies on its one boundary.
TestMesh MakeStrip(uint32_t n) {
    TestMesh m;
    for (uint32_t x = 0; x <= n; ++x) {
        m.positions.push_back({Single(x * 1.0), 0.0, 0.0});
        m.positions.push_back({Single(x * 1.0), 1.0, 0.0});
    }
    for (uint32_t x = 0; x < n; ++x) {
        const uint32_t a = 2 * x, b = a + 2, c = a + 1, d = a + 3;
        m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
    }
    return m;
}

TestMesh MakeTetrahedron(Vec3 at, double size) {
    const double s = size;
    return MeshOf({{at.x, at.y, at.z}, {at.x + s, at.y, at.z}, {at.x, at.y + s, at.z}, {at.x, at.y, at.z + s}},
                  {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
}

struct Case {
    const char* what;
    TestMesh mesh;
    uint32_t coarsest;   // the level of fewest triangles: the largest part's last
    uint32_t overshoot;  // how far above a budget a level may be: a taken-out part's size less one
};

std::vector<Case> Cases() {
    return {
        {"two separate panels", Joined(MakeGrid(4), Moved(MakeGrid(2, 0.5), {3, 0, 0})), 1, 1},
        {"two separate panels with uv seams", WithPlanarUv(Joined(MakeGrid(4), Moved(MakeGrid(2, 0.5), {3, 0, 0}))),
         1, 1},
        {"a strip with a boundary", WithPlanarUv(MakeStrip(6)), 1, 1},
        {"a panel and a small tetrahedron", Joined(MakeGrid(3, 3.0), MakeTetrahedron({5, 0, 0}, 0.5)), 1, 3},
        {"a lone triangle beside a large tetrahedron", Joined(MakeTetrahedron({0, 0, 0}, 4), MeshOf({{9, 0, 0},
         {9.5, 0, 0}, {9, 0.5, 0}}, {0, 1, 2})), 4, 1},
    };
}

double TriangleArea(const std::vector<float>& p, const uint32_t* t) {
    const Vec3 a{p[3 * t[0]], p[3 * t[0] + 1], p[3 * t[0] + 2]};
    const Vec3 b{p[3 * t[1]], p[3 * t[1] + 1], p[3 * t[1] + 2]};
    const Vec3 c{p[3 * t[2]], p[3 * t[2] + 1], p[3 * t[2] + 2]};
    const Vec3 n = Cross(b - a, c - a);
    return 0.5 * std::sqrt(Dot(n, n));
}

TEST(SmallParts, EveryBudgetDownToTheLargestPartsLastTriangle) {
    for (Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        ProgressiveMeshPtr pm = CreateQuality(c.mesh);
        ASSERT_NE(pm, nullptr);
        MeshDesc geometry = {};
        Brevane_PMGenerateGeometry(pm.get(), &geometry);
        const std::vector<float> positions(geometry.positions, geometry.positions + 3 * size_t(geometry.vertexCount));
        const uint32_t full = geometry.triangleCount;
        Brevane_DestroyMeshDesc(&geometry);
        for (uint32_t target = full; target > 0; --target) {
            MeshDesc level = {};
            Brevane_PMUpdateTriangles(pm.get(), target, &level);
            const uint32_t reached = level.triangleCount;
            EXPECT_GE(reached, std::min(target, c.coarsest)) << target;
            EXPECT_LE(reached, std::max(target, c.coarsest) + c.overshoot) << target;
            for (uint32_t t = 0; t < reached; ++t) {
                const uint32_t* tri = level.indices + 3 * t;
                EXPECT_TRUE(tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) << target << " " << t;
                EXPECT_GT(TriangleArea(positions, tri), 0.0) << target << " " << t;
            }
            const char* error = CheckTriMap(*pm->triMap, pm->wedges);
            EXPECT_EQ(error, nullptr) << target << ": " << (error ? error : "");
            Brevane_Deallocate(level.indices);
            Brevane_Deallocate(level.triangleTags);
        }
        EXPECT_EQ(pm->collapses.count, pm->collapsesApplied);
        EXPECT_EQ(uint32_t(pm->triMap->liveFaceCount), c.coarsest);
    }
}

// Going down through every record and back up restores every level exactly:
// a part taken out comes back with the same triangles.
TEST(SmallParts, LevelsAreTheSameAfterGoingDownAndBackUp) {
    for (Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        ProgressiveMeshPtr pm = CreateQuality(c.mesh);
        ASSERT_NE(pm, nullptr);
        const std::vector<uint32_t> faces = FaceCountPerLevel(*pm);
        std::vector<std::vector<uint32_t>> down;
        for (uint32_t f : faces) down.push_back(CyclicTriples(ReadLevel(pm.get(), f).indices));
        for (size_t k = faces.size(); k-- > 0;)
            EXPECT_EQ(CyclicTriples(ReadLevel(pm.get(), faces[k]).indices), down[k]) << faces[k];
    }
}

// The records of parts taken out: only in the quality mode, after every
// edge collapse, and together naming each full-detail face at most once.
TEST(SmallParts, PartsComeOutLastAndOnlyInTheQualityMode) {
    TestMesh panels = Joined(MakeGrid(4), Moved(MakeGrid(2, 0.5), {3, 0, 0}));
    {
        const MeshDesc desc = panels.Desc();
        ProgressiveMeshPtr faithful(Brevane_CreateProgressiveMesh(&desc));
        ASSERT_NE(faithful, nullptr);
        for (int32_t k = 0; k < faithful->collapses.count; ++k) EXPECT_FALSE(IsPartRemoval(faithful->collapses[k]));
        MoveToTarget(*faithful, 1);
        EXPECT_GE(faithful->triMap->liveFaceCount, 2); // one triangle per panel at least
    }
    ProgressiveMeshPtr pm = CreateQuality(panels);
    ASSERT_NE(pm, nullptr);
    int32_t firstRemoval = -1;
    std::set<int32_t> removedFaces;
    for (int32_t k = 0; k < pm->collapses.count; ++k) {
        const CollapseRecord& r = pm->collapses[k];
        if (!IsPartRemoval(r)) {
            EXPECT_EQ(firstRemoval, -1) << "an edge collapse after a part removal at " << k;
            continue;
        }
        if (firstRemoval < 0) firstRemoval = k;
        for (int32_t i = 0; i < r.edgeOuter; ++i)
            EXPECT_TRUE(removedFaces.insert(pm->savedWedges[int32_t(r.savedWedgeFirst) + i]).second);
    }
    EXPECT_GE(firstRemoval, 0);
}

// Labels lifted from the coarsest level: the part kept spreads its label to
// all its faces; a part put back has no neighbour, so its faces keep their
// entries.
TEST(SmallParts, LiftLeavesTheEntriesOfPartsPutBack) {
    TestMesh panels = Joined(MakeGrid(4), Moved(MakeGrid(2, 0.5), {3, 0, 0}));
    const uint32_t large = MakeGrid(4).TriangleCount();
    ProgressiveMeshPtr pm = CreateQuality(panels);
    ASSERT_NE(pm, nullptr);
    const Level coarsest = ReadLevel(pm.get(), 1);
    ASSERT_EQ(coarsest.source.size(), 1u);
    std::vector<int32_t> labels(panels.TriangleCount(), -7);
    labels[coarsest.source[0]] = 5;
    Brevane_LiftSegmentationFromLod(pm.get(), labels.data());
    const std::vector<uint32_t> sources = CleanSources(panels);
    for (uint32_t f = 0; f < labels.size(); ++f) EXPECT_EQ(labels[f], sources[f] < large ? 5 : -7) << f;
}

// A part taken out and put back by hand: counts and live bits as before,
// and the TriMap sound on both sides.
TEST(PartRemoval, ApplyAndUndoAreExactInverses) {
    const std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    ProgressiveMeshPtr pm = HandBuilt(positions, {0, 1, 3, 0, 3, 2, 4, 5, 6}, {});
    TriMap& m = *pm->triMap;
    const TriMap before = m;
    const std::vector<uint64_t> liveFaces(m.liveFaces, m.liveFaces + BitWords(size_t(m.faceCount)));
    const int32_t faces[] = {2}, vertices[] = {4, 5, 6};
    CollapseRecord r;
    ASSERT_TRUE(MakePartRemovalRecord(faces, 1, vertices, 3, pm->savedWedges, r));
    EXPECT_TRUE(IsPartRemoval(r));
    ApplyPartRemoval(m, r, pm->savedWedges);
    EXPECT_EQ(m.liveFaceCount, 2);
    EXPECT_EQ(m.liveVertexCount, 4);
    EXPECT_EQ(m.liveHalfEdgeCount, before.liveHalfEdgeCount - 6);
    EXPECT_FALSE(IsLiveFace(m, 2));
    EXPECT_EQ(CheckTriMap(m, pm->wedges), nullptr);
    UndoPartRemoval(m, r, pm->savedWedges);
    EXPECT_EQ(m.liveFaceCount, before.liveFaceCount);
    EXPECT_EQ(m.liveVertexCount, before.liveVertexCount);
    EXPECT_EQ(m.liveHalfEdgeCount, before.liveHalfEdgeCount);
    EXPECT_EQ(std::vector<uint64_t>(m.liveFaces, m.liveFaces + liveFaces.size()), liveFaces);
    for (int32_t v = 0; v < m.vertexCount; ++v) EXPECT_TRUE(IsLiveVertex(m, v)) << v;
    EXPECT_EQ(CheckTriMap(m, pm->wedges), nullptr);
}

}  // namespace

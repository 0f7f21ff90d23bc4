// Creating progressive meshes through the export, on generated meshes and the
// shared OFF meshes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "brevane.h"
#include "progressive/progressive_mesh.h"
#include "support/meshes.h"
#include "trimap/check_trimap.h"
#include "trimap/trimap_fixtures.h"
#include "trimap/collapse_record.h"

namespace {

// The tests build a ProgressiveMesh through the exported create function and hold it in an owning
// pointer that releases it through the exported destroy function. A created mesh starts at its
// coarsest level, with every collapse record applied. UndoAll and ApplyAll move that same object
// to full detail and back by stepping collapsesApplied through the records, so whatever is
// measured at the coarse level has to be read before the undo.
struct Deleter {
    void operator()(ProgressiveMesh* pm) const { Brevane_DestroyProgressiveMesh(pm); }
};
using PmPtr = std::unique_ptr<ProgressiveMesh, Deleter>;

// The descriptor is a local that dies on return, so the created mesh must not keep its address.
PmPtr Create(TestMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    return PmPtr(Brevane_CreateProgressiveMesh(&desc));
}

void UndoAll(ProgressiveMesh& pm) {
    while (pm.collapsesApplied > 0) {
        // collapsesApplied is a count, so the last applied record sits one below it. With 3
        // applied, the records are undone in the order 2, 1, 0; each undo expects the mesh exactly
        // as its own collapse left it.
        pm.collapsesApplied -= 1;
        UndoCollapse(*pm.triMap, *pm.wedges, pm.collapses.storage[pm.collapsesApplied], pm.savedWedges);
    }
}

void ApplyAll(ProgressiveMesh& pm) {
    while (pm.collapsesApplied < pm.collapses.count) {
        // Here collapsesApplied is the index of the next record to apply, so it is raised only
        // afterwards.
        ApplyCollapse(*pm.triMap, *pm.wedges, pm.collapses.storage[pm.collapsesApplied]);
        pm.collapsesApplied += 1;
    }
}

// What creation must leave, and that undoing every record gives back the
// full-detail mesh (and redoing them the coarsest again).
void ExpectCreatedSound(ProgressiveMesh& pm, const std::string& name) {
    SCOPED_TRACE(name);
    const TriMap& m = *pm.triMap;
    EXPECT_EQ(pm.collapsesApplied, pm.collapses.count);
    // A collapse removes exactly one vertex, but one or two faces depending on whether the edge is
    // on a border, so only the vertex count can be predicted from the number of records.
    EXPECT_EQ(m.liveVertexCount, m.vertexCount - pm.collapses.count);
    EXPECT_EQ(CheckTriMap(m, pm.wedges), nullptr);
    // Copied by value, because m refers to the live map and its counts change during the undo.
    const int32_t coarseFaces = m.liveFaceCount, coarseHalfEdges = m.liveHalfEdgeCount;
    UndoAll(pm);
    EXPECT_EQ(m.liveVertexCount, m.vertexCount);
    EXPECT_EQ(m.liveFaceCount, m.faceCount);
    EXPECT_EQ(m.liveHalfEdgeCount, m.halfEdgeCount);
    EXPECT_EQ(CheckTriMap(m, pm.wedges), nullptr);
    ApplyAll(pm);
    EXPECT_EQ(m.liveFaceCount, coarseFaces);
    EXPECT_EQ(m.liveHalfEdgeCount, coarseHalfEdges);
    EXPECT_EQ(CheckTriMap(m, pm.wedges), nullptr);
}

TEST(CreateProgressiveMesh, GeneratedMeshes) {
    TorusOptions all;
    all.uv = all.tags = all.normals = all.colors = true;
    TorusOptions soup;
    soup.soup = true;
    soup.uv = true;
    struct Case {
        const char* name;
        TestMesh mesh;
    } cases[] = {
        {"torus", MakeTorus(24, 16)},
        {"torus with every attribute", MakeTorus(24, 16, all)},
        {"torus given as a triangle soup", MakeTorus(20, 12, soup)},
        {"grid", MakeGrid(12)},
    };
    for (Case& c : cases) {
        PmPtr pm = Create(c.mesh);
        ASSERT_NE(pm, nullptr);
        // With no records, the undo and redo below would pass without testing anything.
        EXPECT_GT(pm->collapses.count, 0) << c.name;
        ExpectCreatedSound(*pm, c.name);
    }
}

TEST(CreateProgressiveMesh, SharedMeshes) {
    for (const char* name : {"cow.off", "fandisk.off", "holes.off", "bunny00.off"}) {
        TestMesh mesh;
        ASSERT_TRUE(ReadOff(MeshPath(name), mesh)) << name;
        PmPtr pm = Create(mesh);
        EXPECT_GT(pm->collapses.count, pm->triMap->vertexCount / 2) << name;
        ExpectCreatedSound(*pm, name);
    }
}

TEST(CreateProgressiveMesh, SameInputSameRecords) {
    TorusOptions all;
    all.uv = all.tags = all.normals = all.colors = true;
    TestMesh mesh = MakeTorus(18, 12, all);
    PmPtr a = Create(mesh), b = Create(mesh);
    // Has to stop the test on a mismatch, since the loop indexes b's records up to a's count.
    ASSERT_EQ(a->collapses.count, b->collapses.count);
    for (int32_t i = 0; i < a->collapses.count; ++i) {
        const CollapseRecord &ra = a->collapses.storage[i], &rb = b->collapses.storage[i];
        ASSERT_EQ(ra.edge, rb.edge) << i;
        ASSERT_EQ(ra.seamStart, rb.seamStart) << i;
    }
}

TEST(CreateProgressiveMesh, NoCollapsePossible) {
    TestMesh triangle;
    triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.indices = {0, 1, 2};
    TestMesh tetrahedron;
    tetrahedron.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Closed surface of four faces: collapsing any edge would leave two faces back to back on the
    // same three vertices.
    tetrahedron.indices = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    TestMesh degenerate; // every triangle removed by the cleanup
    degenerate.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // The first triangle has its corners in a line along x, and the second uses vertex 0 twice.
    degenerate.indices = {0, 1, 2, 0, 0, 1};
    TestMesh empty;
    struct Case {
        const char* name;
        TestMesh* mesh;
        int32_t faces;
    } cases[] = {{"lone triangle", &triangle, 1}, {"tetrahedron", &tetrahedron, 4},
                 {"all degenerate", &degenerate, 0}, {"empty", &empty, 0}};
    for (const Case& c : cases) {
        PmPtr pm = Create(*c.mesh);
        ASSERT_NE(pm, nullptr) << c.name;
        EXPECT_EQ(pm->collapses.count, 0) << c.name;
        EXPECT_EQ(pm->collapsesApplied, 0) << c.name;
        EXPECT_EQ(pm->triMap->liveFaceCount, c.faces) << c.name;
    }
}

TEST(CreateProgressiveMesh, LeavesTheHostDescriptorAlone) {
    TorusOptions all;
    all.uv = all.tags = all.normals = all.colors = true;
    TestMesh mesh = MakeTorus(8, 6, all);
    MeshDesc desc = mesh.Desc();
    // Holds the same array addresses as desc, so it reveals changed fields but not writes through
    // the pointers.
    const MeshDesc copy = desc;
    const TestMesh before = mesh;  // with copies of the arrays desc points into
    PmPtr pm(Brevane_CreateProgressiveMesh(&desc));
    EXPECT_EQ(std::memcmp(&desc, &copy, sizeof desc), 0);
    EXPECT_EQ(mesh.floats.positions, before.floats.positions);
    EXPECT_EQ(mesh.indices, before.indices);
    EXPECT_EQ(mesh.tags, before.tags);
    EXPECT_EQ(mesh.floats.uv, before.floats.uv);
    EXPECT_EQ(mesh.floats.colors, before.floats.colors);
}

// A unique_ptr skips its deleter when null, so the export is called directly.
TEST(DestroyProgressiveMesh, NullDoesNothing) { Brevane_DestroyProgressiveMesh(nullptr); }

// The vertices at which some live edge is a seam of the given kind.
template <typename IsSeam>
std::set<int32_t> SeamVertices(const ProgressiveMesh& pm, IsSeam isSeam, int32_t* seamEdges) {
    const TriMap& m = *pm.triMap;
    std::set<int32_t> vertices;
    *seamEdges = 0;
    for (int32_t h : LiveHalfEdges(m)) {
        // Border edges must be skipped before isSeam runs, because tagBorder reads the tags of the
        // faces on both sides.
        if (!HasFace(m, h) || !HasFace(m, Twin(m, h)) || !isSeam(h)) continue;
        // Counts half-edges: a tag border edge is met from both sides and adds 2, and its two
        // visits insert both end vertices.
        ++*seamEdges;
        vertices.insert(HeadOf(m, h));
    }
    return vertices;
}

TEST(CreateProgressiveMesh, UvSeamAndTagBorderSurviveToTheCoarsestLevel) {
    TorusOptions options;
    options.uv = true;
    options.tags = true;
    TestMesh mesh = MakeTorus(24, 16, options);
    PmPtr pm = Create(mesh);
    const WedgeTable& wedges = *pm->wedges;
    auto tagBorder = [&](int32_t h) {
        return wedges.faceTags[FaceOf(*pm->triMap, h)] != wedges.faceTags[FaceOf(*pm->triMap, Twin(*pm->triMap, h))];
    };
    // IsSeamEdge also holds where only the tag changes, so tag borders are taken out to leave the
    // pure uv seam.
    auto uvSeam = [&](int32_t h) { return IsSeamEdge(wedges, h) && !tagBorder(h); };
    int32_t coarseTag = 0, coarseUv = 0, fullTag = 0, fullUv = 0;
    // Must run before UndoAll, while the mesh is still at its coarsest.
    std::set<int32_t> coarseTagVertices = SeamVertices(*pm, tagBorder, &coarseTag);
    std::set<int32_t> coarseUvVertices = SeamVertices(*pm, uvSeam, &coarseUv);
    UndoAll(*pm);
    std::set<int32_t> fullTagVertices = SeamVertices(*pm, tagBorder, &fullTag);
    std::set<int32_t> fullUvVertices = SeamVertices(*pm, uvSeam, &fullUv);
    // Both lines are still there, thinned out but made of their own vertices.
    EXPECT_GT(coarseTag, 0);
    EXPECT_GT(coarseUv, 0);
    EXPECT_LT(coarseTag, fullTag);
    // Vertex indices can be compared across levels because a collapse keeps one of the edge's own
    // vertices.
    for (int32_t v : coarseTagVertices) EXPECT_TRUE(fullTagVertices.count(v)) << v;
    for (int32_t v : coarseUvVertices) EXPECT_TRUE(fullUvVertices.count(v) || fullTagVertices.count(v)) << v;
    EXPECT_GT(pm->collapses.count, pm->triMap->vertexCount / 2);
}

} // namespace

// Sliding-window patches: the fixed diamond cases, boundary and low-valence
// collapses, and windows over real simplification records checked against a
// brute-force scan of the faces around each removed vertex.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "progressive/lod_extraction.h"
#include "progressive/sliding_window.h"
#include "progressive/progressive_mesh.h"
#include "support/meshes.h"
#include "trimap/build_trimap.h"
#include "trimap/check_trimap.h"

namespace {

// A TriMap built from plain triangles, its wedge table, and the pool that MakeCollapseRecord and
// UndoCollapse are both handed. Records made with one fixture can only be undone with that
// fixture's pool, and the destructor frees all three.
struct Fixture {
    TriMap map;
    WedgeTable* index = nullptr;
    Array<int32_t> pool;

    Fixture(const std::vector<Vec3>& positions, const std::vector<uint32_t>& triangles) {
        const uint32_t t = static_cast<uint32_t>(triangles.size() / 3);
        InitTriMap(map);
        EXPECT_EQ(BuildTriMap(map, static_cast<uint32_t>(positions.size()), positions.data(), t, triangles.data()),
                  TriMapBuild::kBuilt);
        // Only the two counts are set and all other members stay zero, so the wedge table is built
        // without attribute data.
        MeshData mesh = {};
        mesh.vertexCount = static_cast<uint32_t>(positions.size());
        mesh.triangleCount = t;
        index = BuildWedgeTable(mesh, map, nullptr);
        InitArray(pool, 1);
    }
    ~Fixture() {
        FreeArray(pool);
        DestroyWedgeTable(index);
        DestroyTriMap(map);
    }
};

// The half-edges of face f are 3f, 3f + 1 and 3f + 2, and their heads are its three corners.
bool FaceHasVertex(const TriMap& m, int32_t face, int32_t v) {
    return HeadOf(m, 3 * face) == v || HeadOf(m, 3 * face + 1) == v || HeadOf(m, 3 * face + 2) == v;
}

// The sets drop duplicates and iterate in ascending order, which gives the order the window's
// lists are compared in. The counts are those with the whole window applied.
struct Patch {
    std::set<uint32_t> touched, reshaped;
    int32_t vertices = 0, faces = 0, halfEdges = 0;
};

// Applies the records one by one, scanning all live faces for those around
// the removed vertex U; a face that also has V is on the collapsed edge. Then
// undoes them all again.
Patch BruteForcePatch(TriMap& m, WedgeTable& wedges, const CollapseRecord* records, uint32_t length,
                      const Array<int32_t>& pool) {
    Patch p;
    // The scan for a record comes before its collapse, while U still has its faces, and after all
    // earlier collapses, so faces that an earlier record moved onto U are found too.
    for (uint32_t i = 0; i < length; ++i) {
        const int32_t u = HeadOf(m, Twin(m, records[i].edge));
        const int32_t v = HeadOf(m, records[i].edge);
        for (int32_t f = 0; f < m.faceCount; ++f) {
            if (!IsLiveFace(m, f) || !FaceHasVertex(m, f, u)) continue;
            p.touched.insert(static_cast<uint32_t>(f));
            // Nothing is erased later: a face reshaped by one record and removed by a later one
            // stays in both sets.
            if (!FaceHasVertex(m, f, v)) p.reshaped.insert(static_cast<uint32_t>(f));
        }
        ApplyCollapse(m, wedges, records[i]);
    }
    // The counts are read here, between applying and undoing.
    p.vertices = m.liveVertexCount;
    p.faces = m.liveFaceCount;
    p.halfEdges = m.liveHalfEdgeCount;
    // Each undo expects the mesh as its own collapse left it, so the records go back last to
    // first.
    for (uint32_t i = length; i > 0; --i) UndoCollapse(m, wedges, records[i - 1], pool);
    return p;
}

std::vector<uint32_t> Items(const Array<uint32_t>& a) { return std::vector<uint32_t>(a.storage, a.storage + a.count); }

// Runs the window and checks it against the brute-force patch: same sets,
// ascending lists, same live counts as applying the records directly.
void ExpectWindowMatches(TriMap& m, WedgeTable& wedges, const CollapseRecord* records, uint32_t length,
                         const Array<int32_t>& pool) {
    // The brute force goes first because it restores the mesh. The window call leaves its records
    // applied, so on return the mesh stands at the end of the window.
    const Patch expected = BruteForcePatch(m, wedges, records, length, pool);
    Array<uint32_t> touched, reshaped;
    InitArray(touched, 1);
    InitArray(reshaped, 1);
    Append(touched, 99u);  // stale content must be cleared
    SlidingWindowSimplePatchGenerate(m, wedges, records, length, touched, reshaped);
    EXPECT_EQ(Items(touched), std::vector<uint32_t>(expected.touched.begin(), expected.touched.end()));
    EXPECT_EQ(Items(reshaped), std::vector<uint32_t>(expected.reshaped.begin(), expected.reshaped.end()));
    EXPECT_EQ(m.liveVertexCount, expected.vertices);
    EXPECT_EQ(m.liveFaceCount, expected.faces);
    EXPECT_EQ(m.liveHalfEdgeCount, expected.halfEdges);
    FreeArray(reshaped);
    FreeArray(touched);
}

// Vertices 0 to 3 are the outer ring; 4 and 5 lie inside and share the edge between faces 1 and 4.
const std::vector<Vec3> kDiamond = {{0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}};
const std::vector<uint32_t> kDiamondTriangles = {0, 1, 5, 5, 1, 4, 4, 1, 2, 3, 0, 5, 3, 5, 4, 3, 4, 2};

struct DiamondCase {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> collapses;  // (removed, kept), applied in order
    std::vector<uint32_t> touched, reshaped;
};

}  // namespace

TEST(SlidingWindow, SelfCheckPasses) { EXPECT_EQ(Brevane_TestSlidingWindowSimplePatchGenerate(), 1); }

TEST(SlidingWindow, DiamondWindows) {
    // In the two-record case, 4 into 5 touches faces 1, 2, 4 and 5 and removes 1 and 4, which hold
    // both vertices. Faces 2 and 5 now have corner 5, so 5 into 0 touches 0, 2, 3 and 5, removes 0
    // and 3, and reshapes 2 and 5 again.
    const DiamondCase cases[] = {
        {"inner edge", {{4, 5}}, {1, 2, 4, 5}, {2, 5}},
        {"inner edge the other way", {{5, 4}}, {0, 1, 3, 4}, {0, 3}},
        {"two records: removed faces stay touched", {{4, 5}, {5, 0}}, {0, 1, 2, 3, 4, 5}, {2, 5}},
        {"boundary half-edge, one face on the edge", {{1, 0}}, {0, 1, 2}, {1, 2}},
        {"empty window", {}, {}, {}},
    };
    for (const DiamondCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(kDiamond, kDiamondTriangles);
        std::vector<CollapseRecord> records;
        for (auto [u, v] : c.collapses) {
            // The half-edge runs from the removed vertex to the kept one, so its head is V.
            const int32_t e = FindHalfEdge(f.map, u, v);
            ASSERT_GE(e, 0);
            records.emplace_back();
            // A record describes the mesh it is made on, so each collapse is applied before the
            // next record is made.
            ASSERT_TRUE(MakeCollapseRecord(*f.index, e, f.pool, records.back()));
            ApplyCollapse(f.map, *f.index, records.back());
        }
        // Back to full detail, where the window has to start.
        for (size_t i = records.size(); i > 0; --i) UndoCollapse(f.map, *f.index, records[i - 1], f.pool);
        const uint32_t n = static_cast<uint32_t>(records.size());
        // The brute force is first held to the hand-written sets, then serves as the reference for
        // the window.
        const Patch expected = BruteForcePatch(f.map, *f.index, records.data(), n, f.pool);
        EXPECT_EQ(std::vector<uint32_t>(expected.touched.begin(), expected.touched.end()), c.touched);
        EXPECT_EQ(std::vector<uint32_t>(expected.reshaped.begin(), expected.reshaped.end()), c.reshaped);
        ExpectWindowMatches(f.map, *f.index, records.data(), n, f.pool);
        EXPECT_EQ(CheckTriMap(f.map, f.index), nullptr);
    }
}

// A corner with one face has two outgoing half-edges: the face it loses is
// touched, and nothing counts as reshaped.
TEST(SlidingWindow, VertexWithTwoOutgoingHalfEdgesReshapesNothing) {
    // Vertex 1 lies only in face 0, which also holds vertex 2, so collapsing 1 into 2 removes that
    // face and leaves face 1 as it was.
    Fixture f({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3});
    const int32_t e = FindHalfEdge(f.map, 1, 2);
    ASSERT_GE(e, 0);
    CollapseRecord r;
    ASSERT_TRUE(MakeCollapseRecord(*f.index, e, f.pool, r));
    Array<uint32_t> touched, reshaped;
    InitArray(touched, 1);
    InitArray(reshaped, 1);
    SlidingWindowSimplePatchGenerate(f.map, *f.index, &r, 1, touched, reshaped);
    EXPECT_EQ(Items(touched), std::vector<uint32_t>({0}));
    EXPECT_EQ(Items(reshaped), std::vector<uint32_t>());
    EXPECT_EQ(f.map.liveFaceCount, 1);
    FreeArray(reshaped);
    FreeArray(touched);
}

// Windows of several lengths sliding over the records of a real
// simplification, from full detail to the coarsest level.
TEST(SlidingWindow, WindowsOverSimplificationRecords) {
    TorusOptions options;
    options.uv = true;
    options.tags = true;
    TestMesh torus = MakeTorus(12, 10, options);
    MeshDesc desc = torus.Desc();
    ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
    // More than 40 records leave room for at least two windows of 17.
    ASSERT_GT(pm->collapses.count, 40);
    // Each length starts from full detail again, whatever creation or the previous length left
    // applied.
    for (uint32_t length : {1u, 3u, 17u}) {
        SCOPED_TRACE(length);
        while (pm->collapsesApplied > 0) UndoLastCollapse(*pm);
        // Windows follow one another without overlap, and a remainder shorter than the length is
        // skipped: 41 records at length 17 give windows at 0 and 17, and none at 34.
        while (pm->collapsesApplied + static_cast<int32_t>(length) <= pm->collapses.count) {
            ExpectWindowMatches(*pm->triMap, *pm->wedges, pm->collapses.storage + pm->collapsesApplied, length,
                                pm->savedWedges);
            // The window changed the map directly, without the object's counter. Advancing it here
            // keeps the next window's first record and the later rewinding in step with the mesh.
            pm->collapsesApplied += static_cast<int32_t>(length);
            ASSERT_EQ(CheckTriMap(*pm->triMap, pm->wedges), nullptr);
        }
    }
    Brevane_DestroyProgressiveMesh(pm);
}

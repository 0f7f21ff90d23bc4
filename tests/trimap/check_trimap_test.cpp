// CheckTriMap: silent on sound meshes, and names each kind of corruption.
#include <gtest/gtest.h>

#include "trimap/check_trimap.h"
#include "trimap_fixtures.h"

namespace {

struct Corruption {
    const char* what;
    void (*apply)(TriMap&, WedgeTable&);
};

TEST(CheckTriMap, FindsEachKindOfCorruption) {
    const Corruption cases[] = {
        {"twin not mutual", [](TriMap& m, WedgeTable&) { m.halfEdges[0].twin = &m.halfEdges[2]; }},
        {"twin of itself", [](TriMap& m, WedgeTable&) { m.halfEdges[0].twin = &m.halfEdges[0]; }},
        {"next/prev not inverse", [](TriMap& m, WedgeTable&) { m.halfEdges[0].prev = &m.halfEdges[1]; }},
        {"reference outside the array", [](TriMap& m, WedgeTable&) { m.halfEdges[0].next = nullptr; }},
        // Half-edge 0 is checked first and reaches this twin through its next.
        {"twin outside the array on a later half-edge", [](TriMap& m, WedgeTable&) { m.halfEdges[1].twin = nullptr; }},
        {"face not a three-cycle",
         [](TriMap& m, WedgeTable&) {
             // A four-cycle through both faces of the diagonal, prev kept inverse.
             HalfEdge* a = &m.halfEdges[2];
             HalfEdge* b = &m.halfEdges[3];
             a->next = b;
             b->prev = a;
         }},
        {"dead half-edge referenced",
         [](TriMap& m, WedgeTable&) { Unlink(m.halfEdgeList, 1); }},
        {"vertex slot elsewhere", [](TriMap& m, WedgeTable&) { m.vertexSlots[0] = &m.halfEdges[1]; }},
        {"face slot of another face", [](TriMap& m, WedgeTable&) { m.faceSlots[0] = &m.halfEdges[3]; }},
        {"boundary loop open",
         [](TriMap& m, WedgeTable&) {
             // Turn the border into a loop that skips one boundary half-edge
             // but still keeps next/prev consistent for the others.
             HalfEdge* b = &m.halfEdges[m.halfEdges.count - 1];
             b->next = b;
         }},
        {"list count wrong", [](TriMap& m, WedgeTable&) { m.faceList.count = 1; }},
        {"list tail wrong", [](TriMap& m, WedgeTable&) { m.vertexList.tail = 0; }},
        {"wedge at another position", [](TriMap& m, WedgeTable& wedges) { wedges.wedgeOf[0] = wedges.wedgeOf[1]; (void)m; }},
        {"wedge out of range", [](TriMap&, WedgeTable& wedges) { wedges.wedgeOf[2] = static_cast<int32_t>(wedges.wedgeCount); }},
        {"stale boundary wedge",
         [](TriMap& m, WedgeTable& wedges) {
             int32_t b = m.halfEdges.count - 1;
             wedges.wedgeOf[b] = wedges.wedgeOf[HalfEdgeIndex(m, m.halfEdges[b].twin)];
         }},
    };
    for (const Corruption& c : cases) {
        TestMesh f = MakeGrid(2);
        f.uv.assign(6 * f.TriangleCount(), 0.0);
        for (size_t i = 0; i < f.uv.size(); i += 2) f.uv[i] = static_cast<double>(i);  // one wedge per corner
        BuiltTriMap t(f);
        MeshData d = f.Data();
        WedgeTable* wedges = BuildWedgeTable(d, t.m, nullptr);
        ASSERT_EQ(CheckTriMap(t.m, wedges), nullptr) << c.what;
        c.apply(t.m, *wedges);
        EXPECT_NE(CheckTriMap(t.m, wedges), nullptr) << c.what;
        DestroyWedgeTable(wedges);
    }
}

}  // namespace

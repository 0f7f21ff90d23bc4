// CheckTriMap: silent on sound meshes, and names each kind of corruption.
#include <gtest/gtest.h>

#include "trimap/check_trimap.h"
#include "trimap_fixtures.h"

namespace {

// One deliberate edit to a sound map or its wedge table, with the label printed when it goes
// unnoticed.
struct Corruption {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture; whatever they need must come
    // from the two arguments.
    void (*apply)(TriMap&, WedgeTable&);
};

TEST(CheckTriMap, FindsEachKindOfCorruption) {
    const Corruption cases[] = {
        {"twin not mutual", [](TriMap& m, WedgeTable&) { m.halfEdges[0].twin = 2; }},
        {"twin of itself", [](TriMap& m, WedgeTable&) { m.halfEdges[0].twin = 0; }},
        {"boundary links not inverse",
         [](TriMap& m, WedgeTable&) { m.boundaryLinks[0].prev = m.boundaryLinks[1].prev; }},
        {"twin outside the array", [](TriMap& m, WedgeTable&) { m.halfEdges[0].twin = m.halfEdgeCount; }},
        {"negative twin on a later half-edge", [](TriMap& m, WedgeTable&) { m.halfEdges[1].twin = -1; }},
        {"face slot names no corner", [](TriMap& m, WedgeTable&) { m.faceCorners[0] = 3; }},
        {"dead half-edge referenced",
         [](TriMap& m, WedgeTable&) {
             // Face 0 taken out, counts kept true, its neighbours left twinned to it.
             int32_t dead = 3;
             // The face takes its three corners along, plus the boundary half-edge across each
             // border edge: with two border edges, dead is 5.
             for (int32_t k = 0; k < 3; ++k) dead += HasFace(m, Twin(m, k)) ? 0 : 1;
             ClearBit(m.liveFaces, 0);
             m.liveFaceCount -= 1;
             m.liveHalfEdgeCount -= dead;
         }},
        {"vertex slot elsewhere", [](TriMap& m, WedgeTable&) { m.vertexSlots[0] = 1; }},
        {"boundary loop open",
         [](TriMap& m, WedgeTable&) {
             // boundaryLinks is indexed from the first boundary half-edge, which follows the 3 *
             // faceCount interior ones.
             const int32_t last = m.halfEdgeCount - 1 - 3 * m.faceCount;
             // Linked to itself both ways, the half-edge agrees with its own links while its old
             // neighbours still point at it.
             m.boundaryLinks[last].next = m.halfEdgeCount - 1;
             m.boundaryLinks[last].prev = m.halfEdgeCount - 1;
         }},
        {"boundary bit missing",
         [](TriMap& m, WedgeTable&) { ClearBit(m.boundaryVertices, HeadOf(m, m.halfEdgeCount - 1)); }},
        {"live face count wrong", [](TriMap& m, WedgeTable&) { m.liveFaceCount = 1; }},
        {"live vertex taken out alone", [](TriMap& m, WedgeTable&) {
             ClearBit(m.liveVertices, 0);
             // Lowered along with the bit, so that the count alone does not give the edit away.
             m.liveVertexCount -= 1;
         }},
        {"wedge at another position", [](TriMap& m, WedgeTable& wedges) { wedges.wedgeOf[0] = wedges.wedgeOf[1]; (void)m; }},
        {"wedge out of range", [](TriMap&, WedgeTable& wedges) { wedges.wedgeOf[2] = static_cast<int32_t>(wedges.wedgeCount); }},
        {"stale boundary wedge",
         [](TriMap& m, WedgeTable& wedges) {
             int32_t b = m.halfEdgeCount - 1;
             // The twin heads to the other end of the edge, so its wedge belongs to the wrong
             // vertex; the right one is that of Prev(Twin(b)).
             wedges.wedgeOf[b] = wedges.wedgeOf[Twin(m, b)];
         }},
    };
    // Each case gets a fresh mesh, so no corruption carries over into the next.
    for (const Corruption& c : cases) {
        TestMesh f = MakeGrid(2);
        f.uv.assign(6 * f.TriangleCount(), 0.0);
        // Corner c gets u = 2c and v = 0, so corner 3 has u = 6.
        for (size_t i = 0; i < f.uv.size(); i += 2) f.uv[i] = static_cast<double>(i);  // one wedge per corner
        BuiltTriMap t(f);
        MeshData d = f.Data();
        WedgeTable* wedges = BuildWedgeTable(d, t.m, nullptr);
        ASSERT_EQ(CheckTriMap(t.m, wedges), nullptr) << c.what;
        c.apply(t.m, *wedges);
        // Only some complaint is required; which message comes back is not compared.
        EXPECT_NE(CheckTriMap(t.m, wedges), nullptr) << c.what;
        DestroyWedgeTable(wedges);
    }
}

}  // namespace

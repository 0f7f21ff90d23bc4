/*
 * Checks that a recorded collapse changes the live counts as expected and that undoing it brings
 * them back. Each case builds a small mesh, finds one half-edge by its end vertices, makes the
 * record, applies it and undoes it. Only counts are compared, not positions or connectivity. The
 * first failing case ends the test.
 */
#include <cstring>

#include "selfcheck/self_checks.h"
#include "trimap/build_trimap.h"
#include "trimap/collapse_record.h"

namespace {

struct CollapseCase {
    const Vec3* positions;
    uint32_t vertexCount;
    const uint32_t* indices;
    uint32_t triangleCount;
    int32_t halfEdges;  // live half-edges after building
    int32_t a, b;       // the collapsed half-edge runs from a to b
    int32_t vertices, faces, halfEdgesAfter;
};

bool RunCollapseCase(const CollapseCase& c) {
    TriMap m;
    InitTriMap(m);
    bool ok = BuildTriMap(m, c.vertexCount, c.positions, c.triangleCount, c.indices) == TriMapBuild::kBuilt &&
              m.liveHalfEdgeCount == c.halfEdges;
    if (!ok) {
        DestroyTriMap(m);
        return false;
    }
    // A zeroed MeshData describes a mesh without attributes, so the cases exercise the topology
    // alone.
    MeshData bare;
    std::memset(&bare, 0, sizeof(bare));
    WedgeTable* wedges = BuildWedgeTable(bare, m, nullptr);
    const int32_t vertices = m.liveVertexCount, faces = m.liveFaceCount, halfEdges = m.liveHalfEdgeCount;
    // A missing wedge table becomes -1, the same as an edge not found, so both failures reach the
    // shared cleanup below.
    const int32_t h = wedges ? FindHalfEdge(m, c.a, c.b) : -1;
    ok = h >= 0;
    if (ok) {
        Array<int32_t> pool;
        CollapseRecord r;
        // The record is made while the edge is still in place; the pool filled here is handed to
        // UndoCollapse later and must live until then.
        ok = InitArray(pool, 16) && MakeCollapseRecord(*wedges, h, pool, r);
        if (ok) {
            ApplyCollapse(m, *wedges, r);
            ok = m.liveVertexCount == c.vertices && m.liveFaceCount == c.faces &&
                 m.liveHalfEdgeCount == c.halfEdgesAfter;
            UndoCollapse(m, *wedges, r, pool);
            // The earlier verdict is kept with "ok &&", so a correct undo cannot hide wrong counts
            // after the collapse.
            ok = ok && m.liveVertexCount == vertices && m.liveFaceCount == faces && m.liveHalfEdgeCount == halfEdges;
        }
        FreeArray(pool);
    }
    DestroyWedgeTable(wedges);
    DestroyTriMap(m);
    return ok;
}

}  // namespace

bool TestCollapseEdgeBasic() {
    static const Vec3 m8[8] = {{-1, 2, 0}, {1, 2, 0}, {0, 1, 0},  {-1, 0, 0},
                               {1, 0, 0},  {0, -1, 0}, {-1, -2, 0}, {1, -2, 0}};
    static const uint32_t m8Triangles[24] = {0, 1, 2, 0, 2, 3, 2, 1, 4, 3, 2, 5,
                                             2, 4, 5, 3, 5, 6, 5, 4, 7, 6, 5, 7};
    // The same mesh with vertices 5 and 7 exchanged.
    static const Vec3 m8Swapped[8] = {{-1, 2, 0}, {1, 2, 0}, {0, 1, 0},  {-1, 0, 0},
                                      {1, 0, 0},  {1, -2, 0}, {-1, -2, 0}, {0, -1, 0}};
    static const uint32_t m8SwappedTriangles[24] = {0, 1, 2, 0, 2, 3, 2, 1, 4, 3, 2, 7,
                                                    2, 4, 7, 3, 7, 6, 7, 4, 5, 6, 7, 5};
    static const Vec3 m4[4] = {{-1, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 1, 0}};
    static const uint32_t m4Triangles[9] = {0, 1, 3, 3, 1, 2, 0, 3, 2};
    // An interior edge takes 1 vertex, 2 faces and 3 edges with it: 30 half-edges become 24. The
    // boundary edges 3-0 and 3-6 take 1 face and 2 edges, leaving 26. The swapped mesh repeats the
    // collapse of 5 into 7 with the removed vertex having the higher index. In the last case the
    // centre of a three-triangle fan collapses, and one triangle with 6 half-edges remains.
    const CollapseCase cases[6] = {
        {m8, 8, m8Triangles, 8, 30, 5, 2, 7, 6, 24},
        {m8, 8, m8Triangles, 8, 30, 5, 7, 7, 6, 24},
        {m8Swapped, 8, m8SwappedTriangles, 8, 30, 7, 5, 7, 6, 24},
        {m8, 8, m8Triangles, 8, 30, 3, 0, 7, 7, 26},
        {m8, 8, m8Triangles, 8, 30, 3, 6, 7, 7, 26},
        {m4, 4, m4Triangles, 3, 12, 3, 1, 3, 1, 6},
    };
    for (const CollapseCase& c : cases)
        if (!RunCollapseCase(c)) return false;
    return true;
}

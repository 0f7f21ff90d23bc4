#include "selfcheck/self_checks.h"
#include "trimap/build_trimap.h"

namespace {

bool CheckCounts(const TriMap& m, int32_t vertices, int32_t halfEdges, int32_t faces) {
    return m.vertexList.count == vertices && m.halfEdgeList.count == halfEdges && m.faceList.count == faces;
}

}  // namespace

bool TestTriMapBasic() {
    {
        const Vec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        const uint32_t tri[3] = {0, 1, 2};
        TriMap m;
        InitTriMap(m, 3, 1);
        bool ok = BuildTriMap(m, 3, p, 1, tri) && CheckCounts(m, 3, 6, 1);
        if (ok) {
            HalfEdge** face = &m.faceSlots[m.faceList.head];
            HalfEdge* h = *face;
            ok = h->face && h->next->face && h->prev->face && IsBoundaryFace(m, face);
        }
        DestroyTriMap(m);
        if (!ok) return false;
    }
    {
        const Vec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const uint32_t tris[6] = {0, 1, 2, 0, 2, 3};
        TriMap m;
        InitTriMap(m, 4, 2);
        bool ok = BuildTriMap(m, 4, p, 2, tris) && CheckCounts(m, 4, 10, 2);
        DestroyTriMap(m);
        if (!ok) return false;
    }
    return true;
}

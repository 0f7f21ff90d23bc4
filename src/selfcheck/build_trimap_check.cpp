/*
 * Builds a single triangle and then a square of two, comparing live counts with hand-worked ones
 * and destroying each map before its result is acted on.
 */
#include "selfcheck/self_checks.h"
#include "trimap/build_trimap.h"

namespace {

bool CheckCounts(const TriMap& m, int32_t vertices, int32_t halfEdges, int32_t faces) {
    return m.liveVertexCount == vertices && m.liveHalfEdgeCount == halfEdges && m.liveFaceCount == faces;
}

}  // namespace

bool TestTriMapBasic() {
    {
        const Vec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        const uint32_t tri[3] = {0, 1, 2};
        TriMap m;
        InitTriMap(m);
        // Three edges give 6 half-edges, as boundary edges carry a twin too.
        bool ok = BuildTriMap(m, 3, p, 1, tri) == TriMapBuild::kBuilt && CheckCounts(m, 3, 6, 1);
        if (ok) {
            const int32_t h = FaceSlot(m, 0);
            ok = HasFace(m, h) && HasFace(m, Next(m, h)) && HasFace(m, Prev(m, h)) && IsBoundaryFace(m, 0);
        }
        DestroyTriMap(m);
        if (!ok) return false;
    }
    {
        const Vec3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const uint32_t tris[6] = {0, 1, 2, 0, 2, 3};
        TriMap m;
        InitTriMap(m);
        // Four outer edges and the shared diagonal 0-2 make 5 edges, hence 10 half-edges.
        bool ok = BuildTriMap(m, 4, p, 2, tris) == TriMapBuild::kBuilt && CheckCounts(m, 4, 10, 2);
        DestroyTriMap(m);
        if (!ok) return false;
    }
    return true;
}

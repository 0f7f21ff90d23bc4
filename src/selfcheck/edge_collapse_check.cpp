#include <cstring>

#include "progressive/edge_collapse.h"
#include "selfcheck/self_checks.h"
#include "trimap/build_trimap.h"

namespace {

struct RefusalCase {
    uint32_t vertexCount;
    const double* coordinates; // 3 per vertex
    uint32_t triangleCount;
    const uint32_t* indices;
    int32_t liveHalfEdges;
    int32_t a, b; // the edge whose two directions must both be refused
};

bool BothDirectionsRefused(const RefusalCase& c) {
    Vec3 positions[9];
    for (uint32_t i = 0; i < c.vertexCount; ++i)
        positions[i] = {c.coordinates[3 * i], c.coordinates[3 * i + 1], c.coordinates[3 * i + 2]};
    TriMap m;
    InitTriMap(m);
    BuildTriMap(m, c.vertexCount, positions, c.triangleCount, c.indices);
    MeshData empty;
    std::memset(&empty, 0, sizeof empty);
    WedgeTable* wedges = m.liveHalfEdgeCount == c.liveHalfEdges ? BuildWedgeTable(empty, m, nullptr) : nullptr;
    bool ok = wedges != nullptr;
    if (ok) {
        // The seam state stays unfilled: both refusals come before it is read.
        SimplifyState state;
        ok = InitSimplifyState(state, m, *wedges);
        const int32_t ab = FindHalfEdge(m, c.a, c.b);
        const int32_t ba = FindHalfEdge(m, c.b, c.a);
        ok = ok && ab >= 0 && ba >= 0 && !CanCollapse(state, ab) && !CanCollapse(state, ba);
        DestroyWedgeTable(wedges);
        ReleaseSimplifyState(state);
    }
    DestroyTriMap(m);
    return ok;
}

} // namespace

// Two refusals by the topological steps: an interior edge between two
// boundary vertices, and an edge whose ends share a neighbour that is the
// third vertex of neither face on it.
bool TestProgressiveMeshInternalCollapseEdge() {
    static const double pinchPositions[] = {0, 0, 0, 0, 1, 0, 2, 1, 0, 2, 0, 0, 1, 2, 0};
    static const uint32_t pinchTriangles[] = {0, 1, 2, 0, 2, 3, 1, 4, 2};
    static const double linkPositions[] = {-2, -2, 0, -1, 0, 0, -2, 2, 0, 0, 2, 0, 0, 1, 0,
                                           1,  0,  0, 0,  -2, 0, 2, -2, 0, 2, 2, 0};
    static const uint32_t linkTriangles[] = {0, 1, 2, 1, 3, 2, 1, 4, 3, 4, 5, 3, 1, 5, 4,
                                             3, 5, 8, 0, 6, 1, 1, 6, 5, 6, 7, 5, 5, 7, 8};
    const RefusalCase cases[] = {
        {5, pinchPositions, 3, pinchTriangles, 14, 1, 2},
        {9, linkPositions, 10, linkTriangles, 36, 1, 5},
    };
    for (const RefusalCase& c : cases)
        if (!BothDirectionsRefused(c)) return false;
    return true;
}

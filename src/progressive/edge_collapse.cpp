// Admissibility of a half-edge collapse, the collapse as the simplification
// performs it, and the seam state around it.
#include "progressive/edge_collapse.h"

#include <cmath>
#include <cstring>

#include "progressive/normalised.h"
#include "trimap/build_trimap.h"

namespace {

const Vec3& PositionOf(const TriMap& m, HalfEdge* const* slot) {
    return m.positions.storage[VertexIndexOf(m, slot)];
}

bool IsBoundaryVertex(HalfEdge* const* slot) {
    const HalfEdge* start = *slot;
    const HalfEdge* s = start;
    do {
        if (s->face == nullptr) return true;
        s = s->next->twin;
    } while (s != start);
    return false;
}

uint32_t FanSteps(HalfEdge* const* slot) {
    const HalfEdge* start = *slot;
    if (start == nullptr) return 0;
    uint32_t steps = 0;
    const HalfEdge* s = start;
    do {
        ++steps;
        s = s->next->twin;
    } while (s != start);
    return steps;
}

uint32_t FanSeams(const ProgressiveMesh& pm, HalfEdge* const* slot) {
    const HalfEdge* start = *slot;
    if (start == nullptr) return 0;
    const TriMap& m = *pm.triMap;
    uint32_t seams = 0;
    const HalfEdge* s = start;
    do {
        if (pm.seamFlags.storage[HalfEdgeIndex(m, s)] == 1) ++seams;
        s = s->next->twin;
    } while (s != start);
    return seams;
}

// The face (B, U, A) of s becomes (B, V, A): it passes only when it neither
// flips nor gets a needle angle at V. Each comparison must hold, so a
// zero-length normal or side, which normalises to non-finite values, refuses:
// that is the face of zero area V makes when it coincides with A or B (the
// copies of a split vertex do).
bool FaceStaysSound(const TriMap& m, const HalfEdge* s, const Vec3& pu, const Vec3& pv) {
    const Vec3& pb = PositionOf(m, s->twin->vertex);
    const Vec3& pa = PositionOf(m, s->next->vertex);
    Vec3 n1 = Normalised(Cross(pa - pu, pb - pu));
    Vec3 n2 = Normalised(Cross(pa - pv, pb - pv));
    if (!(Dot(n1, n2) >= 0.0)) return false;
    Vec3 d1 = Normalised(pb - pv);
    Vec3 d2 = Normalised(pa - pv);
    if (!(std::fabs(Dot(d1, d2)) <= 0.999)) return false;
    return true;
}

bool PassesGeometry(const TriMap& m, const HalfEdge* h) {
    const HalfEdge* g = h->twin;
    const Vec3& pu = PositionOf(m, g->vertex);
    const Vec3& pv = PositionOf(m, h->vertex);
    // The walk runs from the half-edge after g to the one before h.prev. When
    // U has only two edges it starts at h.prev and reaches g instead; their
    // faces are the two the collapse removes, which keep no shape to check
    // (with V as a corner of both, they would only meet zero-length sides).
    const HalfEdge* s = g->next->twin;
    for (;;) {
        const bool removed = s->face == h->face || s->face == g->face;
        if (s->face != nullptr && !removed && !FaceStaysSound(m, s, pu, pv)) return false;
        s = s->next->twin;
        if (s == h->prev) return true;
    }
}

bool FaceHasTwoSeams(const ProgressiveMesh& pm, const HalfEdge* e) {
    const TriMap& m = *pm.triMap;
    return e->face != nullptr && pm.seamFlags.storage[HalfEdgeIndex(m, e->next)] == 1 &&
           pm.seamFlags.storage[HalfEdgeIndex(m, e->prev)] == 1;
}

bool PassesSeamCounts(const ProgressiveMesh& pm, const HalfEdge* h) {
    const TriMap& m = *pm.triMap;
    uint32_t cU = pm.seamCounts.storage[VertexIndexOf(m, h->twin->vertex)];
    uint32_t cV = pm.seamCounts.storage[VertexIndexOf(m, h->vertex)];
    uint8_t f = pm.seamFlags.storage[HalfEdgeIndex(m, h)];
    if (cV >= 1 && cU >= 1 && f == 0) return false; // seam vertices joined across a non-seam edge
    if (cV >= 3 && cU >= 3 && f == 1) return false; // a seam edge between two seam corners
    if (f == 1 && cV == 1 && cU != 2) return false; // into a seam's end point only from inside a line
    if (f == 1 && cU == 1) return false;            // a seam's end point never moves along its seam
    if (cU >= 2 && f == 0) return false;            // a seam-line vertex only moves along a seam
    return true;
}

} // namespace

bool IsTetrahedronEdge(const HalfEdge* h) {
    const HalfEdge* n = h->next;
    const HalfEdge* g = h->twin;
    const HalfEdge* k = g->next;
    const HalfEdge* t1 = n->twin;
    const HalfEdge* t3 = h->prev->twin;
    const HalfEdge* x = t3->next;
    const HalfEdge* y = t1->next;
    return k != t3 && y != g && x != t1 && k->twin->next == t3 && y->twin->next == g &&
           x->twin->next == t1 && k->next->twin == y && y->next->twin == x && x->next->twin == k &&
           h->face != nullptr && k->face != nullptr && y->face != nullptr && x->face != nullptr;
}

// Walking each neighbour's fan to find V costs valence squared; stamping V's
// neighbours first and then looking U's up gives the same answer in linear
// time, because in a manifold mesh N and V share an edge exactly when N is
// met in V's fan.
bool PassesLinkCondition(ProgressiveMesh& pm, const HalfEdge* h) {
    const TriMap& m = *pm.triMap;
    uint32_t* stamps = pm.linkStamps.storage;
    pm.linkStamp += 1;
    if (pm.linkStamp == 0) { // wrapped: forget every old stamp
        for (int32_t i = 0; i < pm.linkStamps.count; ++i) stamps[i] = 0;
        pm.linkStamp = 1;
    }
    const uint32_t stamp = pm.linkStamp;
    const HalfEdge* g = h->twin;
    const HalfEdge* startV = *h->vertex;
    const HalfEdge* b = startV;
    do {
        stamps[VertexIndexOf(m, b->twin->vertex)] = stamp;
        b = b->next->twin;
    } while (b != startV);
    HalfEdge** w = h->face != nullptr ? h->next->vertex : nullptr;
    HalfEdge** x = g->face != nullptr ? g->next->vertex : nullptr;
    const HalfEdge* startU = *g->vertex;
    const HalfEdge* a = startU;
    do {
        HalfEdge** n = a->twin->vertex;
        if (stamps[VertexIndexOf(m, n)] == stamp && n != w && n != x) return false;
        a = a->next->twin;
    } while (a != startU);
    return true;
}

bool CanCollapse(ProgressiveMesh& pm, const HalfEdge* h) {
    const TriMap& m = *pm.triMap;
    const HalfEdge* g = h->twin;
    if (!PassesLinkCondition(pm, h)) return false;
    if (h->face != nullptr && g->face != nullptr && IsBoundaryVertex(h->vertex) && IsBoundaryVertex(g->vertex))
        return false; // an interior edge between two boundary vertices would pinch the boundary
    if (IsTetrahedronEdge(h)) return false;
    if (!PassesGeometry(m, h)) return false;
    if (FaceHasTwoSeams(pm, h) || FaceHasTwoSeams(pm, g)) return false;
    return PassesSeamCounts(pm, h);
}

CollapseRecord CollapseEdge(ProgressiveMesh& pm, HalfEdge* h) {
    HalfEdge** v = h->vertex;
    CollapseRecord record = MakeCollapseRecord(*pm.vertexIndex, h, pm.savedWedges);
    ApplyCollapse(*pm.triMap, *pm.vertexIndex, record);
    RefreshSeamState(pm, v);
    return record;
}

void InitSeamState(ProgressiveMesh& pm) {
    TriMap& m = *pm.triMap;
    const VertexIndex& vi = *pm.vertexIndex;
    pm.seamFlags.count = pm.seamFlags.capacity;
    for (int32_t i = 0; i < m.halfEdges.count; ++i)
        pm.seamFlags.storage[i] = IsSeamEdge(vi, &m.halfEdges.storage[i]) ? 1 : 0;
    pm.seamCounts.count = pm.seamCounts.capacity;
    for (int32_t x = 0; x < m.vertexSlots.count; ++x)
        pm.seamCounts.storage[x] = FanSeams(pm, &m.vertexSlots.storage[x]);
    pm.valences.count = pm.valences.capacity;
    for (int32_t x = 0; x < m.vertexSlots.count; ++x) pm.valences.storage[x] = FanSteps(&m.vertexSlots.storage[x]);
}

void RefreshSeamState(ProgressiveMesh& pm, HalfEdge** v) {
    TriMap& m = *pm.triMap;
    const VertexIndex& vi = *pm.vertexIndex;
    const HalfEdge* start = *v;
    const HalfEdge* s = start;
    do {
        uint8_t f = IsSeamEdge(vi, s) ? 1 : 0;
        pm.seamFlags.storage[HalfEdgeIndex(m, s->twin)] = f;
        pm.seamFlags.storage[HalfEdgeIndex(m, s)] = f;
        HalfEdge** n = s->twin->vertex;
        pm.valences.storage[VertexIndexOf(m, n)] = FanSteps(n);
        s = s->next->twin;
    } while (s != start);
    pm.valences.storage[VertexIndexOf(m, v)] = FanSteps(v);
    s = start;
    do {
        HalfEdge** n = s->twin->vertex;
        pm.seamCounts.storage[VertexIndexOf(m, n)] = FanSeams(pm, n);
        s = s->next->twin;
    } while (s != start);
    pm.seamCounts.storage[VertexIndexOf(m, v)] = FanSeams(pm, v);
}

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
    InitTriMap(m, c.vertexCount, c.triangleCount);
    BuildTriMap(m, c.vertexCount, positions, c.triangleCount, c.indices);
    bool ok = m.halfEdgeList.count == c.liveHalfEdges;
    if (ok) {
        MeshData empty;
        std::memset(&empty, 0, sizeof empty);
        VertexIndex* vi = BuildVertexIndex(empty, m, nullptr);
        // The seam state stays unfilled: both refusals come before it is read.
        ProgressiveMesh pm;
        InitProgressiveMesh(pm, &m, vi);
        const HalfEdge* ab = FindHalfEdge(m, c.a, c.b);
        const HalfEdge* ba = FindHalfEdge(m, c.b, c.a);
        ok = ab != nullptr && ba != nullptr && !CanCollapse(pm, ab) && !CanCollapse(pm, ba);
        DestroyVertexIndex(vi);
        ReleaseProgressiveMesh(pm);
    }
    DestroyTriMap(m);
    return ok;
}

} // namespace

// Two refusals by the topological steps: an interior edge between two
// boundary vertices, and an edge whose ends share a neighbour that is the
// third vertex of neither face on it.
extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestProgressiveMeshInternalCollapseEdge(void) {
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
        if (!BothDirectionsRefused(c)) return 0;
    return 1;
}

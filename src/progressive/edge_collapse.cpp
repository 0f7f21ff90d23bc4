// Admissibility of a half-edge collapse, the collapse as the simplification
// performs it, and the seam state around it.
#include "progressive/edge_collapse.h"

#include <cmath>

#include "progressive/normalised.h"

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

uint32_t FanSeams(const SimplifyState& state, HalfEdge* const* slot) {
    const HalfEdge* start = *slot;
    if (start == nullptr) return 0;
    const TriMap& m = *state.triMap;
    uint32_t seams = 0;
    const HalfEdge* s = start;
    do {
        if (state.seamFlags.storage[HalfEdgeIndex(m, s)] == 1) ++seams;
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

bool FaceHasTwoSeams(const SimplifyState& state, const HalfEdge* e) {
    const TriMap& m = *state.triMap;
    return e->face != nullptr && state.seamFlags.storage[HalfEdgeIndex(m, e->next)] == 1 &&
           state.seamFlags.storage[HalfEdgeIndex(m, e->prev)] == 1;
}

bool PassesSeamCounts(const SimplifyState& state, const HalfEdge* h) {
    const TriMap& m = *state.triMap;
    uint32_t cU = state.seamCounts.storage[VertexIndexOf(m, h->twin->vertex)];
    uint32_t cV = state.seamCounts.storage[VertexIndexOf(m, h->vertex)];
    uint8_t f = state.seamFlags.storage[HalfEdgeIndex(m, h)];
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

// Walking each neighbour's fan to find V costs valence squared; stamping U's
// neighbours first and then looking V's up gives the same answer in linear
// time, because in a manifold mesh N and U share an edge exactly when N is
// met in U's fan. The stamps of one U serve every candidate of its cost.
void StampNeighbours(SimplifyState& state, HalfEdge* const* u) {
    const TriMap& m = *state.triMap;
    uint32_t* stamps = state.linkStamps.storage;
    state.linkStamp += 1;
    if (state.linkStamp == 0) { // wrapped: forget every old stamp
        for (int32_t i = 0; i < state.linkStamps.count; ++i) stamps[i] = 0;
        state.linkStamp = 1;
    }
    const uint32_t stamp = state.linkStamp;
    const HalfEdge* start = *u;
    const HalfEdge* a = start;
    do {
        stamps[VertexIndexOf(m, a->twin->vertex)] = stamp;
        a = a->next->twin;
    } while (a != start);
}

bool PassesStampedLinkCondition(const SimplifyState& state, const HalfEdge* h) {
    const TriMap& m = *state.triMap;
    const uint32_t* stamps = state.linkStamps.storage;
    const uint32_t stamp = state.linkStamp;
    const HalfEdge* g = h->twin;
    HalfEdge** w = h->face != nullptr ? h->next->vertex : nullptr;
    HalfEdge** x = g->face != nullptr ? g->next->vertex : nullptr;
    const HalfEdge* startV = *h->vertex;
    const HalfEdge* b = startV;
    do {
        HalfEdge** n = b->twin->vertex;
        if (stamps[VertexIndexOf(m, n)] == stamp && n != w && n != x) return false;
        b = b->next->twin;
    } while (b != startV);
    return true;
}

bool PassesLinkCondition(SimplifyState& state, const HalfEdge* h) {
    StampNeighbours(state, h->twin->vertex);
    return PassesStampedLinkCondition(state, h);
}

bool CanCollapseStamped(const SimplifyState& state, const HalfEdge* h) {
    const TriMap& m = *state.triMap;
    const HalfEdge* g = h->twin;
    if (!PassesStampedLinkCondition(state, h)) return false;
    if (h->face != nullptr && g->face != nullptr && IsBoundaryVertex(h->vertex) && IsBoundaryVertex(g->vertex))
        return false; // an interior edge between two boundary vertices would pinch the boundary
    if (IsTetrahedronEdge(h)) return false;
    if (!PassesGeometry(m, h)) return false;
    if (FaceHasTwoSeams(state, h) || FaceHasTwoSeams(state, g)) return false;
    return PassesSeamCounts(state, h);
}

bool CanCollapse(SimplifyState& state, const HalfEdge* h) {
    StampNeighbours(state, h->twin->vertex);
    return CanCollapseStamped(state, h);
}

CollapseRecord CollapseEdge(ProgressiveMesh& pm, SimplifyState& state, HalfEdge* h) {
    HalfEdge** v = h->vertex;
    CollapseRecord record = MakeCollapseRecord(*pm.wedges, h, pm.savedWedges);
    ApplyCollapse(*pm.triMap, *pm.wedges, record);
    RefreshSeamState(state, v);
    return record;
}

void InitSeamState(SimplifyState& state) {
    TriMap& m = *state.triMap;
    const WedgeTable& wedges = *state.wedges;
    state.seamFlags.count = state.seamFlags.capacity;
    for (int32_t i = 0; i < m.halfEdges.count; ++i)
        state.seamFlags.storage[i] = IsSeamEdge(wedges, &m.halfEdges.storage[i]) ? 1 : 0;
    state.seamCounts.count = state.seamCounts.capacity;
    for (int32_t x = 0; x < m.vertexSlots.count; ++x)
        state.seamCounts.storage[x] = FanSeams(state, &m.vertexSlots.storage[x]);
    state.valences.count = state.valences.capacity;
    for (int32_t x = 0; x < m.vertexSlots.count; ++x) state.valences.storage[x] = FanSteps(&m.vertexSlots.storage[x]);
}

void RefreshSeamState(SimplifyState& state, HalfEdge** v) {
    TriMap& m = *state.triMap;
    const WedgeTable& wedges = *state.wedges;
    const HalfEdge* start = *v;
    const HalfEdge* s = start;
    do {
        uint8_t f = IsSeamEdge(wedges, s) ? 1 : 0;
        state.seamFlags.storage[HalfEdgeIndex(m, s->twin)] = f;
        state.seamFlags.storage[HalfEdgeIndex(m, s)] = f;
        HalfEdge** n = s->twin->vertex;
        state.valences.storage[VertexIndexOf(m, n)] = FanSteps(n);
        s = s->next->twin;
    } while (s != start);
    state.valences.storage[VertexIndexOf(m, v)] = FanSteps(v);
    s = start;
    do {
        HalfEdge** n = s->twin->vertex;
        state.seamCounts.storage[VertexIndexOf(m, n)] = FanSeams(state, n);
        s = s->next->twin;
    } while (s != start);
    state.seamCounts.storage[VertexIndexOf(m, v)] = FanSeams(state, v);
}

// Admissibility of a half-edge collapse, the collapse as the simplification
// performs it, and the seam state around it.
#include "progressive/edge_collapse.h"

#include <cmath>

#include "progressive/normalised.h"

namespace {

bool IsBoundaryVertex(const TriMap& m, int32_t v) {
    if (!MayHaveBoundary(m, v)) return false;
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        if (!HasFace(m, s)) return true;
        s = NextInFan(m, s);
    } while (s != start);
    return false;
}

uint32_t FanSteps(const TriMap& m, int32_t v) {
    const int32_t start = m.vertexSlots[v];
    uint32_t steps = 0;
    int32_t s = start;
    do {
        ++steps;
        s = NextInFan(m, s);
    } while (s != start);
    return steps;
}

uint32_t FanSeams(const SimplifyState& state, int32_t v) {
    const TriMap& m = *state.triMap;
    const int32_t start = m.vertexSlots[v];
    uint32_t seams = 0;
    int32_t s = start;
    do {
        if (state.seamFlags.storage[s] == 1) ++seams;
        s = NextInFan(m, s);
    } while (s != start);
    return seams;
}

// The face (B, U, A) of s becomes (B, V, A): it passes only when it neither
// flips nor gets a needle angle at V. Each comparison must hold, so a
// zero-length normal or side, which normalises to non-finite values, refuses:
// that is the face of zero area V makes when it coincides with A or B (the
// copies of a split vertex do).
bool FaceStaysSound(const TriMap& m, int32_t s, const Vec3& pu, const Vec3& pv) {
    const Vec3& pb = HeadPosition(m, Twin(m, s));
    const Vec3& pa = HeadPosition(m, Next(m, s));
    Vec3 n1 = Normalised(Cross(pa - pu, pb - pu));
    Vec3 n2 = Normalised(Cross(pa - pv, pb - pv));
    if (!(Dot(n1, n2) >= 0.0)) return false;
    Vec3 d1 = Normalised(pb - pv);
    Vec3 d2 = Normalised(pa - pv);
    if (!(std::fabs(Dot(d1, d2)) <= 0.999)) return false;
    return true;
}

bool PassesGeometry(const TriMap& m, int32_t h) {
    const int32_t g = Twin(m, h);
    const Vec3& pu = HeadPosition(m, g);
    const Vec3& pv = HeadPosition(m, h);
    // The walk runs from the half-edge after g to the one before h.prev. When
    // U has only two edges it starts at h.prev and reaches g instead; their
    // faces are the two the collapse removes, which keep no shape to check
    // (with V as a corner of both, they would only meet zero-length sides).
    const int32_t hFace = FaceOf(m, h), gFace = FaceOf(m, g);
    const int32_t last = Prev(m, h);
    int32_t s = NextInFan(m, g);
    for (;;) {
        const int32_t face = FaceOf(m, s);
        const bool removed = face == hFace || face == gFace;
        if (face >= 0 && !removed && !FaceStaysSound(m, s, pu, pv)) return false;
        s = NextInFan(m, s);
        if (s == last) return true;
    }
}

bool FaceHasTwoSeams(const SimplifyState& state, int32_t e) {
    const TriMap& m = *state.triMap;
    return HasFace(m, e) && state.seamFlags.storage[Next(m, e)] == 1 && state.seamFlags.storage[Prev(m, e)] == 1;
}

bool PassesSeamCounts(const SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    uint32_t cU = state.seamCounts.storage[HeadOf(m, Twin(m, h))];
    uint32_t cV = state.seamCounts.storage[HeadOf(m, h)];
    uint8_t f = state.seamFlags.storage[h];
    if (cV >= 1 && cU >= 1 && f == 0) return false; // seam vertices joined across a non-seam edge
    if (cV >= 3 && cU >= 3 && f == 1) return false; // a seam edge between two seam corners
    if (f == 1 && cV == 1 && cU != 2) return false; // into a seam's end point only from inside a line
    if (f == 1 && cU == 1) return false;            // a seam's end point never moves along its seam
    if (cU >= 2 && f == 0) return false;            // a seam-line vertex only moves along a seam
    return true;
}

} // namespace

// The conditions are pure, so their order is free: the first one, that the
// face after g round U is the one before h, fails on any vertex of more than
// three edges and spares the rest.
bool IsTetrahedronEdge(const TriMap& m, int32_t h) {
    const int32_t g = Twin(m, h);
    const int32_t k = Next(m, g);
    const int32_t t3 = Twin(m, Prev(m, h));
    if (Next(m, Twin(m, k)) != t3) return false;
    const int32_t n = Next(m, h);
    const int32_t t1 = Twin(m, n);
    const int32_t x = Next(m, t3);
    const int32_t y = Next(m, t1);
    return k != t3 && y != g && x != t1 && Next(m, Twin(m, y)) == g && Next(m, Twin(m, x)) == t1 &&
           Twin(m, Next(m, k)) == y && Twin(m, Next(m, y)) == x && Twin(m, Next(m, x)) == k && HasFace(m, h) &&
           HasFace(m, k) && HasFace(m, y) && HasFace(m, x);
}

// Walking each neighbour's fan to find V costs valence squared; stamping U's
// neighbours first and then looking V's up gives the same answer in linear
// time, because in a manifold mesh N and U share an edge exactly when N is
// met in U's fan. The stamps of one U serve every candidate of its cost.
void StampNeighbours(SimplifyState& state, int32_t u) {
    const TriMap& m = *state.triMap;
    uint32_t* stamps = state.linkStamps.storage;
    state.linkStamp += 1;
    if (state.linkStamp == 0) { // wrapped: forget every old stamp
        for (int32_t i = 0; i < state.linkStamps.count; ++i) stamps[i] = 0;
        state.linkStamp = 1;
    }
    const uint32_t stamp = state.linkStamp;
    const int32_t start = m.vertexSlots[u];
    int32_t a = start;
    do {
        stamps[HeadOf(m, Twin(m, a))] = stamp;
        a = NextInFan(m, a);
    } while (a != start);
}

bool PassesStampedLinkCondition(const SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    const uint32_t* stamps = state.linkStamps.storage;
    const uint32_t stamp = state.linkStamp;
    const int32_t g = Twin(m, h);
    const int32_t w = HasFace(m, h) ? HeadOf(m, Next(m, h)) : -1;
    const int32_t x = HasFace(m, g) ? HeadOf(m, Next(m, g)) : -1;
    const int32_t startV = m.vertexSlots[HeadOf(m, h)];
    int32_t b = startV;
    do {
        const int32_t n = HeadOf(m, Twin(m, b));
        if (stamps[n] == stamp && n != w && n != x) return false;
        b = NextInFan(m, b);
    } while (b != startV);
    return true;
}

bool PassesLinkCondition(SimplifyState& state, int32_t h) {
    StampNeighbours(state, HeadOf(*state.triMap, Twin(*state.triMap, h)));
    return PassesStampedLinkCondition(state, h);
}

bool CanCollapseStamped(const SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    const int32_t g = Twin(m, h);
    if (!PassesStampedLinkCondition(state, h)) return false;
    if (HasFace(m, h) && HasFace(m, g) && IsBoundaryVertex(m, HeadOf(m, h)) && IsBoundaryVertex(m, HeadOf(m, g)))
        return false; // an interior edge between two boundary vertices would pinch the boundary
    if (IsTetrahedronEdge(m, h)) return false;
    if (!PassesGeometry(m, h)) return false;
    if (FaceHasTwoSeams(state, h) || FaceHasTwoSeams(state, g)) return false;
    return PassesSeamCounts(state, h);
}

bool CanCollapse(SimplifyState& state, int32_t h) {
    StampNeighbours(state, HeadOf(*state.triMap, Twin(*state.triMap, h)));
    return CanCollapseStamped(state, h);
}

CollapseRecord CollapseEdge(ProgressiveMesh& pm, SimplifyState& state, int32_t h) {
    const int32_t v = HeadOf(*pm.triMap, h);
    CollapseRecord record = MakeCollapseRecord(*pm.wedges, h, pm.savedWedges);
    ApplyCollapse(*pm.triMap, *pm.wedges, record);
    RefreshSeamState(state, v);
    return record;
}

void InitSeamState(SimplifyState& state) {
    const TriMap& m = *state.triMap;
    const WedgeTable& wedges = *state.wedges;
    state.seamFlags.count = state.seamFlags.capacity;
    for (int32_t i = 0; i < m.halfEdgeCount; ++i) state.seamFlags.storage[i] = IsSeamEdge(wedges, i) ? 1 : 0;
    state.seamCounts.count = state.seamCounts.capacity;
    for (int32_t x = 0; x < m.vertexCount; ++x) state.seamCounts.storage[x] = FanSeams(state, x);
    state.valences.count = state.valences.capacity;
    for (int32_t x = 0; x < m.vertexCount; ++x) state.valences.storage[x] = FanSteps(m, x);
}

void RefreshSeamState(SimplifyState& state, int32_t v) {
    const TriMap& m = *state.triMap;
    const WedgeTable& wedges = *state.wedges;
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        uint8_t f = IsSeamEdge(wedges, s) ? 1 : 0;
        state.seamFlags.storage[Twin(m, s)] = f;
        state.seamFlags.storage[s] = f;
        const int32_t n = HeadOf(m, Twin(m, s));
        state.valences.storage[n] = FanSteps(m, n);
        s = NextInFan(m, s);
    } while (s != start);
    state.valences.storage[v] = FanSteps(m, v);
    s = start;
    do {
        const int32_t n = HeadOf(m, Twin(m, s));
        state.seamCounts.storage[n] = FanSeams(state, n);
        s = NextInFan(m, s);
    } while (s != start);
    state.seamCounts.storage[v] = FanSeams(state, v);
}

// Admissibility of a half-edge collapse, the collapse as the simplification
// performs it, and the seam state around it.
#include "progressive/edge_collapse.h"

#include <cmath>

#include "foundation/allocation.h"
#include "progressive/normalised.h"

namespace {

// A face a collapse moves may not get an angle at V whose sides' cosine
// passes this (a needle). The late rules lift it: any finite cosine passes,
// and a face of zero area still refuses through its normal.
constexpr double kNeedleLimit = 0.999;
constexpr double kNoNeedleLimit = 2.0;

// Index i of a ring of n, for i below 2n.
inline uint32_t Wrap(uint32_t i, uint32_t n) { return i < n ? i : i - n; }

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

// v's valence and seam count (FanSteps and FanSeams) from one walk.
void CountFan(SimplifyState& state, int32_t v) {
    const TriMap& m = *state.triMap;
    const int32_t start = m.vertexSlots[v];
    uint32_t steps = 0, seams = 0;
    int32_t s = start;
    do {
        ++steps;
        if (state.seamFlags.storage[s] == 1) ++seams;
        s = NextInFan(m, s);
    } while (s != start);
    state.valences.storage[v] = steps;
    state.seamCounts.storage[v] = seams;
}

// The face (B, U, A) of s becomes (B, V, A): it passes only when it neither
// flips nor gets a needle angle at V. Each comparison must hold, so a
// zero-length normal or side, which normalises to non-finite values, refuses:
// that is the face of zero area V makes when it coincides with A or B (the
// copies of a split vertex do).
bool FaceStaysSound(const TriMap& m, int32_t s, const Vec3& pu, const Vec3& pv, double needleLimit) {
    const Vec3& pb = HeadPosition(m, Twin(m, s));
    const Vec3& pa = HeadPosition(m, Next(m, s));
    Vec3 n1 = Normalised(Cross(pa - pu, pb - pu));
    Vec3 n2 = Normalised(Cross(pa - pv, pb - pv));
    if (!(Dot(n1, n2) >= 0.0)) return false;
    Vec3 d1 = Normalised(pb - pv);
    Vec3 d2 = Normalised(pa - pv);
    if (!(std::fabs(Dot(d1, d2)) <= needleLimit)) return false;
    return true;
}

// PassesGeometry over the gathered ring, g being its element at ig. The
// faces of elements ig and ig - 1 are the two the collapse removes; every
// other face j has the corners (tail j + 1, U, tail j), and the direction
// from V to tail j + 1 is shared with face j + 1. The faces are taken two at
// a time in walk order, each lane making the scalar code's operations for
// its face (its normals with U and with V, the directions to its two tails),
// and the first face that fails answers: the answer is the conjunction, so
// it is the same. The normals with U are made here rather than with the
// ring: most costs ask one candidate, whose two removed faces and the faces
// after a failure then need none.
bool PassesRingGeometry(const TriMap& m, const FanRing& ring, uint32_t ig, const Vec3& pv, double needleLimit) {
    const uint32_t n = ring.count;
    if (n < 3) return true;
    const Vec3* tails = ring.tails;
    const Vec3Pair v = PairOf(pv, pv);
    const Vec3Pair u = PairOf(m.positions[ring.vertex], m.positions[ring.vertex]);
    // The ring element k steps after ig; past the last tail, the last one
    // again (its lane is computed and not read).
    auto element = [&](uint32_t k) { return Wrap(ig + (k < n ? k : n - 1), n); };
    auto directions = [&](uint32_t k) {
        return Normalised(PairOf(tails[element(k)], tails[element(k + 1)]) - v);
    };
    // Directions to tails k and k + 1, for faces k and k + 1.
    Vec3Pair d = directions(1);
    for (uint32_t k = 1; k + 1 < n; k += 2) {
        const bool second = k + 2 < n;  // face k + 1 is one of those checked
        const uint32_t j0 = element(k), j1 = second ? element(k + 1) : j0;
        const Vec3Pair next = directions(k + 2);
        const Vec3Pair pa = PairOf(tails[Wrap(j0 + 1, n)], tails[Wrap(j1 + 1, n)]);
        const Vec3Pair pb = PairOf(tails[j0], tails[j1]);
        const Vec3Pair side = Normalised(Cross(pa - u, pb - u));
        const Vec3Pair moved = Normalised(Cross(pa - v, pb - v));
        const DoublePair flip = Dot(side, moved);
        // Face k's directions are d's two lanes, face k + 1's d's high lane and next's low one.
        const Vec3Pair after = {PairOf(PairHigh(d.x), PairLow(next.x)), PairOf(PairHigh(d.y), PairLow(next.y)),
                                PairOf(PairHigh(d.z), PairLow(next.z))};
        const DoublePair needle = Dot(d, after);
        if (HasFace(m, ring.halfEdges[j0]) &&
            (!(PairLow(flip) >= 0.0) || !(std::fabs(PairLow(needle)) <= needleLimit)))
            return false;
        if (second && HasFace(m, ring.halfEdges[j1]) &&
            (!(PairHigh(flip) >= 0.0) || !(std::fabs(PairHigh(needle)) <= needleLimit)))
            return false;
        d = next;
    }
    return true;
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

bool PassesGeometryWithin(const TriMap& m, int32_t h, double needleLimit) {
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
        if (face >= 0 && !removed && !FaceStaysSound(m, s, pu, pv, needleLimit)) return false;
        s = NextInFan(m, s);
        if (s == last) return true;
    }
}

bool PassesPreparedGeometryWithin(SimplifyState& state, int32_t h, double needleLimit) {
    const TriMap& m = *state.triMap;
    const int32_t g = Twin(m, h);
    // g is in U's gathered fan unless U has several fans and h leaves by another.
    const FanRing& ring = state.ring;
    uint32_t ig = 0;
    while (ring.vertex == HeadOf(m, g) && ig < ring.count && ring.halfEdges[ig] != g) ++ig;
    if (ring.vertex == HeadOf(m, g) && ig < ring.count)
        return PassesRingGeometry(m, ring, ig, HeadPosition(m, h), needleLimit);
    return PassesGeometryWithin(m, h, needleLimit);
}

// What every rule set asks: no boundary pinched, no lone tetrahedron
// flattened, a manifold result and no level repeating an index.
bool PassesTopology(SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    const int32_t g = Twin(m, h);
    if (HasFace(m, h) && HasFace(m, g) && IsBoundaryVertex(m, HeadOf(m, h)) && IsBoundaryVertex(m, HeadOf(m, g)))
        return false; // an interior edge between two boundary vertices would pinch the boundary
    return !IsTetrahedronEdge(m, h);
}

// The steps every rule set takes first: topology, the geometric step with
// the given needle limit, the link condition.
bool PassesShapeAndLink(SimplifyState& state, int32_t h, double needleLimit) {
    return PassesTopology(state, h) && PassesPreparedGeometryWithin(state, h, needleLimit) &&
           PassesPreparedLinkCondition(state, h);
}

bool PassesSeamRules(const SimplifyState& state, int32_t h) {
    const int32_t g = Twin(*state.triMap, h);
    return !FaceHasTwoSeams(state, h) && !FaceHasTwoSeams(state, g) && PassesSeamCounts(state, h);
}

} // namespace

bool PassesGeometry(const TriMap& m, int32_t h) { return PassesGeometryWithin(m, h, kNeedleLimit); }

// The faces kept are those the collapse moves to V (ReassignFan's walk);
// each one's corner at U takes the wedge of V's corner in g's face or in
// h's. Either one at the face's other corners refuses, whichever of the two
// the corner would take. A lone V (most vertices) shares no wedge, and
// passes without the walk.
bool KeepsCornersApart(const WedgeTable& wedges, int32_t h) {
    const TriMap& m = *wedges.triMap;
    if (TestBit(wedges.loneVertices, HeadOf(m, h))) return true;
    const int32_t* wedgeOf = wedges.wedgeOf;
    const int32_t g = Twin(m, h);
    const int32_t first = wedgeOf[Prev(m, g)], second = wedgeOf[h];
    const int32_t last = Prev(m, h);
    for (int32_t s = NextInFan(m, g); s != last; s = NextInFan(m, s)) {
        if (!HasFace(m, s)) continue;
        const int32_t a = wedgeOf[Next(m, s)], b = wedgeOf[Prev(m, s)];
        if (a == first || a == second || b == first || b == second) return false;
    }
    return true;
}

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

namespace {

// A stamp no vertex has yet.
uint32_t NewLinkStamp(SimplifyState& state) {
    state.linkStamp += 1;
    if (state.linkStamp == 0) { // wrapped: forget every old stamp
        for (int32_t i = 0; i < state.linkStamps.count; ++i) state.linkStamps.storage[i] = 0;
        state.linkStamp = 1;
    }
    return state.linkStamp;
}

// Stamps U's neighbours with a new stamp and returns it.
uint32_t StampNeighbours(SimplifyState& state, int32_t u) {
    const TriMap& m = *state.triMap;
    const uint32_t stamp = NewLinkStamp(state);
    const int32_t start = m.vertexSlots[u];
    int32_t a = start;
    do {
        state.linkStamps.storage[HeadOf(m, Twin(m, a))] = stamp;
        a = NextInFan(m, a);
    } while (a != start);
    return stamp;
}

// Doubles the ring's room; false, with the ring as it was, when the heap refuses.
bool GrowRing(FanRing& ring) {
    const uint32_t capacity = ring.capacity > 0 ? 2 * ring.capacity : kRingStart;
    if (!ResizeArray(&ring.halfEdges, capacity) || !ResizeArray(&ring.tails, capacity)) return false;
    ring.capacity = capacity;
    return true;
}

} // namespace

// Walking each neighbour's fan to find V costs valence squared; stamping U's
// neighbours first and then looking V's up gives the same answer in linear
// time, because in a manifold mesh N and U share an edge exactly when N is
// met in U's fan. The stamps of one U serve every candidate of its cost, and
// so does the ring: U's fan and where each of its half-edges starts.
void PrepareChecks(SimplifyState& state, int32_t u) {
    // A copy of the map's header: the stores below cannot reach it, so its
    // arrays stay in registers through the walk.
    const TriMap m = *state.triMap;
    uint32_t* stamps = state.linkStamps.storage;
    const uint32_t stamp = NewLinkStamp(state);
    FanRing& ring = state.ring;
    ring.vertex = u;
    uint32_t count = 0;
    const int32_t start = m.vertexSlots[u];
    int32_t a = start;
    do {
        const int32_t from = HeadOf(m, Twin(m, a));
        stamps[from] = stamp;
        // The link condition of a candidate into this neighbour walks its fan from here.
        BREVANE_PREFETCH(&m.halfEdges[m.vertexSlots[from]]);
        // Without room the ring is left unfinished and the checks walk instead.
        if (count == ring.capacity && ring.vertex == u && !GrowRing(ring)) ring.vertex = -1;
        if (ring.vertex == u) {
            ring.halfEdges[count] = a;
            ring.tails[count] = m.positions[from];
            count += 1;
        }
        a = NextInFan(m, a);
    } while (a != start);
    ring.count = count;
}

bool PassesPreparedLinkCondition(const SimplifyState& state, int32_t h) {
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
    PrepareChecks(state, HeadOf(*state.triMap, Twin(*state.triMap, h)));
    return PassesPreparedLinkCondition(state, h);
}

bool PassesPreparedGeometry(SimplifyState& state, int32_t h) {
    return PassesPreparedGeometryWithin(state, h, kNeedleLimit);
}

// Every step is pure and the answer their conjunction, so their order is
// free: the cheap ones come first, and the geometric step, which refuses far
// more often, before the walk round V; the seam state is read last.
bool CanCollapsePrepared(SimplifyState& state, int32_t h) {
    return PassesShapeAndLink(state, h, kNeedleLimit) && PassesSeamRules(state, h) &&
           KeepsCornersApart(*state.wedges, h);
}

bool CanCollapse(SimplifyState& state, int32_t h) {
    PrepareChecks(state, HeadOf(*state.triMap, Twin(*state.triMap, h)));
    return state.admissible(state, h);
}

bool CanCollapseWithNeedles(SimplifyState& state, int32_t h) {
    return PassesShapeAndLink(state, h, kNoNeedleLimit) && PassesSeamRules(state, h) &&
           KeepsCornersApart(*state.wedges, h);
}

// Boundary edges count as seams; their rules stay, so that a boundary keeps
// its shape and no face is left without neighbours.
bool CanCollapseAcrossSeams(SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    if (!PassesShapeAndLink(state, h, kNoNeedleLimit)) return false;
    const bool boundary = IsBoundaryVertex(m, HeadOf(m, h)) || IsBoundaryVertex(m, HeadOf(m, Twin(m, h)));
    if (boundary && !PassesSeamRules(state, h)) return false;
    return KeepsCornersApart(*state.wedges, h);
}

bool PassesLateShapeAndLink(SimplifyState& state, int32_t h) { return PassesShapeAndLink(state, h, kNoNeedleLimit); }

bool CollapseEdge(ProgressiveMesh& pm, SimplifyState& state, int32_t h, CollapseRecord& record) {
    const TriMap& m = *pm.triMap;
    const int32_t g = Twin(m, h);
    const int32_t v = HeadOf(m, h);
    const int32_t w = HasFace(m, h) ? HeadOf(m, Next(m, h)) : -1;
    const int32_t x = HasFace(m, g) ? HeadOf(m, Next(m, g)) : -1;
    if (!MakeCollapseRecord(*pm.wedges, h, pm.savedWedges, record)) return false;
    const uint32_t formerNeighbours = StampNeighbours(state, HeadOf(m, g));
    ApplyCollapse(*pm.triMap, *pm.wedges, record);
    RefreshSeamState(state, v, w, x, formerNeighbours);
    return true;
}

void InitSeamState(SimplifyState& state) {
    const TriMap& m = *state.triMap;
    const WedgeTable& wedges = *state.wedges;
    state.seamFlags.count = state.seamFlags.capacity;
    bool anySeam = false;
    for (int32_t i = 0; i < m.halfEdgeCount; ++i) {
        state.seamFlags.storage[i] = IsSeamEdge(wedges, i) ? 1 : 0;
        anySeam = anySeam || state.seamFlags.storage[i] != 0;
    }
    // A collapse on a closed mesh leaves it closed. With no tag seam, each
    // part's faces share one tag, and a collapse only joins faces of one
    // part; so without uv or crease wedges no flag can turn on.
    state.seamless = !anySeam && wedges.wedgeUv == nullptr && wedges.wedgeUv2 == nullptr &&
                     wedges.creaseNormals == nullptr;
    state.seamCounts.count = state.seamCounts.capacity;
    state.valences.count = state.valences.capacity;
    for (int32_t x = 0; x < m.vertexCount; ++x) CountFan(state, x);
}

// Only edges at V change their seam flag: the wedges that change are those
// of U's fan, which now ends at V, and the re-twinned edges meet at V. Of
// V's edges, one to a vertex that was no neighbour of U lies between two
// faces V had before, whose corners, wedges and twins are as they were, so
// its flag is too; only the edges to U's former neighbours are asked. Only
// V, W and X change their fans: the faces that go are those of h and g, and
// the edges that merge meet at W and X. So the valences of V, W and X are
// counted afresh; so are their seam counts, and that of every other
// neighbour whose edge to V changed its flag (its other edges kept theirs).
void RefreshSeamState(SimplifyState& state, int32_t v, int32_t w, int32_t x, uint32_t formerNeighbours) {
    const TriMap& m = *state.triMap;
    if (state.seamless) {
        const int32_t reshaped[3] = {v, w, x};
        for (int32_t c : reshaped)
            if (c >= 0) state.valences.storage[c] = FanSteps(m, c);
        return;
    }
    const WedgeTable& wedges = *state.wedges;
    uint8_t* flags = state.seamFlags.storage;
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        const int32_t t = Twin(m, s);
        const int32_t n = HeadOf(m, t);
        if (state.linkStamps.storage[n] != formerNeighbours) {
            s = NextInFan(m, s);
            continue;
        }
        const uint8_t f = IsSeamEdge(wedges, s) ? 1 : 0;
        const bool changed = flags[t] != f;
        flags[t] = f;
        flags[s] = f;
        if (changed && n != w && n != x) state.seamCounts.storage[n] = FanSeams(state, n);
        // Its seam record of the edge to V changed. Only edges U's faces
        // brought to V change flags, and their far ends were U's neighbours,
        // which are marked already; the mark keeps the costs kept right
        // should a flag ever read more than those faces.
        if (changed) MarkChanged(state, n);
        s = NextInFan(m, s);
    } while (s != start);
    const int32_t reshaped[3] = {v, w, x};
    for (int32_t c : reshaped)
        if (c >= 0) CountFan(state, c);
}

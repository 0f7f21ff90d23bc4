// Half-edge collapse records: the seam test, making a record, and the apply
// and undo edits, which only take elements out and put them back.
#include "trimap/collapse_record.h"

#include "foundation/assertions.h"
#include "foundation/scalar_math.h"

namespace {

constexpr double kSeamUvLimit = 1e-10;

bool UvApart(const double* uv, int32_t a, int32_t b) {
    double du = uv[2 * a] - uv[2 * b];
    double dv = uv[2 * a + 1] - uv[2 * b + 1];
    return SafeSqrt(du * du + dv * dv) > kSeamUvLimit;
}

// Whether the corners at each end of the edge disagree in these coordinates.
bool UvSeam(const WedgeTable& wedges, const double* uv, int32_t h) {
    const TriMap& m = *wedges.triMap;
    const int32_t* wedgeOf = wedges.wedgeOf;
    const int32_t g = Twin(m, h);
    return UvApart(uv, wedgeOf[h], wedgeOf[Prev(m, g)]) || UvApart(uv, wedgeOf[g], wedgeOf[Prev(m, h)]);
}

// Whether the corners at either end of the edge lie on different sides of a
// crease of the host's normals.
bool CreaseSeam(const WedgeTable& wedges, int32_t h) {
    const TriMap& m = *wedges.triMap;
    const int32_t* wedgeOf = wedges.wedgeOf;
    const double* n = wedges.creaseNormals;
    const int32_t g = Twin(m, h);
    return !SameCreaseSide(n + 3 * wedgeOf[h], n + 3 * wedgeOf[Prev(m, g)]) ||
           !SameCreaseSide(n + 3 * wedgeOf[g], n + 3 * wedgeOf[Prev(m, h)]);
}

// Moves U's fan (every half-edge ending at U but g) to vertex p: half-edges
// before `stop` take the first wedge, those from it up to h.prev the second;
// h.prev keeps its wedge. A stop equal to g (a seam only at h itself) means
// the whole fan takes the first wedge.
void ReassignFan(TriMap& m, WedgeTable& wedges, int32_t stop, int32_t p, int32_t h, int32_t firstWedge,
                 int32_t secondWedgeSource) {
    int32_t* wedgeOf = wedges.wedgeOf;
    const int32_t g = Twin(m, h);
    const int32_t r = Prev(m, h);
    const int32_t end = (stop >= 0 && stop != g) ? stop : r;
    int32_t s = NextInFan(m, g);
    while (s != end) {
        wedgeOf[s] = firstWedge;
        m.halfEdges[s].vertex = p;
        s = NextInFan(m, s);
    }
    const int32_t secondWedge = wedgeOf[secondWedgeSource];
    while (s != r) {
        wedgeOf[s] = secondWedge;
        m.halfEdges[s].vertex = p;
        s = NextInFan(m, s);
    }
    m.halfEdges[r].vertex = p;
}

// Takes out the face of p, or a boundary p from its loop. The outer
// half-edges across the face's other two sides become twins, and the vertex
// they meet at keeps one of them in its slot.
void RemoveFace(TriMap& m, int32_t p) {
    if (HasFace(m, p)) {
        const int32_t s = Twin(m, Prev(m, p));
        const int32_t t = Twin(m, Next(m, p));
        m.halfEdges[t].twin = s;
        m.halfEdges[s].twin = t;
        m.vertexSlots[HeadOf(m, Next(m, p))] = s;
        ClearBit(m.liveFaces, p / 3);
        m.liveFaceCount -= 1;
        m.liveHalfEdgeCount -= 2;
    } else {
        BoundaryLink* links = m.boundaryLinks - 3 * m.faceCount;
        const BoundaryLink l = links[p];
        links[l.prev].next = l.next;
        links[l.next].prev = l.prev;
    }
    m.liveHalfEdgeCount -= 1;
}

// Puts back what RemoveFace took out; outer is the record's edgeOuter or
// twinOuter for p (-1 exactly when p has no face).
void RestoreFace(TriMap& m, int32_t p, int32_t outer) {
    m.vertexSlots[HeadOf(m, p)] = p;
    m.liveHalfEdgeCount += 1;
    if (outer < 0) {
        BoundaryLink* links = m.boundaryLinks - 3 * m.faceCount;
        links[links[p].next].prev = p;
        links[links[p].prev].next = p;
        return;
    }
    const int32_t f = p / 3;
    SetBit(m.liveFaces, f);
    m.liveFaceCount += 1;
    m.liveHalfEdgeCount += 2;
    const int32_t next = Next(m, p), prev = Prev(m, p);
    const int32_t r = Twin(m, outer);
    m.halfEdges[outer].twin = next;
    m.halfEdges[next].twin = outer;
    m.halfEdges[r].twin = prev;
    m.halfEdges[prev].twin = r;
    m.faceCorners[f] = static_cast<uint8_t>(p - 3 * f);
}

// A boundary half-edge carries the wedge of the interior half-edge across it
// that ends at the same vertex; edits that re-twin or move boundary
// half-edges restore that around the vertices they touched.
void RefreshBoundaryWedges(const TriMap& m, WedgeTable& wedges, int32_t vertex) {
    if (!MayHaveBoundary(m, vertex)) return;
    int32_t* wedgeOf = wedges.wedgeOf;
    const int32_t start = m.vertexSlots[vertex];
    int32_t s = start;
    do {
        if (!HasFace(m, s)) wedgeOf[s] = wedgeOf[Prev(m, Twin(m, s))];
        s = NextInFan(m, s);
    } while (s != start);
}

void TakeOutVertex(TriMap& m, int32_t v) {
    ClearBit(m.liveVertices, v);
    m.liveVertexCount -= 1;
}

void PutBackVertex(TriMap& m, int32_t v) {
    SetBit(m.liveVertices, v);
    m.liveVertexCount += 1;
}

// Whether the fan walk from v's slot closes with every half-edge ending at v
// and twinned both ways: what an edit must leave round the vertices it
// touched. Asserted only, so evaluated only in builds with assertions.
bool FanClosesAt(const TriMap& m, int32_t v) {
    const int32_t start = m.vertexSlots[v];
    int32_t s = start, steps = 0;
    do {
        if (HeadOf(m, s) != v || Twin(m, Twin(m, s)) != s || ++steps > m.liveHalfEdgeCount) return false;
        s = NextInFan(m, s);
    } while (s != start);
    return true;
}

// Whether r was made for the mesh as it is: h live, its twin mutual, both
// ends live, and the outer half-edges those of h's faces now.
bool RecordFitsCurrentMesh(const TriMap& m, const CollapseRecord& r) {
    const int32_t h = r.edge, g = Twin(m, h);
    return IsLiveHalfEdge(m, h) && Twin(m, g) == h && (HasFace(m, h) || HasFace(m, g)) &&
           IsLiveVertex(m, HeadOf(m, g)) && IsLiveVertex(m, HeadOf(m, h)) && HeadOf(m, g) != HeadOf(m, h) &&
           r.edgeOuter == (HasFace(m, h) ? NextInFan(m, h) : -1) &&
           r.twinOuter == (HasFace(m, g) ? NextInFan(m, g) : -1);
}

}  // namespace

bool IsSeamEdge(const WedgeTable& wedges, int32_t h) {
    const TriMap& m = *wedges.triMap;
    const int32_t g = Twin(m, h);
    if (!HasFace(m, h) || !HasFace(m, g)) return true;
    if (wedges.wedgeUv && UvSeam(wedges, wedges.wedgeUv, h)) return true;
    if (wedges.wedgeUv2 && UvSeam(wedges, wedges.wedgeUv2, h)) return true;
    if (wedges.faceTags && wedges.faceTags[h / 3] != wedges.faceTags[g / 3]) return true;
    if (wedges.creaseNormals && CreaseSeam(wedges, h)) return true;
    return false;
}

bool MakeCollapseRecord(const WedgeTable& wedges, int32_t h, Array<int32_t>& savedWedges, CollapseRecord& r) {
    const TriMap& m = *wedges.triMap;
    const int32_t g = Twin(m, h);
    r.edge = h;
    r.edgeOuter = HasFace(m, h) ? NextInFan(m, h) : -1;
    r.twinOuter = HasFace(m, g) ? NextInFan(m, g) : -1;
    r.seamStart = -1;
    if (IsSeamEdge(wedges, h)) {
        // Ends at g at the latest, whose edge is h's.
        int32_t s = g;
        do {
            s = NextInFan(m, s);
        } while (!IsSeamEdge(wedges, s));
        r.seamStart = s;
    }
    // The wedges the apply overwrites: interior half-edges of U's fan before h.prev.
    r.savedWedgeFirst = static_cast<uint32_t>(savedWedges.count);
    const int32_t last = Prev(m, h);
    for (int32_t s = NextInFan(m, g); s != last; s = NextInFan(m, s)) {
        if (HasFace(m, s) && !Append(savedWedges, wedges.wedgeOf[s])) {
            savedWedges.count = static_cast<int32_t>(r.savedWedgeFirst);
            return false;
        }
    }
    r.savedWedgeCount = static_cast<uint32_t>(savedWedges.count) - r.savedWedgeFirst;
    return true;
}

void ApplyCollapse(TriMap& m, WedgeTable& wedges, const CollapseRecord& r) {
    BREVANE_ASSERT(RecordFitsCurrentMesh(m, r));
    const int32_t facesBefore = m.liveFaceCount;
    const int32_t h = r.edge;
    const int32_t g = Twin(m, h);
    const int32_t u = HeadOf(m, g);
    const int32_t v = HeadOf(m, h);
    const int32_t w = HasFace(m, h) ? HeadOf(m, Next(m, h)) : -1;
    const int32_t x = HasFace(m, g) ? HeadOf(m, Next(m, g)) : -1;
    ReassignFan(m, wedges, r.seamStart, v, h, wedges.wedgeOf[Prev(m, g)], h);
    if (MayHaveBoundary(m, u)) SetBit(m.boundaryVertices, v); // U's boundary half-edges now end at V
    TakeOutVertex(m, u);
    const int32_t gPrev = Prev(m, g);
    RemoveFace(m, h);
    RemoveFace(m, g);
    if (m.vertexSlots[v] == h || m.vertexSlots[v] == gPrev) m.vertexSlots[v] = r.edgeOuter >= 0 ? r.edgeOuter : r.twinOuter;
    RefreshBoundaryWedges(m, wedges, v);
    if (w >= 0) RefreshBoundaryWedges(m, wedges, w);
    if (x >= 0) RefreshBoundaryWedges(m, wedges, x);
    BREVANE_ASSERT(!IsLiveVertex(m, u) && m.liveFaceCount == facesBefore - (w >= 0) - (x >= 0));
    BREVANE_ASSERT(FanClosesAt(m, v) && (w < 0 || FanClosesAt(m, w)) && (x < 0 || FanClosesAt(m, x)));
}

void UndoCollapse(TriMap& m, WedgeTable& wedges, const CollapseRecord& r, const Array<int32_t>& savedWedges) {
    const int32_t h = r.edge;
    const int32_t g = Twin(m, h);
    // The collapse of r is the last one applied: U out, V live, h's faces out.
    BREVANE_ASSERT(Twin(m, g) == h && !IsLiveVertex(m, HeadOf(m, g)) && IsLiveVertex(m, HeadOf(m, h)));
    BREVANE_ASSERT(!IsLiveHalfEdge(m, h) && (r.edgeOuter < 0 || IsLiveHalfEdge(m, r.edgeOuter)) &&
                   (r.twinOuter < 0 || IsLiveHalfEdge(m, r.twinOuter)));
    RestoreFace(m, h, r.edgeOuter);
    RestoreFace(m, g, r.twinOuter);
    const int32_t u = HeadOf(m, g);
    PutBackVertex(m, u);
    ReassignFan(m, wedges, r.seamStart, u, h, wedges.wedgeOf[g], Prev(m, h));
    // Put back exactly the wedges the apply overwrote, in the walk order of
    // the record.
    uint32_t k = r.savedWedgeFirst;
    const int32_t last = Prev(m, h);
    for (int32_t s = NextInFan(m, g); s != last; s = NextInFan(m, s))
        if (HasFace(m, s) && k < r.savedWedgeFirst + r.savedWedgeCount)
            wedges.wedgeOf[s] = savedWedges[static_cast<int32_t>(k++)];
    RefreshBoundaryWedges(m, wedges, u);
    RefreshBoundaryWedges(m, wedges, HeadOf(m, h));
    if (HasFace(m, h)) RefreshBoundaryWedges(m, wedges, HeadOf(m, Next(m, h)));
    if (HasFace(m, g)) RefreshBoundaryWedges(m, wedges, HeadOf(m, Next(m, g)));
    BREVANE_ASSERT(RecordFitsCurrentMesh(m, r) && FanClosesAt(m, u) && FanClosesAt(m, HeadOf(m, h)));
}

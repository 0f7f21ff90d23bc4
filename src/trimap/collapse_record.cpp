// Half-edge collapse records: the seam test, making a record, and the apply
// and undo edits, which only unlink and relink elements.
#include "trimap/collapse_record.h"

#include "foundation/scalar_math.h"

namespace {

constexpr double kSeamUvLimit = 1e-10;

int32_t& WedgeOf(WedgeTable& wedges, const HalfEdge* h) {
    return wedges.wedgeOf[HalfEdgeIndex(*wedges.triMap, h)];
}
int32_t WedgeOf(const WedgeTable& wedges, const HalfEdge* h) {
    return wedges.wedgeOf[HalfEdgeIndex(*wedges.triMap, h)];
}

bool UvApart(const double* uv, int32_t a, int32_t b) {
    double du = uv[2 * a] - uv[2 * b];
    double dv = uv[2 * a + 1] - uv[2 * b + 1];
    return SafeSqrt(du * du + dv * dv) > kSeamUvLimit;
}

// Whether the corners at each end of the edge disagree in these coordinates.
bool UvSeam(const WedgeTable& wedges, const double* uv, const HalfEdge* h) {
    const HalfEdge* g = h->twin;
    return UvApart(uv, WedgeOf(wedges, h), WedgeOf(wedges, g->prev)) ||
           UvApart(uv, WedgeOf(wedges, g), WedgeOf(wedges, h->prev));
}

// Moves U's fan (every half-edge ending at U but g) to the vertex slot P:
// half-edges before `stop` take the first wedge, those from it up to h.prev
// the second; h.prev keeps its wedge. A stop equal to g (a seam only at h
// itself) means the whole fan takes the first wedge.
void ReassignFan(WedgeTable& wedges, const HalfEdge* stop, HalfEdge** p, HalfEdge* h, int32_t firstWedge,
                 const HalfEdge* secondWedgeSource) {
    HalfEdge* g = h->twin;
    HalfEdge* s = g->next->twin;
    HalfEdge* r = h->prev;
    const HalfEdge* end = (stop && stop != g) ? stop : r;
    while (s != end) {
        WedgeOf(wedges, s) = firstWedge;
        s->vertex = p;
        s = s->next->twin;
    }
    const int32_t secondWedge = WedgeOf(wedges, secondWedgeSource);
    while (s != r) {
        WedgeOf(wedges, s) = secondWedge;
        s->vertex = p;
        s = s->next->twin;
    }
    r->vertex = p;
}

void RemoveFace(TriMap& m, HalfEdge* p) {
    p->prev->next = p->next;
    p->next->prev = p->prev;
    if (p->face) {
        HalfEdge* s = p->prev->twin;
        HalfEdge* t = p->next->twin;
        t->twin = s;
        s->twin = t;
        *p->next->vertex = s;
        Unlink(m.halfEdgeList, HalfEdgeIndex(m, p->next));
        Unlink(m.halfEdgeList, HalfEdgeIndex(m, p->prev));
        Unlink(m.faceList, FaceIndexOf(m, p->face));
    }
    Unlink(m.halfEdgeList, HalfEdgeIndex(m, p));
}

void RestoreFace(TriMap& m, HalfEdge* p, HalfEdge* outer) {
    p->next->prev = p;
    p->prev->next = p;
    *p->vertex = p;
    if (!outer) return;
    LinkTail(m.halfEdgeList, HalfEdgeIndex(m, p->next));
    LinkTail(m.halfEdgeList, HalfEdgeIndex(m, p->prev));
    LinkTail(m.faceList, FaceIndexOf(m, p->face));
    HalfEdge* r = outer->twin;
    outer->twin = p->next;
    p->next->twin = outer;
    r->twin = p->prev;
    p->prev->twin = r;
    *p->face = p;
    p->next->face = p->face;
    p->prev->face = p->face;
}

// A boundary half-edge carries the wedge of the interior half-edge across it
// that ends at the same vertex; edits that re-twin or move boundary
// half-edges restore that around the vertices they touched.
void RefreshBoundaryWedges(WedgeTable& wedges, HalfEdge** vertex) {
    HalfEdge* start = *vertex;
    HalfEdge* s = start;
    do {
        if (!s->face) WedgeOf(wedges, s) = WedgeOf(wedges, s->twin->prev);
        s = s->next->twin;
    } while (s != start);
}

}  // namespace

bool IsSeamEdge(const WedgeTable& wedges, const HalfEdge* h) {
    const HalfEdge* g = h->twin;
    if (!h->face || !g->face) return true;
    if (wedges.wedgeUv && UvSeam(wedges, wedges.wedgeUv, h)) return true;
    if (wedges.wedgeUv2 && UvSeam(wedges, wedges.wedgeUv2, h)) return true;
    if (wedges.faceTags) {
        const TriMap& m = *wedges.triMap;
        if (wedges.faceTags[FaceIndexOf(m, h->face)] != wedges.faceTags[FaceIndexOf(m, g->face)]) return true;
    }
    return false;
}

CollapseRecord MakeCollapseRecord(const WedgeTable& wedges, HalfEdge* h, Array<int32_t>& savedWedges) {
    HalfEdge* g = h->twin;
    CollapseRecord r;
    r.edge = h;
    r.edgeOuter = h->face ? h->next->twin : nullptr;
    r.twinOuter = g->face ? g->next->twin : nullptr;
    r.seamStart = nullptr;
    if (IsSeamEdge(wedges, h)) {
        // Ends at g at the latest, whose edge is h's.
        HalfEdge* s = g;
        do {
            s = s->next->twin;
        } while (!IsSeamEdge(wedges, s));
        r.seamStart = s;
    }
    // The wedges the apply overwrites: interior half-edges of U's fan before h.prev.
    r.savedWedgeFirst = static_cast<uint32_t>(savedWedges.count);
    for (HalfEdge* s = g->next->twin; s != h->prev; s = s->next->twin)
        if (s->face) Append(savedWedges, WedgeOf(wedges, s));
    r.savedWedgeCount = static_cast<uint32_t>(savedWedges.count) - r.savedWedgeFirst;
    return r;
}

void ApplyCollapse(TriMap& m, WedgeTable& wedges, const CollapseRecord& r) {
    HalfEdge* h = r.edge;
    HalfEdge* g = h->twin;
    HalfEdge** u = g->vertex;
    HalfEdge** v = h->vertex;
    HalfEdge** w = h->face ? h->next->vertex : nullptr;
    HalfEdge** x = g->face ? g->next->vertex : nullptr;
    ReassignFan(wedges, r.seamStart, v, h, WedgeOf(wedges, g->prev), h);
    Unlink(m.vertexList, VertexIndexOf(m, u));
    HalfEdge* gPrev = g->prev;
    RemoveFace(m, h);
    RemoveFace(m, g);
    if (*v == h || *v == gPrev) *v = r.edgeOuter ? r.edgeOuter : r.twinOuter;
    RefreshBoundaryWedges(wedges, v);
    if (w) RefreshBoundaryWedges(wedges, w);
    if (x) RefreshBoundaryWedges(wedges, x);
}

void UndoCollapse(TriMap& m, WedgeTable& wedges, const CollapseRecord& r, const Array<int32_t>& savedWedges) {
    HalfEdge* h = r.edge;
    HalfEdge* g = h->twin;
    LinkTail(m.halfEdgeList, HalfEdgeIndex(m, h));
    LinkTail(m.halfEdgeList, HalfEdgeIndex(m, g));
    RestoreFace(m, h, r.edgeOuter);
    RestoreFace(m, g, r.twinOuter);
    HalfEdge** u = g->vertex;
    LinkTail(m.vertexList, VertexIndexOf(m, u));
    ReassignFan(wedges, r.seamStart, u, h, WedgeOf(wedges, g), h->prev);
    // Put back exactly the wedges the apply overwrote, in the walk order of
    // the record.
    uint32_t k = r.savedWedgeFirst;
    for (HalfEdge* s = g->next->twin; s != h->prev; s = s->next->twin)
        if (s->face && k < r.savedWedgeFirst + r.savedWedgeCount)
            WedgeOf(wedges, s) = savedWedges[static_cast<int32_t>(k++)];
    RefreshBoundaryWedges(wedges, u);
    RefreshBoundaryWedges(wedges, h->vertex);
    if (h->face) RefreshBoundaryWedges(wedges, h->next->vertex);
    if (g->face) RefreshBoundaryWedges(wedges, g->next->vertex);
}

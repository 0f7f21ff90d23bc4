// Half-edge collapse records: the seam test, making a record, and the apply
// and undo edits, which only unlink and relink elements.
#include "trimap/collapse_record.h"

#include <cstring>

#include "brevane.h"
#include "foundation/scalar_math.h"
#include "trimap/build_trimap.h"

namespace {

constexpr double kSeamUvLimit = 1e-10;

int32_t& WedgeOf(VertexIndex& vi, const HalfEdge* h) { return vi.wedgeOf[HalfEdgeIndex(*vi.triMap, h)]; }
int32_t WedgeOf(const VertexIndex& vi, const HalfEdge* h) { return vi.wedgeOf[HalfEdgeIndex(*vi.triMap, h)]; }

bool UvApart(const double* uv, int32_t a, int32_t b) {
    double du = uv[2 * a] - uv[2 * b];
    double dv = uv[2 * a + 1] - uv[2 * b + 1];
    return SafeSqrt(du * du + dv * dv) > kSeamUvLimit;
}

// Whether the corners at each end of the edge disagree in these coordinates.
bool UvSeam(const VertexIndex& vi, const double* uv, const HalfEdge* h) {
    const HalfEdge* g = h->twin;
    return UvApart(uv, WedgeOf(vi, h), WedgeOf(vi, g->prev)) || UvApart(uv, WedgeOf(vi, g), WedgeOf(vi, h->prev));
}

// Moves U's fan (every half-edge ending at U but g) to the vertex slot P:
// half-edges before `stop` take the first wedge, those from it up to h.prev
// the second; h.prev keeps its wedge. A stop equal to g (a seam only at h
// itself) means the whole fan takes the first wedge.
void ReassignFan(VertexIndex& vi, const HalfEdge* stop, HalfEdge** p, HalfEdge* h, int32_t firstWedge,
                 const HalfEdge* secondWedgeSource) {
    HalfEdge* g = h->twin;
    HalfEdge* s = g->next->twin;
    HalfEdge* r = h->prev;
    const HalfEdge* end = (stop && stop != g) ? stop : r;
    while (s != end) {
        WedgeOf(vi, s) = firstWedge;
        s->vertex = p;
        s = s->next->twin;
    }
    const int32_t secondWedge = WedgeOf(vi, secondWedgeSource);
    while (s != r) {
        WedgeOf(vi, s) = secondWedge;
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
void RefreshBoundaryWedges(VertexIndex& vi, HalfEdge** vertex) {
    HalfEdge* start = *vertex;
    HalfEdge* s = start;
    do {
        if (!s->face) WedgeOf(vi, s) = WedgeOf(vi, s->twin->prev);
        s = s->next->twin;
    } while (s != start);
}

}  // namespace

bool IsSeamEdge(const VertexIndex& vi, const HalfEdge* h) {
    const HalfEdge* g = h->twin;
    if (!h->face || !g->face) return true;
    if (vi.wedgeUv && UvSeam(vi, vi.wedgeUv, h)) return true;
    if (vi.wedgeUv2 && UvSeam(vi, vi.wedgeUv2, h)) return true;
    if (vi.faceTags) {
        const TriMap& m = *vi.triMap;
        if (vi.faceTags[FaceIndexOf(m, h->face)] != vi.faceTags[FaceIndexOf(m, g->face)]) return true;
    }
    return false;
}

CollapseRecord MakeCollapseRecord(const VertexIndex& vi, HalfEdge* h, Array<int32_t>& savedWedges) {
    HalfEdge* g = h->twin;
    CollapseRecord r;
    r.edge = h;
    r.edgeOuter = h->face ? h->next->twin : nullptr;
    r.twinOuter = g->face ? g->next->twin : nullptr;
    r.seamStart = nullptr;
    if (IsSeamEdge(vi, h)) {
        // Ends at g at the latest, whose edge is h's.
        HalfEdge* s = g;
        do {
            s = s->next->twin;
        } while (!IsSeamEdge(vi, s));
        r.seamStart = s;
    }
    // The wedges the apply overwrites: interior half-edges of U's fan before h.prev.
    r.savedWedgeFirst = static_cast<uint32_t>(savedWedges.count);
    for (HalfEdge* s = g->next->twin; s != h->prev; s = s->next->twin)
        if (s->face) Append(savedWedges, WedgeOf(vi, s));
    r.savedWedgeCount = static_cast<uint32_t>(savedWedges.count) - r.savedWedgeFirst;
    return r;
}

void ApplyCollapse(TriMap& m, VertexIndex& vi, const CollapseRecord& r) {
    HalfEdge* h = r.edge;
    HalfEdge* g = h->twin;
    HalfEdge** u = g->vertex;
    HalfEdge** v = h->vertex;
    HalfEdge** w = h->face ? h->next->vertex : nullptr;
    HalfEdge** x = g->face ? g->next->vertex : nullptr;
    ReassignFan(vi, r.seamStart, v, h, WedgeOf(vi, g->prev), h);
    Unlink(m.vertexList, VertexIndexOf(m, u));
    HalfEdge* gPrev = g->prev;
    RemoveFace(m, h);
    RemoveFace(m, g);
    if (*v == h || *v == gPrev) *v = r.edgeOuter ? r.edgeOuter : r.twinOuter;
    RefreshBoundaryWedges(vi, v);
    if (w) RefreshBoundaryWedges(vi, w);
    if (x) RefreshBoundaryWedges(vi, x);
}

void UndoCollapse(TriMap& m, VertexIndex& vi, const CollapseRecord& r, const Array<int32_t>& savedWedges) {
    HalfEdge* h = r.edge;
    HalfEdge* g = h->twin;
    LinkTail(m.halfEdgeList, HalfEdgeIndex(m, h));
    LinkTail(m.halfEdgeList, HalfEdgeIndex(m, g));
    RestoreFace(m, h, r.edgeOuter);
    RestoreFace(m, g, r.twinOuter);
    HalfEdge** u = g->vertex;
    LinkTail(m.vertexList, VertexIndexOf(m, u));
    ReassignFan(vi, r.seamStart, u, h, WedgeOf(vi, g), h->prev);
    // Put back exactly the wedges the apply overwrote, in the walk order of
    // the record.
    uint32_t k = r.savedWedgeFirst;
    for (HalfEdge* s = g->next->twin; s != h->prev; s = s->next->twin)
        if (s->face && k < r.savedWedgeFirst + r.savedWedgeCount) WedgeOf(vi, s) = savedWedges[static_cast<int32_t>(k++)];
    RefreshBoundaryWedges(vi, u);
    RefreshBoundaryWedges(vi, h->vertex);
    if (h->face) RefreshBoundaryWedges(vi, h->next->vertex);
    if (g->face) RefreshBoundaryWedges(vi, g->next->vertex);
}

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
    InitTriMap(m, c.vertexCount, c.triangleCount);
    bool ok = BuildTriMap(m, c.vertexCount, c.positions, c.triangleCount, c.indices) &&
              m.halfEdgeList.count == c.halfEdges;
    if (!ok) {
        DestroyTriMap(m);
        return false;
    }
    MeshData bare;
    std::memset(&bare, 0, sizeof(bare));
    VertexIndex* vi = BuildVertexIndex(bare, m, nullptr);
    const int32_t vertices = m.vertexList.count, faces = m.faceList.count, halfEdges = m.halfEdgeList.count;
    HalfEdge* h = FindHalfEdge(m, c.a, c.b);
    ok = h != nullptr;
    if (ok) {
        Array<int32_t> pool;
        InitArray(pool, 16);
        CollapseRecord r = MakeCollapseRecord(*vi, h, pool);
        ApplyCollapse(m, *vi, r);
        ok = m.vertexList.count == c.vertices && m.faceList.count == c.faces &&
             m.halfEdgeList.count == c.halfEdgesAfter;
        UndoCollapse(m, *vi, r, pool);
        ok = ok && m.vertexList.count == vertices && m.faceList.count == faces && m.halfEdgeList.count == halfEdges;
        FreeArray(pool);
    }
    DestroyVertexIndex(vi);
    DestroyTriMap(m);
    return ok;
}

}  // namespace

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestCollapseEdgeBasic(void) {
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
    const CollapseCase cases[6] = {
        {m8, 8, m8Triangles, 8, 30, 5, 2, 7, 6, 24},
        {m8, 8, m8Triangles, 8, 30, 5, 7, 7, 6, 24},
        {m8Swapped, 8, m8SwappedTriangles, 8, 30, 7, 5, 7, 6, 24},
        {m8, 8, m8Triangles, 8, 30, 3, 0, 7, 7, 26},
        {m8, 8, m8Triangles, 8, 30, 3, 6, 7, 7, 26},
        {m4, 4, m4Triangles, 3, 12, 3, 1, 3, 1, 6},
    };
    for (const CollapseCase& c : cases)
        if (!RunCollapseCase(c)) return 0;
    return 1;
}

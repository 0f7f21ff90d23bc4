// CheckTriMap: every structural invariant, tested without trusting any
// reference before it is known to point into its array.
#include "trimap/check_trimap.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/cell_grid.h"

namespace {

template <typename T>
bool Within(const T* p, const Array<T>& a) {
    uintptr_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(a.storage);
    return p && offset % sizeof(T) == 0 && offset / sizeof(T) < static_cast<uintptr_t>(a.count);
}

// Membership flags of a live list, or a description of why it is broken.
const char* ReadList(const LiveList& list, int32_t size, char* live) {
    if (list.links.count != size) return "live list links differ in count from their array";
    if (list.count < 0 || list.count > size) return "live list count out of range";
    int32_t previous = -1, steps = 0;
    for (int32_t i = list.head; i != -1; i = list.links[i].next) {
        if (i < 0 || i >= size) return "live list index out of range";
        if (live[i]) return "live list visits an element twice";
        if (list.links[i].prev != previous) return "live list prev does not invert next";
        live[i] = 1;
        previous = i;
        if (++steps > list.count) return "live list longer than its count";
    }
    if (steps != list.count) return "live list shorter than its count";
    if (list.tail != previous) return "live list tail is not its last element";
    for (int32_t i = 0; i < size; ++i)
        if (!live[i] && (list.links[i].next != -1 || list.links[i].prev != -1))
            return "unlinked element keeps list links";
    return nullptr;
}

struct Checker {
    const TriMap& m;
    char* liveVertex;
    char* liveHalfEdge;
    char* liveFace;

    bool LiveEdge(const HalfEdge* h) const { return Within(h, m.halfEdges) && liveHalfEdge[HalfEdgeIndex(m, h)]; }

    const char* Lists() {
        if (m.positions.count != m.vertexSlots.count) return "positions and vertex slots differ in count";
        if (const char* e = ReadList(m.vertexList, m.vertexSlots.count, liveVertex)) return e;
        if (const char* e = ReadList(m.halfEdgeList, m.halfEdges.count, liveHalfEdge)) return e;
        return ReadList(m.faceList, m.faceSlots.count, liveFace);
    }

    const char* HalfEdges() {
        for (int32_t i = 0; i < m.halfEdges.count; ++i) {
            if (!liveHalfEdge[i]) continue;
            const HalfEdge& h = m.halfEdges[i];
            if (!LiveEdge(h.twin) || !LiveEdge(h.next) || !LiveEdge(h.prev)) return "half-edge refers to a dead half-edge";
            if (h.twin == &h || h.twin->twin != &h) return "twins not mutual";
            if (h.next->prev != &h || h.prev->next != &h) return "next and prev not inverse";
            if (!Within(h.vertex, m.vertexSlots) || !liveVertex[VertexIndexOf(m, h.vertex)])
                return "half-edge ends at a dead vertex";
            if (h.face && (!Within(h.face, m.faceSlots) || !liveFace[FaceIndexOf(m, h.face)]))
                return "half-edge bounds a dead face";
            if (h.next->face != h.face) return "next runs round another face";
            if (h.twin->vertex == h.vertex) return "half-edge starts where it ends";
            // h.next is checked later in the loop, so its twin is not yet known to be sound.
            if (!LiveEdge(h.next->twin)) return "half-edge refers to a dead half-edge";
            if (h.next->twin->vertex != h.vertex) return "next does not start at the head";
            if (!h.face && !h.twin->face) return "edge with no face on either side";
        }
        return nullptr;
    }

    const char* Faces() {
        for (int32_t f = 0; f < m.faceSlots.count; ++f) {
            if (!liveFace[f]) continue;
            const HalfEdge* h = m.faceSlots[f];
            if (!LiveEdge(h)) return "face slot names a dead half-edge";
            if (h->face != &m.faceSlots[f]) return "face slot names a half-edge of another face";
            if (h->next->next->next != h) return "face is not a three-cycle";
        }
        return nullptr;
    }

    // Each boundary loop walked once, bounded by the number of live half-edges.
    const char* BoundaryLoops() {
        char* seen = static_cast<char*>(std::calloc(static_cast<size_t>(m.halfEdges.count) + 1, 1));
        const char* error = nullptr;
        for (int32_t i = 0; i < m.halfEdges.count && !error; ++i) {
            if (!liveHalfEdge[i] || m.halfEdges[i].face || seen[i]) continue;
            const HalfEdge* b = &m.halfEdges[i];
            int32_t steps = 0;
            do {
                seen[HalfEdgeIndex(m, b)] = 1;
                b = b->next;
                if (++steps > m.halfEdgeList.count) error = "boundary loop does not close";
            } while (!error && b != &m.halfEdges[i]);
        }
        std::free(seen);
        return error;
    }

    const char* Vertices() {
        for (int32_t v = 0; v < m.vertexSlots.count; ++v) {
            if (!liveVertex[v]) continue;
            const HalfEdge* start = m.vertexSlots[v];
            if (!LiveEdge(start)) return "vertex slot names a dead half-edge";
            if (start->vertex != &m.vertexSlots[v]) return "vertex slot names a half-edge ending elsewhere";
            const HalfEdge* s = start;
            int32_t steps = 0;
            do {
                s = s->next->twin;
                if (s->vertex != &m.vertexSlots[v]) return "fan walk leaves its vertex";
                if (++steps > m.halfEdgeList.count) return "fan walk does not close";
            } while (s != start);
        }
        return nullptr;
    }

    const char* Wedges(const WedgeTable& wedges) {
        for (int32_t i = 0; i < m.halfEdges.count; ++i) {
            if (!liveHalfEdge[i]) continue;
            const HalfEdge& h = m.halfEdges[i];
            int32_t w = wedges.wedgeOf[i];
            if (w < 0 || static_cast<uint32_t>(w) >= wedges.wedgeCount) return "wedge number out of range";
            if (!h.face) {
                if (w != wedges.wedgeOf[HalfEdgeIndex(m, h.twin->prev)])
                    return "boundary half-edge wedge differs from twin.prev";
                continue;
            }
            int32_t wv = wedges.wedgeVertex[w];
            if (wv < 0 || wv >= m.positions.count) return "wedge vertex out of range";
            // Corners merge into a wedge within the weld tolerance, so a
            // wedge may name another vertex that close, never one farther.
            Vec3 d = m.positions[wv] - HeadPosition(m, &h);
            bool close = kWeldTolerance * kWeldTolerance > d.x * d.x + d.y * d.y + d.z * d.z;
            if (wv != VertexIndexOf(m, h.vertex) && !close) return "wedge of a vertex elsewhere";
        }
        return nullptr;
    }
};

}  // namespace

const char* CheckTriMap(const TriMap& m, const WedgeTable* wedges) {
    size_t total = static_cast<size_t>(m.vertexSlots.count) + m.halfEdges.count + m.faceSlots.count;
    char* flags = static_cast<char*>(std::calloc(total + 1, 1));
    Checker c{m, flags, flags + m.vertexSlots.count, flags + m.vertexSlots.count + m.halfEdges.count};
    const char* error = c.Lists();
    if (!error) error = c.HalfEdges();
    if (!error) error = c.Faces();
    if (!error) error = c.BoundaryLoops();
    if (!error) error = c.Vertices();
    if (!error && wedges) error = c.Wedges(*wedges);
    std::free(flags);
    return error;
}

// CheckTriMap: every structural invariant, tested without trusting any
// index before it is known to lie in its array.
#include "trimap/check_trimap.h"

#include <cstdint>

#include "foundation/cell_grid.h"

namespace {

// Reads the records directly, not through the accessors of trimap.h, whose
// assertions would stop at the first corrupt index this is meant to report.
struct Checker {
    const TriMap& m;

    bool InRange(int32_t h) const { return h >= 0 && h < m.halfEdgeCount; }
    bool Boundary(int32_t h) const { return h >= 3 * m.faceCount; }
    int32_t TwinOf(int32_t h) const { return m.halfEdges[h].twin; }
    int32_t Head(int32_t h) const { return m.halfEdges[h].vertex; }
    bool VertexInRange(int32_t v) const { return v >= 0 && v < m.vertexCount; }
    // Next and prev of a half-edge known to be in range.
    int32_t NextOf(int32_t h) const {
        // Face f owns half-edges 3f to 3f+2, so next wraps inside the triple: with h = 5 the
        // remainder is 2 and next is 3, while h = 4 gives 5.
        if (!Boundary(h)) return h % 3 == 2 ? h - 2 : h + 1;
        // Links are stored for boundary half-edges alone, so the index is shifted by 3 *
        // faceCount: with two faces, half-edge 6 reads link 0.
        return m.boundaryLinks[h - 3 * m.faceCount].next;
    }
    int32_t PrevOf(int32_t h) const {
        if (!Boundary(h)) return h % 3 == 0 ? h + 2 : h - 1;
        return m.boundaryLinks[h - 3 * m.faceCount].prev;
    }
    // IsLiveHalfEdge, without trusting a boundary half-edge's twin.
    bool LiveEdge(int32_t h) const {
        if (!InRange(h)) return false;
        // A boundary half-edge has no live bit of its own and counts as live exactly when the face
        // across it is. One whose twin is also a boundary half-edge is therefore dead.
        const int32_t across = Boundary(h) ? TwinOf(h) : h;
        return InRange(across) && !Boundary(across) && TestBit(m.liveFaces, across / 3);
    }

    const char* Counts() const {
        // Tested first because the later passes step to any corner of a face: with two faces and
        // only four half-edges, next of 3 would be 4, past the array.
        if (m.halfEdgeCount < 3 * m.faceCount) return "fewer half-edges than three per face";
        int32_t vertices = 0, faces = 0, halfEdges = 0;
        for (int32_t v = 0; v < m.vertexCount; ++v) vertices += IsLiveVertex(m, v) ? 1 : 0;
        for (int32_t f = 0; f < m.faceCount; ++f) faces += IsLiveFace(m, f) ? 1 : 0;
        for (int32_t h = 0; h < m.halfEdgeCount; ++h) {
            // Dead half-edges are tested too, so from here on the twin of any half-edge in range
            // can be used as an index.
            if (!InRange(TwinOf(h))) return "twin out of range";
            halfEdges += LiveEdge(h) ? 1 : 0;
        }
        if (vertices != m.liveVertexCount) return "live vertex count differs from the live bits";
        if (faces != m.liveFaceCount) return "live face count differs from the live bits";
        if (halfEdges != m.liveHalfEdgeCount) return "live half-edge count differs from the live faces";
        return nullptr;
    }

    // With next and prev inverse on the live boundary half-edges, next is a
    // permutation of them, so every boundary loop closes.
    const char* HalfEdges() const {
        for (int32_t h = 0; h < m.halfEdgeCount; ++h) {
            if (!LiveEdge(h)) continue;
            const int32_t twin = TwinOf(h);
            if (!LiveEdge(twin)) return "half-edge refers to a dead half-edge";
            if (twin == h || TwinOf(twin) != h) return "twins not mutual";
            const int32_t v = Head(h);
            if (!VertexInRange(v) || !IsLiveVertex(m, v)) return "half-edge ends at a dead vertex";
            // The head of the twin is the vertex h starts from, so equality means an edge from a
            // vertex to itself.
            if (Head(twin) == v) return "half-edge starts where it ends";
            if (Boundary(h)) {
                if (!MayHaveBoundary(m, v)) return "boundary half-edge at a vertex without the boundary bit";
                const int32_t next = NextOf(h), prev = PrevOf(h);
                // LiveEdge also rejects a link outside the array, so this has to come before next
                // and prev are used as indices below.
                if (!LiveEdge(next) || !LiveEdge(prev) || !Boundary(next) || !Boundary(prev))
                    return "boundary link to a dead or interior half-edge";
                if (PrevOf(next) != h || NextOf(prev) != h) return "next and prev not inverse";
            }
            // The twin of next ends where next starts, which must be the vertex h ends at; the fan
            // walks step through this same expression.
            if (Head(TwinOf(NextOf(h))) != v) return "next does not start at the head";
        }
        return nullptr;
    }

    const char* Faces() const {
        for (int32_t f = 0; f < m.faceCount; ++f)
            if (IsLiveFace(m, f) && m.faceCorners[f] > 2) return "face slot names no corner";
        return nullptr;
    }

    const char* Vertices() const {
        for (int32_t v = 0; v < m.vertexCount; ++v) {
            if (!IsLiveVertex(m, v)) continue;
            const int32_t start = m.vertexSlots[v];
            if (!LiveEdge(start)) return "vertex slot names a dead half-edge";
            if (Head(start) != v) return "vertex slot names a half-edge ending elsewhere";
            // Turns about v from its slot until it returns there. Where several fans meet at v,
            // only the one holding the slot is walked.
            int32_t s = start, steps = 0;
            do {
                s = TwinOf(NextOf(s));
                if (Head(s) != v) return "fan walk leaves its vertex";
                // A closed fan passes distinct live half-edges, so more steps than there are live
                // ones means the walk circles without meeting start.
                if (++steps > m.liveHalfEdgeCount) return "fan walk does not close";
            } while (s != start);
        }
        return nullptr;
    }

    const char* Wedges(const WedgeTable& wedges) const {
        for (int32_t h = 0; h < m.halfEdgeCount; ++h) {
            if (!LiveEdge(h)) continue;
            int32_t w = wedges.wedgeOf[h];
            if (w < 0 || static_cast<uint32_t>(w) >= wedges.wedgeCount) return "wedge number out of range";
            if (Boundary(h)) {
                // The twin starts where h ends, so the half-edge before it ends at that vertex too
                // and both must carry one wedge. The asserting accessors can be used here, since
                // the earlier passes have already checked the links they follow.
                if (w != wedges.wedgeOf[Prev(m, Twin(m, h))]) return "boundary half-edge wedge differs from twin.prev";
                continue;
            }
            int32_t wv = wedges.wedgeVertex[w];
            // Must precede the read of positions[wv]. Only the range is tested, not whether the
            // vertex is live.
            if (wv < 0 || wv >= m.vertexCount) return "wedge vertex out of range";
            // Corners merge into a wedge within the weld tolerance, so a
            // wedge may name another vertex that close, never one farther.
            if (wv != HeadOf(m, h) && !WithinWeldTolerance(m.positions[wv], HeadPosition(m, h)))
                return "wedge of a vertex elsewhere";
        }
        return nullptr;
    }
};

}  // namespace

// The passes run in this order because each indexes with values the earlier ones have checked; the
// first error skips the rest, so a later pass never runs on a mesh that failed before it.
const char* CheckTriMap(const TriMap& m, const WedgeTable* wedges) {
    const Checker c{m};
    const char* error = c.Counts();
    if (!error) error = c.HalfEdges();
    if (!error) error = c.Faces();
    if (!error) error = c.Vertices();
    if (!error && wedges) error = c.Wedges(*wedges);
    return error;
}

#if BREVANE_ASSERTIONS_ON
void AssertTriMapAtIntervals(const TriMap& m, const WedgeTable* wedges, int32_t collapses) {
    const int32_t interval = m.vertexCount / kTriMapChecksPerRun;
    // With 6400 vertices the interval is 100, so the check runs when collapses is a multiple of
    // 100. Below 128 vertices it is 0 or 1, and testing interval > 1 first both checks every time
    // and avoids a remainder by zero.
    if (interval > 1 && collapses % interval != 0) return;
    const char* error = CheckTriMap(m, wedges);
    // The violation's description stands as the assertion text, and the location given is this
    // line, not the caller's.
    if (error) BrevaneAssertionFailed(error, __FILE__, __LINE__);
}
#endif


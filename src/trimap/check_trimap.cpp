// CheckTriMap: every structural invariant, tested without trusting any
// index before it is known to lie in its array.
#include "trimap/check_trimap.h"

#include <cstdint>

#include "foundation/allocation.h"
#include "foundation/cell_grid.h"

namespace {

struct Checker {
    const TriMap& m;

    bool InRange(int32_t h) const { return h >= 0 && h < m.halfEdgeCount; }
    // IsLiveHalfEdge, without trusting a boundary half-edge's twin.
    bool LiveEdge(int32_t h) const {
        if (!InRange(h)) return false;
        const int32_t across = HasFace(m, h) ? h : Twin(m, h);
        return InRange(across) && HasFace(m, across) && IsLiveFace(m, across / 3);
    }
    bool Boundary(int32_t h) const { return !HasFace(m, h); }

    const char* Counts() const {
        if (m.halfEdgeCount < 3 * m.faceCount) return "fewer half-edges than three per face";
        int32_t vertices = 0, faces = 0, halfEdges = 0;
        for (int32_t v = 0; v < m.vertexCount; ++v) vertices += IsLiveVertex(m, v) ? 1 : 0;
        for (int32_t f = 0; f < m.faceCount; ++f) faces += IsLiveFace(m, f) ? 1 : 0;
        for (int32_t h = 0; h < m.halfEdgeCount; ++h) {
            if (!InRange(Twin(m, h))) return "twin out of range";
            halfEdges += LiveEdge(h) ? 1 : 0;
        }
        if (vertices != m.liveVertexCount) return "live vertex count differs from the live bits";
        if (faces != m.liveFaceCount) return "live face count differs from the live bits";
        if (halfEdges != m.liveHalfEdgeCount) return "live half-edge count differs from the live faces";
        return nullptr;
    }

    const char* HalfEdges() const {
        for (int32_t h = 0; h < m.halfEdgeCount; ++h) {
            if (!LiveEdge(h)) continue;
            const int32_t twin = Twin(m, h);
            if (!LiveEdge(twin)) return "half-edge refers to a dead half-edge";
            if (twin == h || Twin(m, twin) != h) return "twins not mutual";
            const int32_t v = HeadOf(m, h);
            if (v < 0 || v >= m.vertexCount || !IsLiveVertex(m, v)) return "half-edge ends at a dead vertex";
            if (HeadOf(m, twin) == v) return "half-edge starts where it ends";
            if (Boundary(h)) {
                if (!MayHaveBoundary(m, v)) return "boundary half-edge at a vertex without the boundary bit";
                const int32_t next = Next(m, h), prev = Prev(m, h);
                if (!LiveEdge(next) || !LiveEdge(prev) || !Boundary(next) || !Boundary(prev))
                    return "boundary link to a dead or interior half-edge";
                if (Prev(m, next) != h || Next(m, prev) != h) return "next and prev not inverse";
            }
            if (HeadOf(m, Twin(m, Next(m, h))) != v) return "next does not start at the head";
        }
        return nullptr;
    }

    const char* Faces() const {
        for (int32_t f = 0; f < m.faceCount; ++f)
            if (IsLiveFace(m, f) && m.faceCorners[f] > 2) return "face slot names no corner";
        return nullptr;
    }

    // Each boundary loop walked once, bounded by the number of live half-edges.
    const char* BoundaryLoops() const {
        const int32_t first = 3 * m.faceCount;
        char* seen = AllocZeroedArray<char>(static_cast<size_t>(m.halfEdgeCount - first));
        if (!seen) return "no memory for the check";
        const char* error = nullptr;
        for (int32_t i = first; i < m.halfEdgeCount && !error; ++i) {
            if (!LiveEdge(i) || seen[i - first]) continue;
            int32_t b = i, steps = 0;
            do {
                seen[b - first] = 1;
                b = Next(m, b);
                if (++steps > m.liveHalfEdgeCount) error = "boundary loop does not close";
            } while (!error && b != i);
        }
        FreeBlock(seen);
        return error;
    }

    const char* Vertices() const {
        for (int32_t v = 0; v < m.vertexCount; ++v) {
            if (!IsLiveVertex(m, v)) continue;
            const int32_t start = m.vertexSlots[v];
            if (!LiveEdge(start)) return "vertex slot names a dead half-edge";
            if (HeadOf(m, start) != v) return "vertex slot names a half-edge ending elsewhere";
            int32_t s = start, steps = 0;
            do {
                s = NextInFan(m, s);
                if (HeadOf(m, s) != v) return "fan walk leaves its vertex";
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
                if (w != wedges.wedgeOf[Prev(m, Twin(m, h))]) return "boundary half-edge wedge differs from twin.prev";
                continue;
            }
            int32_t wv = wedges.wedgeVertex[w];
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

const char* CheckTriMap(const TriMap& m, const WedgeTable* wedges) {
    const Checker c{m};
    const char* error = c.Counts();
    if (!error) error = c.HalfEdges();
    if (!error) error = c.Faces();
    if (!error) error = c.BoundaryLoops();
    if (!error) error = c.Vertices();
    if (!error && wedges) error = c.Wedges(*wedges);
    return error;
}

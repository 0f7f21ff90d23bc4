// TriMap: the half-edge triangle mesh. Every triangle is three half-edges in a
// cycle, every edge a pair of twins, and open borders are closed by boundary
// half-edges (no face) chained into loops. Elements are named by 32-bit
// indices. Face f owns the interior half-edges 3f, 3f+1 and 3f+2 (3f+k ends at
// its corner k and is followed by the next corner's), so next, prev and face
// of an interior half-edge follow from its index and only its twin and head
// are stored; the boundary half-edges come after them, from 3F on, with their
// loop links in a table of their own. Nothing is ever deleted: an edit takes
// vertices, faces and half-edges out (clears their live bits) and puts them
// back, while their records stay in place and keep what an undo needs.
#pragma once

#include <cstdint>

#include "foundation/assertions.h"
#include "foundation/bit_set.h"
#include "foundation/vec3.h"

struct HalfEdge {
    int32_t twin;    // the same edge running the other way
    int32_t vertex;  // the vertex it ends at (its head)
};

// Loop links of a boundary half-edge.
struct BoundaryLink {
    int32_t next;
    int32_t prev;
};

struct TriMap {
    int32_t vertexCount;
    int32_t faceCount;
    int32_t halfEdgeCount;        // 3 * faceCount interior ones, then the boundary ones
    Vec3* positions;              // per vertex
    int32_t* vertexSlots;         // per vertex: a half-edge ending there
    HalfEdge* halfEdges;          // per half-edge
    BoundaryLink* boundaryLinks;  // per boundary half-edge h, at h - 3 * faceCount
    uint8_t* faceCorners;         // per face: the corner whose half-edge is the face's slot
    uint64_t* liveVertices;       // one bit per vertex
    uint64_t* liveFaces;          // one bit per face
    // One bit per vertex, set once it has had a boundary half-edge at any
    // state so far: a vertex without the bit has none now, so walks that
    // look for boundary half-edges skip it.
    uint64_t* boundaryVertices;
    int32_t liveVertexCount;
    int32_t liveFaceCount;
    int32_t liveHalfEdgeCount;
};

// An empty TriMap (every count 0, nothing allocated); BuildTriMap fills it.
void InitTriMap(TriMap& m);
// Frees every array and leaves the TriMap empty.
void DestroyTriMap(TriMap& m);

// The live half-edge running from vertex a to vertex b, or -1. Linear; for
// the self-checks and tests, which name edges by their ends.
int32_t FindHalfEdge(const TriMap& m, int32_t a, int32_t b);
// True when the face touches the boundary. Serves only the self-check
// Brevane_TestTriMapBasic.
bool IsBoundaryFace(const TriMap& m, int32_t face);

// The accessors assert (BREVANE_ASSERT) that every index they are given and
// every index they hand back lies in its array. Mutual twins and fans that
// stay at their vertex are asserted where the edits keep them
// (collapse_record.cpp): a face taken out keeps its stale links, so the
// accessors also serve half-edges whose twins have moved on.
inline bool InHalfEdges(const TriMap& m, int32_t h) { return h >= 0 && h < m.halfEdgeCount; }
inline bool HasFace(const TriMap& m, int32_t h) {
    BREVANE_ASSERT(InHalfEdges(m, h));
    return h < 3 * m.faceCount;
}
// The face a half-edge bounds, -1 for a boundary half-edge.
inline int32_t FaceOf(const TriMap& m, int32_t h) {
    return HasFace(m, h) ? static_cast<int32_t>(static_cast<uint32_t>(h) / 3u) : -1;
}
inline int32_t Twin(const TriMap& m, int32_t h) {
    BREVANE_ASSERT(InHalfEdges(m, h));
    const int32_t twin = m.halfEdges[h].twin;
    BREVANE_ASSERT(InHalfEdges(m, twin) && twin != h);
    return twin;
}
inline int32_t HeadOf(const TriMap& m, int32_t h) {
    BREVANE_ASSERT(InHalfEdges(m, h));
    const int32_t v = m.halfEdges[h].vertex;
    BREVANE_ASSERT(v >= 0 && v < m.vertexCount);
    return v;
}
// The corner a half-edge ends at in its face (unsigned: no sign fix-up).
inline uint32_t CornerOf(int32_t h) { return static_cast<uint32_t>(h) % 3u; }
inline int32_t Next(const TriMap& m, int32_t h) {
    if (HasFace(m, h)) return CornerOf(h) == 2 ? h - 2 : h + 1;
    const int32_t next = m.boundaryLinks[h - 3 * m.faceCount].next;
    BREVANE_ASSERT(InHalfEdges(m, next) && !HasFace(m, next));
    return next;
}
inline int32_t Prev(const TriMap& m, int32_t h) {
    if (HasFace(m, h)) return CornerOf(h) == 0 ? h + 2 : h - 1;
    const int32_t prev = m.boundaryLinks[h - 3 * m.faceCount].prev;
    BREVANE_ASSERT(InHalfEdges(m, prev) && !HasFace(m, prev));
    return prev;
}
// The fan walk: from a half-edge ending at a vertex to the next one ending
// there, turning through the face of h.next.
inline int32_t NextInFan(const TriMap& m, int32_t h) { return Twin(m, Next(m, h)); }
// The half-edge in a face's slot, the one its first written corner ends at.
inline int32_t FaceSlot(const TriMap& m, int32_t f) {
    BREVANE_ASSERT(f >= 0 && f < m.faceCount && m.faceCorners[f] <= 2);
    return 3 * f + m.faceCorners[f];
}
// Position of the vertex a half-edge ends at.
inline const Vec3& HeadPosition(const TriMap& m, int32_t h) { return m.positions[HeadOf(m, h)]; }

inline bool IsLiveVertex(const TriMap& m, int32_t v) {
    BREVANE_ASSERT(v >= 0 && v < m.vertexCount);
    return TestBit(m.liveVertices, v);
}
inline bool MayHaveBoundary(const TriMap& m, int32_t v) {
    BREVANE_ASSERT(v >= 0 && v < m.vertexCount);
    return TestBit(m.boundaryVertices, v);
}
inline bool IsLiveFace(const TriMap& m, int32_t f) {
    BREVANE_ASSERT(f >= 0 && f < m.faceCount);
    return TestBit(m.liveFaces, f);
}
// A boundary half-edge lives exactly as long as the face across it.
inline bool IsLiveHalfEdge(const TriMap& m, int32_t h) {
    return IsLiveFace(m, FaceOf(m, HasFace(m, h) ? h : Twin(m, h)));
}

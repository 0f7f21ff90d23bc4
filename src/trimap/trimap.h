// TriMap: the half-edge triangle mesh. Every triangle is three half-edges in a
// cycle, every edge a pair of twins, and open borders are closed by boundary
// half-edges (no face) chained into loops. Nothing is ever deleted: vertices,
// half-edges and faces are unlinked from and relinked into three live lists,
// while their records stay in place and keep what an undo needs.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "foundation/vec3.h"

struct HalfEdge {
    HalfEdge* twin;    // the same edge running the other way
    HalfEdge* next;    // next around the face or boundary loop
    HalfEdge* prev;    // previous around the face or boundary loop
    HalfEdge** face;   // slot in faceSlots; null for a boundary half-edge
    HalfEdge** vertex; // slot in vertexSlots of the vertex this half-edge ends at
};

struct ListLink {
    int32_t next; // towards the tail, -1 for none
    int32_t prev; // towards the head, -1 for none
};

// Doubly linked list of the live element indices of one array.
struct LiveList {
    Array<ListLink> links; // one per element index ever created
    int32_t head;
    int32_t tail;
    int32_t count;
    const void* target;    // the Array the indices refer to
};

struct TriMap {
    Array<Vec3> positions;
    Array<HalfEdge*> vertexSlots; // per vertex: a half-edge ending there
    Array<HalfEdge> halfEdges;
    Array<HalfEdge*> faceSlots;   // per face: one of its half-edges
    LiveList vertexList;
    LiveList halfEdgeList;
    LiveList faceList;
};

// Construct for an expected V vertices and T triangles; a TriMap loaded from
// them never reallocates.
void InitTriMap(TriMap& m, uint32_t vertexCount, uint32_t triangleCount);
void DestroyTriMap(TriMap& m);

// Shrinks every array's capacity to its count, rebasing the references inside
// the TriMap as growth does, to free what construction reserved and the build
// did not use. References held outside it (collapse records) are not
// rebased: trim before any exist. Later Add operations grow again as usual.
void TrimTriMap(TriMap& m);

HalfEdge** AddVertex(TriMap& m, Vec3 position);
HalfEdge** AddFace(TriMap& m);
HalfEdge* AddHalfEdge(TriMap& m, HalfEdge** vertex, HalfEdge** face);

void LinkTail(LiveList& list, int32_t index);
void Unlink(LiveList& list, int32_t index);

// The live half-edge running from vertex a to vertex b, or null. Linear; for
// the self-checks and tests, which name edges by their ends.
HalfEdge* FindHalfEdge(const TriMap& m, int32_t a, int32_t b);
// True when the face touches the boundary. Serves only the self-check
// Brevane_TestTriMapBasic.
bool IsBoundaryFace(const TriMap& m, HalfEdge** face);

inline int32_t HalfEdgeIndex(const TriMap& m, const HalfEdge* h) {
    return static_cast<int32_t>(h - m.halfEdges.storage);
}
inline int32_t VertexIndexOf(const TriMap& m, HalfEdge* const* slot) {
    return static_cast<int32_t>(slot - m.vertexSlots.storage);
}
inline int32_t FaceIndexOf(const TriMap& m, HalfEdge* const* slot) {
    return static_cast<int32_t>(slot - m.faceSlots.storage);
}
// Position of the vertex a half-edge ends at.
inline Vec3 HeadPosition(const TriMap& m, const HalfEdge* h) {
    return m.positions.storage[VertexIndexOf(m, h->vertex)];
}

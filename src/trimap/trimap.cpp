// TriMap set-up, destruction and queries.
#include "trimap/trimap.h"

#include <cstring>

#include "foundation/allocation.h"

// Zeroes, frees and searches a TriMap; the two queries only read it, through the inline accessors.
void InitTriMap(TriMap& m) { std::memset(&m, 0, sizeof m); }

void DestroyTriMap(TriMap& m) {
    FreeBlock(m.positions);
    FreeBlock(m.vertexSlots);
    FreeBlock(m.halfEdges);
    FreeBlock(m.boundaryLinks);
    FreeBlock(m.faceCorners);
    FreeBlock(m.liveVertices);
    FreeBlock(m.liveFaces);
    FreeBlock(m.boundaryVertices);
    InitTriMap(m);
}

int32_t FindHalfEdge(const TriMap& m, int32_t a, int32_t b) {
    // The tail of h is its twin's head; the live test skips taken-out half-edges, whose records
    // stay in place.
    for (int32_t h = 0; h < m.halfEdgeCount; ++h)
        if (HeadOf(m, h) == b && HeadOf(m, Twin(m, h)) == a && IsLiveHalfEdge(m, h)) return h;
    return -1;
}

bool IsBoundaryFace(const TriMap& m, int32_t face) {
    const int32_t h = FaceSlot(m, face);
    // Only edges count: a face meeting the border at just a vertex gives false.
    return !HasFace(m, Twin(m, h)) || !HasFace(m, Twin(m, Next(m, h))) || !HasFace(m, Twin(m, Prev(m, h)));
}

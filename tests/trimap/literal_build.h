// The build exactly as first described: a pair-keyed sorted HashTab with
// shifting inserts as the edge map, no input checks. Kept to show that the
// library's faster build gives the same TriMap for valid input.
#pragma once

#include "foundation/hash_tab.h"
#include "trimap/trimap.h"

inline void LiteralBuildTriMap(TriMap& m, uint32_t vertexCount, const Vec3* positions, uint32_t triangleCount,
                               const uint32_t* indices) {
    m.positions.count = m.vertexSlots.count = m.halfEdges.count = m.faceSlots.count = 0;
    m.vertexList.links.count = m.halfEdgeList.links.count = m.faceList.links.count = 0;
    for (uint32_t i = 0; i < vertexCount; ++i) AddVertex(m, positions[i]);
    HashTab<PairKey, int32_t> map;
    InitHashTab(map, 3 * triangleCount > 16 ? 3 * triangleCount : 16);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        HalfEdge** f = AddFace(m);
        uint32_t previous = indices[3 * t + 2];
        for (int k = 0; k < 3; ++k) {
            uint32_t v = indices[3 * t + k];
            HalfEdge* h = AddHalfEdge(m, &m.vertexSlots[v], f);
            m.vertexSlots[v] = h;
            Set(map, PairKey{previous, v}, HalfEdgeIndex(m, h));
            if (int32_t* u = Find(map, PairKey{v, previous})) {
                h->twin = &m.halfEdges[*u];
                m.halfEdges[*u].twin = h;
            }
            previous = v;
        }
        HalfEdge* h0 = &m.halfEdges[m.halfEdges.count - 3];
        *f = h0;
        h0[2].next = h0;
        h0->prev = h0 + 2;
        h0->next = h0 + 1;
        h0[1].prev = h0;
        h0[1].next = h0 + 2;
        h0[2].prev = h0 + 1;
    }
    int32_t n = m.halfEdges.count;
    for (int32_t i = 0; i < n; ++i) {
        if (m.halfEdges[i].twin) continue;
        HalfEdge* b = AddHalfEdge(m, m.halfEdges[i].prev->vertex, nullptr);
        b->twin = &m.halfEdges[i];
        m.halfEdges[i].twin = b;
    }
    for (int32_t i = 0; i < m.halfEdges.count; ++i) {
        HalfEdge* b = &m.halfEdges[i];
        if (b->face) continue;
        HalfEdge* s = b->twin;
        while (s->face) s = s->prev->twin;
        b->next = s;
        s = b->twin;
        while (s->face) s = s->next->twin;
        b->prev = s;
    }
    FreeHashTab(map);
}

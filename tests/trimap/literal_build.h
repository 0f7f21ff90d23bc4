// The build done another way, to show that the library's build gives the same
// TriMap for valid input: faces and twins as first described, through a
// pair-keyed sorted table with shifting inserts as the edge map and no input
// checks; boundary loops closed from the triangle list alone, by turning about
// each end of a boundary edge with ordered maps of the directed edges, never
// following the links of the TriMap being built.
#pragma once

#include <map>
#include <utility>

#include "foundation/sorted_table.h"
#include "trimap/trimap.h"

inline void LiteralBuildTriMap(TriMap& m, uint32_t vertexCount, const Vec3* positions, uint32_t triangleCount,
                               const uint32_t* indices) {
    m.positions.count = m.vertexSlots.count = m.halfEdges.count = m.faceSlots.count = 0;
    m.vertexList.links.count = m.halfEdgeList.links.count = m.faceList.links.count = 0;
    for (uint32_t i = 0; i < vertexCount; ++i) AddVertex(m, positions[i]);
    SortedTable<PairKey, int32_t> map;
    InitSortedTable(map, 3 * triangleCount > 16 ? 3 * triangleCount : 16);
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
    FreeSortedTable(map);

    // Interior half-edge e = 3t + k runs from corner k - 1 to corner k of
    // triangle t; the third corner is k + 1.
    using Edge = std::pair<uint32_t, uint32_t>;  // (from, to)
    auto from = [&](int32_t e) { return indices[3 * (e / 3) + (e % 3 + 2) % 3]; };
    auto to = [&](int32_t e) { return indices[e]; };
    auto third = [&](int32_t e) { return indices[3 * (e / 3) + (e % 3 + 1) % 3]; };
    std::map<Edge, int32_t> interior, boundary;
    const int32_t interiorCount = static_cast<int32_t>(3 * triangleCount);
    for (int32_t e = 0; e < interiorCount; ++e) interior[{from(e), to(e)}] = e;

    // A boundary half-edge for every interior one without a reverse, in
    // interior order, ending where that one starts.
    for (int32_t e = 0; e < interiorCount; ++e) {
        if (interior.count({to(e), from(e)})) continue;
        HalfEdge* b = AddHalfEdge(m, &m.vertexSlots[from(e)], nullptr);
        b->twin = &m.halfEdges[e];
        m.halfEdges[e].twin = b;
        boundary[{to(e), from(e)}] = HalfEdgeIndex(m, b);
    }

    // The boundary half-edge q -> p continues with the boundary edge leaving
    // p: from the triangle of p -> q, cross to the triangle of p -> y (y its
    // third corner) until there is none; then p -> y is on the boundary. It
    // follows the boundary edge entering q, found the same way round q.
    for (const auto& [edge, b] : boundary) {
        const uint32_t q = edge.first, p = edge.second;
        int32_t e = interior.at({p, q});
        while (interior.count({p, third(e)})) e = interior.at({p, third(e)});
        m.halfEdges[b].next = &m.halfEdges[boundary.at({p, third(e)})];
        e = interior.at({p, q});
        while (interior.count({third(e), q})) e = interior.at({third(e), q});
        m.halfEdges[b].prev = &m.halfEdges[boundary.at({third(e), q})];
    }
}

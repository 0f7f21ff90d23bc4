// The build done another way, to show that the library's build gives the same
// TriMap for valid input: faces and twins as first described, through a
// pair-keyed sorted table with shifting inserts as the edge map and no input
// checks, into arrays of its own; boundary loops closed from the triangle list
// alone, by turning about each end of a boundary edge with ordered maps of the
// directed edges, never following the links of the TriMap being built.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "foundation/sorted_table.h"
#include "trimap/trimap.h"

inline void LiteralBuildTriMap(TriMap& m, uint32_t vertexCount, const Vec3* positions, uint32_t triangleCount,
                               const uint32_t* indices) {
    InitTriMap(m);
    const int32_t interiorCount = static_cast<int32_t>(3 * triangleCount);
    m.vertexCount = static_cast<int32_t>(vertexCount);
    m.faceCount = static_cast<int32_t>(triangleCount);
    m.positions = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * (vertexCount + 1)));
    m.vertexSlots = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (vertexCount + 1)));
    m.faceCorners = static_cast<uint8_t*>(std::calloc(triangleCount + 1, 1));
    m.liveVertices = static_cast<uint64_t*>(std::calloc(BitWords(vertexCount) + 1, sizeof(uint64_t)));
    m.liveFaces = static_cast<uint64_t*>(std::calloc(BitWords(triangleCount) + 1, sizeof(uint64_t)));
    m.boundaryVertices = static_cast<uint64_t*>(std::calloc(BitWords(vertexCount) + 1, sizeof(uint64_t)));
    for (uint32_t i = 0; i < vertexCount; ++i) {
        m.positions[i] = positions[i];
        SetBit(m.liveVertices, static_cast<int32_t>(i));
    }
    std::vector<HalfEdge> halfEdges;
    SortedTable<PairKey, int32_t> map;
    InitSortedTable(map, 3 * triangleCount > 16 ? 3 * triangleCount : 16);
    for (uint32_t t = 0; t < triangleCount; ++t) {
        SetBit(m.liveFaces, static_cast<int32_t>(t));
        uint32_t previous = indices[3 * t + 2];
        for (int k = 0; k < 3; ++k) {
            uint32_t v = indices[3 * t + k];
            const int32_t h = static_cast<int32_t>(halfEdges.size());
            halfEdges.push_back({-1, static_cast<int32_t>(v)});
            m.vertexSlots[v] = h;
            Set(map, PairKey{previous, v}, h);
            if (int32_t* u = Find(map, PairKey{v, previous})) {
                halfEdges[h].twin = *u;
                halfEdges[*u].twin = h;
            }
            previous = v;
        }
    }
    FreeSortedTable(map);

    // Interior half-edge e = 3t + k runs from corner k - 1 to corner k of
    // triangle t; the third corner is k + 1.
    using Edge = std::pair<uint32_t, uint32_t>;  // (from, to)
    auto from = [&](int32_t e) { return indices[3 * (e / 3) + (e % 3 + 2) % 3]; };
    auto to = [&](int32_t e) { return indices[e]; };
    auto third = [&](int32_t e) { return indices[3 * (e / 3) + (e % 3 + 1) % 3]; };
    std::map<Edge, int32_t> interior, boundary;
    for (int32_t e = 0; e < interiorCount; ++e) interior[{from(e), to(e)}] = e;

    // A boundary half-edge for every interior one without a reverse, in
    // interior order, ending where that one starts.
    for (int32_t e = 0; e < interiorCount; ++e) {
        if (interior.count({to(e), from(e)})) continue;
        const int32_t b = static_cast<int32_t>(halfEdges.size());
        halfEdges.push_back({e, static_cast<int32_t>(from(e))});
        halfEdges[e].twin = b;
        SetBit(m.boundaryVertices, static_cast<int32_t>(from(e)));
        boundary[{to(e), from(e)}] = b;
    }
    m.halfEdgeCount = static_cast<int32_t>(halfEdges.size());
    m.halfEdges = static_cast<HalfEdge*>(std::malloc(sizeof(HalfEdge) * (halfEdges.size() + 1)));
    std::copy(halfEdges.begin(), halfEdges.end(), m.halfEdges);
    m.boundaryLinks = static_cast<BoundaryLink*>(std::malloc(sizeof(BoundaryLink) * (boundary.size() + 1)));

    // The boundary half-edge q -> p continues with the boundary edge leaving
    // p: from the triangle of p -> q, cross to the triangle of p -> y (y its
    // third corner) until there is none; then p -> y is on the boundary. It
    // follows the boundary edge entering q, found the same way round q.
    for (const auto& [edge, b] : boundary) {
        const uint32_t q = edge.first, p = edge.second;
        int32_t e = interior.at({p, q});
        while (interior.count({p, third(e)})) e = interior.at({p, third(e)});
        m.boundaryLinks[b - interiorCount].next = boundary.at({p, third(e)});
        e = interior.at({p, q});
        while (interior.count({third(e), q})) e = interior.at({third(e), q});
        m.boundaryLinks[b - interiorCount].prev = boundary.at({third(e), q});
    }
    m.liveVertexCount = m.vertexCount;
    m.liveFaceCount = m.faceCount;
    m.liveHalfEdgeCount = m.halfEdgeCount;
}

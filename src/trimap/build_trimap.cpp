// BuildTriMap: faces and half-edges in input order, twins paired through an
// edge map, open borders closed by boundary loops.
#include "trimap/build_trimap.h"

#include <cstdlib>
#include <cstring>

namespace {

// Exact map from a directed edge (from, to) to the half-edge that runs it,
// kept as the outgoing edges of each vertex in one block (offsets from a
// counting pass). A lookup scans the few edges leaving one vertex, so every
// operation is constant time for bounded valence whatever order the
// triangles arrive in, and meshes numbered coherently stay cache-friendly.
struct OutgoingEntry {
    uint32_t to;
    int32_t halfEdge;
};

struct EdgeMap {
    uint32_t* first;  // per vertex: start of its entries
    uint32_t* end;    // per vertex: end of the entries filled so far
    OutgoingEntry* entries;
};

void InitEdgeMap(EdgeMap& map, uint32_t vertexCount, uint32_t triangleCount, const uint32_t* indices) {
    map.first = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(vertexCount) + 1, sizeof(uint32_t)));
    map.end = static_cast<uint32_t*>(std::malloc((static_cast<size_t>(vertexCount) + 1) * sizeof(uint32_t)));
    map.entries = static_cast<OutgoingEntry*>(std::malloc((3 * static_cast<size_t>(triangleCount) + 1) * sizeof(OutgoingEntry)));
    // Corner k of a triangle starts the edge to corner k + 1.
    for (size_t c = 0; c < 3 * static_cast<size_t>(triangleCount); ++c) map.first[indices[c] + 1] += 1;
    for (uint32_t v = 0; v < vertexCount; ++v) map.first[v + 1] += map.first[v];
    std::memcpy(map.end, map.first, (static_cast<size_t>(vertexCount) + 1) * sizeof(uint32_t));
}

void FreeEdgeMap(EdgeMap& map) {
    std::free(map.first);
    std::free(map.end);
    std::free(map.entries);
}

int32_t FindEdge(const EdgeMap& map, uint32_t from, uint32_t to) {
    for (uint32_t i = map.first[from]; i < map.end[from]; ++i)
        if (map.entries[i].to == to) return map.entries[i].halfEdge;
    return -1;
}

// Inserts the edge; false when the directed edge is already present.
bool InsertEdge(EdgeMap& map, uint32_t from, uint32_t to, int32_t halfEdge) {
    if (FindEdge(map, from, to) >= 0) return false;
    map.entries[map.end[from]++] = OutgoingEntry{to, halfEdge};
    return true;
}

// Whether every index is in range and no triangle repeats a vertex.
bool ValidCorners(uint32_t vertexCount, uint32_t triangleCount, const uint32_t* indices) {
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = indices + 3 * static_cast<size_t>(t);
        if (c[0] >= vertexCount || c[1] >= vertexCount || c[2] >= vertexCount || c[0] == c[1] || c[1] == c[2] ||
            c[2] == c[0])
            return false;
    }
    return true;
}

void ResetList(LiveList& list) {
    list.links.count = 0;
    list.head = -1;
    list.tail = -1;
    list.count = 0;
}

// Empties every array and list, so that a rejected input leaves nothing behind.
void ClearTriMap(TriMap& m) {
    m.positions.count = 0;
    m.vertexSlots.count = 0;
    m.halfEdges.count = 0;
    m.faceSlots.count = 0;
    ResetList(m.vertexList);
    ResetList(m.halfEdgeList);
    ResetList(m.faceList);
}

}  // namespace

// Input outside the contract (an index out of range, a triangle repeating a
// vertex, a directed edge used twice, which also covers every edge with three
// or more uses, or a vertex no triangle uses) is rejected: the TriMap is left
// empty and false returned. Every accepted input gives twins that pair each
// directed edge with its reverse, so every fan walk and boundary loop closes.
bool BuildTriMap(TriMap& m, uint32_t vertexCount, const Vec3* positions, uint32_t triangleCount,
                 const uint32_t* indices) {
    ClearTriMap(m);
    // Counts whose elements would not fit the arrays' int32 counts are beyond
    // any mesh this library can hold.
    if (vertexCount > 0x7fffffffu || triangleCount > 0x7fffffffu / 6 ||
        !ValidCorners(vertexCount, triangleCount, indices))
        return false;
    for (uint32_t i = 0; i < vertexCount; ++i) AddVertex(m, positions[i]);

    EdgeMap map;
    InitEdgeMap(map, vertexCount, triangleCount, indices);
    bool valid = true;
    for (uint32_t t = 0; t < triangleCount && valid; ++t) {
        const uint32_t* c = indices + 3 * static_cast<size_t>(t);
        HalfEdge** f = AddFace(m);
        uint32_t previous = c[2];
        for (int k = 0; k < 3; ++k) {
            uint32_t v = c[k];
            HalfEdge* h = AddHalfEdge(m, &m.vertexSlots[static_cast<int32_t>(v)], f);
            m.vertexSlots[static_cast<int32_t>(v)] = h;
            int32_t hi = HalfEdgeIndex(m, h);
            if (!InsertEdge(map, previous, v, hi)) {
                valid = false;
                break;
            }
            int32_t u = FindEdge(map, v, previous);
            if (u >= 0) {
                h->twin = &m.halfEdges[u];
                m.halfEdges[u].twin = h;
            }
            previous = v;
        }
        if (!valid) break;
        HalfEdge* h0 = &m.halfEdges[m.halfEdges.count - 3];
        HalfEdge* h1 = h0 + 1;
        HalfEdge* h2 = h0 + 2;
        *f = h0;
        h2->next = h0;
        h0->prev = h2;
        h0->next = h1;
        h1->prev = h0;
        h1->next = h2;
        h2->prev = h1;
    }
    FreeEdgeMap(map);
    for (int32_t i = 0; valid && i < m.vertexSlots.count; ++i)
        if (!m.vertexSlots[i]) valid = false;
    if (!valid) {
        ClearTriMap(m);
        return false;
    }

    int32_t interior = m.halfEdges.count;
    for (int32_t i = 0; i < interior; ++i) {
        if (m.halfEdges[i].twin) continue;
        HalfEdge** tail = m.halfEdges[i].prev->vertex;
        HalfEdge* b = AddHalfEdge(m, tail, nullptr);
        // AddHalfEdge may have moved the storage; index afresh.
        b->twin = &m.halfEdges[i];
        m.halfEdges[i].twin = b;
    }

    // Each walk turns about one end of b through faces; with every directed
    // edge unique it cannot come back to its start and so ends at the
    // boundary half-edge leaving (or entering) that end.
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
    return true;
}

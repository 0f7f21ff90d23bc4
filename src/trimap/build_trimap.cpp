// BuildTriMap: faces and half-edges in input order, twins paired through an
// edge map, open borders closed by boundary loops.
#include "trimap/build_trimap.h"

#include <cstring>

#include "foundation/allocation.h"

namespace {

// Counts whose half-edges would not fit an int32 (three interior and at most
// three boundary ones per triangle) are beyond any mesh this library holds.
constexpr uint32_t kMaxVertexCount = 0x7fffffffu;
constexpr uint32_t kMaxTriangleCount = 0x7fffffffu / 6;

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

void FreeEdgeMap(EdgeMap& map) {
    FreeBlock(map.first);
    FreeBlock(map.end);
    FreeBlock(map.entries);
}

bool InitEdgeMap(EdgeMap& map, uint32_t vertexCount, uint32_t triangleCount, const uint32_t* indices) {
    const size_t corners = 3 * static_cast<size_t>(triangleCount);
    map.first = AllocZeroedArray<uint32_t>(static_cast<size_t>(vertexCount) + 1);
    map.end = AllocArray<uint32_t>(static_cast<size_t>(vertexCount) + 1);
    map.entries = AllocArray<OutgoingEntry>(corners);
    if (!map.first || !map.end || !map.entries) {
        FreeEdgeMap(map);
        return false;
    }
    // Corner k of a triangle starts the edge to corner k + 1.
    for (size_t c = 0; c < corners; ++c) map.first[indices[c] + 1] += 1;
    for (uint32_t v = 0; v < vertexCount; ++v) map.first[v + 1] += map.first[v];
    std::memcpy(map.end, map.first, (static_cast<size_t>(vertexCount) + 1) * sizeof(uint32_t));
    return true;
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

// Every directed edge once, half-edge 3t + k running from corner k - 1 to
// corner k of triangle t; false at the first edge used twice.
bool InsertEveryEdge(EdgeMap& map, uint32_t triangleCount, const uint32_t* indices) {
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = indices + 3 * static_cast<size_t>(t);
        for (int k = 0; k < 3; ++k)
            if (!InsertEdge(map, c[(k + 2) % 3], c[k], static_cast<int32_t>(3 * t) + k)) return false;
    }
    return true;
}

// A vertex starts as many edges as it has corners.
bool EveryVertexUsed(const EdgeMap& map, uint32_t vertexCount) {
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (map.first[v] == map.first[v + 1]) return false;
    return true;
}

// The interior half-edges with their twins (-1 where none), in a block that
// will grow by the boundary half-edges, and the count of those without a
// twin in boundary; false without memory.
bool PairInteriorHalfEdges(TriMap& m, const EdgeMap& map, int32_t faces, const uint32_t* indices, int32_t& boundary) {
    const int32_t interior = 3 * faces;
    m.faceCount = faces;
    m.halfEdges = AllocArray<HalfEdge>(static_cast<size_t>(interior));
    if (!m.halfEdges) return false;
    boundary = 0;
    for (int32_t h = 0; h < interior; ++h) {
        const uint32_t to = indices[h];
        const uint32_t from = indices[h % 3 == 0 ? h + 2 : h - 1];
        const int32_t twin = FindEdge(map, to, from);
        m.halfEdges[h] = HalfEdge{twin, static_cast<int32_t>(to)};
        boundary += twin < 0 ? 1 : 0;
    }
    return true;
}

bool AllocateTriMap(TriMap& m, int32_t vertices, int32_t boundary) {
    const int32_t faces = m.faceCount;
    m.vertexCount = vertices;
    m.halfEdgeCount = 3 * faces + boundary;
    // A closed mesh has no boundary half-edges to make room for.
    if (boundary > 0 && !ResizeArray(&m.halfEdges, static_cast<size_t>(m.halfEdgeCount))) return false;
    m.positions = AllocArray<Vec3>(static_cast<size_t>(vertices));
    m.vertexSlots = AllocArray<int32_t>(static_cast<size_t>(vertices));
    m.boundaryLinks = AllocArray<BoundaryLink>(static_cast<size_t>(boundary));
    m.faceCorners = AllocZeroedArray<uint8_t>(static_cast<size_t>(faces));
    m.liveVertices = AllocArray<uint64_t>(BitWords(static_cast<size_t>(vertices)));
    m.liveFaces = AllocArray<uint64_t>(BitWords(static_cast<size_t>(faces)));
    m.boundaryVertices = AllocZeroedArray<uint64_t>(BitWords(static_cast<size_t>(vertices)));
    if (!m.positions || !m.vertexSlots || !m.boundaryLinks || !m.faceCorners || !m.liveVertices || !m.liveFaces ||
        !m.boundaryVertices)
        return false;
    SetFirstBits(m.liveVertices, static_cast<size_t>(vertices));
    SetFirstBits(m.liveFaces, static_cast<size_t>(faces));
    m.liveVertexCount = vertices;
    m.liveFaceCount = faces;
    m.liveHalfEdgeCount = m.halfEdgeCount;
    return true;
}

// The vertex slots, then a boundary half-edge across every interior one left
// without a twin.
void LinkHalfEdges(TriMap& m) {
    const int32_t interior = 3 * m.faceCount;
    for (int32_t h = 0; h < interior; ++h) m.vertexSlots[HeadOf(m, h)] = h;
    int32_t b = interior;
    for (int32_t h = 0; h < interior; ++h) {
        if (m.halfEdges[h].twin >= 0) continue;
        m.halfEdges[b] = HalfEdge{h, HeadOf(m, Prev(m, h))};
        m.halfEdges[h].twin = b;
        SetBit(m.boundaryVertices, HeadOf(m, b));
        ++b;
    }
}

// Each walk turns about one end of b through faces; with every directed
// edge unique it cannot come back to its start and so ends at the boundary
// half-edge leaving (or entering) that end.
void CloseBoundaryLoops(TriMap& m) {
    for (int32_t b = 3 * m.faceCount; b < m.halfEdgeCount; ++b) {
        BoundaryLink& link = m.boundaryLinks[b - 3 * m.faceCount];
        int32_t s = Twin(m, b);
        while (HasFace(m, s)) s = Twin(m, Prev(m, s));
        link.next = s;
        s = Twin(m, b);
        while (HasFace(m, s)) s = NextInFan(m, s);
        link.prev = s;
    }
}

}  // namespace

// Input outside the contract (an index out of range, a triangle repeating a
// vertex, a directed edge used twice, which also covers every edge with three
// or more uses, or a vertex no triangle uses) is refused with the TriMap left
// empty. Every accepted input gives twins that pair each directed edge with
// its reverse, so every fan walk and boundary loop closes. The edge map is
// needed to find a repeated edge or an unused vertex, so without memory for
// it such input reports the allocation failure, not the refusal.
TriMapBuild BuildTriMap(TriMap& m, uint32_t vertexCount, const Vec3* positions, uint32_t triangleCount,
                        const uint32_t* indices) {
    DestroyTriMap(m);
    if (vertexCount > kMaxVertexCount || triangleCount > kMaxTriangleCount ||
        !ValidCorners(vertexCount, triangleCount, indices))
        return TriMapBuild::kRefused;
    EdgeMap map;
    if (!InitEdgeMap(map, vertexCount, triangleCount, indices)) return TriMapBuild::kNoMemory;
    TriMapBuild result = TriMapBuild::kRefused;
    if (InsertEveryEdge(map, triangleCount, indices) && EveryVertexUsed(map, vertexCount)) {
        int32_t boundary = 0;
        const bool built = PairInteriorHalfEdges(m, map, static_cast<int32_t>(triangleCount), indices, boundary) &&
                           AllocateTriMap(m, static_cast<int32_t>(vertexCount), boundary);
        result = built ? TriMapBuild::kBuilt : TriMapBuild::kNoMemory;
    }
    if (result == TriMapBuild::kBuilt) {
        if (vertexCount > 0) std::memcpy(m.positions, positions, sizeof(Vec3) * vertexCount);
        LinkHalfEdges(m);
        CloseBoundaryLoops(m);
    }
    FreeEdgeMap(map);
    if (result != TriMapBuild::kBuilt) DestroyTriMap(m);
    return result;
}

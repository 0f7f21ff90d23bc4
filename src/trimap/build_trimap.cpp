// BuildTriMap: faces and half-edges in input order, twins paired through an
// edge map, open borders closed by boundary loops.
#include "trimap/build_trimap.h"

#include <cstring>

#include "foundation/allocation.h"
#include "foundation/bit_set.h"

namespace {

// Counts whose half-edges would not fit an int32 (three interior and at most
// three boundary ones per triangle) are beyond any mesh this library holds.
constexpr uint32_t kMaxVertexCount = 0x7fffffffu;
constexpr uint32_t kMaxTriangleCount = 0x7fffffffu / 6;

// Exact map from an undirected edge to the half-edges that run it, kept as
// the edges of each lower vertex in one block (offsets from a counting
// pass). A half-edge's one scan of its lower vertex's few edges finds both a
// repeat of its direction and its twin, so every operation is constant time
// for bounded valence whatever order the triangles arrive in, and meshes
// numbered coherently stay cache-friendly.
struct EdgeEntry {
    uint32_t upper;    // the edge's higher vertex
    int32_t halfEdge;  // the first half-edge met on it
    int32_t twin;      // the half-edge running it the other way, -1 while none
};

struct EdgeMap {
    uint32_t* first;      // per vertex: start of the edges it is the lower vertex of
    uint32_t* end;        // per vertex: end of those filled so far
    EdgeEntry* entries;
    uint64_t* usedVertices;  // one bit per vertex, set when a triangle uses it
};

void FreeEdgeMap(EdgeMap& map) {
    FreeBlock(map.first);
    FreeBlock(map.end);
    FreeBlock(map.entries);
    FreeBlock(map.usedVertices);
}

// The lower and higher vertex of the edge ending at corner k of tri.
inline void EdgeEnds(const uint32_t* tri, int k, uint32_t& lower, uint32_t& upper) {
    const uint32_t from = tri[k == 0 ? 2 : k - 1], to = tri[k];
    lower = from < to ? from : to;
    upper = from < to ? to : from;
}

bool InitEdgeMap(EdgeMap& map, uint32_t vertexCount, uint32_t triangleCount, const uint32_t* indices) {
    const size_t corners = 3 * static_cast<size_t>(triangleCount);
    map.first = AllocZeroedArray<uint32_t>(static_cast<size_t>(vertexCount) + 1);
    map.end = AllocArray<uint32_t>(static_cast<size_t>(vertexCount) + 1);
    map.entries = AllocArray<EdgeEntry>(corners);
    map.usedVertices = AllocZeroedArray<uint64_t>(BitWords(vertexCount));
    if (!map.first || !map.end || !map.entries || !map.usedVertices) {
        FreeEdgeMap(map);
        return false;
    }
    // Room for every half-edge at its lower vertex; at most one entry per
    // edge is filled.
    for (size_t t = 0; t < triangleCount; ++t) {
        const uint32_t* tri = indices + 3 * t;
        for (int k = 0; k < 3; ++k) {
            uint32_t lower, upper;
            EdgeEnds(tri, k, lower, upper);
            map.first[lower + 1] += 1;
            SetBit(map.usedVertices, static_cast<int32_t>(tri[k]));
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) map.first[v + 1] += map.first[v];
    std::memcpy(map.end, map.first, (static_cast<size_t>(vertexCount) + 1) * sizeof(uint32_t));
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

// Enters half-edge h, which ends at `to`, on its edge: the edge's first
// half-edge, or the twin of the one there. False when a half-edge of the
// same direction is there already.
bool EnterHalfEdge(EdgeMap& map, const uint32_t* indices, uint32_t lower, uint32_t upper, int32_t h) {
    for (uint32_t i = map.first[lower]; i < map.end[lower]; ++i) {
        EdgeEntry& entry = map.entries[i];
        if (entry.upper != upper) continue;
        if (entry.twin >= 0 || indices[entry.halfEdge] == indices[h]) return false;
        entry.twin = h;
        return true;
    }
    map.entries[map.end[lower]++] = EdgeEntry{upper, h, -1};
    return true;
}

// Every directed edge once, half-edge 3t + k running from corner k - 1 to
// corner k of triangle t; false at the first edge used twice in one
// direction (which also covers every edge with three or more uses).
bool InsertEveryEdge(EdgeMap& map, uint32_t triangleCount, const uint32_t* indices) {
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* tri = indices + 3 * static_cast<size_t>(t);
        for (int k = 0; k < 3; ++k) {
            uint32_t lower, upper;
            EdgeEnds(tri, k, lower, upper);
            if (!EnterHalfEdge(map, indices, lower, upper, static_cast<int32_t>(3 * t) + k)) return false;
        }
    }
    return true;
}

bool EveryVertexUsed(const EdgeMap& map, uint32_t vertexCount) {
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (!TestBit(map.usedVertices, static_cast<int32_t>(v))) return false;
    return true;
}

// The interior half-edges with their twins (-1 where none), in a block that
// will grow by the boundary half-edges, and the count of those without a
// twin in boundary; false without memory.
bool PairInteriorHalfEdges(TriMap& m, const EdgeMap& map, uint32_t vertexCount, int32_t faces, const uint32_t* indices,
                           int32_t& boundary) {
    const int32_t interior = 3 * faces;
    m.faceCount = faces;
    m.halfEdges = AllocArray<HalfEdge>(static_cast<size_t>(interior));
    if (!m.halfEdges) return false;
    for (int32_t h = 0; h < interior; ++h) m.halfEdges[h].vertex = static_cast<int32_t>(indices[h]);
    boundary = 0;
    for (uint32_t v = 0; v < vertexCount; ++v)
        for (uint32_t i = map.first[v]; i < map.end[v]; ++i) {
            const EdgeEntry& entry = map.entries[i];
            m.halfEdges[entry.halfEdge].twin = entry.twin;
            if (entry.twin >= 0) {
                m.halfEdges[entry.twin].twin = entry.halfEdge;
            } else {
                boundary += 1;
            }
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
        const bool built =
            PairInteriorHalfEdges(m, map, vertexCount, static_cast<int32_t>(triangleCount), indices, boundary) &&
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

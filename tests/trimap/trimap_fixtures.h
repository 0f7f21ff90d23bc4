// Shared helpers of the TriMap tests: a TriMap built from a TestMesh, and
// index snapshots of a TriMap's whole state for comparisons.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/meshes.h"
#include "trimap/build_trimap.h"
#include "trimap/trimap.h"
#include "trimap/wedge_table.h"

// A TriMap built from a mesh, destroyed with the object.
struct BuiltTriMap {
    TriMap m;
    bool built;
    BuiltTriMap(const TestMesh& f, uint32_t vertexCapacity, uint32_t triangleCapacity) {
        InitTriMap(m, vertexCapacity, triangleCapacity);
        built = BuildTriMap(m, f.VertexCount(), f.positions.data(), f.TriangleCount(), f.indices.data());
    }
    explicit BuiltTriMap(const TestMesh& f) : BuiltTriMap(f, f.VertexCount(), f.TriangleCount()) {}
    ~BuiltTriMap() { DestroyTriMap(m); }
    BuiltTriMap(const BuiltTriMap&) = delete;
    BuiltTriMap& operator=(const BuiltTriMap&) = delete;
};

inline int32_t IndexOrNone(const TriMap& m, const HalfEdge* h) { return h ? HalfEdgeIndex(m, h) : -1; }

inline std::vector<int32_t> ListOrder(const LiveList& list) {
    std::vector<int32_t> order;
    for (int32_t i = list.head; i != -1; i = list.links[i].next) order.push_back(i);
    return order;
}

// Every reference of a TriMap as indices, so two TriMaps (or one TriMap at two
// moments) can be compared whatever their storage addresses.
struct TriMapSnapshot {
    struct Edge {
        int32_t twin, next, prev, face, vertex;
        bool operator==(const Edge& o) const {
            return twin == o.twin && next == o.next && prev == o.prev && face == o.face && vertex == o.vertex;
        }
    };
    std::vector<Edge> edges;
    std::vector<int32_t> vertexSlots, faceSlots;
    std::vector<Vec3> positions;
    std::vector<int32_t> liveVertices, liveHalfEdges, liveFaces;  // in list order
};

inline TriMapSnapshot Snapshot(const TriMap& m) {
    TriMapSnapshot s;
    for (int32_t i = 0; i < m.halfEdges.count; ++i) {
        const HalfEdge& h = m.halfEdges[i];
        s.edges.push_back({IndexOrNone(m, h.twin), IndexOrNone(m, h.next), IndexOrNone(m, h.prev),
                           h.face ? FaceIndexOf(m, h.face) : -1, h.vertex ? VertexIndexOf(m, h.vertex) : -1});
    }
    for (int32_t i = 0; i < m.vertexSlots.count; ++i) s.vertexSlots.push_back(IndexOrNone(m, m.vertexSlots[i]));
    for (int32_t i = 0; i < m.faceSlots.count; ++i) s.faceSlots.push_back(IndexOrNone(m, m.faceSlots[i]));
    s.positions.assign(m.positions.storage, m.positions.storage + m.positions.count);
    s.liveVertices = ListOrder(m.vertexList);
    s.liveHalfEdges = ListOrder(m.halfEdgeList);
    s.liveFaces = ListOrder(m.faceList);
    return s;
}

inline bool SamePositions(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

inline bool SameTriMap(const TriMapSnapshot& a, const TriMapSnapshot& b) {
    return a.edges == b.edges && a.vertexSlots == b.vertexSlots && a.faceSlots == b.faceSlots &&
           SamePositions(a.positions, b.positions) && a.liveVertices == b.liveVertices &&
           a.liveHalfEdges == b.liveHalfEdges && a.liveFaces == b.liveFaces;
}

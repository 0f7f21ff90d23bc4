// Shared helpers of the TriMap tests: a TriMap built from a TestMesh, and
// snapshots of a TriMap's whole state for comparisons.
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
    explicit BuiltTriMap(const TestMesh& f) {
        InitTriMap(m);
        built = BuildTriMap(m, f.VertexCount(), f.positions.data(), f.TriangleCount(), f.indices.data()) ==
                TriMapBuild::kBuilt;
    }
    ~BuiltTriMap() { DestroyTriMap(m); }
    BuiltTriMap(const BuiltTriMap&) = delete;
    BuiltTriMap& operator=(const BuiltTriMap&) = delete;
};

inline std::vector<int32_t> LiveHalfEdges(const TriMap& m) {
    std::vector<int32_t> live;
    for (int32_t h = 0; h < m.halfEdgeCount; ++h)
        if (IsLiveHalfEdge(m, h)) live.push_back(h);
    return live;
}

// Every reference of a TriMap as indices (next, prev and face of interior
// half-edges as their index implies them), so two TriMaps, or one TriMap at
// two moments, can be compared whole.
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
    std::vector<int32_t> liveVertices, liveHalfEdges, liveFaces;  // ascending
    std::vector<int32_t> boundaryVertices;                         // with the bit, ascending
};

inline TriMapSnapshot Snapshot(const TriMap& m) {
    TriMapSnapshot s;
    for (int32_t h = 0; h < m.halfEdgeCount; ++h)
        s.edges.push_back({Twin(m, h), Next(m, h), Prev(m, h), FaceOf(m, h), HeadOf(m, h)});
    for (int32_t v = 0; v < m.vertexCount; ++v) {
        s.vertexSlots.push_back(m.vertexSlots[v]);
        if (IsLiveVertex(m, v)) s.liveVertices.push_back(v);
        if (MayHaveBoundary(m, v)) s.boundaryVertices.push_back(v);
    }
    for (int32_t f = 0; f < m.faceCount; ++f) {
        s.faceSlots.push_back(FaceSlot(m, f));
        if (IsLiveFace(m, f)) s.liveFaces.push_back(f);
    }
    s.positions.assign(m.positions, m.positions + m.vertexCount);
    s.liveHalfEdges = LiveHalfEdges(m);
    return s;
}

inline bool SamePositions(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

inline bool SameTriMap(const TriMapSnapshot& a, const TriMapSnapshot& b) {
    return a.edges == b.edges && a.vertexSlots == b.vertexSlots && a.faceSlots == b.faceSlots &&
           SamePositions(a.positions, b.positions) && a.liveVertices == b.liveVertices &&
           a.liveHalfEdges == b.liveHalfEdges && a.liveFaces == b.liveFaces && a.boundaryVertices == b.boundaryVertices;
}

/*
 * Computes a mesh's bounds, edge and vertex topology, components and degenerate count in one call.
 * Vertices are first merged into numbered points by position, and edges are then collected between
 * points. Two union-find forests build on those edges: one joins triangles into components, the
 * other joins triangle corners into fans around each point. The degenerate count comes separately,
 * from running the library's cleanup on a copy.
 */
#include "mesh_stats.h"

#include "brevane.h"
#include "desc_conversion.h"

#include <cstdint>
#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>

namespace {

// The triangles left after the library's cleanup of the positions alone.
uint32_t CleanedTriangleCount(const Mesh& mesh) {
    // Only positions and indices are copied and all tags are 0, so attributes and tags cannot
    // affect which triangles go. The copy also keeps the caller's mesh unchanged.
    Mesh positions;
    positions.positions = mesh.positions;
    positions.indices = mesh.indices;
    positions.tags.assign(mesh.TriangleCount(), 0);
    OwnedDesc desc;
    MakeCornerDesc(positions, desc.desc);
    TriangleSourceMap map{nullptr, nullptr};
    Brevane_CleanupGeometry(&desc.desc, &map);
    Brevane_Deallocate(map.sources);
    return desc.desc.triangleCount;
}

// Finds the representative of x, halving the path on the way so later lookups are shorter. The
// array must start with each entry as its own parent, as the iota calls set it.
uint32_t Root(std::vector<uint32_t>& parent, uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

} // namespace

MeshStats ComputeStats(const Mesh& mesh) {
    MeshStats s;
    s.vertices = mesh.VertexCount();
    s.triangles = mesh.TriangleCount();
    for (uint32_t v = 0; v < s.vertices; ++v)
        for (int k = 0; k < 3; ++k) {
            float p = mesh.positions[3 * v + k];
            // The first vertex sets both bounds, so the initial zeros never widen the box; a mesh
            // without vertices keeps them.
            if (v == 0 || p < s.lo[k]) s.lo[k] = p;
            if (v == 0 || p > s.hi[k]) s.hi[k] = p;
        }

    std::unordered_map<std::string, uint32_t> pointOf;
    std::vector<uint32_t> point(s.vertices);
    for (uint32_t v = 0; v < s.vertices; ++v) {
        // The key is the raw bytes of the three floats, so 0.0 and -0.0 make different points.
        std::string key(reinterpret_cast<const char*>(&mesh.positions[3 * v]), 3 * sizeof(float));
        // A known position returns its existing number and a new one gets the next, so points are
        // numbered from 0 without gaps and can index the vectors below.
        point[v] = pointOf.emplace(key, static_cast<uint32_t>(pointOf.size())).first->second;
    }
    s.distinctPositions = static_cast<uint32_t>(pointOf.size());

    struct EdgeUse {
        uint32_t count, firstTriangle, secondTriangle;
    };
    std::unordered_map<uint64_t, EdgeUse> edges;
    std::vector<uint32_t> parent(s.triangles);
    std::iota(parent.begin(), parent.end(), 0u);
    for (uint32_t t = 0; t < s.triangles; ++t) {
        uint32_t p[3] = {point[mesh.indices[3 * t]], point[mesh.indices[3 * t + 1]], point[mesh.indices[3 * t + 2]]};
        for (int k = 0; k < 3; ++k) {
            uint32_t a = p[k], b = p[(k + 1) % 3];
            if (a == b) continue;
            // The smaller point goes in the high half, so 5-2 and 2-5 both give 2 << 32 | 5 and
            // winding does not matter.
            uint64_t key = a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
            auto it = edges.emplace(key, EdgeUse{0, t, t}).first;
            if (++it->second.count == 2) it->second.secondTriangle = t;
            // Every triangle on an edge joins the first one's component, even where three or more
            // meet; the fans below join only across edges used exactly twice.
            parent[Root(parent, t)] = Root(parent, it->second.firstTriangle);
        }
    }
    // Fans: the corners at a point (3t+k), joined across every edge that two
    // triangles share; a point with corners in more than one fan is
    // non-manifold (a bowtie, or the end of an edge with three triangles).
    std::vector<uint32_t> fan(3 * size_t(s.triangles));
    std::iota(fan.begin(), fan.end(), 0u);
    // Returns the first matching corner; the pass that joins repeated corners of a triangle covers
    // the others, and must run before fans are counted.
    auto cornerAt = [&](uint32_t t, uint32_t p) {
        for (uint32_t k = 0; k < 3; ++k)
            if (point[mesh.indices[3 * t + k]] == p) return 3 * t + k;
        return 3 * t;
    };
    for (const auto& e : edges) {
        if (e.second.count == 1) ++s.boundaryEdges;
        if (e.second.count > 2) ++s.nonManifoldEdges;
        if (e.second.count != 2) continue;
        for (uint32_t p : {uint32_t(e.first >> 32), uint32_t(e.first & 0xFFFFFFFFu)})
            fan[Root(fan, cornerAt(e.second.firstTriangle, p))] = Root(fan, cornerAt(e.second.secondTriangle, p));
    }
    // A triangle with two corners at one point keeps them in one fan.
    for (uint32_t t = 0; t < s.triangles; ++t)
        for (uint32_t k = 0; k < 3; ++k) fan[Root(fan, 3 * t + k)] = Root(fan, cornerAt(t, point[mesh.indices[3 * t + k]]));
    std::vector<uint32_t> fanOfPoint(s.distinctPositions, UINT32_MAX);
    std::vector<bool> counted(s.distinctPositions, false);
    // The first corner seen at a point records its fan, and a later corner with another root marks
    // the point. The counted flag makes a point with three fans add one, not two.
    for (uint32_t c = 0; c < 3 * s.triangles; ++c) {
        uint32_t p = point[mesh.indices[c]], root = Root(fan, c);
        if (fanOfPoint[p] == UINT32_MAX) fanOfPoint[p] = root;
        else if (fanOfPoint[p] != root && !counted[p]) counted[p] = true, ++s.nonManifoldVertices;
    }
    for (uint32_t t = 0; t < s.triangles; ++t)
        if (Root(parent, t) == t) ++s.components;
    s.degenerateTriangles = s.triangles - CleanedTriangleCount(mesh);
    if (mesh.hasTags) s.distinctTags = static_cast<uint32_t>(std::set<int32_t>(mesh.tags.begin(), mesh.tags.end()).size());
    return s;
}

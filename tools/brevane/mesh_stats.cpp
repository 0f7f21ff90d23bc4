#include "mesh_stats.h"

#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>

namespace {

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
            if (v == 0 || p < s.lo[k]) s.lo[k] = p;
            if (v == 0 || p > s.hi[k]) s.hi[k] = p;
        }

    std::unordered_map<std::string, uint32_t> pointOf;
    std::vector<uint32_t> point(s.vertices);
    for (uint32_t v = 0; v < s.vertices; ++v) {
        std::string key(reinterpret_cast<const char*>(&mesh.positions[3 * v]), 3 * sizeof(float));
        point[v] = pointOf.emplace(key, static_cast<uint32_t>(pointOf.size())).first->second;
    }
    s.distinctPositions = static_cast<uint32_t>(pointOf.size());

    struct EdgeUse {
        uint32_t count, firstTriangle;
    };
    std::unordered_map<uint64_t, EdgeUse> edges;
    std::vector<uint32_t> parent(s.triangles);
    std::iota(parent.begin(), parent.end(), 0u);
    for (uint32_t t = 0; t < s.triangles; ++t) {
        uint32_t p[3] = {point[mesh.indices[3 * t]], point[mesh.indices[3 * t + 1]], point[mesh.indices[3 * t + 2]]};
        if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) ++s.degenerateTriangles;
        for (int k = 0; k < 3; ++k) {
            uint32_t a = p[k], b = p[(k + 1) % 3];
            if (a == b) continue;
            uint64_t key = a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
            auto it = edges.emplace(key, EdgeUse{0, t}).first;
            ++it->second.count;
            parent[Root(parent, t)] = Root(parent, it->second.firstTriangle);
        }
    }
    for (const auto& e : edges) {
        if (e.second.count == 1) ++s.boundaryEdges;
        if (e.second.count > 2) ++s.nonManifoldEdges;
    }
    for (uint32_t t = 0; t < s.triangles; ++t)
        if (Root(parent, t) == t) ++s.components;
    if (mesh.hasTags) s.distinctTags = static_cast<uint32_t>(std::set<int32_t>(mesh.tags.begin(), mesh.tags.end()).size());
    return s;
}

#include "vertex_order.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <map>
#include <numeric>

GpuLevels LayOutForGpu(const MeshLevels& levels) {
    const Mesh& v = levels.vertices;
    const size_t n = levels.levels.size();
    GpuLevels out;
    out.levels.resize(n);
    for (size_t l = 0; l < n; ++l) {
        const MeshLevels::Level& level = levels.levels[l];
        std::map<int32_t, std::vector<uint32_t>> byTag;
        for (size_t t = 0; t < level.indices.size() / 3; ++t) {
            std::vector<uint32_t>& list = byTag[v.hasTags ? level.tags[t] : 0];
            list.insert(list.end(), &level.indices[3 * t], &level.indices[3 * t] + 3);
        }
        for (auto& group : byTag) {
            GpuPrimitive primitive;
            primitive.tag = group.first;
            primitive.indices.resize(group.second.size());
            meshopt_optimizeVertexCache(primitive.indices.data(), group.second.data(), group.second.size(),
                                        v.VertexCount());
            out.levels[l].primitives.push_back(std::move(primitive));
        }
    }

    // Coarsest first (fewest triangles; the listed order breaks ties), so a
    // vertex gets its place from the coarsest level that uses it, in the
    // order that level's triangles first use it.
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return levels.levels[a].indices.size() < levels.levels[b].indices.size();
    });
    std::vector<uint32_t> all;
    for (size_t l : order)
        for (const GpuPrimitive& p : out.levels[l].primitives) all.insert(all.end(), p.indices.begin(), p.indices.end());
    out.vertices = CompactMesh(v, all, {});

    // Each level's renumbered indices, taken back in the order they went in;
    // its prefix ends after the highest vertex it uses.
    const std::vector<uint32_t>& renumbered = out.vertices.indices;
    size_t at = 0;
    for (size_t l : order) {
        uint32_t end = 0;
        for (GpuPrimitive& p : out.levels[l].primitives)
            for (uint32_t& i : p.indices) {
                i = renumbered[at++];
                end = std::max(end, i + 1);
            }
        out.levels[l].vertexCount = end;
    }
    out.vertices.indices.clear();
    out.vertices.indices.shrink_to_fit();
    return out;
}

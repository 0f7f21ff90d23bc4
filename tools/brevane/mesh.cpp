/*
 * Rebuilds vertex buffers and converts triangle tags to and from names. Both mesh operations build
 * a table from old to new vertex numbers, copy the kept vertices attribute by attribute and
 * renumber the triangles through it. Empty attribute arrays stay empty throughout, so all present
 * ones remain parallel.
 */
#include "mesh.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

template <typename T>
void CopyVertex(const std::vector<T>& from, std::vector<T>& to, uint32_t v, unsigned width) {
    if (from.empty()) return;
    to.insert(to.end(), from.begin() + size_t(v) * width, from.begin() + size_t(v + 1) * width);
}

// The bit pattern of every value of vertex v, the key of an exact join.
std::string VertexKey(const Mesh& m, uint32_t v) {
    std::string key;
    auto add = [&](const std::vector<float>& a, unsigned width) {
        // Bits are compared, not values: 0.0 and -0.0 stay apart, while NaNs with equal bits join.
        if (!a.empty()) key.append(reinterpret_cast<const char*>(&a[size_t(v) * width]), width * sizeof(float));
    };
    add(m.positions, 3);
    add(m.normals, 3);
    add(m.uv, 2);
    add(m.uv2, 2);
    add(m.colors, 4);
    return key;
}

} // namespace

Mesh CompactMesh(const Mesh& from, const std::vector<uint32_t>& indices, const std::vector<int32_t>& tags) {
    Mesh out;
    out.hasTags = from.hasTags;
    out.tags = tags;
    out.materials = from.materials;
    out.images = from.images;
    std::vector<uint32_t> remap(from.VertexCount(), UINT32_MAX);
    uint32_t next = 0;
    for (uint32_t v : indices) {
        // UINT32_MAX marks a vertex not copied yet. Indices 7 2 7 become 0 1 0, with old vertex 7
        // first in the new buffer.
        if (remap[v] == UINT32_MAX) {
            remap[v] = next++;
            CopyVertex(from.positions, out.positions, v, 3);
            CopyVertex(from.normals, out.normals, v, 3);
            CopyVertex(from.uv, out.uv, v, 2);
            CopyVertex(from.uv2, out.uv2, v, 2);
            CopyVertex(from.colors, out.colors, v, 4);
        }
        out.indices.push_back(remap[v]);
    }
    return out;
}

void JoinIdenticalVertices(Mesh& mesh) {
    const uint32_t n = mesh.VertexCount();
    std::unordered_map<std::string, uint32_t> first;
    first.reserve(n);
    std::vector<uint32_t> remap(n);
    std::vector<uint32_t> kept;
    for (uint32_t v = 0; v < n; ++v) {
        // The number offered is the next free one; emplace ignores it when the key exists and
        // returns the earlier entry.
        auto inserted = first.emplace(VertexKey(mesh, v), static_cast<uint32_t>(kept.size()));
        if (inserted.second) kept.push_back(v);
        remap[v] = inserted.first->second;
    }
    if (kept.size() == n) return;
    Mesh joined;
    for (uint32_t v : kept) {
        CopyVertex(mesh.positions, joined.positions, v, 3);
        CopyVertex(mesh.normals, joined.normals, v, 3);
        CopyVertex(mesh.uv, joined.uv, v, 2);
        CopyVertex(mesh.uv2, joined.uv2, v, 2);
        CopyVertex(mesh.colors, joined.colors, v, 4);
    }
    for (uint32_t& i : mesh.indices) i = remap[i];
    mesh.positions.swap(joined.positions);
    mesh.normals.swap(joined.normals);
    mesh.uv.swap(joined.uv);
    mesh.uv2.swap(joined.uv2);
    mesh.colors.swap(joined.colors);
}

std::string TagName(int32_t tag) { return "tag_" + std::to_string(tag); }

bool ParseTagName(const std::string& name, int32_t& tag) {
    if (name.compare(0, 4, "tag_") != 0 || name.size() == 4) return false;
    const char* digits = name.c_str() + 4;
    // strtoll would also accept leading blanks or a plus sign, so the first character is checked
    // here. A lone minus passes but is refused below, as no digits are consumed.
    if (!(*digits == '-' || (*digits >= '0' && *digits <= '9'))) return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(digits, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    tag = static_cast<int32_t>(value);
    return true;
}

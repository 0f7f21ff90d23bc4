/*
 * Rebuilds a mesh's vertex arrays around a smaller set of vertices, and turns tag numbers into
 * names and back. CompactMesh builds a new mesh from the vertices a triangle list uses, while
 * JoinIdenticalVertices merges equal ones in place. Both fill a remap table from old to new vertex
 * numbers, append whole vertices through CopyVertex so that the attribute arrays stay parallel,
 * and rewrite the indices through the table.
 */
#include "mesh.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
void CopyVertex(const std::vector<T>& from, std::vector<T>& to, uint32_t v, unsigned width) {
    // An absent attribute stays absent in the copy.
    if (from.empty()) return;
    // With width 3, vertex 2 is the values 6 to 8.
    to.insert(to.end(), from.begin() + size_t(v) * width, from.begin() + size_t(v + 1) * width);
}

// The attribute arrays of a mesh with their widths, in a fixed order.
struct VertexArrays {
    const std::vector<float>* arrays[5];
    unsigned widths[5];
};

// Holds pointers into `m`, so the result must not outlive it; the widths must follow the order of
// the arrays.
VertexArrays ArraysOf(const Mesh& m) {
    return {{&m.positions, &m.normals, &m.uv, &m.uv2, &m.colors}, {3, 3, 2, 2, 4}};
}

// A hash of the bit pattern of every value of vertex v.
uint64_t VertexHash(const VertexArrays& a, uint32_t v) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int k = 0; k < 5; ++k) {
        const std::vector<float>& values = *a.arrays[k];
        if (values.empty()) continue;
        for (unsigned c = 0; c < a.widths[k]; ++c) {
            uint32_t bits;
            std::memcpy(&bits, &values[size_t(v) * a.widths[k] + c], 4);
            h = (h ^ bits) * 0xFF51AFD7ED558CCDull;
            // Multiplication carries bits only upwards, and the caller keeps just the low bits, so
            // the high ones are folded down.
            h ^= h >> 29;
        }
    }
    return h;
}

// Bitwise equality of two vertices: -0 and +0 stay apart, as do NaNs that
// differ in their bits.
bool SameVertex(const VertexArrays& a, uint32_t x, uint32_t y) {
    for (int k = 0; k < 5; ++k) {
        const std::vector<float>& values = *a.arrays[k];
        const size_t w = a.widths[k];
        if (!values.empty() && std::memcmp(&values[x * w], &values[y * w], w * sizeof(float)) != 0) return false;
    }
    return true;
}

} // namespace

Mesh CompactMesh(const Mesh& from, const std::vector<uint32_t>& indices, const std::vector<int32_t>& tags) {
    Mesh out;
    out.hasTags = from.hasTags;
    out.tags = tags;
    out.materials = from.materials;
    out.images = from.images;
    // UINT32_MAX marks a vertex not yet copied. Each index must be below the vertex count, which
    // is not checked here.
    std::vector<uint32_t> remap(from.VertexCount(), UINT32_MAX);
    uint32_t next = 0;
    for (uint32_t v : indices) {
        if (remap[v] == UINT32_MAX) {
            // Indices 7, 3, 7 become 0, 1, 0.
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
    const VertexArrays arrays = ArraysOf(mesh);
    // Open addressing over vertex numbers, at most half full.
    size_t slots = 16;
    while (slots < 2 * size_t(n)) slots *= 2;
    // Slots hold new vertex numbers, which are positions in `kept`. For 100 vertices there are 256
    // slots, so a probe always meets a free one.
    std::vector<uint32_t> table(slots, UINT32_MAX);
    std::vector<uint32_t> remap(n);
    std::vector<uint32_t> kept;
    for (uint32_t v = 0; v < n; ++v) {
        size_t at = size_t(VertexHash(arrays, v)) & (slots - 1);
        while (table[at] != UINT32_MAX && !SameVertex(arrays, kept[table[at]], v)) at = (at + 1) & (slots - 1);
        if (table[at] == UINT32_MAX) {
            table[at] = uint32_t(kept.size());
            kept.push_back(v);
        }
        remap[v] = table[at];
    }
    // Nothing merged, so `remap` is the identity.
    if (kept.size() == n) return;
    Mesh joined;
    for (uint32_t v : kept) {
        CopyVertex(mesh.positions, joined.positions, v, 3);
        CopyVertex(mesh.normals, joined.normals, v, 3);
        CopyVertex(mesh.uv, joined.uv, v, 2);
        CopyVertex(mesh.uv2, joined.uv2, v, 2);
        CopyVertex(mesh.colors, joined.colors, v, 4);
    }
    // Triangles keep their number and order, so the tags still fit.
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
    // strtoll would also take leading blanks or a plus sign; "tag_+5" is refused here.
    if (!(*digits == '-' || (*digits >= '0' && *digits <= '9'))) return false;
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(digits, &end, 10);
    // For "tag_-" strtoll converts nothing and leaves `end` on the minus. `tag` is written only on
    // success.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    tag = static_cast<int32_t>(value);
    return true;
}

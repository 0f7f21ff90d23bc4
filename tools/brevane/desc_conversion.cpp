/*
 * Converts between a mesh with one attribute set per vertex and the library's descriptor. On the
 * way in each triangle corner gets a copy of its vertex's values; after cleanup the corners of a
 * vertex are grouped by value, and the vertex is split where they differ. Progressive-mesh output
 * already has one set per vertex and is copied straight across. An absent attribute is a null
 * pointer in the descriptor and an empty vector in the mesh.
 */
#include "desc_conversion.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename T>
T* Allocate(size_t count) {
    // Never a zero-byte request, so an empty mesh still gets distinct blocks.
    return static_cast<T*>(Brevane_Allocate(static_cast<uint32_t>(count * sizeof(T) + (count == 0))));
}

// With width 2 and indices 0 1 2 2 1 3 the result has 12 floats, and corner 3 takes vertex 2's
// pair at out + 6.
float* PerCorner(const std::vector<float>& perVertex, const std::vector<uint32_t>& indices, unsigned width) {
    if (perVertex.empty()) return nullptr;
    float* out = Allocate<float>(indices.size() * width);
    for (size_t c = 0; c < indices.size(); ++c)
        std::memcpy(out + c * width, &perVertex[size_t(indices[c]) * width], width * sizeof(float));
    return out;
}

// A null source adds nothing, so all records built from one descriptor share one layout.
void AppendValues(const float* source, size_t element, unsigned width, std::vector<float>& to) {
    if (source) to.insert(to.end(), source + element * width, source + (element + 1) * width);
}

// Bitwise equality: a corner with -0 and one with +0 stay distinct vertices.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    // Comparing bits also lets a NaN match itself; with == such a corner would never find its
    // variant. The empty test keeps null data pointers away from memcmp.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

} // namespace

// Overwrites the pointers in `out` without freeing them, so it must hold no arrays on entry.
void MakeCornerDesc(const Mesh& mesh, MeshDesc& out) {
    out.vertexCount = mesh.VertexCount();
    out.positions = Allocate<float>(mesh.positions.size());
    std::copy(mesh.positions.begin(), mesh.positions.end(), out.positions);
    out.triangleCount = mesh.TriangleCount();
    out.indices = Allocate<uint32_t>(mesh.indices.size());
    std::copy(mesh.indices.begin(), mesh.indices.end(), out.indices);
    out.triangleTags = nullptr;
    if (mesh.hasTags) {
        out.triangleTags = Allocate<int32_t>(mesh.tags.size());
        std::copy(mesh.tags.begin(), mesh.tags.end(), out.triangleTags);
    }
    out.normals = PerCorner(mesh.normals, mesh.indices, 3);
    out.uv = PerCorner(mesh.uv, mesh.indices, 2);
    out.uv2 = PerCorner(mesh.uv2, mesh.indices, 2);
    out.colors = PerCorner(mesh.colors, mesh.indices, 4);
}

Mesh MeshFromCornerDesc(const MeshDesc& d, bool hasTags) {
    const uint32_t vertices = d.vertexCount, corners = 3 * d.triangleCount;
    // The attribute values of corner c, as one comparable record.
    auto cornerValues = [&](uint32_t c) {
        std::vector<float> values;
        AppendValues(d.normals, c, 3, values);
        AppendValues(d.uv, c, 2, values);
        AppendValues(d.uv2, c, 2, values);
        AppendValues(d.colors, c, 4, values);
        return values;
    };
    // For every vertex the distinct value sets of its corners, in corner
    // order; vertex fans are small, so a linear search per corner is enough.
    std::vector<std::vector<std::vector<float>>> variants(vertices);
    std::vector<uint32_t> variantOfCorner(corners);
    for (uint32_t c = 0; c < corners; ++c) {
        auto& list = variants[d.indices[c]];
        std::vector<float> values = cornerValues(c);
        uint32_t k = 0;
        while (k < list.size() && !SameBits(list[k], values)) ++k;
        // k is now the index of the matching record, or of the one appended here.
        if (k == list.size()) list.push_back(std::move(values));
        variantOfCorner[c] = k;
    }
    Mesh out;
    out.hasTags = hasTags;
    std::vector<uint32_t> firstOutput(vertices);
    for (uint32_t v = 0; v < vertices; ++v) {
        // Taken before the copies are appended. If vertex 0 has two variants and vertex 1 has one,
        // this gives 0 and 2, and a corner of vertex 0 with variant 1 ends up at index 1.
        firstOutput[v] = out.VertexCount();
        // A vertex that no triangle uses still gets one copy, with zero attributes.
        size_t copies = variants[v].empty() ? 1 : variants[v].size();
        for (size_t k = 0; k < copies; ++k) {
            out.positions.insert(out.positions.end(), d.positions + 3 * size_t(v), d.positions + 3 * size_t(v) + 3);
            const float* values = variants[v].empty() ? nullptr : variants[v][k].data();
            // Twelve zeros cover the widest record, 3 + 2 + 2 + 4 = 11 floats.
            std::vector<float> zeros(12, 0.0f);
            if (!values) values = zeros.data();
            size_t at = 0;
            // The calls must follow the order in which cornerValues appends, because `at` is a
            // running offset into the record: with normals and uv2 but no uv, uv2 starts at 3.
            auto take = [&](const float* present, unsigned width, std::vector<float>& to) {
                if (!present) return;
                to.insert(to.end(), values + at, values + at + width);
                at += width;
            };
            take(d.normals, 3, out.normals);
            take(d.uv, 2, out.uv);
            take(d.uv2, 2, out.uv2);
            take(d.colors, 4, out.colors);
        }
    }
    out.indices.resize(corners);
    for (uint32_t c = 0; c < corners; ++c) out.indices[c] = firstOutput[d.indices[c]] + variantOfCorner[c];
    out.tags.assign(d.triangleCount, 0);
    // std::copy, not memcpy: when the cleanup removed every triangle both
    // pointers may be null, which memcpy does not allow even for no bytes.
    if (hasTags && d.triangleTags) std::copy(d.triangleTags, d.triangleTags + d.triangleCount, out.tags.begin());
    return out;
}

// Each wedge has its own attributes, so the indices carry over unchanged. Here the tag pointer
// decides hasTags, where MeshFromCornerDesc is told by its caller.
Mesh MeshFromWedgeDesc(const MeshDesc& d) {
    Mesh out;
    const size_t w = d.vertexCount;
    out.positions.assign(d.positions, d.positions + 3 * w);
    if (d.normals) out.normals.assign(d.normals, d.normals + 3 * w);
    if (d.uv) out.uv.assign(d.uv, d.uv + 2 * w);
    if (d.uv2) out.uv2.assign(d.uv2, d.uv2 + 2 * w);
    if (d.colors) out.colors.assign(d.colors, d.colors + 4 * w);
    out.indices.assign(d.indices, d.indices + 3 * size_t(d.triangleCount));
    out.hasTags = d.triangleTags != nullptr;
    if (d.triangleTags) out.tags.assign(d.triangleTags, d.triangleTags + d.triangleCount);
    else out.tags.assign(d.triangleCount, 0);
    return out;
}

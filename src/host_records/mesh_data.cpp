#include "host_records/mesh_data.h"

#include <cstdlib>
#include <cstring>

namespace {

// Copies with a zero count never touch the source, which may then be null.
void CopyBytes(void* destination, const void* source, size_t bytes) {
    if (bytes > 0) std::memcpy(destination, source, bytes);
}

// Values per triangle of the four per-corner attributes, in conversion order.
const size_t kNormalValues = 9, kUvValues = 6, kColorValues = 12;

// A new block of `count` values converted one by one (float to double or
// back, rounding to nearest), or null when there is no source.
template <typename To, typename From>
To* Convert(const From* source, size_t count) {
    if (!source) return nullptr;
    To* block = static_cast<To*>(std::malloc(sizeof(To) * count));
    for (size_t i = 0; i < count; ++i) block[i] = static_cast<To>(source[i]);
    return block;
}

// A new block of t tags: a copy of source, or zeros when there is none.
int32_t* CopyTags(const int32_t* source, size_t t) {
    int32_t* block = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * t));
    if (source)
        CopyBytes(block, source, sizeof(int32_t) * t);
    else if (t > 0)
        std::memset(block, 0, sizeof(int32_t) * t);
    return block;
}

// Frees dst's four attribute blocks and replaces them with converted copies
// of src's first k·t values.
template <typename To, typename Dst, typename Src>
void ConvertAttributes(Dst& dst, const Src& src, size_t t) {
    std::free(dst.normals);
    dst.normals = Convert<To>(src.normals, kNormalValues * t);
    std::free(dst.uv);
    dst.uv = Convert<To>(src.uv, kUvValues * t);
    std::free(dst.uv2);
    dst.uv2 = Convert<To>(src.uv2, kUvValues * t);
    std::free(dst.colors);
    dst.colors = Convert<To>(src.colors, kColorValues * t);
}

}  // namespace

void MeshDescToMeshData(MeshData& dst, const HostMeshDesc& src) {
    std::free(dst.positions);
    std::free(dst.indices);
    // Missing positions or indices with non-zero counts: an empty mesh, so
    // that nothing is read from them.
    const bool empty = (!src.positions && src.vertexCount > 0) || (!src.indices && src.triangleCount > 0);
    const uint32_t vertexCount = empty ? 0 : src.vertexCount, triangleCount = empty ? 0 : src.triangleCount;
    const size_t v = vertexCount, t = triangleCount;

    dst.vertexCount = vertexCount;
    dst.positions = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * v));
    for (size_t i = 0; i < v; ++i) {
        dst.positions[i].x = static_cast<double>(src.positions[3 * i]);
        dst.positions[i].y = static_cast<double>(src.positions[3 * i + 1]);
        dst.positions[i].z = static_cast<double>(src.positions[3 * i + 2]);
    }

    dst.triangleCount = triangleCount;
    dst.indices = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 3 * t));
    CopyBytes(dst.indices, src.indices, sizeof(uint32_t) * 3 * t);

    // The working copy owns its tag block, so an earlier one is freed here
    // (only the host's descriptor keeps its own tag block).
    std::free(dst.triangleTags);
    dst.triangleTags = CopyTags(src.triangleTags, t);
    ConvertAttributes<double>(dst, src, t);
}

void MeshDataToMeshDesc(HostMeshDesc& dst, const MeshData& src) {
    std::free(dst.positions);
    std::free(dst.indices);
    const size_t v = src.vertexCount, t = src.triangleCount;

    dst.vertexCount = src.vertexCount;
    dst.positions = static_cast<float*>(std::malloc(sizeof(float) * 3 * v));
    for (size_t i = 0; i < v; ++i) {
        dst.positions[3 * i] = static_cast<float>(src.positions[i].x);
        dst.positions[3 * i + 1] = static_cast<float>(src.positions[i].y);
        dst.positions[3 * i + 2] = static_cast<float>(src.positions[i].z);
    }

    dst.triangleCount = src.triangleCount;
    dst.indices = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 3 * t));
    CopyBytes(dst.indices, src.indices, sizeof(uint32_t) * 3 * t);

    // The tag block the host passed in stays the host's: it is replaced, not freed.
    dst.triangleTags = CopyTags(src.triangleTags, t);
    // Only the first k·T values of each attribute go back, T being the new count.
    ConvertAttributes<float>(dst, src, t);
}

void ReleaseMeshData(MeshData& mesh) {
    std::free(mesh.positions);
    std::free(mesh.indices);
    std::free(mesh.triangleTags);
    std::free(mesh.normals);
    std::free(mesh.uv);
    std::free(mesh.uv2);
    std::free(mesh.colors);
    mesh.positions = nullptr;
    mesh.indices = nullptr;
    mesh.triangleTags = nullptr;
    mesh.normals = nullptr;
    mesh.uv = nullptr;
    mesh.uv2 = nullptr;
    mesh.colors = nullptr;
}

#include "interface/mesh_data.h"

#include <cstdlib>
#include <cstring>

namespace {

// Copies with a zero count never touch the source, which may then be null.
void CopyBytes(void* destination, const void* source, size_t bytes) {
    if (bytes > 0) std::memcpy(destination, source, bytes);
}

double* Widen(const float* source, size_t count) {
    double* block = static_cast<double*>(std::malloc(sizeof(double) * count));
    for (size_t i = 0; i < count; ++i) block[i] = static_cast<double>(source[i]);
    return block;
}

float* Narrow(const double* source, size_t count) {
    float* block = static_cast<float*>(std::malloc(sizeof(float) * count));
    for (size_t i = 0; i < count; ++i) block[i] = static_cast<float>(source[i]);
    return block;
}

// Values per triangle of the four per-corner attributes, in conversion order.
const size_t kNormalValues = 9, kUvValues = 6, kColorValues = 12;

}  // namespace

void MeshDescToMeshData(MeshData& dst, const MeshDesc& src) {
    std::free(dst.positions);
    std::free(dst.indices);
    const size_t v = src.vertexCount, t = src.triangleCount;

    dst.vertexCount = src.vertexCount;
    dst.positions = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * v));
    for (size_t i = 0; i < v; ++i) {
        dst.positions[i].x = static_cast<double>(src.positions[3 * i]);
        dst.positions[i].y = static_cast<double>(src.positions[3 * i + 1]);
        dst.positions[i].z = static_cast<double>(src.positions[3 * i + 2]);
    }

    dst.triangleCount = src.triangleCount;
    dst.indices = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 3 * t));
    CopyBytes(dst.indices, src.indices, sizeof(uint32_t) * 3 * t);

    // The working copy owns its tag block, so an earlier one is freed here
    // (only the host's descriptor keeps its own tag block).
    std::free(dst.triangleTags);
    dst.triangleTags = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * t));
    if (src.triangleTags)
        CopyBytes(dst.triangleTags, src.triangleTags, sizeof(int32_t) * t);
    else if (t > 0)
        std::memset(dst.triangleTags, 0, sizeof(int32_t) * t);

    std::free(dst.normals);
    dst.normals = src.normals ? Widen(src.normals, kNormalValues * t) : nullptr;
    std::free(dst.uv);
    dst.uv = src.uv ? Widen(src.uv, kUvValues * t) : nullptr;
    std::free(dst.uv2);
    dst.uv2 = src.uv2 ? Widen(src.uv2, kUvValues * t) : nullptr;
    std::free(dst.colors);
    dst.colors = src.colors ? Widen(src.colors, kColorValues * t) : nullptr;
}

void MeshDataToMeshDesc(MeshDesc& dst, const MeshData& src) {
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
    dst.triangleTags = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * t));
    if (src.triangleTags)
        CopyBytes(dst.triangleTags, src.triangleTags, sizeof(int32_t) * t);
    else if (t > 0)
        std::memset(dst.triangleTags, 0, sizeof(int32_t) * t);

    // Only the first k·T values of each attribute go back, T being the new count.
    std::free(dst.normals);
    dst.normals = src.normals ? Narrow(src.normals, kNormalValues * t) : nullptr;
    std::free(dst.uv);
    dst.uv = src.uv ? Narrow(src.uv, kUvValues * t) : nullptr;
    std::free(dst.uv2);
    dst.uv2 = src.uv2 ? Narrow(src.uv2, kUvValues * t) : nullptr;
    std::free(dst.colors);
    dst.colors = src.colors ? Narrow(src.colors, kColorValues * t) : nullptr;
}

void ReleaseMeshData(MeshData& m) {
    std::free(m.positions);
    std::free(m.indices);
    std::free(m.triangleTags);
    std::free(m.normals);
    std::free(m.uv);
    std::free(m.uv2);
    std::free(m.colors);
    m.positions = nullptr;
    m.indices = nullptr;
    m.triangleTags = nullptr;
    m.normals = nullptr;
    m.uv = nullptr;
    m.uv2 = nullptr;
    m.colors = nullptr;
}

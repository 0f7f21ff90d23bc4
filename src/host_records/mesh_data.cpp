#include "host_records/mesh_data.h"

#include <cstring>

#include "foundation/scope_allocator.h"

namespace {

// Copies with a zero count never touch the source, which may then be null.
void CopyBytes(void* destination, const void* source, size_t bytes) {
    if (bytes > 0) std::memcpy(destination, source, bytes);
}

// Values per triangle of the four per-corner attributes, in conversion order.
const size_t kNormalValues = 9, kUvValues = 6, kColorValues = 12;

// A block of `count` values owned by scope, converted one by one (float to
// double or back, rounding to nearest). *block stays null when there is no
// source; false when the heap refuses.
template <typename To, typename From>
bool Convert(ScopeAllocator& scope, const From* source, size_t count, To** block) {
    *block = nullptr;
    if (!source) return true;
    *block = ScopeArray<To>(scope, count);
    if (*block == nullptr) return false;
    for (size_t i = 0; i < count; ++i) (*block)[i] = static_cast<To>(source[i]);
    return true;
}

// A block of t tags owned by scope: a copy of source, or zeros when there is
// none. Null when the heap refuses.
int32_t* CopyTags(ScopeAllocator& scope, const int32_t* source, size_t t) {
    int32_t* block = source ? ScopeArray<int32_t>(scope, t) : ScopeZeroedArray<int32_t>(scope, t);
    if (block != nullptr && source) CopyBytes(block, source, sizeof(int32_t) * t);
    return block;
}

// The four attribute blocks of a conversion: converted copies of src's first
// k·t values, owned by scope until the conversion commits them.
template <typename To>
struct AttributeBlocks {
    To* normals;
    To* uv;
    To* uv2;
    To* colors;
};

template <typename To, typename Src>
bool ConvertAttributes(ScopeAllocator& scope, const Src& src, size_t t, AttributeBlocks<To>& out) {
    return Convert(scope, src.normals, kNormalValues * t, &out.normals) &&
           Convert(scope, src.uv, kUvValues * t, &out.uv) && Convert(scope, src.uv2, kUvValues * t, &out.uv2) &&
           Convert(scope, src.colors, kColorValues * t, &out.colors);
}

// Frees dst's attribute blocks and puts the new ones in their place; the
// scope lets go of them.
template <typename To, typename Dst>
void CommitAttributes(ScopeAllocator& scope, Dst& dst, const AttributeBlocks<To>& blocks) {
    FreeBlock(dst.normals);
    FreeBlock(dst.uv);
    FreeBlock(dst.uv2);
    FreeBlock(dst.colors);
    dst.normals = blocks.normals;
    dst.uv = blocks.uv;
    dst.uv2 = blocks.uv2;
    dst.colors = blocks.colors;
    KeepBlock(scope, blocks.normals);
    KeepBlock(scope, blocks.uv);
    KeepBlock(scope, blocks.uv2);
    KeepBlock(scope, blocks.colors);
}

// Whether count values of valueBytes each fit a size_t, for an array that is
// present.
bool ArrayFits(const void* array, size_t count, size_t valueBytes) {
    size_t bytes;
    return array == nullptr || BytesFor(count, valueBytes, &bytes);
}

}  // namespace

bool HostMeshFits(const HostMeshDesc& src) {
    const size_t v = src.vertexCount, t = src.triangleCount, d = sizeof(double);
    size_t bytes;
    return BytesFor(v, sizeof(Vec3), &bytes) && BytesFor(t, 3 * sizeof(uint32_t), &bytes) &&
           ArrayFits(src.normals, t, kNormalValues * d) && ArrayFits(src.uv, t, kUvValues * d) &&
           ArrayFits(src.uv2, t, kUvValues * d) && ArrayFits(src.colors, t, kColorValues * d);
}

bool MeshDescToMeshData(MeshData& dst, const HostMeshDesc& src) {
    if (!HostMeshFits(src)) return false;
    // Missing positions or indices with non-zero counts: an empty mesh, so
    // that nothing is read from them.
    const bool empty = (!src.positions && src.vertexCount > 0) || (!src.indices && src.triangleCount > 0);
    const uint32_t vertexCount = empty ? 0 : src.vertexCount, triangleCount = empty ? 0 : src.triangleCount;
    const size_t v = vertexCount, t = triangleCount;

    // Every block first; dst changes only once all of them are there.
    ScopeAllocator scope;
    Vec3* positions = ScopeArray<Vec3>(scope, v);
    uint32_t* indices = ScopeArray<uint32_t>(scope, 3 * t);
    int32_t* tags = CopyTags(scope, src.triangleTags, t);
    AttributeBlocks<double> attributes;
    if (!positions || !indices || !tags || !ConvertAttributes(scope, src, t, attributes)) return false;

    for (size_t i = 0; i < v; ++i) {
        positions[i].x = static_cast<double>(src.positions[3 * i]);
        positions[i].y = static_cast<double>(src.positions[3 * i + 1]);
        positions[i].z = static_cast<double>(src.positions[3 * i + 2]);
    }
    CopyBytes(indices, src.indices, sizeof(uint32_t) * 3 * t);

    FreeBlock(dst.positions);
    FreeBlock(dst.indices);
    // The working copy owns its tag block, so an earlier one is freed here
    // (only the host's descriptor keeps its own tag block).
    FreeBlock(dst.triangleTags);
    dst.vertexCount = vertexCount;
    dst.positions = positions;
    dst.triangleCount = triangleCount;
    dst.indices = indices;
    dst.triangleTags = tags;
    KeepBlock(scope, positions);
    KeepBlock(scope, indices);
    KeepBlock(scope, tags);
    CommitAttributes(scope, dst, attributes);
    return true;
}

bool MeshDataToMeshDesc(HostMeshDesc& dst, const MeshData& src) {
    const size_t v = src.vertexCount, t = src.triangleCount;

    ScopeAllocator scope;
    float* positions = ScopeArray<float>(scope, 3 * v);
    uint32_t* indices = ScopeArray<uint32_t>(scope, 3 * t);
    int32_t* tags = CopyTags(scope, src.triangleTags, t);
    // Only the first k·T values of each attribute go back, T being the new count.
    AttributeBlocks<float> attributes;
    if (!positions || !indices || !tags || !ConvertAttributes(scope, src, t, attributes)) return false;

    for (size_t i = 0; i < v; ++i) {
        positions[3 * i] = static_cast<float>(src.positions[i].x);
        positions[3 * i + 1] = static_cast<float>(src.positions[i].y);
        positions[3 * i + 2] = static_cast<float>(src.positions[i].z);
    }
    CopyBytes(indices, src.indices, sizeof(uint32_t) * 3 * t);

    FreeBlock(dst.positions);
    FreeBlock(dst.indices);
    dst.vertexCount = src.vertexCount;
    dst.positions = positions;
    dst.triangleCount = src.triangleCount;
    dst.indices = indices;
    // The tag block the host passed in stays the host's: it is replaced, not freed.
    dst.triangleTags = tags;
    KeepBlock(scope, positions);
    KeepBlock(scope, indices);
    KeepBlock(scope, tags);
    CommitAttributes(scope, dst, attributes);
    return true;
}

void ReleaseMeshData(MeshData& mesh) {
    FreeBlock(mesh.positions);
    FreeBlock(mesh.indices);
    FreeBlock(mesh.triangleTags);
    FreeBlock(mesh.normals);
    FreeBlock(mesh.uv);
    FreeBlock(mesh.uv2);
    FreeBlock(mesh.colors);
    mesh.positions = nullptr;
    mesh.indices = nullptr;
    mesh.triangleTags = nullptr;
    mesh.normals = nullptr;
    mesh.uv = nullptr;
    mesh.uv2 = nullptr;
    mesh.colors = nullptr;
}

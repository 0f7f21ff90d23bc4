#include "cleanup/cleanup_mesh.h"

#include <cstring>

#include "cleanup/face_normals.h"
#include "cleanup/non_manifold_fixer.h"
#include "cleanup/remove_degenerates.h"
#include "cleanup/truly_degenerate.h"
#include "cleanup/weld_vertices.h"
#include "foundation/allocation.h"

namespace {

// The map of T input triangles before any is moved: sources[i] = i, in a
// block of at least one entry. False when the heap refuses.
bool StartSourceMap(uint32_t T, SourceMap& map) {
    map.sources = AllocArray<uint32_t>(T > 0 ? T : 1);
    map.removed = nullptr;
    if (map.sources == nullptr) return false;
    for (uint32_t i = 0; i < T; ++i) map.sources[i] = i;
    return true;
}

// Replaces values by a new block holding, for each of the first `count`
// output triangles, the `width` values of its source triangle. Null values
// stay null; false (values unchanged) when the heap refuses.
template <typename Value>
bool ReplaceBySource(Value*& values, uint32_t width, const uint32_t* sources, uint32_t count) {
    if (!values) return true;
    Value* gathered = AllocArray<Value>(static_cast<size_t>(width) * count);
    if (gathered == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(gathered + width * static_cast<size_t>(i), values + width * static_cast<size_t>(sources[i]),
                    sizeof(Value) * width);
    FreeBlock(values);
    values = gathered;
    return true;
}

bool MissingArrays(uint32_t vertexCount, const void* positions, uint32_t triangleCount, const void* indices) {
    return (!positions && vertexCount > 0) || (!indices && triangleCount > 0);
}

// The faithful rule for which triangles are degenerate.
bool RemoveCleanupDegenerates(MeshData& mesh, SourceMap& map, uint64_t* loneVertices) {
    return RemoveDegenerates(mesh, &map, kCleanupDegenerateLimits, loneVertices);
}

// The weld always uses face normals of its own: host normals, when present,
// are per corner and stay untouched with the other attributes. The normals
// are freed before the later stages, which do not need them.
bool WeldByFaceNormals(MeshData& mesh, bool keepHostVertices, uint64_t** loneVertices) {
    Vec3* faceNormals = ComputeFaceNormals(mesh);
    const bool ok = faceNormals != nullptr && WeldVertices(mesh, faceNormals, keepHostVertices, loneVertices);
    FreeBlock(faceNormals);
    return ok;
}

// Weld, degenerates, non-manifold fixer; false at the first step the heap
// refuses. removeDegenerates is the rule for which triangles are degenerate.
//
// A second degenerate pass after the fixer would find nothing: the first
// leaves no repeated index and every vertex used, and the fixer only renames
// corners to copies placed exactly on their vertices, one name for all
// corners of a vertex in a triangle, each copy used by its fan (so no area
// changes either). So the second pass is not run
// (tests/cleanup/cleanup_mesh_test.cpp runs it on generated and real meshes
// to show it).
bool RunPipeline(MeshData& mesh, SourceMap& map, bool keepHostVertices,
                 bool (*removeDegenerates)(MeshData&, SourceMap&, uint64_t*), uint64_t** loneVertices) {
    return WeldByFaceNormals(mesh, keepHostVertices, loneVertices) &&
           removeDegenerates(mesh, map, loneVertices != nullptr ? *loneVertices : nullptr) &&
           FixNonManifold(mesh, loneVertices);
}

}  // namespace

bool CleanupMesh(MeshData& mesh, SourceMap& map, bool keepHostVertices, bool keepThinTriangles,
                 uint64_t** loneVertices) {
    if (loneVertices != nullptr) *loneVertices = nullptr;
    const uint32_t T = mesh.triangleCount;
    if (!StartSourceMap(T, map)) {
        mesh.vertexCount = mesh.triangleCount = 0;
        return false;
    }
    // Missing arrays with non-zero counts are taken as an empty mesh: every
    // input triangle is removed.
    if (MissingArrays(mesh.vertexCount, mesh.positions, T, mesh.indices)) {
        mesh.vertexCount = 0;
        mesh.triangleCount = 0;
        if (T > 0) map.removed = map.sources;
        return true;
    }

    if (RunPipeline(mesh, map, keepHostVertices, keepThinTriangles ? RemoveTrulyDegenerates : RemoveCleanupDegenerates,
                    loneVertices))
        return true;
    // What a refused step left behind is no mesh: none is handed on.
    if (loneVertices != nullptr) {
        FreeBlock(*loneVertices);
        *loneVertices = nullptr;
    }
    FreeBlock(map.sources);
    map.sources = map.removed = nullptr;
    mesh.vertexCount = mesh.triangleCount = 0;
    return false;
}

bool CleanupGeometry(HostMeshDesc& desc, SourceMap& map) {
    map.sources = nullptr;
    MeshData local;
    std::memset(&local, 0, sizeof local);
    SourceMap cleaned = {nullptr, nullptr};
    bool ok = MeshDescToMeshData(local, desc);
    if (ok && MissingArrays(desc.vertexCount, desc.positions, desc.triangleCount, desc.indices)) {
        // The working copy is empty, but the map still names every input
        // triangle, all of them removed.
        ok = StartSourceMap(desc.triangleCount, cleaned);
        if (ok && desc.triangleCount > 0) cleaned.removed = cleaned.sources;
    } else if (ok) {
        ok = CleanupMesh(local, cleaned);
    }

    // Tags and attributes follow their triangles: output triangle i takes
    // those of its source triangle.
    const uint32_t count = local.triangleCount;
    ok = ok && ReplaceBySource(local.triangleTags, 1, cleaned.sources, count) &&
         ReplaceBySource(local.normals, 9, cleaned.sources, count) &&
         ReplaceBySource(local.uv, 6, cleaned.sources, count) &&
         ReplaceBySource(local.uv2, 6, cleaned.sources, count) &&
         ReplaceBySource(local.colors, 12, cleaned.sources, count) && MeshDataToMeshDesc(desc, local);
    ReleaseMeshData(local);
    if (!ok) {
        FreeBlock(cleaned.sources);
        return false;
    }
    map.sources = cleaned.sources;
    // Written only when a triangle was removed.
    if (cleaned.removed) map.removed = cleaned.removed;
    return true;
}

#include "cleanup/cleanup_mesh.h"

#include <cstdlib>
#include <cstring>

#include "cleanup/face_normals.h"
#include "cleanup/non_manifold_fixer.h"
#include "cleanup/remove_degenerates.h"
#include "cleanup/weld_vertices.h"

namespace {

const double kAreaThreshold = 1e-10;
const double kEdgeThreshold = 1e-6;
const double kAngleThreshold = 0.001;

void RemoveDegeneratesOf(MeshData& mesh, SourceMap& map) {
    RemoveDegenerates(mesh.vertexCount, mesh.positions, mesh.triangleCount, mesh.indices, kAreaThreshold,
                      kEdgeThreshold, kAngleThreshold, &mesh.vertexCount, &mesh.triangleCount, &map);
}

// A new block holding, for each of the first `count` output triangles, the
// `width` values of its source triangle.
template <typename Value>
Value* GatherBySource(const Value* values, uint32_t width, const uint32_t* sources, uint32_t count) {
    Value* gathered = static_cast<Value*>(std::malloc(sizeof(Value) * width * (count > 0 ? count : 1)));
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(gathered + width * i, values + width * static_cast<size_t>(sources[i]), sizeof(Value) * width);
    return gathered;
}

template <typename Value>
void ReplaceBySource(Value*& values, uint32_t width, const uint32_t* sources, uint32_t count) {
    if (!values) return;
    Value* gathered = GatherBySource(values, width, sources, count);
    std::free(values);
    values = gathered;
}

}  // namespace

void CleanupMesh(MeshData& mesh, SourceMap& map) {
    // Missing arrays with non-zero counts are taken as an empty mesh.
    if ((!mesh.positions && mesh.vertexCount > 0) || (!mesh.indices && mesh.triangleCount > 0)) {
        mesh.vertexCount = 0;
        mesh.triangleCount = 0;
    }
    const uint32_t T = mesh.triangleCount;

    // The weld always uses face normals of its own: host normals, when
    // present, are per corner and stay untouched with the other attributes.
    Vec3* faceNormals = ComputeFaceNormals(mesh);

    map.sources = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (T > 0 ? T : 1)));
    for (uint32_t i = 0; i < T; ++i) map.sources[i] = i;

    WeldVertices(mesh, faceNormals);
    RemoveDegeneratesOf(mesh, map);
    FixNonManifold(mesh.vertexCount, mesh.positions, mesh.triangleCount, mesh.indices);
    RemoveDegeneratesOf(mesh, map);

    std::free(faceNormals);
}

void CleanupGeometry(HostMeshDesc& desc, SourceMap& map) {
    MeshData local;
    std::memset(&local, 0, sizeof local);
    MeshDescToMeshData(local, desc);
    CleanupMesh(local, map);

    // Tags and attributes follow their triangles: output triangle i takes
    // those of its source triangle.
    const uint32_t count = local.triangleCount;
    ReplaceBySource(local.triangleTags, 1, map.sources, count);
    ReplaceBySource(local.normals, 9, map.sources, count);
    ReplaceBySource(local.uv, 6, map.sources, count);
    ReplaceBySource(local.uv2, 6, map.sources, count);
    ReplaceBySource(local.colors, 12, map.sources, count);

    MeshDataToMeshDesc(desc, local);
    ReleaseMeshData(local);
}

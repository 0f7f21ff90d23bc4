// The cleanup export.
#include "api/host_records_copy.h"
#include "cleanup/cleanup_mesh.h"

extern "C" BREVANE_API void BREVANE_CALL Brevane_CleanupGeometry(MeshDesc* desc, TriangleSourceMap* map) {
    HostMeshDesc mesh = FromMeshDesc(*desc);
    SourceMap sources = {nullptr, nullptr};
    if (!CleanupGeometry(mesh, sources)) {
        // desc is untouched; only the map says that the call failed.
        map->sources = nullptr;
        return;
    }
    CopyToMeshDesc(mesh, *desc);
    map->sources = sources.sources;
    // Written only when a triangle was removed.
    if (sources.removed) map->removed = sources.removed;
}

// The creation pipeline behind Brevane_CreateProgressiveMesh.
#include "progressive/create_progressive_mesh.h"

#include <cstdlib>
#include <cstring>

#include "cleanup/cleanup_mesh.h"
#include "foundation/allocation.h"
#include "progressive/simplify.h"
#include "trimap/build_trimap.h"

ProgressiveMesh* BuildProgressiveMesh(MeshData& mesh, const CreationOptions& options) {
    SourceMap map;
    std::memset(&map, 0, sizeof map);
    CleanupMesh(mesh, map, options.keepHostConnectivity);

    TriMap* t = NewRecord<TriMap>();
    InitTriMap(*t);
    // The cleaned mesh meets the build's contract; were it refused, the
    // TriMap stays empty and the object simply has no collapses.
    BuildTriMap(*t, mesh.vertexCount, mesh.positions, mesh.triangleCount, mesh.indices);
    WedgeTable* wedges = BuildWedgeTable(mesh, *t, map.sources);
    // The TriMap and the wedges hold all that is read from here on.
    std::free(map.sources); // map.removed points into it
    ReleaseMeshData(mesh);

    ProgressiveMesh* pm = NewRecord<ProgressiveMesh>();
    InitProgressiveMesh(*pm, t, wedges);
    if (!Simplify(*pm, options.simplify)) {
        DestroyProgressiveMesh(pm);
        return nullptr;
    }
    return pm;
}

ProgressiveMesh* CreateProgressiveMesh(const HostMeshDesc& desc, const CreationOptions& options) {
    MeshData local;
    std::memset(&local, 0, sizeof local);
    MeshDescToMeshData(local, desc);
    ProgressiveMesh* pm = BuildProgressiveMesh(local, options);
    ReleaseMeshData(local);
    return pm;
}

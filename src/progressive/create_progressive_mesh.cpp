// The creation pipeline behind Brevane_CreateProgressiveMesh.
#include "progressive/create_progressive_mesh.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "cleanup/cleanup_mesh.h"
#include "progressive/simplify.h"
#include "trimap/build_trimap.h"

ProgressiveMesh* BuildProgressiveMesh(MeshData& m) {
    TriangleSourceMap map;
    std::memset(&map, 0, sizeof map);
    CleanupMesh(m, map);

    TriMap* t = new TriMap;
    InitTriMap(*t, m.vertexCount, m.triangleCount);
    // The cleaned mesh meets the build's contract; were it refused, the
    // TriMap stays empty and the object simply has no collapses.
    BuildTriMap(*t, m.vertexCount, m.positions, m.triangleCount, m.indices);
    TrimTriMap(*t); // nothing adds elements later: free the unused reserve
    VertexIndex* vi = BuildVertexIndex(m, *t, map.sources);

    ProgressiveMesh* pm = new ProgressiveMesh;
    InitProgressiveMesh(*pm, t, vi);
    Simplify(*pm);
    std::free(map.sources); // map.removed points into it
    return pm;
}

extern "C" BREVANE_API ProgressiveMesh* BREVANE_CALL Brevane_CreateProgressiveMesh(const MeshDesc* desc) {
    MeshData local;
    std::memset(&local, 0, sizeof local);
    MeshDescToMeshData(local, *desc);
    ProgressiveMesh* pm = BuildProgressiveMesh(local);
    ReleaseMeshData(local);
    return pm;
}

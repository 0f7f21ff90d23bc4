// The creation pipeline behind Brevane_CreateProgressiveMesh.
#include "progressive/create_progressive_mesh.h"

#include <cmath>
#include <cstring>

#include "cleanup/cleanup_mesh.h"
#include "foundation/allocation.h"
#include "progressive/progress_report.h"
#include "progressive/simplify.h"
#include "trimap/build_trimap.h"

namespace {

// The face count the simplification stops at (0: none), from the cleaned
// mesh's count.
uint32_t StopCount(const CreationOptions& options, const TriMap& t) {
    const double share = std::floor(options.stopRatio * double(t.faceCount));
    const uint32_t byRatio = share > 0 ? uint32_t(share) : 0u;
    return byRatio > options.stopTriangles ? byRatio : options.stopTriangles;
}

}  // namespace

ProgressiveMesh* BuildProgressiveMesh(MeshData& mesh, const CreationOptions& options) {
    SourceMap map;
    std::memset(&map, 0, sizeof map);
    ProgressReport* progress = options.progress;
    // What the weld learnt of the vertices alone spares the wedge table
    // their search.
    uint64_t* loneVertices = nullptr;
    if (!ReportStage(progress, CreationStage::kStarted) ||
        !CleanupMesh(mesh, map, options.keepHostConnectivity, options.keepThinTriangles, &loneVertices)) {
        ReleaseMeshData(mesh);
        return nullptr;
    }

    // A cancel from here on takes the same way out as a refused block.
    TriMap* t = ReportStage(progress, CreationStage::kCleaned) ? NewRecord<TriMap>() : nullptr;
    // The cleaned mesh meets the build's contract; were it refused, the
    // TriMap stays empty and the object simply has no collapses. Only a
    // block that cannot be had fails the creation.
    const bool built = t != nullptr && BuildTriMap(*t, mesh.vertexCount, mesh.positions, mesh.triangleCount,
                                                   mesh.indices) != TriMapBuild::kNoMemory;
    // A refused build leaves no vertices for the bits to name.
    const bool bitsName = t != nullptr && uint32_t(t->vertexCount) == mesh.vertexCount;
    WedgeTable* wedges = built ? BuildWedgeTable(mesh, *t, map.sources,
                                                     options.hardEdges ? WedgeNormalRule::kHostCreases
                                                                       : WedgeNormalRule::kSummed,
                                                     bitsName ? loneVertices : nullptr)
                                   : nullptr;
    // The TriMap and the wedges hold all that is read from here on.
    FreeBlock(loneVertices);
    FreeBlock(map.sources); // map.removed points into it
    ReleaseMeshData(mesh);

    ProgressiveMesh* pm =
        wedges && ReportStage(progress, CreationStage::kWedgesBuilt) ? NewRecord<ProgressiveMesh>() : nullptr;
    if (!pm) {
        DestroyWedgeTable(wedges);
        if (t) DestroyTriMap(*t);
        DeleteRecord(t);
        return nullptr;
    }
    if (!InitProgressiveMesh(*pm, t, wedges) || !Simplify(*pm, options.simplify, progress, StopCount(options, *t)) ||
        !ReportStage(progress, CreationStage::kSimplified)) {
        DestroyProgressiveMesh(pm);
        return nullptr;
    }
    return pm;
}

ProgressiveMesh* CreateProgressiveMesh(const HostMeshDesc& desc, const CreationOptions& options) {
    MeshData local;
    std::memset(&local, 0, sizeof local);
    ProgressiveMesh* pm = MeshDescToMeshData(local, desc) ? BuildProgressiveMesh(local, options) : nullptr;
    ReleaseMeshData(local);
    return pm;
}

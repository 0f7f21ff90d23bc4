// The progressive-mesh exports: creation, destruction, levels of detail and
// the segmentation lift. A call whose blocks cannot all be had hands out
// none of them: creation then returns null, and the level exports write a
// triangle count of 0 and null arrays.
#include "api/host_records_copy.h"
#include "foundation/allocation.h"
#include "progressive/create_progressive_mesh.h"
#include "progressive/lod_extraction.h"
#include "progressive/progressive_mesh.h"
#include "progressive/segmentation_lift.h"

extern "C" BREVANE_API ProgressiveMesh* BREVANE_CALL Brevane_CreateProgressiveMesh(const MeshDesc* desc) {
    const HostMeshDesc mesh = FromMeshDesc(*desc);
    // Counts whose blocks no size_t can measure are refused before anything is read.
    if (!HostMeshFits(mesh)) return nullptr;
    return CreateProgressiveMesh(mesh);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_DestroyProgressiveMesh(ProgressiveMesh* mesh) {
    DestroyProgressiveMesh(mesh);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_PMGenerateGeometry(ProgressiveMesh* mesh, MeshDesc* out) {
    HostMeshDesc geometry;
    GenerateGeometry(*mesh, geometry);
    CopyToMeshDesc(geometry, *out);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_PMUpdateTrianglesWithSourceInfo(ProgressiveMesh* mesh,
                                                                                 uint32_t target, MeshDesc* out,
                                                                                 uint32_t** source) {
    LevelTriangles level;
    UpdateTriangles(*mesh, target, level);
    out->triangleCount = level.triangleCount;
    out->indices = level.indices;
    out->triangleTags = level.triangleTags;
    *source = level.sourceFaces;
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_PMUpdateTriangles(ProgressiveMesh* mesh, uint32_t target,
                                                                   MeshDesc* out) {
    LevelTriangles level;
    UpdateTriangles(*mesh, target, level);
    out->triangleCount = level.triangleCount;
    out->indices = level.indices;
    out->triangleTags = level.triangleTags;
    FreeBlock(level.sourceFaces);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_LiftSegmentationFromLod(ProgressiveMesh* mesh, int32_t* labels) {
    LiftSegmentationFromLod(*mesh, labels);
}

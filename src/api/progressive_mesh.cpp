// The progressive-mesh exports: creation, destruction, levels of detail and
// the segmentation lift.
#include <cstdlib>

#include "api/host_records_copy.h"
#include "progressive/create_progressive_mesh.h"
#include "progressive/lod_extraction.h"
#include "progressive/progressive_mesh.h"
#include "progressive/segmentation_lift.h"

extern "C" BREVANE_API ProgressiveMesh* BREVANE_CALL Brevane_CreateProgressiveMesh(const MeshDesc* desc) {
    return CreateProgressiveMesh(FromMeshDesc(*desc));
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
    std::free(level.sourceFaces);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_LiftSegmentationFromLod(ProgressiveMesh* mesh, int32_t* labels) {
    LiftSegmentationFromLod(*mesh, labels);
}

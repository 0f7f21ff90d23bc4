// The progressive-mesh exports: creation, destruction, levels of detail and
// the segmentation lift. A call whose blocks cannot all be had hands out
// none of them: creation then returns null, and the level exports write a
// triangle count of 0 and null arrays.
#include <cmath>
#include <cstddef>

#include "api/host_records_copy.h"
#include "foundation/allocation.h"
#include "progressive/create_progressive_mesh.h"
#include "progressive/lod_extraction.h"
#include "progressive/progress_report.h"
#include "progressive/progressive_mesh.h"
#include "progressive/segmentation_lift.h"
#include "progressive/tip_distance.h"

namespace {

constexpr uint32_t kKnownFlags =
    BREVANE_KEEP_HOST_CONNECTIVITY | BREVANE_QUADRIC_MEMORY | BREVANE_EXACT_ATTRIBUTES | BREVANE_SOFT_SEAMS |
    BREVANE_HARD_EDGES | BREVANE_KEEP_THIN_TRIANGLES;

// Whether the record covers a field whole: its offset plus its size.
bool Covers(const BrevaneOptions& options, size_t offset, size_t size) { return offset + size <= options.size; }

// The host's callback, called through the library's plain function pointer.
struct HostProgress {
    BrevaneProgress callback;
    void* context;
};

int CallHost(void* host, double fraction) {
    const HostProgress& h = *static_cast<const HostProgress*>(host);
    return h.callback(h.context, fraction);
}

// The creation options of a host's record; false for a record the header
// says is refused (too short to hold flags, an unknown flag, a weight that is
// negative or not finite, a stop ratio outside [0, 1]). A callback in the
// record is kept in host.
bool ReadOptions(const BrevaneOptions& given, CreationOptions& options, HostProgress& host) {
    options = CreationOptions{};
    host = HostProgress{};
    if (Covers(given, offsetof(BrevaneOptions, progress), sizeof given.progress)) host.callback = given.progress;
    if (Covers(given, offsetof(BrevaneOptions, progressContext), sizeof given.progressContext))
        host.context = given.progressContext;
    if (!Covers(given, offsetof(BrevaneOptions, flags), sizeof given.flags)) return false;
    const uint32_t flags = given.flags;
    if ((flags & ~kKnownFlags) != 0) return false;
    const float weight =
        Covers(given, offsetof(BrevaneOptions, memoryWeight), sizeof given.memoryWeight) ? given.memoryWeight : 1.0f;
    if ((flags & BREVANE_QUADRIC_MEMORY) != 0) {
        if (!(weight >= 0.0f) || std::isinf(weight)) return false;
        options.simplify.memoryWeight = weight;
        options.simplify.tipWeight = weight > 0.0f ? kTipWeight : 0.0;
    }
    if (Covers(given, offsetof(BrevaneOptions, stopTriangles), sizeof given.stopTriangles))
        options.stopTriangles = given.stopTriangles;
    if (Covers(given, offsetof(BrevaneOptions, stopRatio), sizeof given.stopRatio)) {
        const float ratio = given.stopRatio;
        if (!(ratio >= 0.0f && ratio <= 1.0f)) return false;
        options.stopRatio = ratio;
    }
    options.keepHostConnectivity = (flags & BREVANE_KEEP_HOST_CONNECTIVITY) != 0;
    options.keepThinTriangles = (flags & BREVANE_KEEP_THIN_TRIANGLES) != 0;
    options.hardEdges = (flags & BREVANE_HARD_EDGES) != 0;
    options.simplify.exactAttributes = (flags & BREVANE_EXACT_ATTRIBUTES) != 0;
    options.simplify.softSeams = (flags & BREVANE_SOFT_SEAMS) != 0;
    return true;
}

}  // namespace

extern "C" BREVANE_API ProgressiveMesh* BREVANE_CALL Brevane_CreateProgressiveMesh(const MeshDesc* desc) {
    const HostMeshDesc mesh = FromMeshDesc(*desc);
    // Counts whose blocks no size_t can measure are refused before anything is read.
    if (!HostMeshFits(mesh)) return nullptr;
    return CreateProgressiveMesh(mesh, CreationOptions{});
}

extern "C" BREVANE_API ProgressiveMesh* BREVANE_CALL
Brevane_CreateProgressiveMeshWithOptions(const MeshDesc* desc, const BrevaneOptions* options) {
    CreationOptions creation = {};
    HostProgress host = {};
    if (options != nullptr && !ReadOptions(*options, creation, host)) return nullptr;
    ProgressReport progress = {CallHost, &host, 0.0, false};
    if (host.callback != nullptr) creation.progress = &progress;
    const HostMeshDesc mesh = FromMeshDesc(*desc);
    if (!HostMeshFits(mesh)) return nullptr;
    return CreateProgressiveMesh(mesh, creation);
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
    uint32_t* sources = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(mesh, target, out, &sources);
    FreeBlock(sources);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_LiftSegmentationFromLod(ProgressiveMesh* mesh, int32_t* labels) {
    LiftSegmentationFromLod(*mesh, labels);
}

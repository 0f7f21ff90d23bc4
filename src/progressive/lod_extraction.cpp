// Level-of-detail extraction: the full-detail vertex arrays of a progressive
// mesh and the triangle list of any level.
#include "progressive/lod_extraction.h"

#include <cstdlib>
#include <cstring>

#include "foundation/assertions.h"

void ApplyNextCollapse(ProgressiveMesh& pm) {
    BREVANE_ASSERT(pm.collapsesApplied >= 0 && pm.collapsesApplied < pm.collapses.count);
    ApplyCollapse(*pm.triMap, *pm.wedges, pm.collapses.storage[pm.collapsesApplied]);
    pm.collapsesApplied += 1;
}

void UndoLastCollapse(ProgressiveMesh& pm) {
    BREVANE_ASSERT(pm.collapsesApplied > 0 && pm.collapsesApplied <= pm.collapses.count);
    UndoCollapse(*pm.triMap, *pm.wedges, pm.collapses.storage[pm.collapsesApplied - 1], pm.savedWedges);
    pm.collapsesApplied -= 1;
}

void MoveToTarget(ProgressiveMesh& pm, uint32_t target) {
    const TriMap& m = *pm.triMap;
    const uint32_t recordCount = static_cast<uint32_t>(pm.collapses.count);
    // Forward first, then back: a collapse removes one or two faces, so the
    // forward run can pass the target by one and the backward run returns.
    while (static_cast<uint32_t>(m.liveFaceCount) > target && static_cast<uint32_t>(pm.collapsesApplied) < recordCount)
        ApplyNextCollapse(pm);
    while (static_cast<uint32_t>(m.liveFaceCount) < target && pm.collapsesApplied > 0) UndoLastCollapse(pm);
}

// A scan of the live bits meets the faces in ascending order.
void SortedLiveFaces(const TriMap& m, uint32_t* faces) {
    uint32_t n = 0;
    const size_t words = BitWords(static_cast<size_t>(m.faceCount));
    for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = m.liveFaces[w]; bits != 0; bits &= bits - 1)
            faces[n++] = static_cast<uint32_t>(64 * w) + static_cast<uint32_t>(LowestBit(bits));
}

void UpdateTriangles(ProgressiveMesh& pm, uint32_t target, LevelTriangles& level) {
    MoveToTarget(pm, target);
    const TriMap& m = *pm.triMap;
    const WedgeTable& wedges = *pm.wedges;
    const uint32_t f = static_cast<uint32_t>(m.liveFaceCount);
    level.triangleCount = f;
    level.indices = static_cast<uint32_t*>(std::malloc(12 * static_cast<size_t>(f)));
    level.triangleTags = wedges.faceTags ? static_cast<int32_t*>(std::malloc(4 * static_cast<size_t>(f))) : nullptr;
    uint32_t* faces = static_cast<uint32_t*>(std::malloc(4 * static_cast<size_t>(f)));
    level.sourceFaces = faces;
    SortedLiveFaces(m, faces);
    for (uint32_t j = 0; j < f; ++j) {
        const int32_t h = FaceSlot(m, static_cast<int32_t>(faces[j]));
        level.indices[3 * j] = static_cast<uint32_t>(wedges.wedgeOf[h]);
        level.indices[3 * j + 1] = static_cast<uint32_t>(wedges.wedgeOf[Next(m, h)]);
        level.indices[3 * j + 2] = static_cast<uint32_t>(wedges.wedgeOf[Prev(m, h)]);
    }
    if (wedges.faceTags)
        for (uint32_t j = 0; j < f; ++j) level.triangleTags[j] = wedges.faceTags[faces[j]];
}

// Each double rounded to the nearest float.
static float* CopyToFloats(const double* values, size_t count) {
    if (!values) return nullptr;
    float* out = static_cast<float*>(std::malloc(sizeof(float) * count));
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(values[i]);
    return out;
}

void GenerateGeometry(ProgressiveMesh& pm, HostMeshDesc& out) {
    while (pm.collapsesApplied > 0) UndoLastCollapse(pm);
    const TriMap& m = *pm.triMap;
    const WedgeTable& wedges = *pm.wedges;
    const uint32_t f = static_cast<uint32_t>(m.liveFaceCount);
    const uint32_t w = wedges.wedgeCount;
    out.vertexCount = w;
    out.positions = static_cast<float*>(std::malloc(12 * static_cast<size_t>(w)));
    for (uint32_t i = 0; i < w; ++i) {
        const Vec3& p = m.positions[wedges.wedgeVertex[i]];
        out.positions[3 * i] = static_cast<float>(p.x);
        out.positions[3 * i + 1] = static_cast<float>(p.y);
        out.positions[3 * i + 2] = static_cast<float>(p.z);
    }
    out.normals = CopyToFloats(wedges.wedgeNormals, 3 * static_cast<size_t>(w));
    out.uv = CopyToFloats(wedges.wedgeUv, 2 * static_cast<size_t>(w));
    out.uv2 = CopyToFloats(wedges.wedgeUv2, 2 * static_cast<size_t>(w));
    out.colors = CopyToFloats(wedges.wedgeColors, 4 * static_cast<size_t>(w));
    // At full detail the update moves nothing.
    LevelTriangles level;
    UpdateTriangles(pm, f, level);
    out.triangleCount = level.triangleCount;
    out.indices = level.indices;
    out.triangleTags = level.triangleTags;
    std::free(level.sourceFaces);
}

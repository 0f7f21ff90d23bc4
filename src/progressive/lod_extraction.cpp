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
    const LiveList& faces = pm.triMap->faceList;
    const uint32_t recordCount = static_cast<uint32_t>(pm.collapses.count);
    // Forward first, then back: a collapse removes one or two faces, so the
    // forward run can pass the target by one and the backward run returns.
    while (static_cast<uint32_t>(faces.count) > target && static_cast<uint32_t>(pm.collapsesApplied) < recordCount)
        ApplyNextCollapse(pm);
    while (static_cast<uint32_t>(faces.count) < target && pm.collapsesApplied > 0) UndoLastCollapse(pm);
}

// Face indices are distinct and below the face slot count, so a radix sort
// gives exactly the ascending order a comparison sort would, in time linear in
// the number of faces written rather than n log n.
static void SortFaceIndices(uint32_t* faces, uint32_t count, uint32_t bound) {
    if (count < 2) return;
    const int kBits = 11;
    const uint32_t kBuckets = 1u << kBits;
    uint32_t* buffer = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * count));
    uint32_t* counts = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * kBuckets));
    uint32_t* from = faces;
    uint32_t* to = buffer;
    for (int shift = 0; shift < 32 && (bound >> shift) > 0; shift += kBits) {
        std::memset(counts, 0, sizeof(uint32_t) * kBuckets);
        for (uint32_t i = 0; i < count; ++i) counts[(from[i] >> shift) & (kBuckets - 1)] += 1;
        uint32_t sum = 0;
        for (uint32_t b = 0; b < kBuckets; ++b) {
            uint32_t c = counts[b];
            counts[b] = sum;
            sum += c;
        }
        for (uint32_t i = 0; i < count; ++i) to[counts[(from[i] >> shift) & (kBuckets - 1)]++] = from[i];
        uint32_t* t = from;
        from = to;
        to = t;
    }
    if (from != faces) std::memcpy(faces, from, sizeof(uint32_t) * count);
    std::free(counts);
    std::free(buffer);
}

void SortedLiveFaces(const TriMap& m, uint32_t* faces) {
    uint32_t n = 0;
    for (int32_t i = m.faceList.head; i != -1; i = m.faceList.links.storage[i].next)
        faces[n++] = static_cast<uint32_t>(i);
    SortFaceIndices(faces, n, static_cast<uint32_t>(m.faceSlots.count));
}

void UpdateTriangles(ProgressiveMesh& pm, uint32_t target, LevelTriangles& level) {
    MoveToTarget(pm, target);
    const TriMap& m = *pm.triMap;
    const WedgeTable& wedges = *pm.wedges;
    const uint32_t f = static_cast<uint32_t>(m.faceList.count);
    level.triangleCount = f;
    level.indices = static_cast<uint32_t*>(std::malloc(12 * static_cast<size_t>(f)));
    level.triangleTags = wedges.faceTags ? static_cast<int32_t*>(std::malloc(4 * static_cast<size_t>(f))) : nullptr;
    uint32_t* faces = static_cast<uint32_t*>(std::malloc(4 * static_cast<size_t>(f)));
    level.sourceFaces = faces;
    SortedLiveFaces(m, faces);
    for (uint32_t j = 0; j < f; ++j) {
        const HalfEdge* h = m.faceSlots.storage[faces[j]];
        level.indices[3 * j] = static_cast<uint32_t>(wedges.wedgeOf[HalfEdgeIndex(m, h)]);
        level.indices[3 * j + 1] = static_cast<uint32_t>(wedges.wedgeOf[HalfEdgeIndex(m, h->next)]);
        level.indices[3 * j + 2] = static_cast<uint32_t>(wedges.wedgeOf[HalfEdgeIndex(m, h->prev)]);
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
    const uint32_t f = static_cast<uint32_t>(m.faceList.count);
    const uint32_t w = wedges.wedgeCount;
    out.vertexCount = w;
    out.positions = static_cast<float*>(std::malloc(12 * static_cast<size_t>(w)));
    for (uint32_t i = 0; i < w; ++i) {
        const Vec3& p = m.positions.storage[wedges.wedgeVertex[i]];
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

// Level-of-detail extraction: the full-detail vertex arrays of a progressive
// mesh and the triangle list of any level.
#include "progressive/lod_extraction.h"

#include <cstring>

#include "foundation/assertions.h"
#include "foundation/scope_allocator.h"
#include "trimap/part_removal.h"

// The counter splits the record list in two: records below it are in force on the map and the rest
// are pending, so the next one to apply sits at that very index.
void ApplyNextCollapse(ProgressiveMesh& pm) {
    BREVANE_ASSERT(pm.collapsesApplied >= 0 && pm.collapsesApplied < pm.collapses.count);
    const CollapseRecord& r = pm.collapses.storage[pm.collapsesApplied];
    // Both kinds of record share one list and one counter. A part removal is handed the saved
    // wedges already here, an edge collapse only when it is undone.
    if (IsPartRemoval(r))
        ApplyPartRemoval(*pm.triMap, r, pm.savedWedges);
    else
        ApplyCollapse(*pm.triMap, *pm.wedges, r);
    pm.collapsesApplied += 1;
}

// Goes back strictly in reverse, since a record fits only the mesh left by the records before it.
// With 5 applied, the record at index 4 is undone and the counter becomes 4.
void UndoLastCollapse(ProgressiveMesh& pm) {
    BREVANE_ASSERT(pm.collapsesApplied > 0 && pm.collapsesApplied <= pm.collapses.count);
    const CollapseRecord& r = pm.collapses.storage[pm.collapsesApplied - 1];
    if (IsPartRemoval(r))
        UndoPartRemoval(*pm.triMap, r, pm.savedWedges);
    else
        UndoCollapse(*pm.triMap, *pm.wedges, r, pm.savedWedges);
    pm.collapsesApplied -= 1;
}

void MoveToTarget(ProgressiveMesh& pm, uint32_t target) {
    // A reference to the live map, so both loops see the face count change with each record. With
    // target 99, a collapse from 100 faces to 98 ends the first loop and one undo returns to 100.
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
    // Clearing the lowest set bit each turn visits only live faces: bit 3 of word 1 gives face 67.
    // The caller's array has room for just the live count, so the bits and that count must agree.
    for (size_t w = 0; w < words; ++w)
        for (uint64_t bits = m.liveFaces[w]; bits != 0; bits &= bits - 1)
            faces[n++] = static_cast<uint32_t>(64 * w) + static_cast<uint32_t>(LowestBit(bits));
}

bool UpdateTriangles(ProgressiveMesh& pm, uint32_t target, LevelTriangles& level) {
    MoveToTarget(pm, target);
    // Emptied before the first allocation, so a failed return leaves no stale pointers; the move
    // already made stays.
    std::memset(&level, 0, sizeof level);
    const TriMap& m = *pm.triMap;
    const WedgeTable& wedges = *pm.wedges;
    const uint32_t f = static_cast<uint32_t>(m.liveFaceCount);
    ScopeAllocator scope;
    uint32_t* indices = ScopeArray<uint32_t>(scope, 3 * static_cast<size_t>(f));
    int32_t* tags = wedges.faceTags ? ScopeArray<int32_t>(scope, f) : nullptr;
    uint32_t* faces = ScopeArray<uint32_t>(scope, f);
    // A null tags block is a failure only when the table has tags.
    if (!indices || !faces || (wedges.faceTags && !tags)) return false;
    SortedLiveFaces(m, faces);
    for (uint32_t j = 0; j < f; ++j) {
        const int32_t h = FaceSlot(m, static_cast<int32_t>(faces[j]));
        indices[3 * j] = static_cast<uint32_t>(wedges.wedgeOf[h]);
        indices[3 * j + 1] = static_cast<uint32_t>(wedges.wedgeOf[Next(m, h)]);
        indices[3 * j + 2] = static_cast<uint32_t>(wedges.wedgeOf[Prev(m, h)]);
    }
    // Triangle j is rarely face j on a coarse level, so tags are looked up by the full-detail face
    // index.
    if (tags)
        for (uint32_t j = 0; j < f; ++j) tags[j] = wedges.faceTags[faces[j]];
    // Nothing can fail from here on, so the blocks leave the scope, which would otherwise free
    // them on return.
    KeepBlock(scope, indices);
    KeepBlock(scope, tags);
    KeepBlock(scope, faces);
    level = LevelTriangles{f, indices, tags, faces};
    return true;
}

namespace {

// Each double rounded to the nearest float, into a block of the scope; null
// values give a null block. False when the block cannot be had.
bool CopyToFloats(ScopeAllocator& scope, const double* values, size_t count, float** out) {
    *out = nullptr;
    // A missing attribute counts as success, so the caller can tell it from a refused allocation.
    if (!values) return true;
    float* floats = ScopeArray<float>(scope, count);
    if (!floats) return false;
    for (size_t i = 0; i < count; ++i) floats[i] = static_cast<float>(values[i]);
    *out = floats;
    return true;
}

}  // namespace

bool GenerateGeometry(ProgressiveMesh& pm, HostMeshDesc& out) {
    while (pm.collapsesApplied > 0) UndoLastCollapse(pm);
    std::memset(&out, 0, sizeof out);
    const TriMap& m = *pm.triMap;
    const WedgeTable& wedges = *pm.wedges;
    // Read after the undos, so this is the full-detail count.
    const uint32_t f = static_cast<uint32_t>(m.liveFaceCount);
    const uint32_t w = wedges.wedgeCount;
    ScopeAllocator scope;
    // Built aside and copied to out only at the end, so a failure midway leaves out zeroed.
    HostMeshDesc g;
    std::memset(&g, 0, sizeof g);
    g.positions = ScopeArray<float>(scope, 3 * static_cast<size_t>(w));
    if (!g.positions || !CopyToFloats(scope, wedges.wedgeNormals, 3 * static_cast<size_t>(w), &g.normals) ||
        !CopyToFloats(scope, wedges.wedgeUv, 2 * static_cast<size_t>(w), &g.uv) ||
        !CopyToFloats(scope, wedges.wedgeUv2, 2 * static_cast<size_t>(w), &g.uv2) ||
        !CopyToFloats(scope, wedges.wedgeColors, 4 * static_cast<size_t>(w), &g.colors))
        return false;
    // A vertex with three wedges gives three output vertices at the same position.
    for (uint32_t i = 0; i < w; ++i) {
        const Vec3& p = m.positions[wedges.wedgeVertex[i]];
        g.positions[3 * i] = static_cast<float>(p.x);
        g.positions[3 * i + 1] = static_cast<float>(p.y);
        g.positions[3 * i + 2] = static_cast<float>(p.z);
    }
    // At full detail the update moves nothing.
    LevelTriangles level;
    if (!UpdateTriangles(pm, f, level)) return false;
    // The description has no place for the source faces, and UpdateTriangles has already released
    // them from its own scope, so they are freed here.
    FreeBlock(level.sourceFaces);
    g.vertexCount = w;
    g.triangleCount = level.triangleCount;
    g.indices = level.indices;
    g.triangleTags = level.triangleTags;
    KeepBlock(scope, g.positions);
    KeepBlock(scope, g.normals);
    KeepBlock(scope, g.uv);
    KeepBlock(scope, g.uv2);
    KeepBlock(scope, g.colors);
    out = g;
    return true;
}

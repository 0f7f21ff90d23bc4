// Moving a progressive mesh between levels of detail, and writing a level's
// triangles and the full-detail geometry.
#pragma once

#include <cstdint>

#include "host_records/host_records.h"
#include "progressive/progressive_mesh.h"

// Carries out the next recorded collapse (collapsesApplied must be below the
// record count; asserted in debug builds).
void ApplyNextCollapse(ProgressiveMesh& pm);
// Undoes the last applied collapse (collapsesApplied must be above 0;
// asserted in debug builds).
void UndoLastCollapse(ProgressiveMesh& pm);
// Moves to the coarsest level whose live face count is at least target, the
// coarsest level of all when none has that many, or full detail when target
// exceeds the full-detail count. Costs one apply or undo per record crossed.
void MoveToTarget(ProgressiveMesh& pm, uint32_t target);
// Puts the live face indices of the current level into faces (room for the
// live face count) in ascending order.
void SortedLiveFaces(const TriMap& m, uint32_t* faces);

// The triangles of one level, in new blocks of the library's heap.
struct LevelTriangles {
    uint32_t triangleCount;
    uint32_t* indices;      // 3 wedge indices per triangle, in ascending full-detail face order
    int32_t* triangleTags;  // per triangle; null when the wedge table has no face tags
    uint32_t* sourceFaces;  // per triangle: its full-detail face
};

// MoveToTarget, then the triangles of the level reached
// (Brevane_PMUpdateTriangles[WithSourceInfo]). The first corner of a triangle
// is the one of the half-edge in its face's slot, so a face may come out
// rotated after an undo, never reflected. False when a block cannot be had:
// level is then {0, null, null, null}, nothing kept, and the object stays at
// the level reached, valid for any later call.
bool UpdateTriangles(ProgressiveMesh& pm, uint32_t target, LevelTriangles& level);
// Moves to full detail and fills out with new blocks: one vertex per wedge
// (positions and the per-vertex attributes the wedge table has, others null)
// and the full-detail triangles with their tags (Brevane_PMGenerateGeometry).
// Nothing out held before is read or freed. False when a block cannot be
// had: every field of out is then 0 or null, nothing kept, and the object
// stays at full detail.
bool GenerateGeometry(ProgressiveMesh& pm, HostMeshDesc& out);

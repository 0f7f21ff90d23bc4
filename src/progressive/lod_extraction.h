// Moving a progressive mesh between levels of detail, and writing a level's
// triangles.
#pragma once

#include <cstdint>

#include "progressive/progressive_mesh.h"

// Carries out the next recorded collapse (collapsesApplied must be below the
// record count).
void ApplyNextCollapse(ProgressiveMesh& pm);
// Undoes the last applied collapse (collapsesApplied must be above 0).
void UndoLastCollapse(ProgressiveMesh& pm);
// Moves to the coarsest level whose live face count is at least target, the
// coarsest level of all when none has that many, or full detail when target
// exceeds the full-detail count. Costs one apply or undo per record crossed.
void MoveToTarget(ProgressiveMesh& pm, uint32_t target);
// Puts the live face indices of the current level into faces (room for the
// live face count) in ascending order.
void SortedLiveFaces(const TriMap& m, uint32_t* faces);

// The simplification loop: collapse the vertex whose cheapest admissible
// collapse costs least, record it, re-cost around the kept vertex, repeat.
#pragma once

#include "progressive/progressive_mesh.h"

// The whole run over a freshly set-up object. Leaves the TriMap at its
// coarsest level with collapsesApplied = collapses.count, and releases the
// simplification state.
void Simplify(ProgressiveMesh& pm);
// Everything before the loop: seam state, face records, and every live
// vertex costed and pushed in live-list order.
void StartSimplify(ProgressiveMesh& pm);
// One collapse; false when the heap is empty or its top has no admissible
// collapse.
bool CollapseStep(ProgressiveMesh& pm);
// After a collapse into V (its slot): V's face records, then the keys of V's
// neighbours, then V's own key.
void RecostAround(ProgressiveMesh& pm, HalfEdge** v);

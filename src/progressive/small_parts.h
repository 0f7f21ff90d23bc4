// The quality mode's last step, once no collapse passes any rule set: the
// separate parts that are left (lone triangles, closed tetrahedra, small
// panels) are taken out whole, the smallest area first, so that small
// budgets are reached. The part of largest area always stays.
#pragma once

#include "progressive/progressive_mesh.h"

// Appends one part-removal record per part taken out and applies it, until
// at most stopTriangles are left (0: no stop). False when a block cannot be
// had; the records appended until then are valid.
bool RemoveSmallParts(ProgressiveMesh& pm, uint32_t stopTriangles);

// CollapseRecord: one half-edge collapse (U, the tail of `edge`, merged into V,
// its head), with what is needed to undo and redo it exactly.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "trimap/trimap.h"
#include "trimap/wedge_table.h"

// Half-edges by index, -1 for none.
struct CollapseRecord {
    int32_t edge;       // h, from U to V
    int32_t edgeOuter;  // h.next.twin when h has a face, else -1
    int32_t twinOuter;  // h.twin.next.twin when h.twin has a face, else -1
    int32_t seamStart;  // first seam half-edge of U's fan from h.twin.next.twin, or -1
    uint32_t savedWedgeFirst; // slice of the saved-wedge pool: the wedgeOf entries of
    uint32_t savedWedgeCount; // U's interior fan half-edges, in walk order, before the apply
};

// A boundary edge, or one whose sides differ in uv, uv2 or face tag.
bool IsSeamEdge(const WedgeTable& wedges, int32_t h);
// Makes the record for the current state and appends to savedWedges (which
// grows by doubling) the wedges of the interior half-edges of U's fan that the
// apply overwrites, in fan-walk order from h.twin.next.twin. False, with
// savedWedges holding what it held before, when the pool cannot grow.
bool MakeCollapseRecord(const WedgeTable& wedges, int32_t h, Array<int32_t>& savedWedges, CollapseRecord& record);
// Moves U's fan to V (wedges from V's corners of the two faces, split at
// seamStart; a seamStart equal to h.twin gives the whole fan the first), takes
// out U and the faces on the edge, and ends by giving every live boundary
// half-edge at V, W and X the wedge of its twin.prev.
void ApplyCollapse(TriMap& m, WedgeTable& wedges, const CollapseRecord& r);
// The exact inverse of ApplyCollapse: puts the elements back, restores the
// saved wedges of U's fan, and re-establishes the boundary wedges at U, V, W
// and X.
void UndoCollapse(TriMap& m, WedgeTable& wedges, const CollapseRecord& r, const Array<int32_t>& savedWedges);

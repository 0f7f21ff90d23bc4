// CollapseRecord: one half-edge collapse (U, the tail of `edge`, merged into V,
// its head), with what is needed to undo and redo it exactly.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "trimap/trimap.h"
#include "trimap/vertex_index.h"

struct CollapseRecord {
    HalfEdge* edge;       // h, from U to V
    HalfEdge* edgeOuter;  // h.next.twin when h has a face, else null
    HalfEdge* twinOuter;  // h.twin.next.twin when h.twin has a face, else null
    HalfEdge* seamStart;  // first seam half-edge of U's fan from h.twin.next.twin, or null
    uint32_t savedWedgeFirst; // slice of the saved-wedge pool: the wedgeOf entries of
    uint32_t savedWedgeCount; // U's interior fan half-edges, in walk order, before the apply
};

bool IsSeamEdge(const VertexIndex& vi, const HalfEdge* h);
// Makes the record for the current state and appends the wedges an undo must
// restore to savedWedges (which grows by doubling).
CollapseRecord MakeCollapseRecord(const VertexIndex& vi, HalfEdge* h, Array<int32_t>& savedWedges);
void ApplyCollapse(TriMap& m, VertexIndex& vi, const CollapseRecord& r);
void UndoCollapse(TriMap& m, VertexIndex& vi, const CollapseRecord& r, const Array<int32_t>& savedWedges);

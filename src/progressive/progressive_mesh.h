// ProgressiveMesh: a cleaned TriMap with its wedge table, the recorded
// collapses of its simplification, and the current level of detail. This is
// all the object keeps for life; what the simplification needs only while it
// runs is a SimplifyState (progressive/simplify_state.h).
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "trimap/collapse_record.h"
#include "trimap/trimap.h"
#include "trimap/wedge_table.h"

struct ProgressiveMesh {
    TriMap* triMap;               // owned
    WedgeTable* wedges;           // owned
    Array<CollapseRecord> collapses;
    int32_t collapsesApplied;     // the current level: 0 is full detail, collapses.count the coarsest
    Array<int32_t> savedWedges;   // wedge pool named by the records
};

// Binds the TriMap and its wedge table (DestroyProgressiveMesh frees them with
// the object; ReleaseProgressiveMesh does not) and allocates the collapse
// list at its final size, one record per vertex, count 0. False when the heap
// refuses; the bound object is still safe to destroy.
bool InitProgressiveMesh(ProgressiveMesh& pm, TriMap* t, WedgeTable* wedges);
// Frees the storages the object owns directly (not the TriMap, the wedge
// table or the record itself).
void ReleaseProgressiveMesh(ProgressiveMesh& pm);
// Frees the object and everything it owns (Brevane_DestroyProgressiveMesh).
// Null does nothing.
void DestroyProgressiveMesh(ProgressiveMesh* pm);

// A separate part of the mesh taken out whole: the record of a step that no
// edge collapse can make, since a part's last faces cannot collapse without
// leaving an edge with no face. It shares the collapse list with the edge
// collapses, in a CollapseRecord of its own form: edge -1, edgeOuter its
// face count, and the saved-wedge slice naming its faces and then its
// vertices. The faces' links and wedges stay as they are, so putting the
// part back only sets its live bits again.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "trimap/collapse_record.h"
#include "trimap/trimap.h"

inline bool IsPartRemoval(const CollapseRecord& r) { return r.edge < 0; }
// Appends the faces and then the vertices to the pool and makes the record.
// The faces must be live and form a whole part: no live face outside them
// shares a vertex with them. False, with the pool as it was, when it cannot
// grow.
bool MakePartRemovalRecord(const int32_t* faces, int32_t faceCount, const int32_t* vertices, int32_t vertexCount,
                           Array<int32_t>& pool, CollapseRecord& record);
// Clears the live bits of the part's faces and vertices and lowers the live
// counts, its half-edges (the boundary ones across its faces included) with them.
void ApplyPartRemoval(TriMap& m, const CollapseRecord& r, const Array<int32_t>& pool);
// The exact inverse of ApplyPartRemoval.
void UndoPartRemoval(TriMap& m, const CollapseRecord& r, const Array<int32_t>& pool);

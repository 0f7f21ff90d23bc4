// The quality mode's degenerate rule: only triangles that are degenerate in
// fact leave the mesh, so that the slivers of modelled meshes (long thin
// panels, window frames) stay at full detail.
#pragma once

#include <cstdint>

#include "host_records/host_records.h"
#include "host_records/mesh_data.h"

// Removes, as RemoveDegenerates does (the same order of the kept triangles,
// the same map and vertex compaction), only the triangles with a repeated
// index or an index at or above mesh.vertexCount, and those whose doubled
// area is at most kZeroAreaShare times the square of their longest edge:
// zero within rounding. False when the heap refuses. loneVertices as for
// RemoveDegenerates.
bool RemoveTrulyDegenerates(MeshData& mesh, SourceMap& map, uint64_t* loneVertices = nullptr);

// The cleanup pipeline: weld, remove degenerates, fix non-manifold edges and
// vertices, remove degenerates again, keeping the source of every triangle.
#pragma once

#include "brevane.h"
#include "interface/mesh_data.h"

// Cleans m in place and fills map (sources: a new block of the input triangle
// count; removed: written only when a triangle was removed). Tags and
// per-corner attributes of m stay in input-triangle order; map.sources leads
// from an output triangle to them.
void CleanupMesh(MeshData& m, TriangleSourceMap& map);

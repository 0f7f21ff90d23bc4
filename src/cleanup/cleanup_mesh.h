// The cleanup pipeline: weld, remove degenerates, fix non-manifold edges and
// vertices, remove degenerates again, keeping the source of every triangle.
#pragma once

#include "brevane.h"
#include "interface/mesh_data.h"

// Cleans m in place and fills map (sources: a new block of the input triangle
// count; removed: written only when a triangle was removed). The weld uses
// face normals computed from the positions; m.normals, the tags and the other
// per-corner attributes are not touched and stay in input-triangle order, so
// map.sources leads from an output triangle to them. Null positions or
// indices with a non-zero count are taken as an empty mesh.
void CleanupMesh(MeshData& m, TriangleSourceMap& map);

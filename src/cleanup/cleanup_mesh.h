// The cleanup pipeline: weld, remove degenerates, fix non-manifold edges and
// vertices (after which no triangle is degenerate), keeping the source of
// every triangle.
#pragma once

#include <cstdint>

#include "host_records/host_records.h"
#include "host_records/mesh_data.h"

// Cleans mesh in place and fills map (sources: a new block of the input
// triangle count, at least one entry; removed: written only when a triangle
// was removed). The weld uses face normals computed from the positions;
// mesh.normals, the tags and the other per-corner attributes are not touched
// and stay in input-triangle order, so map.sources leads from an output
// triangle to them. Null positions or indices with a non-zero count are taken
// as an empty mesh whose every triangle is removed. mesh.positions must come
// from the library's heap (the weld and the fixer replace it).
// False when the heap refuses: map.sources and map.removed are then null and
// mesh holds no triangles and no vertices (its blocks stay its own, for
// ReleaseMeshData).
// keepHostVertices is the weld's (WeldVertices): corners of one input vertex
// always stay together. keepThinTriangles removes only truly degenerate
// triangles (RemoveTrulyDegenerates) in place of RemoveDegenerates' rule.
// loneVertices, when given, receives a new block of one bit per vertex of
// the cleaned mesh, set when the weld found no other vertex within its
// tolerance (a bit not set says nothing), or null when it was not followed.
bool CleanupMesh(MeshData& mesh, SourceMap& map, bool keepHostVertices = false, bool keepThinTriangles = false,
                 uint64_t** loneVertices = nullptr);

// The cleanup of a host mesh (Brevane_CleanupGeometry): desc is replaced by
// the cleaned mesh in new blocks, each output triangle carrying the tag and
// corner attributes of its source triangle, and the old positions, indices
// and attribute blocks are freed (the old triangleTags block stays the
// host's). map is filled as by CleanupMesh; with missing arrays its sources
// name every input triangle, all removed. False when the heap refuses: desc
// is then exactly as it was, nothing freed, map.sources null and map.removed
// not written.
bool CleanupGeometry(HostMeshDesc& desc, SourceMap& map);

// The weld pass: every triangle corner becomes a reference to one shared
// vertex, corners closer than the tolerance being merged unless their
// triangles face nearly opposite ways.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "host_records/mesh_data.h"

// Rewrites mesh.indices in place and replaces mesh.positions and
// mesh.vertexCount with the stored points, numbered in the order the corners
// first use them.
// faceNormals holds one normal per triangle (ComputeFaceNormals). A triangle
// with an index at or above mesh.vertexCount welds nothing: its corners all
// become 0xFFFFFFFF, so it stays degenerate by index. mesh.positions must
// come from the library's heap. False when the heap refuses; indices may
// then be half rewritten, so the mesh is to be dropped.
// With keepHostVertices, each input vertex is welded once, by its first
// corner (with that triangle's normal), and all its corners take that point:
// corners of one input vertex always stay together, and only coincident
// corners of different input vertices are kept apart by the normal rule.
//
// loneVertices, when given, receives a new block of one bit per stored point,
// set when no other stored point lies within the tolerance, or null when the
// weld did not follow that (a mesh of one vertex per corner) or the heap
// refused the block; a bit not set says nothing.
bool WeldVertices(MeshData& mesh, const Vec3* faceNormals, bool keepHostVertices = false,
                  uint64_t** loneVertices = nullptr);

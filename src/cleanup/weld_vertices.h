// The weld pass: every triangle corner becomes a reference to one shared
// vertex, corners closer than the tolerance being merged unless their
// triangles face nearly opposite ways.
#pragma once

#include "foundation/vec3.h"
#include "interface/mesh_data.h"

// Rewrites m.indices in place and replaces m.positions and m.vertexCount with
// the stored points, numbered in the order the corners first use them.
// faceNormals holds one normal per triangle (ComputeFaceNormals). A triangle
// with an index at or above m.vertexCount welds nothing: its corners all
// become 0xFFFFFFFF, so it stays degenerate by index.
void WeldVertices(MeshData& m, const Vec3* faceNormals);

// Per-triangle unit normals computed from the positions, used by the weld.
#pragma once

#include "foundation/vec3.h"
#include "host_records/mesh_data.h"

// A cross product of the edges no longer than this gives the zero normal,
// which welds with any coincident corner.
constexpr double kFaceNormalLengthLimit = 1e-10;

// A new block (freed with FreeBlock) of one normal per triangle, or null when
// the heap refuses: the unit cross product of the triangle's edges from
// corner 0, or the zero vector when its length is not above
// kFaceNormalLengthLimit. A triangle
// with an index at or above vertexCount gets the zero vector and none of its
// positions is read.
Vec3* ComputeFaceNormals(const MeshData& mesh);

// The non-manifold fixer: makes an indexed triangle list manifold by giving
// every extra fan of a vertex its own copy of the vertex. Triangles are never
// removed, reordered or re-wound.
//
// An edge is bad when more than two triangles use it, or two use it running
// the same way or with the same three vertices. The fans of a vertex are the
// groups of its triangles connected through its good edges. Fan 0 of a vertex
// holds its highest-numbered triangle; the other fans are numbered in
// descending order of their highest triangle.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "host_records/mesh_data.h"

// Rewrites indices so that each vertex keeps its fan 0 and every other fan g
// uses a new vertex. Vertices are taken in ascending order, and the copies of
// one vertex are numbered by fan from V + (copies made so far). newVertexSources
// receives a new block naming the vertex each new vertex was split from
// (exactly newVertexCount entries), or null when none was added. False when
// the heap refuses: indices are then unchanged and nothing is handed out.
bool SplitNonManifold(uint32_t V, uint32_t T, uint32_t* indices, uint32_t** newVertexSources,
                      uint32_t* newVertexCount);

// SplitNonManifold on mesh's indices, then mesh.positions (a block from the
// library's heap) grows to hold the new vertices, each placed exactly on the
// vertex it was split from. Only positions, indices and the counts are used.
// False when the heap refuses; indices may then name the new vertices, which
// positions does not hold, so the mesh is to be dropped. loneVertices, when
// it points to a block of one bit per vertex, grows with the vertices: a
// split vertex and its copies are not lone. Should the heap refuse its
// growth, the block is freed and *loneVertices set to null.
bool FixNonManifold(MeshData& mesh, uint64_t** loneVertices = nullptr);

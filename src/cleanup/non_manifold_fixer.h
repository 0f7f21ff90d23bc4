// The non-manifold fixer: makes an indexed triangle list manifold by giving
// every extra fan of a vertex its own copy of the vertex. Triangles are never
// removed, reordered or re-wound.
//
// An edge is bad when more than two triangles use it, or two use it running
// the same way or with the same three vertices. The fans of a vertex are the
// groups of its triangles connected through its good edges.
#pragma once

#include <cstdint>

#include "cleanup/edge_table.h"
#include "foundation/vec3.h"

// For every vertex, the triangles that use it, highest triangle first: node
// 3t + k stands for corner k of triangle t.
struct VertexTriangleLists {
    int32_t* heads;  // per vertex, its first node, -1 when unused
    int32_t* next;   // per node, the next node of the same vertex, -1 at the end
};

// Scratch shared by the CountFans calls of one SplitNonManifold.
struct FanScratch {
    int32_t* positionOfTriangle;  // per triangle, its first position in the current list, else -1
    int32_t* listNodes;           // the current vertex's nodes in list order
    int32_t* pending;             // list positions reached but not yet expanded
};

// Numbers the fans of vertex v: fanOfNode[node] for every node of v's list,
// fan 0 holding the list's first triangle and later fans numbered in the
// order of their first list position. Returns the fan count.
uint32_t CountFans(uint32_t v, const VertexTriangleLists& lists, const EdgeTable& table,
                   const unsigned char* badEdges, FanScratch& scratch, int32_t* fanOfNode);

// Rewrites indices so that each vertex keeps its fan 0 and every other fan g
// uses a new vertex. Vertices are taken in ascending order, and the copies of
// one vertex are numbered by fan from V + (copies made so far). newVertexSources
// receives a new block naming the vertex each new vertex was split from
// (exactly newVertexCount entries), or null when none was added. False when
// the heap refuses: indices are then unchanged and nothing is handed out.
bool SplitNonManifold(uint32_t V, uint32_t T, uint32_t* indices, uint32_t** newVertexSources,
                      uint32_t* newVertexCount);

// SplitNonManifold, then the positions block (from the library's heap) grows
// to hold the new vertices, each placed exactly on the vertex it was split
// from. False when the heap refuses; indices may then name the new vertices,
// which positions does not hold, so the mesh is to be dropped.
bool FixNonManifold(uint32_t& vertexCount, Vec3*& positions, uint32_t T, uint32_t* indices);

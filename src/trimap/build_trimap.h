// Loading an indexed triangle list into a TriMap.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "trimap/trimap.h"

// How a build ended: the TriMap built, the input refused (the TriMap left
// empty, all counts 0, still usable), or the heap refusing a block (the
// TriMap left empty too). A refusal is the input's fault and final; an
// allocation failure is not, and the same build with memory succeeds or
// refuses.
enum class TriMapBuild { kBuilt, kRefused, kNoMemory };

// Vertex i becomes vertex i, triangle t face t with half-edges 3t..3t+2 (3t+k
// ends at corner k, the slot of face t is 3t); boundary half-edges follow
// from 3T on, one for each interior half-edge without a twin in the order of
// those, and each vertex slot holds the half-edge of the last triangle using
// the vertex. Every array is allocated at its exact size.
//
// Input outside the contract is refused: an index not below vertexCount, a
// triangle repeating a vertex, a directed edge occurring twice (which covers
// every edge with three or more uses), a vertex used by no triangle, or
// counts beyond what the arrays can index. Accepted input always gives
// mutual twins, closed boundary loops and closed fan walks; a vertex where
// several fans meet is accepted, each fan closing on its own.
// Any TriMap may be passed: what it held is freed first.
TriMapBuild BuildTriMap(TriMap& m, uint32_t vertexCount, const Vec3* positions, uint32_t triangleCount,
                        const uint32_t* indices);

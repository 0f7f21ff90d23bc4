// Loading an indexed triangle list into a freshly constructed TriMap.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "trimap/trimap.h"

// Vertex i becomes vertex i, triangle t face t with half-edges 3t..3t+2 (3t+k
// ends at corner k); boundary half-edges follow from 3T on. Returns false,
// leaving the TriMap empty, for input outside the manifold contract (see the
// definition for the exact rules).
bool BuildTriMap(TriMap& m, uint32_t vertexCount, const Vec3* positions, uint32_t triangleCount,
                 const uint32_t* indices);

// The levels as a GPU wants them: each level's triangles per tag in
// vertex-cache order, and one vertex buffer in progressive order (the
// vertices of the coarsest level first, then those each finer level adds),
// so that every level reads a prefix of the buffer and a viewer can stream
// the coarse levels first. Vertices no level uses are left out.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh.h"

struct GpuPrimitive {
    int32_t tag = 0;
    std::vector<uint32_t> indices; // into GpuLevels::vertices, cache-ordered
};

struct GpuLevel {
    std::vector<GpuPrimitive> primitives; // tags in ascending order
    uint32_t vertexCount = 0;             // the prefix of the buffer it uses
};

struct GpuLevels {
    Mesh vertices; // attributes, materials, images; indices and tags unused
    std::vector<GpuLevel> levels; // in the order of MeshLevels::levels
};

// Reorders triangles within each (level, tag) and renumbers vertices; which
// triangles a level has, and their corners' winding, are kept.
GpuLevels LayOutForGpu(const MeshLevels& levels);

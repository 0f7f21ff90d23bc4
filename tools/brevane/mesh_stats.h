// What `info` reports about a mesh. Topology is taken over positions (two
// vertices at bit-identical positions are one point), so that vertices split
// only for attributes, such as a uv seam, do not count as boundaries.
// Degenerate triangles are counted by running the library's cleanup, so that
// `info` and `clean` agree on them.
#pragma once

#include <cstdint>

#include "mesh.h"

struct MeshStats {
    uint32_t vertices = 0, triangles = 0, distinctPositions = 0;
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    uint32_t boundaryEdges = 0;     // used by one triangle
    uint32_t nonManifoldEdges = 0;  // used by three or more
    uint32_t nonManifoldVertices = 0; // points whose triangles form more than one fan
    uint32_t components = 0;        // edge-connected groups of triangles
    uint32_t degenerateTriangles = 0; // those the library's cleanup removes
    uint32_t distinctTags = 0;
};

MeshStats ComputeStats(const Mesh& mesh);

// The records that cross the boundary, as the library's own code sees them:
// field for field the MeshDesc and TriangleSourceMap of include/brevane.h.
// Only src/api sees the public header; it copies between the public records
// and these, field by field (src/api/host_records_copy.h).
#pragma once

#include <cstdint>

// MeshDesc: the host's mesh, in single precision. As input, positions are 3
// floats per vertex and the attributes per triangle corner (9, 6, 6 and 12
// floats per triangle); as written by GenerateGeometry, per vertex (3, 2, 2
// and 4 floats). Absent arrays are null.
struct HostMeshDesc {
    uint32_t vertexCount;
    float* positions;
    uint32_t triangleCount;
    uint32_t* indices;
    int32_t* triangleTags;
    float* normals;
    float* uv;
    float* uv2;
    float* colors;
};

// TriangleSourceMap: sources holds, for each output triangle of the cleanup,
// the input triangle it came from, followed by the removed input triangles;
// removed points at the first removed entry, and is written only when a
// triangle was removed.
struct SourceMap {
    uint32_t* sources;
    uint32_t* removed;
};

// MeshData: the double-precision working copy of a host MeshDesc, and the
// conversions between the two records.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "host_records/host_records.h"

struct MeshData {
    uint32_t vertexCount;
    Vec3* positions;        // vertexCount entries
    uint32_t triangleCount;
    uint32_t* indices;      // 3 per triangle
    int32_t* triangleTags;  // one per triangle; never null after MeshDescToMeshData
    double* normals;        // 9 per triangle (per corner), or null
    double* uv;             // 6 per triangle, or null
    double* uv2;            // 6 per triangle, or null
    double* colors;         // 12 per triangle, or null
};

// Fills dst (zero-filled, or holding blocks of an earlier conversion) from src.
// A src with null positions or indices but non-zero counts gives an empty mesh.
void MeshDescToMeshData(MeshData& dst, const HostMeshDesc& src);
// Writes src back into the host's descriptor, freeing what dst held except
// its triangleTags block, which stays the host's.
void MeshDataToMeshDesc(HostMeshDesc& dst, const MeshData& src);
// Frees the seven arrays, in the order positions, indices, triangleTags,
// normals, uv, uv2, colors.
void ReleaseMeshData(MeshData& mesh);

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

// Whether the byte count of every array of src, in the double-precision
// working copy (3 doubles per vertex, 12 for the colours of a triangle...),
// fits a size_t; in the 32-bit build a count can be too large for that. A
// mesh that fails is refused before anything is read from it.
bool HostMeshFits(const HostMeshDesc& src);

// Fills dst (zero-filled, or holding blocks of an earlier conversion) from src.
// A src with null positions or indices but non-zero counts gives an empty mesh.
// False when src does not fit (HostMeshFits) or a block cannot be had: dst is
// then left exactly as it was, and nothing was read from src.
bool MeshDescToMeshData(MeshData& dst, const HostMeshDesc& src);
// Writes src back into the host's descriptor, freeing what dst held except
// its triangleTags block, which stays the host's. False when a block cannot
// be had: dst is then left exactly as it was, nothing freed.
bool MeshDataToMeshDesc(HostMeshDesc& dst, const MeshData& src);
// Frees the seven arrays, in the order positions, indices, triangleTags,
// normals, uv, uv2, colors.
void ReleaseMeshData(MeshData& mesh);

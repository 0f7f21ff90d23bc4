// The library's own working copies of a TestMesh: the MeshData it converts a
// host descriptor into, and the mesh its cleanup makes of it.
#pragma once

#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/host_records_copy.h"
#include "cleanup/cleanup_mesh.h"
#include "host_records/mesh_data.h"
#include "support/meshes.h"

// The working copy the exports make of mesh.Desc(): new blocks, freed with
// ReleaseMeshData.
inline MeshData WorkingCopy(TestMesh& mesh) {
    MeshData data;
    std::memset(&data, 0, sizeof data);
    MeshDescToMeshData(data, FromMeshDesc(mesh.Desc()));
    return data;
}

// What CleanupMesh makes of a mesh.
struct CleanedMesh {
    // The cleaned positions and triangles, with the input's tags and
    // attributes, which the cleanup leaves in input-triangle order.
    TestMesh mesh;
    // The source map: the input triangle of each cleaned triangle, then the
    // removed ones (one entry per input triangle).
    std::vector<uint32_t> sources;
    long removedAt = -1;  // index of map.removed in sources, -1 when not written
};

// keepHostVertices and keepThinTriangles as for CleanupMesh.
inline CleanedMesh Clean(TestMesh input, bool keepHostVertices = false, bool keepThinTriangles = false) {
    MeshData data = WorkingCopy(input);
    const uint32_t T = data.triangleCount;
    SourceMap map = {nullptr, nullptr};
    CleanupMesh(data, map, keepHostVertices, keepThinTriangles);
    CleanedMesh c;
    c.mesh = input;
    c.mesh.positions.assign(data.positions, data.positions + data.vertexCount);
    c.mesh.indices.assign(data.indices, data.indices + 3 * static_cast<size_t>(data.triangleCount));
    c.sources.assign(map.sources, map.sources + T);
    if (map.removed) c.removedAt = map.removed - map.sources;
    std::free(map.sources);
    ReleaseMeshData(data);
    return c;
}

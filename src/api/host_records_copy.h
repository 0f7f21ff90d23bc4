// The public records of include/brevane.h and the library's own
// (host_records/host_records.h), copied field by field: the exports hand the
// library's code only its own records.
#pragma once

#include "brevane.h"
#include "host_records/host_records.h"

// The records agree in size; a field added to one must be added to both.
static_assert(sizeof(MeshDesc) == sizeof(HostMeshDesc), "MeshDesc and HostMeshDesc differ");
static_assert(sizeof(TriangleSourceMap) == sizeof(SourceMap), "TriangleSourceMap and SourceMap differ");

inline HostMeshDesc FromMeshDesc(const MeshDesc& d) {
    return {d.vertexCount, d.positions, d.triangleCount, d.indices, d.triangleTags, d.normals, d.uv, d.uv2, d.colors};
}

inline void CopyToMeshDesc(const HostMeshDesc& from, MeshDesc& to) {
    to.vertexCount = from.vertexCount;
    to.positions = from.positions;
    to.triangleCount = from.triangleCount;
    to.indices = from.indices;
    to.triangleTags = from.triangleTags;
    to.normals = from.normals;
    to.uv = from.uv;
    to.uv2 = from.uv2;
    to.colors = from.colors;
}

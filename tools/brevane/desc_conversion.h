// Conversions between the tool's per-vertex Mesh and the library's MeshDesc:
// per-corner attributes on input, per-corner (cleanup) or per-wedge
// (progressive mesh) on output.
#pragma once

#include "brevane.h"
#include "mesh.h"

// A MeshDesc whose arrays the library allocated (or that will be handed to
// the library to free); the destructor gives every array back.
struct OwnedDesc {
    MeshDesc desc{};
    OwnedDesc() = default;
    OwnedDesc(const OwnedDesc&) = delete;
    OwnedDesc& operator=(const OwnedDesc&) = delete;
    ~OwnedDesc() { Brevane_DestroyMeshDesc(&desc); }
};

// Fills `out` with the per-corner input layout of `mesh`: corner k of
// triangle t takes the attributes of vertex indices[3t+k]. Every array comes
// from Brevane_Allocate; triangleTags is null when the mesh has no tags.
void MakeCornerDesc(const Mesh& mesh, MeshDesc& out);

// The per-vertex mesh of a per-corner descriptor (the result of
// Brevane_CleanupGeometry): a vertex whose corners carry different
// attributes becomes one vertex per distinct set, the copies placed right
// after it, so vertices keep the library's order.
Mesh MeshFromCornerDesc(const MeshDesc& desc, bool hasTags);

// The vertices of Brevane_PMGenerateGeometry's per-wedge output.
Mesh MeshFromWedgeDesc(const MeshDesc& desc);

// Creating a progressive mesh from a host mesh: clean, load, merge wedges,
// set up, simplify.
#pragma once

#include "host_records/host_records.h"
#include "host_records/mesh_data.h"
#include "progressive/progressive_mesh.h"
#include "progressive/simplify_options.h"

// Cleans mesh in place and returns a new object at its coarsest level; the
// mesh's arrays are released (and nulled) as soon as the wedges are built.
// Null when a block cannot be had or options.progress cancels, with
// everything taken on the way freed.
// Value-initialised options ({}) give the faithful object.
ProgressiveMesh* BuildProgressiveMesh(MeshData& mesh, const CreationOptions& options);
// BuildProgressiveMesh over a working copy of the host's mesh, which is only
// read (Brevane_CreateProgressiveMesh, and ...WithOptions).
ProgressiveMesh* CreateProgressiveMesh(const HostMeshDesc& desc, const CreationOptions& options);

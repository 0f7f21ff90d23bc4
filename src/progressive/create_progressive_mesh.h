// Creating a progressive mesh from a host mesh: clean, load, merge wedges,
// set up, simplify.
#pragma once

#include "interface/mesh_data.h"
#include "progressive/progressive_mesh.h"

// Cleans m in place and returns a new object at its coarsest level.
ProgressiveMesh* BuildProgressiveMesh(MeshData& m);

// Models of Debian's assimp-testmodels as the quality comparison reads them:
// assimp_models.cpp is the only bench file that includes assimp.
#pragma once

#include <string>

#include "support/meshes.h"

// The triangles of every mesh of the file's scene, with node transforms
// baked in (aiProcess_PreTransformVertices), vertices joined where position
// and attributes are identical, per-corner normals and uv (the first set)
// where the file has them, and each triangle tagged with its material's
// index. False when assimp cannot read the file or it holds no triangle.
bool ReadAssimpModel(const std::string& path, TestMesh& out);

// The triangles' positions only (normals, uv and colours dropped before
// vertices are joined, so they weld by position), node transforms baked in,
// no tags. False as above.
bool ReadAssimpPositions(const std::string& path, TestMesh& out);

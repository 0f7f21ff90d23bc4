// Mesh files: the formats the tool reads and writes, chosen by extension.
// Reading goes through assimp except for OFF; writing uses assimp's exporter
// for STL and the tool's own writers for the others (each writer's file says
// why).
#pragma once

#include <string>

#include "mesh.h"

enum class MeshFormat { Obj, Ply, Stl, Off, Gltf, Glb };

// The format of `path` from its extension; an unknown one is an error that
// names the path.
MeshFormat FormatOfPath(const std::string& path);
const char* FormatName(MeshFormat format);

// Reads every triangle of the file. Errors (missing, unreadable, malformed,
// no triangles) are thrown as ToolError naming the path.
Mesh ReadMesh(const std::string& path);

// Writes the mesh in `format` to `path` (normally a temporary name).
void WriteMesh(const Mesh& mesh, const std::string& path, MeshFormat format);

// Writes one glTF (binary for .glb) holding one mesh per level, all over one
// shared set of vertex accessors.
void WriteLevelsGltf(const MeshLevels& levels, const std::string& path, bool binary);

// Readers and writers of the individual formats.
Mesh ReadOff(const std::string& path);
Mesh ReadWithAssimp(const std::string& path, MeshFormat format);
void WriteOff(const Mesh& mesh, const std::string& path);
void WritePly(const Mesh& mesh, const std::string& path);
void WriteObj(const Mesh& mesh, const std::string& path);
void WriteStl(const Mesh& mesh, const std::string& path);

// Clears the attributes `format` cannot store (and the tags where it has no
// groups). Returns whether a vertex attribute was cleared, after which
// vertices may differ in nothing the file keeps.
bool DropUncarried(Mesh& mesh, MeshFormat format);

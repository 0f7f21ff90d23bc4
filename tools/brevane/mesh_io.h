// Mesh files: the formats the tool reads and writes, chosen by extension.
// OBJ, PLY, STL and OFF are read by the tool's own readers, glTF through
// assimp after a structural check; writing uses assimp's exporter for STL and
// the tool's own writers for the others (each reader's and writer's file
// says why).
#pragma once

#include <string>

#include "mesh.h"
#include "output_file.h"

enum class MeshFormat { Obj, Ply, Stl, Off, Gltf, Glb };

// The format of `path` from its extension; an unknown one is an error that
// names the path.
MeshFormat FormatOfPath(const std::string& path);
const char* FormatName(MeshFormat format);

// Reads every triangle of the file. Errors (missing, unreadable, malformed,
// a vertex index out of range, a coordinate that is not finite, no triangles)
// are thrown as ToolError naming the path. A glTF file gives the nodes of its
// default scene (level 0 of the tool's level-of-detail files).
Mesh ReadMesh(const std::string& path);


// How files are written: PLY binary (little-endian) unless asciiPly; a
// .gltf with its buffer and images in files beside it when separate, which
// reserves them in `companions`; glTF attributes quantised
// (KHR_mesh_quantization) when quantize, and quantised and compressed
// (EXT_meshopt_compression) when compress.
struct WriteOptions {
    bool asciiPly = false;
    bool separate = false;
    bool binary = false; // glTF: .glb rather than .gltf (set from the format)
    bool quantize = false;
    bool compress = false;
    OutputFiles* companions = nullptr;
};

// Writes the mesh in `format` to `to` (normally a temporary name).
void WriteMesh(const Mesh& mesh, const FileTarget& to, MeshFormat format, const WriteOptions& options = {});

// Writes one glTF (binary when options.binary) holding one mesh per level,
// all over one shared set of vertex accessors.
void WriteLevelsGltf(const MeshLevels& levels, const FileTarget& to, const WriteOptions& options);

// The file beside a .gltf that holds its buffer or an image: the path with
// its extension replaced by `suffix` ("x.gltf", ".bin" -> "x.bin").
std::string CompanionPath(const std::string& gltfPath, const std::string& suffix);

// The materials of an assimp scene, when it has any besides assimp's default
// one; ImportMaterials appends them (and their images) to `out`.
struct aiScene;
bool HasSourceMaterials(const aiScene* scene);
void ImportMaterials(const aiScene* scene, const std::string& inputPath, Mesh& out);
// Adds what assimp leaves out of a glTF source's materials (texture
// transforms, material extensions) to the materials ImportMaterials made.
struct GltfDocument;
void KeepGltfMaterialExtensions(const GltfDocument& doc, Mesh& out);

// The materials an OBJ's libraries define, for the material names `used`
// (an empty name: faces before any usemtl): appends them to `out` and gives
// each used name its material's index. False when the file has none.
bool ImportObjMaterials(const std::string& path, const std::vector<std::string>& libraries,
                        const std::vector<std::string>& used, Mesh& out, std::vector<int32_t>& tagOfUsed);

// Readers and writers of the individual formats.
// The bytes of a file a reader takes whole; one that cannot be read is a
// ToolError naming it.
std::string ReadFileBytes(const std::string& path);
Mesh ReadOff(const std::string& path);
Mesh ReadPly(const std::string& path);
Mesh ReadStl(const std::string& path);
Mesh ReadObj(const std::string& path);
Mesh ReadWithAssimp(const std::string& path, MeshFormat format);
// The file system for an assimp importer, except that `path` reads as
// `bytes` (the importer takes ownership).
namespace Assimp { class IOSystem; }
Assimp::IOSystem* FilesWithOneReplaced(std::string path, std::string bytes);
// Throws when a glTF's container or JSON structure (nesting depth, unended
// strings, unbalanced brackets) would be unsafe to hand to assimp.
void CheckGltfStructure(const std::string& path);
void WriteOff(const Mesh& mesh, const FileTarget& to);
void WritePly(const Mesh& mesh, const FileTarget& to, bool ascii);
void WriteObj(const Mesh& mesh, const FileTarget& to);
void WriteStl(const Mesh& mesh, const FileTarget& to);

// Throws when an index of a glTF primitive is not below its vertex count
// (assimp drops such triangles without a word).
void CheckGltfIndices(const std::string& path);

// Clears the attributes `format` cannot store (and the tags where it has no
// groups, and materials outside glTF). Returns whether a vertex attribute was
// cleared, after which vertices may differ in nothing the file keeps.
bool DropUncarried(Mesh& mesh, MeshFormat format);

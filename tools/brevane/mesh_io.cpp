/*
 * Directs reading and writing to the code for each format, and applies the checks that all formats
 * share. ReadMesh picks a reader by extension, then refuses coordinates that are not finite and
 * meshes without triangles. WriteMesh hands a glTF on as a mesh with a single level of detail.
 * DropUncarried strips a mesh to what a format holds; WriteMesh does not call it.
 */
#include "mesh_io.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "output_file.h"
#include "tool_error.h"

MeshFormat FormatOfPath(const std::string& path) {
    const std::string ext = ExtensionOf(path);
    if (ext == ".obj") return MeshFormat::Obj;
    if (ext == ".ply") return MeshFormat::Ply;
    if (ext == ".stl") return MeshFormat::Stl;
    if (ext == ".off") return MeshFormat::Off;
    if (ext == ".gltf") return MeshFormat::Gltf;
    if (ext == ".glb") return MeshFormat::Glb;
    throw ToolError("'" + path + "': unknown format '" + ext +
                    "' (use .obj, .ply, .stl, .off, .gltf or .glb)");
}

const char* FormatName(MeshFormat format) {
    switch (format) {
    case MeshFormat::Obj: return "OBJ";
    case MeshFormat::Ply: return "PLY";
    case MeshFormat::Stl: return "STL";
    case MeshFormat::Off: return "OFF";
    case MeshFormat::Gltf: return "glTF";
    case MeshFormat::Glb: return "glTF binary";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

namespace {

void RefuseNonFinite(const Mesh& mesh, const std::string& path) {
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        // Three values make a vertex, so element 7 is reported as vertex 2, counting from 0.
        float p = mesh.positions[i];
        if (std::isfinite(p)) continue;
        // NaN is tested first because it fails every comparison and would otherwise be named
        // "-inf".
        const char* text = std::isnan(p) ? "nan" : p > 0 ? "inf" : "-inf";
        throw ToolError("'" + path + "': vertex " + std::to_string(i / 3) + ": '" + text + "' is not a finite number");
    }
}

} // namespace

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
    return bytes;
}

Mesh ReadMesh(const std::string& path) {
    const MeshFormat format = FormatOfPath(path);
    // Opened only to report a missing file with the system's reason before any reader runs.
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) throw ToolError("cannot open '" + path + "': " + std::strerror(errno));
    std::fclose(probe);
    Mesh mesh;
    switch (format) {
    case MeshFormat::Off: mesh = ReadOff(path); break;
    case MeshFormat::Ply: mesh = ReadPly(path); break;
    case MeshFormat::Stl: mesh = ReadStl(path); break;
    case MeshFormat::Obj: mesh = ReadObj(path); break;
    case MeshFormat::Gltf:
    case MeshFormat::Glb:
        // Has to come before assimp sees the file, since it throws on structure that is unsafe to
        // parse.
        CheckGltfStructure(path);
        mesh = ReadWithAssimp(path, format);
        // The mesh is already built by now, but a throw here keeps it from being returned.
        CheckGltfIndices(path);
        break;
    }
    RefuseNonFinite(mesh, path);
    if (mesh.TriangleCount() == 0) throw ToolError("'" + path + "': no triangles");
    return mesh;
}

void WriteMesh(const Mesh& mesh, const FileTarget& to, MeshFormat format, const WriteOptions& options) {
    switch (format) {
    case MeshFormat::Off: WriteOff(mesh, to); return;
    case MeshFormat::Ply: WritePly(mesh, to, options.asciiPly); return;
    case MeshFormat::Gltf:
    case MeshFormat::Glb: {
        MeshLevels single;
        single.vertices = mesh;
        // The level carries the triangles and tags, since those inside `vertices` go unused.
        single.levels.push_back({mesh.indices, mesh.tags});
        WriteOptions gltf = options;
        // The format decides this, whatever the caller's options say.
        gltf.binary = format == MeshFormat::Glb;
        WriteLevelsGltf(single, to, gltf);
        return;
    }
    case MeshFormat::Obj: WriteObj(mesh, to); return;
    case MeshFormat::Stl: WriteStl(mesh, to); return;
    }
}

bool DropUncarried(Mesh& mesh, MeshFormat format) {
    const bool rich = format == MeshFormat::Gltf || format == MeshFormat::Glb;
    const bool some = rich || format == MeshFormat::Obj || format == MeshFormat::Ply || format == MeshFormat::Off;
    // Worked out before anything is cleared. STL with normals gives true, PLY with only `uv` gives
    // false, and PLY with `uv2` gives true; lost materials or tags do not count.
    bool dropped = (!some && (!mesh.normals.empty() || !mesh.uv.empty() || !mesh.colors.empty())) ||
                   (!rich && !mesh.uv2.empty());
    if (!some) {
        mesh.normals.clear();
        mesh.uv.clear();
        mesh.colors.clear();
    }
    if (!rich) {
        mesh.uv2.clear();
        // With no materials left, the tags of an OBJ are plain numbers rather than indices.
        mesh.materials.clear();
        mesh.images.clear();
    }
    if (!rich && format != MeshFormat::Obj) {
        mesh.hasTags = false;
        // Tags stay sized at one per triangle even when they mean nothing.
        mesh.tags.assign(mesh.TriangleCount(), 0);
    }
    return dropped;
}

#include "mesh_io.h"

#include <cerrno>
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
    return "?";
}

Mesh ReadMesh(const std::string& path) {
    const MeshFormat format = FormatOfPath(path);
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) throw ToolError("cannot open '" + path + "': " + std::strerror(errno));
    std::fclose(probe);
    Mesh mesh = format == MeshFormat::Off ? ReadOff(path) : ReadWithAssimp(path, format);
    if (mesh.TriangleCount() == 0) throw ToolError("'" + path + "': no triangles");
    return mesh;
}

void WriteMesh(const Mesh& mesh, const std::string& path, MeshFormat format) {
    switch (format) {
    case MeshFormat::Off: WriteOff(mesh, path); return;
    case MeshFormat::Ply: WritePly(mesh, path); return;
    case MeshFormat::Gltf:
    case MeshFormat::Glb: {
        MeshLevels single;
        single.vertices = mesh;
        single.levels.push_back({mesh.indices, mesh.tags});
        WriteLevelsGltf(single, path, format == MeshFormat::Glb);
        return;
    }
    case MeshFormat::Obj: WriteObj(mesh, path); return;
    case MeshFormat::Stl: WriteStl(mesh, path); return;
    }
}

bool DropUncarried(Mesh& mesh, MeshFormat format) {
    const bool rich = format == MeshFormat::Gltf || format == MeshFormat::Glb;
    const bool some = rich || format == MeshFormat::Obj || format == MeshFormat::Ply;
    bool dropped = (!some && (!mesh.normals.empty() || !mesh.uv.empty() || !mesh.colors.empty())) ||
                   (!rich && !mesh.uv2.empty());
    if (!some) {
        mesh.normals.clear();
        mesh.uv.clear();
        mesh.colors.clear();
    }
    if (!rich) mesh.uv2.clear();
    if (!rich && format != MeshFormat::Obj) {
        mesh.hasTags = false;
        mesh.tags.assign(mesh.TriangleCount(), 0);
    }
    return dropped;
}

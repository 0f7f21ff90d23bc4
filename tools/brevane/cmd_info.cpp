/*
 * Prints what a mesh holds without writing a file. The input is read into a Mesh, ComputeStats
 * derives the counts from it, and the outcome is printed either as one JSON line or as text. For
 * glTF input the path is read a second time for its levels of detail. Both forms draw on the same
 * mesh, stats and levels, so a new figure has to be added to each of them.
 */
#include <cstdio>

#include "commands.h"
#include "gltf_file.h"
#include "json.h"
#include "mesh_io.h"
#include "mesh_stats.h"
#include "options.h"
#include "tool_error.h"

namespace {

std::string Bool(bool b) { return b ? "true" : "false"; }

// Builds the object by joining strings, so text values have to go through JsonString for quoting,
// while counts are appended as they are. The keys do not depend on the input: a mesh with no
// materials or levels still gets both lists, just without items, and a consumer need not test for
// missing keys.
std::string InfoJson(const std::string& path, const Mesh& mesh, const MeshStats& s,
                     const std::vector<GltfLevel>& levels) {
    std::vector<std::string> materials, levelItems;
    for (const Material& m : mesh.materials) materials.push_back(JsonString(m.name));
    // The level number is the position in the vector, so the order ReadGltfLevels returns is the
    // numbering users see, starting at 0.
    for (size_t k = 0; k < levels.size(); ++k)
        levelItems.push_back("{\"level\":" + std::to_string(k) + ",\"triangles\":" + std::to_string(levels[k].triangles) +
                             ",\"verticesReferenced\":" + std::to_string(levels[k].verticesReferenced) + "}");
    return "{\"command\":\"info\",\"file\":" + JsonString(path) + ",\"format\":" +
           JsonString(FormatName(FormatOfPath(path))) + ",\"vertices\":" + std::to_string(s.vertices) +
           ",\"distinctPositions\":" + std::to_string(s.distinctPositions) + ",\"triangles\":" +
           std::to_string(s.triangles) + ",\"degenerateTriangles\":" + std::to_string(s.degenerateTriangles) +
           ",\"boundingBox\":{\"min\":[" + JsonFloat(s.lo[0]) + "," + JsonFloat(s.lo[1]) + "," + JsonFloat(s.lo[2]) +
           "],\"max\":[" + JsonFloat(s.hi[0]) + "," + JsonFloat(s.hi[1]) + "," + JsonFloat(s.hi[2]) +
           "]},\"attributes\":{\"normals\":" + Bool(!mesh.normals.empty()) + ",\"uv\":" + Bool(!mesh.uv.empty()) +
           ",\"uv2\":" + Bool(!mesh.uv2.empty()) + ",\"colors\":" + Bool(!mesh.colors.empty()) + ",\"tags\":" +
           Bool(mesh.hasTags) + "},\"distinctTags\":" + std::to_string(s.distinctTags) + ",\"materials\":" +
           JsonList(materials) + ",\"boundaryEdges\":" + std::to_string(s.boundaryEdges) + ",\"nonManifoldEdges\":" +
           std::to_string(s.nonManifoldEdges) + ",\"nonManifoldVertices\":" + std::to_string(s.nonManifoldVertices) +
           ",\"components\":" + std::to_string(s.components) + ",\"levels\":" + JsonList(levelItems) + "}";
}

} // namespace

int RunInfo(const Args& args) {
    ParsedArgs parsed = ParseArgs("info", args, {}, {"--json"});
    if (parsed.positional.size() != 1) throw ToolError("'info' needs exactly one INPUT file");
    const std::string& path = parsed.positional[0];
    Mesh mesh = ReadInput(path);
    MeshStats s = ComputeStats(mesh);
    // A level-of-detail glTF: the counts above are level 0's; each level's follow.
    const MeshFormat format = FormatOfPath(path);
    std::vector<GltfLevel> levels;
    // For other formats levels stays empty, which leaves the JSON list without items and skips the
    // text section.
    if (format == MeshFormat::Gltf || format == MeshFormat::Glb) levels = ReadGltfLevels(path);
    if (parsed.Has("--json")) {
        std::printf("%s\n", InfoJson(path, mesh, s, levels).c_str());
        return 0;
    }
    auto yesNo = [](bool b) { return b ? "yes" : "no"; };
    std::printf("file: %s (%s)\n", path.c_str(), FormatName(format));
    std::printf("vertices: %u (%u distinct positions)\n", s.vertices, s.distinctPositions);
    std::printf("triangles: %u (%u degenerate)\n", s.triangles, s.degenerateTriangles);
    // Nine significant digits are enough to tell any two distinct floats apart, so the printed box
    // can be read back exactly.
    std::printf("bounding box: min (%.9g, %.9g, %.9g) max (%.9g, %.9g, %.9g)\n", s.lo[0], s.lo[1], s.lo[2], s.hi[0],
                s.hi[1], s.hi[2]);
    std::printf("attributes: normals %s, uv %s, uv2 %s, colors %s, tags %s", yesNo(!mesh.normals.empty()),
                yesNo(!mesh.uv.empty()), yesNo(!mesh.uv2.empty()), yesNo(!mesh.colors.empty()), yesNo(mesh.hasTags));
    // The count is shown only for a tagged mesh, whereas the JSON form has distinctTags in either
    // case.
    if (mesh.hasTags) std::printf(" (%u distinct)", s.distinctTags);
    std::printf("\n");
    if (!mesh.materials.empty()) {
        std::printf("materials: %zu (", mesh.materials.size());
        // The separator goes before each name but the first, so two materials print as (a, b).
        for (size_t m = 0; m < mesh.materials.size(); ++m)
            std::printf("%s%s", m ? ", " : "", mesh.materials[m].name.c_str());
        std::printf(")\n");
    }
    std::printf("boundary edges: %u\nnon-manifold edges: %u\nnon-manifold vertices: %u\nconnected components: %u\n",
                s.boundaryEdges, s.nonManifoldEdges, s.nonManifoldVertices, s.components);
    if (!levels.empty()) {
        std::printf("levels: %zu (the counts above are level 0's)\n", levels.size());
        for (size_t k = 0; k < levels.size(); ++k)
            std::printf("  level %zu: %u triangles, %u vertices referenced\n", k, levels[k].triangles,
                        levels[k].verticesReferenced);
    }
    return 0;
}

/*
 * Reads a mesh, lets the library clean its geometry, writes the result and reports the counts
 * before and after. The data takes three forms: the Mesh as read, a corner description that the
 * cleanup edits in place, and a new Mesh built from that description with just the attributes the
 * output format keeps. The input is protected and the output reserved before any reading, and
 * Commit comes after the write has succeeded.
 */
#include <cstdio>
#include <set>
#include <string>

#include "brevane.h"
#include "commands.h"
#include "desc_conversion.h"
#include "json.h"
#include "mesh_io.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"

int RunClean(const Args& args) {
    ParsedArgs parsed = ParseArgs("clean", args, {"-o"}, {"--json", "--ascii", "--binary", "--separate", "--quantize", "--compress"});
    if (parsed.positional.size() != 1) throw ToolError("'clean' needs exactly one INPUT file");
    const std::string& path = parsed.positional[0];
    const std::string& out = parsed.Required("clean", "-o");
    const MeshFormat format = FormatOfPath(out);
    WriteOptions options;
    ParseWriteOptions(parsed, format, options);
    OutputFiles files;
    options.companions = &files;
    files.Protect(path);
    const FileTarget target = files.Reserve(out);
    Mesh input = ReadInput(path);

    OwnedDesc desc;
    MakeCornerDesc(input, desc.desc);
    // The cleanup replaces the tag block without freeing it: it stays ours.
    int32_t* ourTags = desc.desc.triangleTags;
    // The cleanup fills this map. Its sources block is the caller's to free, as is the old tag
    // block, whose pointer had to be saved before the call.
    TriangleSourceMap map{nullptr, nullptr};
    {
        Stage stage("cleaning");
        Brevane_CleanupGeometry(&desc.desc, &map);
    }
    Brevane_Deallocate(ourTags);
    Brevane_Deallocate(map.sources);

    const MeshDesc& d = desc.desc;
    // The fixer's splits are the cleaned vertices that share a position with
    // an earlier one (welding has merged every other coincident pair).
    std::set<std::string> positions;
    // The key is the 12 raw bytes of a position, so only bit-identical positions count as shared.
    // With 10 vertices at 8 distinct positions, split is 2.
    for (uint32_t v = 0; v < d.vertexCount; ++v)
        positions.insert(std::string(reinterpret_cast<const char*>(d.positions + 3 * size_t(v)), 3 * sizeof(float)));
    const uint32_t split = d.vertexCount - static_cast<uint32_t>(positions.size());
    // Corners are split into file vertices only by attributes the output
    // format keeps, so an OFF file gets exactly the library's vertices.
    Mesh carried;
    // These one-element arrays are only flags for the attributes present. DropUncarried empties
    // those the format cannot hold, and the tests below read the answer from what is left.
    carried.normals.resize(d.normals ? 1 : 0);
    carried.uv.resize(d.uv ? 1 : 0);
    carried.uv2.resize(d.uv2 ? 1 : 0);
    carried.colors.resize(d.colors ? 1 : 0);
    carried.hasTags = input.hasTags;
    carried.materials = input.materials;
    carried.images = input.images;
    DropUncarried(carried, format);
    // The pointers are cleared in a copy, so desc still refers to its attribute blocks and the
    // counts in d stay valid for the report.
    MeshDesc view = d;
    if (carried.normals.empty()) view.normals = nullptr;
    if (carried.uv.empty()) view.uv = nullptr;
    if (carried.uv2.empty()) view.uv2 = nullptr;
    if (carried.colors.empty()) view.colors = nullptr;
    Mesh cleaned = MeshFromCornerDesc(view, carried.hasTags);
    cleaned.materials = carried.materials;
    cleaned.images = carried.images;

    // Tested before WriteMesh and Commit, so an empty result ends in an error and not in an empty
    // output file.
    if (d.triangleCount == 0) throw ToolError("'" + path + "': every triangle was removed; nothing written");

    {
        Stage stage("writing " + out);
        WriteMesh(cleaned, target, format, options);
        files.Commit();
    }
    const uint32_t removed = input.TriangleCount() - d.triangleCount;
    if (parsed.Has("--json")) {
        std::printf("{\"command\":\"clean\",\"input\":%s,\"output\":%s,\"vertices\":{\"before\":%u,\"after\":%u},"
                    "\"triangles\":{\"before\":%u,\"after\":%u,\"removed\":%u},\"verticesSplit\":%u,"
                    "\"verticesWritten\":%u}\n",
                    JsonString(path).c_str(), JsonString(out).c_str(), input.VertexCount(), d.vertexCount,
                    input.TriangleCount(), d.triangleCount, removed, split, cleaned.VertexCount());
        return 0;
    }
    std::printf("vertices: %u before, %u after\n", input.VertexCount(), d.vertexCount);
    std::printf("triangles: %u before, %u after, %u removed\n", input.TriangleCount(), d.triangleCount, removed);
    std::printf("vertices split: %u\n", split);
    if (cleaned.VertexCount() != d.vertexCount)
        std::printf("written with %u vertices: corners of one vertex with different attributes get one each\n",
                    cleaned.VertexCount());
    return 0;
}

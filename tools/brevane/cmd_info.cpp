#include <cstdio>

#include "commands.h"
#include "mesh_io.h"
#include "mesh_stats.h"
#include "options.h"
#include "tool_error.h"

int RunInfo(const Args& args) {
    ParsedArgs parsed = ParseArgs("info", args, {});
    if (parsed.positional.size() != 1) throw ToolError("'info' needs exactly one INPUT file");
    const std::string& path = parsed.positional[0];
    Mesh mesh = ReadInput(path);
    MeshStats s = ComputeStats(mesh);
    auto yesNo = [](bool b) { return b ? "yes" : "no"; };
    std::printf("file: %s (%s)\n", path.c_str(), FormatName(FormatOfPath(path)));
    std::printf("vertices: %u (%u distinct positions)\n", s.vertices, s.distinctPositions);
    std::printf("triangles: %u (%u degenerate)\n", s.triangles, s.degenerateTriangles);
    std::printf("bounding box: min (%.9g, %.9g, %.9g) max (%.9g, %.9g, %.9g)\n", s.lo[0], s.lo[1], s.lo[2], s.hi[0],
                s.hi[1], s.hi[2]);
    std::printf("attributes: normals %s, uv %s, uv2 %s, colors %s, tags %s", yesNo(!mesh.normals.empty()),
                yesNo(!mesh.uv.empty()), yesNo(!mesh.uv2.empty()), yesNo(!mesh.colors.empty()), yesNo(mesh.hasTags));
    if (mesh.hasTags) std::printf(" (%u distinct)", s.distinctTags);
    std::printf("\nboundary edges: %u\nnon-manifold edges: %u\nconnected components: %u\n", s.boundaryEdges,
                s.nonManifoldEdges, s.components);
    return 0;
}

// OBJ is written here rather than through assimp's exporter, which invents
// normals for meshes that have none. A tagged mesh gets one group per run of
// triangles with the same tag, named "tag_<n>", so that reading back restores
// tags and order; an untagged one gets no group, so it reads back untagged.
// Colours go on the vertex lines (OBJ has no alpha); one uv set only.
#include "mesh_io.h"
#include "output_file.h"

void WriteObj(const Mesh& mesh, const FileTarget& to) {
    FILE* file = OpenForWriting(to);
    std::fprintf(file, "# written by brevane\n");
    const bool normals = !mesh.normals.empty(), uv = !mesh.uv.empty(), colors = !mesh.colors.empty();
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        const float* p = &mesh.positions[3 * v];
        std::fprintf(file, "v %.9g %.9g %.9g", p[0], p[1], p[2]);
        if (colors) std::fprintf(file, " %.9g %.9g %.9g", mesh.colors[4 * v], mesh.colors[4 * v + 1], mesh.colors[4 * v + 2]);
        std::fputc('\n', file);
    }
    if (uv)
        for (uint32_t v = 0; v < mesh.VertexCount(); ++v)
            std::fprintf(file, "vt %.9g %.9g\n", mesh.uv[2 * v], mesh.uv[2 * v + 1]);
    if (normals)
        for (uint32_t v = 0; v < mesh.VertexCount(); ++v)
            std::fprintf(file, "vn %.9g %.9g %.9g\n", mesh.normals[3 * v], mesh.normals[3 * v + 1], mesh.normals[3 * v + 2]);
    for (uint32_t t = 0; t < mesh.TriangleCount(); ++t) {
        if (mesh.hasTags && (t == 0 || mesh.tags[t] != mesh.tags[t - 1]))
            std::fprintf(file, "g %s\n", TagName(mesh.tags[t]).c_str());
        std::fputc('f', file);
        for (int k = 0; k < 3; ++k) {
            uint32_t i = mesh.indices[3 * t + k] + 1;
            if (uv && normals) std::fprintf(file, " %u/%u/%u", i, i, i);
            else if (uv) std::fprintf(file, " %u/%u", i, i);
            else if (normals) std::fprintf(file, " %u//%u", i, i);
            else std::fprintf(file, " %u", i);
        }
        std::fputc('\n', file);
    }
    CloseWritten(file, to);
}

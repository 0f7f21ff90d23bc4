// PLY is written here rather than through assimp's exporter: its binary PLY
// is misread by assimp's own reader, and it stores colours as 8-bit values.
// This writer emits ASCII PLY with float colours, which reads back exactly
// what the tool holds (PLY keeps positions, normals, one uv set and colours).
#include "mesh_io.h"
#include "output_file.h"

void WritePly(const Mesh& mesh, const std::string& path) {
    FILE* file = OpenForWriting(path);
    std::fprintf(file, "ply\nformat ascii 1.0\ncomment written by brevane\nelement vertex %u\n", mesh.VertexCount());
    std::fprintf(file, "property float x\nproperty float y\nproperty float z\n");
    if (!mesh.normals.empty()) std::fprintf(file, "property float nx\nproperty float ny\nproperty float nz\n");
    if (!mesh.uv.empty()) std::fprintf(file, "property float s\nproperty float t\n");
    if (!mesh.colors.empty())
        std::fprintf(file, "property float red\nproperty float green\nproperty float blue\nproperty float alpha\n");
    std::fprintf(file, "element face %u\nproperty list uchar uint vertex_indices\nend_header\n", mesh.TriangleCount());
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        const float* p = &mesh.positions[3 * v];
        std::fprintf(file, "%.9g %.9g %.9g", p[0], p[1], p[2]);
        if (!mesh.normals.empty()) {
            const float* n = &mesh.normals[3 * v];
            std::fprintf(file, " %.9g %.9g %.9g", n[0], n[1], n[2]);
        }
        if (!mesh.uv.empty()) std::fprintf(file, " %.9g %.9g", mesh.uv[2 * v], mesh.uv[2 * v + 1]);
        if (!mesh.colors.empty()) {
            const float* c = &mesh.colors[4 * v];
            std::fprintf(file, " %.9g %.9g %.9g %.9g", c[0], c[1], c[2], c[3]);
        }
        std::fputc('\n', file);
    }
    for (uint32_t t = 0; t < mesh.TriangleCount(); ++t)
        std::fprintf(file, "3 %u %u %u\n", mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]);
    CloseWritten(file, path);
}

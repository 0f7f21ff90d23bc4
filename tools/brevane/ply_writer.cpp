// PLY is written here rather than through assimp's exporter: its binary PLY
// is misread by assimp's own reader, and it stores colours as 8-bit values.
// This writer emits float colours, which read back exactly what the tool
// holds (PLY keeps positions, normals, one uv set and colours), in binary
// little-endian by default or in ASCII.
#include <cstring>

#include "mesh_io.h"
#include "output_file.h"

namespace {

// One vertex's values in file order.
void VertexValues(const Mesh& mesh, uint32_t v, std::vector<float>& out) {
    out.assign(&mesh.positions[3 * v], &mesh.positions[3 * v] + 3);
    if (!mesh.normals.empty()) out.insert(out.end(), &mesh.normals[3 * v], &mesh.normals[3 * v] + 3);
    if (!mesh.uv.empty()) out.insert(out.end(), &mesh.uv[2 * v], &mesh.uv[2 * v] + 2);
    if (!mesh.colors.empty()) out.insert(out.end(), &mesh.colors[4 * v], &mesh.colors[4 * v] + 4);
}

} // namespace

void WritePly(const Mesh& mesh, const FileTarget& to, bool ascii) {
    FILE* file = OpenForWriting(to);
    std::fprintf(file, "ply\nformat %s 1.0\ncomment written by brevane\nelement vertex %u\n",
                 ascii ? "ascii" : "binary_little_endian", mesh.VertexCount());
    std::fprintf(file, "property float x\nproperty float y\nproperty float z\n");
    if (!mesh.normals.empty()) std::fprintf(file, "property float nx\nproperty float ny\nproperty float nz\n");
    if (!mesh.uv.empty()) std::fprintf(file, "property float s\nproperty float t\n");
    if (!mesh.colors.empty())
        std::fprintf(file, "property float red\nproperty float green\nproperty float blue\nproperty float alpha\n");
    std::fprintf(file, "element face %u\nproperty list uchar uint vertex_indices\nend_header\n", mesh.TriangleCount());
    std::vector<float> values;
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        VertexValues(mesh, v, values);
        if (!ascii) {
            std::fwrite(values.data(), sizeof(float), values.size(), file); // little-endian, as is x86
            continue;
        }
        for (size_t k = 0; k < values.size(); ++k) std::fprintf(file, k ? " %.9g" : "%.9g", values[k]);
        std::fputc('\n', file);
    }
    for (uint32_t t = 0; t < mesh.TriangleCount(); ++t) {
        const uint32_t* tri = &mesh.indices[3 * t];
        if (ascii) {
            std::fprintf(file, "3 %u %u %u\n", tri[0], tri[1], tri[2]);
        } else {
            unsigned char record[13] = {3};
            std::memcpy(record + 1, tri, 12);
            std::fwrite(record, 1, sizeof record, file);
        }
    }
    CloseWritten(file, to);
}

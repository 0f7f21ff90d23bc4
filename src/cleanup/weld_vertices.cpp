#include "cleanup/weld_vertices.h"

#include <cstdlib>
#include <cstring>

#include "cleanup/weld_grid.h"

void WeldVertices(MeshData& mesh, const Vec3* faceNormals) {
    const uint32_t T = mesh.triangleCount;
    WeldGrid grid;
    InitWeldGrid(grid, 3 * T);
    for (uint32_t t = 0; t < T; ++t) {
        uint32_t* tri = mesh.indices + 3 * t;
        if (tri[0] >= mesh.vertexCount || tri[1] >= mesh.vertexCount || tri[2] >= mesh.vertexCount) {
            tri[0] = tri[1] = tri[2] = 0xFFFFFFFFu;
            continue;
        }
        // All three positions are read before any corner is rewritten.
        const Vec3 p[3] = {mesh.positions[tri[0]], mesh.positions[tri[1]], mesh.positions[tri[2]]};
        for (int k = 0; k < 3; ++k) tri[k] = FindOrInsert(grid, p[k], faceNormals[t]);
    }
    if (mesh.vertexCount < grid.count) {
        std::free(mesh.positions);
        mesh.positions = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * grid.count));
    }
    if (grid.count > 0) std::memcpy(mesh.positions, grid.points, sizeof(Vec3) * grid.count);
    mesh.vertexCount = grid.count;
    FreeWeldGrid(grid);
}

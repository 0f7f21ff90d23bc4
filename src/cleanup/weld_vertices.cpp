#include "cleanup/weld_vertices.h"

#include <cstdlib>
#include <cstring>

#include "cleanup/weld_grid.h"

void WeldVertices(MeshData& m, const Vec3* faceNormals) {
    const uint32_t T = m.triangleCount;
    WeldGrid grid;
    InitWeldGrid(grid, 3 * T);
    for (uint32_t t = 0; t < T; ++t) {
        uint32_t* tri = m.indices + 3 * t;
        if (tri[0] >= m.vertexCount || tri[1] >= m.vertexCount || tri[2] >= m.vertexCount) {
            tri[0] = tri[1] = tri[2] = 0xFFFFFFFFu;
            continue;
        }
        // All three positions are read before any corner is rewritten.
        const Vec3 p[3] = {m.positions[tri[0]], m.positions[tri[1]], m.positions[tri[2]]};
        for (int k = 0; k < 3; ++k) tri[k] = FindOrInsert(grid, p[k], faceNormals[t]);
    }
    if (m.vertexCount < grid.count) {
        std::free(m.positions);
        m.positions = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * grid.count));
    }
    if (grid.count > 0) std::memcpy(m.positions, grid.points, sizeof(Vec3) * grid.count);
    m.vertexCount = grid.count;
    FreeWeldGrid(grid);
}

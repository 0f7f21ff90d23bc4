#include "cleanup/face_normals.h"

#include <cstdlib>

#include "foundation/scalar_math.h"

Vec3* ComputeFaceNormals(const MeshData& m) {
    const uint32_t T = m.triangleCount;
    Vec3* normals = static_cast<Vec3*>(std::malloc(sizeof(Vec3) * (T > 0 ? T : 1)));
    for (uint32_t t = 0; t < T; ++t) {
        const uint32_t* tri = m.indices + 3 * t;
        if (tri[0] >= m.vertexCount || tri[1] >= m.vertexCount || tri[2] >= m.vertexCount) {
            normals[t] = {0.0, 0.0, 0.0};
            continue;
        }
        Vec3 p0 = m.positions[tri[0]];
        Vec3 c = Cross(m.positions[tri[1]] - p0, m.positions[tri[2]] - p0);
        double len = SafeSqrt(Dot(c, c));
        normals[t] = len > 1e-10 ? c * (1.0 / len) : Vec3{0.0, 0.0, 0.0};
    }
    return normals;
}

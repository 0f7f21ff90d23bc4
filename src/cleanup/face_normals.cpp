/*
 * Turns the cross product of each triangle's two edges from corner 0 into a unit normal, indexed
 * by triangle.
 */
#include "cleanup/face_normals.h"

#include "foundation/allocation.h"
#include "foundation/scalar_math.h"

Vec3* ComputeFaceNormals(const MeshData& mesh) {
    const uint32_t T = mesh.triangleCount;
    Vec3* normals = AllocArray<Vec3>(T);
    if (normals == nullptr) return nullptr;
    for (uint32_t t = 0; t < T; ++t) {
        const uint32_t* tri = mesh.indices + 3 * t;
        if (tri[0] >= mesh.vertexCount || tri[1] >= mesh.vertexCount || tri[2] >= mesh.vertexCount) {
            normals[t] = {0.0, 0.0, 0.0};
            continue;
        }
        Vec3 p0 = mesh.positions[tri[0]];
        Vec3 c = Cross(mesh.positions[tri[1]] - p0, mesh.positions[tri[2]] - p0);
        double len = SafeSqrt(Dot(c, c));
        // Edges (1,0,0) and (0,2,0) cross to (0,0,2), length 2, giving (0,0,1). A NaN length fails
        // the comparison and also yields zero.
        normals[t] = len > kFaceNormalLengthLimit ? c * (1.0 / len) : Vec3{0.0, 0.0, 0.0};
    }
    return normals;
}

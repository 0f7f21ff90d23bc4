#include <cstring>

#include "cleanup/non_manifold_fixer.h"
#include "foundation/allocation.h"
#include "selfcheck/self_checks.h"

namespace {

struct FixerCase {
    uint32_t V;
    Vec3 positions[6];
    uint32_t T;
    uint32_t indices[24];
    uint32_t expectedVertexCount;
};

}  // namespace

bool TestNonManifoldFixer() {
    const Vec3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const FixerCase cases[8] = {
        // Two triangles running the same way along their shared edge.
        {4, {square[0], square[1], square[2], square[3]}, 2, {0, 1, 2, 0, 3, 2}, 6},
        // The same triangle twice.
        {3, {square[0], square[1], square[2]}, 2, {0, 1, 2, 0, 1, 2}, 6},
        // The same triangle with both windings.
        {3, {square[0], square[1], square[2]}, 2, {0, 1, 2, 0, 2, 1}, 6},
        // An edge used by three triangles.
        {5, {square[0], square[1], square[2], square[3], {1, 1, 1}}, 3, {0, 1, 2, 0, 2, 3, 0, 2, 4}, 9},
        // Two squares glued back to back.
        {4, {square[0], square[1], square[2], square[3]}, 4, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}, 12},
        // A bow-tie: two triangles sharing one vertex.
        {5, {{-1, 1, 0}, {-1, -1, 0}, {0, 0, 0}, {1, -1, 0}, {1, 1, 0}}, 2, {0, 1, 2, 2, 3, 4}, 6},
        // Three double-sided flaps on one edge.
        {5, {square[0], square[1], square[2], square[3], {0, 0, 1}}, 6,
         {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 0, 2, 4, 0, 4, 2}, 18},
        // The same with one more double-sided flap on a flap's edge.
        {6, {square[0], square[1], square[2], square[3], {0, 0, 1}, {1, 1, 1}}, 8,
         {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 0, 2, 4, 0, 4, 2, 2, 4, 5, 2, 5, 4}, 24},
    };
    for (const FixerCase& c : cases) {
        MeshData mesh;
        std::memset(&mesh, 0, sizeof mesh);
        mesh.positions = AllocArray<Vec3>(c.V);
        if (mesh.positions == nullptr) return false;
        std::memcpy(mesh.positions, c.positions, sizeof(Vec3) * c.V);
        uint32_t indices[24];
        std::memcpy(indices, c.indices, sizeof(uint32_t) * 3 * c.T);
        mesh.vertexCount = c.V;
        mesh.triangleCount = c.T;
        mesh.indices = indices;
        const bool fixed = FixNonManifold(mesh);
        FreeBlock(mesh.positions);
        if (!fixed || mesh.vertexCount != c.expectedVertexCount) return false;
    }
    return true;
}

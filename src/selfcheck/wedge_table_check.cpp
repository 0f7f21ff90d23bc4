/*
 * Builds the same two-triangle square with two sets of uv values and checks by the largest wedge
 * number that corners at a vertex share a wedge when their uv agree and not when they differ.
 */
#include <cstring>

#include "foundation/allocation.h"
#include "selfcheck/self_checks.h"
#include "trimap/build_trimap.h"
#include "trimap/wedge_table.h"

namespace {

// Builds a unit square of two triangles with the given uv per corner and
// returns the largest wedge number, or -1 when something is amiss.
int32_t LargestWedgeOfSquare(double* uv) {
    Vec3 positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    MeshData mesh;
    std::memset(&mesh, 0, sizeof(mesh));
    mesh.vertexCount = 4;
    mesh.positions = positions;
    mesh.triangleCount = 2;
    mesh.indices = indices;
    mesh.uv = uv;
    TriMap m;
    InitTriMap(m);
    int32_t largest = -1;
    WedgeTable* wedges = nullptr;
    if (BuildTriMap(m, 4, positions, 2, indices) == TriMapBuild::kBuilt && m.halfEdgeCount > 0 &&
        (wedges = BuildWedgeTable(mesh, m, nullptr)) != nullptr) {
        // Compared as unsigned, a negative wedge number beats the valid ones: -1 becomes
        // 4294967295 and turns back to -1 in largest, so the check fails.
        uint32_t top = 0;
        for (int32_t i = 0; i < m.halfEdgeCount; ++i)
            if (static_cast<uint32_t>(wedges->wedgeOf[i]) > top) top = static_cast<uint32_t>(wedges->wedgeOf[i]);
        largest = static_cast<int32_t>(top);
        DestroyWedgeTable(wedges);
    }
    DestroyTriMap(m);
    return largest;
}

}  // namespace

bool TestTriMapVertexIndex() {
    double shared[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    if (LargestWedgeOfSquare(shared) != 3) return false;
    // The second triangle gives vertices 0 and 2 other uv, (2, 2) and (3, 3), so each has two
    // wedges: 4 + 2 = 6, numbered 0 to 5.
    double split[12] = {0, 0, 1, 0, 1, 1, 2, 2, 3, 3, 2, 3};
    if (LargestWedgeOfSquare(split) != 5) return false;
    return true;
}

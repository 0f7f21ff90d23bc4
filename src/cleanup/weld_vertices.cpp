#include "cleanup/weld_vertices.h"

#include <cstring>

#include "cleanup/weld_grid.h"
#include "foundation/allocation.h"
#include "foundation/bit_set.h"
#include "foundation/scope_allocator.h"

namespace {

// An input vertex none of whose corners has been welded yet.
constexpr uint32_t kNotWelded = 0xFFFFFFFFu;

// The vertex given to every corner of a triangle with an index out of range:
// the triangle stays degenerate by index, and the next stage removes it.
constexpr uint32_t kOutOfRangeCorner = 0xFFFFFFFFu;

// Welds every corner into grid; false when the grid cannot grow.
// weldedOf, when given, holds per input vertex the point its first corner
// welded to (kNotWelded before that), and every later corner takes it.
bool WeldCorners(MeshData& mesh, const Vec3* faceNormals, WeldGrid& grid, uint32_t* weldedOf) {
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        uint32_t* tri = mesh.indices + 3 * t;
        if (tri[0] >= mesh.vertexCount || tri[1] >= mesh.vertexCount || tri[2] >= mesh.vertexCount) {
            tri[0] = tri[1] = tri[2] = kOutOfRangeCorner;
            continue;
        }
        // All three positions are read before any corner is rewritten.
        const Vec3 p[3] = {mesh.positions[tri[0]], mesh.positions[tri[1]], mesh.positions[tri[2]]};
        for (int k = 0; k < 3; ++k) {
            const uint32_t input = tri[k];
            if (weldedOf != nullptr && weldedOf[input] != kNotWelded) {
                tri[k] = weldedOf[input];
                continue;
            }
            if (!FindOrInsert(grid, p[k], faceNormals[t], &tri[k])) return false;
            if (weldedOf != nullptr) weldedOf[input] = tri[k];
        }
    }
    return true;
}

// Triangles ahead whose new vertices' cells are asked for early: on a large
// mesh the cell table misses the cache at nearly every new vertex.
constexpr uint32_t kPrefetchAhead = 8;

// Asks for the cell of every corner of triangle t whose input vertex has no
// point yet (its corner will be stored or searched for in the cells).
void PrefetchFirstCorners(const MeshData& mesh, const WeldGrid& grid, uint32_t t) {
    const uint32_t* tri = mesh.indices + 3 * t;
    for (int k = 0; k < 3; ++k)
        if (tri[k] < mesh.vertexCount && grid.newestOwn[tri[k]] < 0)
            PrefetchCell(grid.cells, CellOf(mesh.positions[tri[k]]));
}

// WeldCorners with a grid that follows the points of every input vertex, so
// that the corners of a vertex alone skip the candidate cells
// (FindOrInsertByVertex); weldedOf as for WeldCorners.
bool WeldCornersByVertex(MeshData& mesh, const Vec3* faceNormals, WeldGrid& grid, uint32_t* weldedOf) {
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        if (t + kPrefetchAhead < mesh.triangleCount) PrefetchFirstCorners(mesh, grid, t + kPrefetchAhead);
        uint32_t* tri = mesh.indices + 3 * t;
        if (tri[0] >= mesh.vertexCount || tri[1] >= mesh.vertexCount || tri[2] >= mesh.vertexCount) {
            tri[0] = tri[1] = tri[2] = kOutOfRangeCorner;
            continue;
        }
        const uint32_t input[3] = {tri[0], tri[1], tri[2]};
        for (int k = 0; k < 3; ++k) {
            if (weldedOf != nullptr && weldedOf[input[k]] != kNotWelded) {
                tri[k] = weldedOf[input[k]];
                continue;
            }
            if (!FindOrInsertByVertex(grid, input[k], mesh.positions[input[k]], faceNormals[t], &tri[k]))
                return false;
            if (weldedOf != nullptr) weldedOf[input[k]] = tri[k];
        }
    }
    return true;
}

// Whether the input vertices serve two corners each on average, so that
// following each one's points pays for its 8 bytes a point and 4 a vertex.
bool SharedVertices(const MeshData& mesh) {
    return 2 * static_cast<uint64_t>(mesh.vertexCount) <= 3 * static_cast<uint64_t>(mesh.triangleCount);
}

// The stored points that no other lies near: not crowded by another input
// vertex's point, and the only point of their own input vertex. Null when
// the heap refuses.
uint64_t* LonePoints(const WeldGrid& grid, uint32_t inputVertices) {
    const size_t words = BitWords(grid.count);
    uint64_t* lone = AllocArray<uint64_t>(words > 0 ? words : 1);
    if (lone == nullptr) return nullptr;
    for (size_t w = 0; w < words; ++w) lone[w] = ~grid.crowdedPoints[w];
    if (grid.count % 64 != 0) lone[words - 1] &= (uint64_t{1} << (grid.count % 64)) - 1;
    for (uint32_t v = 0; v < inputVertices; ++v) {
        const int32_t newest = grid.newestOwn[v];
        if (newest < 0 || grid.olderOwn[newest] < 0) continue;
        for (int32_t i = newest; i >= 0; i = grid.olderOwn[i]) ClearBit(lone, i);
    }
    return lone;
}

}  // namespace

bool WeldVertices(MeshData& mesh, const Vec3* faceNormals, bool keepHostVertices, uint64_t** loneVertices) {
    if (loneVertices != nullptr) *loneVertices = nullptr;
    // Room for every corner; 3T beyond 32 bits is more than the grid can number.
    if (mesh.triangleCount > 0x7FFFFFFFu / 3) return false;
    ScopeAllocator scope;
    uint32_t* weldedOf = nullptr;
    if (keepHostVertices) {
        weldedOf = ScopeArray<uint32_t>(scope, mesh.vertexCount);
        if (weldedOf == nullptr) return false;
        for (uint32_t i = 0; i < mesh.vertexCount; ++i) weldedOf[i] = kNotWelded;
    }
    const bool byVertex = mesh.vertexCount > 0 && (keepHostVertices || SharedVertices(mesh));
    WeldGrid grid;
    if (!InitWeldGrid(grid, 3 * mesh.triangleCount, byVertex ? mesh.vertexCount : 0)) return false;
    const bool ok = byVertex ? WeldCornersByVertex(mesh, faceNormals, grid, weldedOf)
                             : WeldCorners(mesh, faceNormals, grid, weldedOf);
    if (ok && byVertex && loneVertices != nullptr) *loneVertices = LonePoints(grid, mesh.vertexCount);
    if (ok) {
        // The stored points become the positions. Their block may hold room
        // for more, as the input's block it replaces did (the positions of
        // every corner, for a soup).
        FreeBlock(mesh.positions);
        mesh.positions = grid.points;
        mesh.vertexCount = grid.count;
        grid.points = nullptr;
    }
    FreeWeldGrid(grid);
    return ok;
}

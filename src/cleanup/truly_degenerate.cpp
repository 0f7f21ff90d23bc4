#include "cleanup/truly_degenerate.h"

#include <cstddef>

#include "cleanup/remove_degenerates.h"

namespace {

// The sine of the smallest angle below which a triangle's area is rounding:
// coordinates carry about 1e-16 of their size, far below it.
constexpr double kZeroAreaShare = 1e-12;

bool ZeroArea(const Vec3* positions, const uint32_t* tri) {
    const Vec3 p0 = positions[tri[0]], p1 = positions[tri[1]], p2 = positions[tri[2]];
    const Vec3 e01 = p1 - p0, e12 = p2 - p1, e20 = p0 - p2;
    const Vec3 c = Cross(e01, p2 - p0);
    double longest = Dot(e01, e01);
    if (Dot(e12, e12) > longest) longest = Dot(e12, e12);
    if (Dot(e20, e20) > longest) longest = Dot(e20, e20);
    const double bound = kZeroAreaShare * longest;
    return !(Dot(c, c) > bound * bound);
}

}  // namespace

bool RemoveTrulyDegenerates(MeshData& mesh, SourceMap& map, uint64_t* loneVertices) {
    // A triangle of zero area gets a repeated index, and the removal by
    // index then drops exactly those and the ones degenerate by index.
    for (uint32_t t = 0; t < mesh.triangleCount; ++t) {
        uint32_t* tri = mesh.indices + 3 * static_cast<size_t>(t);
        const bool inRange = tri[0] < mesh.vertexCount && tri[1] < mesh.vertexCount && tri[2] < mesh.vertexCount;
        if (inRange && tri[0] != tri[1] && tri[1] != tri[2] && tri[2] != tri[0] && ZeroArea(mesh.positions, tri))
            tri[1] = tri[2] = tri[0];
    }
    return RemoveRepeatedIndices(mesh, &map, loneVertices);
}

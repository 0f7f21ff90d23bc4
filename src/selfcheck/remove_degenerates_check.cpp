#include <cmath>
#include <cstring>

#include "cleanup/remove_degenerates.h"
#include "selfcheck/self_checks.h"

namespace {

struct DegenerateCase {
    uint32_t V;
    Vec3 positions[6];
    uint32_t T;
    uint32_t indices[6];
};

bool Near(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) < 1e-6 && std::fabs(a.y - b.y) < 1e-6 && std::fabs(a.z - b.z) < 1e-6;
}

bool IndicesBelow(const uint32_t* tri, uint32_t n) { return tri[0] < n && tri[1] < n && tri[2] < n; }

// The self-check's limits, coarser than the pipeline's.
constexpr DegenerateLimits kCheckLimits = {1e-6, 0.001, 0.001};

// Runs the step on V vertices and T triangles of c's arrays; false when it
// found no memory.
bool RunStep(DegenerateCase& c, uint32_t V, uint32_t T, SourceMap& map, uint32_t& vertexCount,
             uint32_t& triangleCount) {
    MeshData mesh;
    std::memset(&mesh, 0, sizeof mesh);
    mesh.vertexCount = V;
    mesh.positions = c.positions;
    mesh.triangleCount = T;
    mesh.indices = c.indices;
    const bool ok = RemoveDegenerates(mesh, &map, kCheckLimits);
    vertexCount = mesh.vertexCount;
    triangleCount = mesh.triangleCount;
    return ok;
}

// Runs one case from fresh sources; false when it found no memory.
bool RunCase(DegenerateCase& c, uint32_t sources[2], SourceMap& map, uint32_t& vertexCount,
             uint32_t& triangleCount) {
    map.sources = sources;
    for (uint32_t i = 0; i < c.T; ++i) sources[i] = i;
    return RunStep(c, c.V, c.T, map, vertexCount, triangleCount);
}

}  // namespace

bool TestDegenerateRemoval() {
    uint32_t sources[2];
    uint32_t vertexCount = 0, triangleCount = 0;
    SourceMap map;

    // 1: three coincident points.
    DegenerateCase c1 = {3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1, {0, 1, 2}};
    map.removed = nullptr;
    if (!RunCase(c1, sources, map, vertexCount, triangleCount)) return false;
    if (triangleCount != 0 || vertexCount != 0 || !map.removed || map.removed[0] != 0) return false;

    // 2: a kept triangle with an unused vertex in the middle.
    DegenerateCase c2 = {4, {{0, 1, 0}, {0, 0, 0}, {2, 3, 4}, {1, 1, 1}}, 1, {0, 1, 3}};
    map.removed = nullptr;
    if (!RunCase(c2, sources, map, vertexCount, triangleCount)) return false;
    if (triangleCount != 1 || vertexCount != 3 || !Near(c2.positions[2], {1, 1, 1})) return false;
    if (!IndicesBelow(c2.indices, 3) || map.removed != nullptr) return false;

    // 3: a repeated index.
    DegenerateCase c3 = {1, {{0, 0, 0}}, 1, {0, 0, 0}};
    map.removed = nullptr;
    if (!RunCase(c3, sources, map, vertexCount, triangleCount)) return false;
    if (triangleCount != 0 || vertexCount != 0) return false;

    // 4 to 6: the first of two triangles is degenerate; unused vertices around.
    DegenerateCase c4 = {4, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}}, 2, {0, 1, 2, 0, 1, 3}};
    DegenerateCase c5 = {6, {{-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}}, 2,
                         {2, 3, 4, 2, 3, 5}};
    DegenerateCase c6 = {6, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}}, 2,
                         {0, 1, 2, 0, 1, 3}};
    DegenerateCase* pairs[3] = {&c4, &c5, &c6};
    for (DegenerateCase* c : pairs) {
        map.removed = nullptr;
        if (!RunCase(*c, sources, map, vertexCount, triangleCount)) return false;
        if (triangleCount != 1 || sources[0] != 1 || vertexCount != 3) return false;
        if (!IndicesBelow(c->indices, 3) || !map.removed || map.removed[0] != 0) return false;
    }

    // 7: case 6 again, then vertex 0 moved onto vertex 1 and a second run on
    // the shortened arrays with the same map.
    DegenerateCase c7 = {6, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}}, 2,
                         {0, 1, 2, 0, 1, 3}};
    map.removed = nullptr;
    if (!RunCase(c7, sources, map, vertexCount, triangleCount)) return false;
    c7.positions[0].y = 1;
    if (!RunStep(c7, 3, 1, map, vertexCount, triangleCount)) return false;
    if (!map.removed || map.removed[0] != 1 || map.removed[1] != 0) return false;
    return true;
}

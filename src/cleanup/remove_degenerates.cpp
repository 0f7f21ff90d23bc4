#include "cleanup/remove_degenerates.h"

#include <cmath>
#include <cstdlib>

#include "foundation/scalar_math.h"

namespace {
const double kPi = 3.141592653589793;
}

bool IsDegenerateTriangle(uint32_t V, const Vec3* positions, const uint32_t* tri, double areaThreshold,
                          double edgeThreshold, double angleThreshold) {
    const uint32_t v0 = tri[0], v1 = tri[1], v2 = tri[2];
    if (v0 == v1 || v1 == v2 || v2 == v0) return true;
    // Outside the input contract; treated as degenerate so nothing is read.
    if (v0 >= V || v1 >= V || v2 >= V) return true;

    const Vec3 p0 = positions[v0], p1 = positions[v1], p2 = positions[v2];
    const Vec3 e01 = p1 - p0, e12 = p2 - p1, e20 = p0 - p2;
    const Vec3 c = Cross(e01, p2 - p0);
    if (areaThreshold > SafeSqrt(SafeSqrt(Dot(c, c)))) return true;

    const double l01 = SafeSqrt(Dot(e01, e01)), l12 = SafeSqrt(Dot(e12, e12)), l20 = SafeSqrt(Dot(e20, e20));
    if (edgeThreshold > l01 || edgeThreshold > l12 || edgeThreshold > l20) return true;

    const Vec3 u01 = e01 * (1.0 / l01), u12 = e12 * (1.0 / l12), u20 = e20 * (1.0 / l20);
    const double a0 = kPi - Acos(Dot(u20, u01));
    const double a1 = kPi - Acos(Dot(u01, u12));
    const double a2 = kPi - Acos(Dot(u12, u20));
    return angleThreshold > a0 || angleThreshold > a1 || angleThreshold > a2;
}

void RemoveDegenerates(uint32_t V, Vec3* positions, uint32_t T, uint32_t* indices, double areaThreshold,
                       double edgeThreshold, double angleThreshold, uint32_t* outVertexCount,
                       uint32_t* outTriangleCount, TriangleSourceMap* map) {
    const bool useMap = map != nullptr && map->sources != nullptr;

    // Backward walk: the triangle in the last kept slot fills each hole;
    // `kept` is one past the last kept slot.
    uint32_t kept = T;
    for (uint32_t i = T; i-- > 0;) {
        if (!IsDegenerateTriangle(V, positions, indices + 3 * i, areaThreshold, edgeThreshold, angleThreshold))
            continue;
        const uint32_t last = kept - 1;
        for (int k = 0; k < 3; ++k) indices[3 * i + k] = indices[3 * last + k];
        if (useMap) {
            uint32_t s = map->sources[i];
            map->sources[i] = map->sources[last];
            map->sources[last] = s;
        }
        kept = last;
    }
    if (outTriangleCount) *outTriangleCount = kept;
    if (useMap && kept < T) map->removed = map->sources + kept;

    // Vertex compaction: used vertices move down over the unused ones.
    unsigned char* used = static_cast<unsigned char*>(std::calloc(V > 0 ? V : 1, 1));
    uint32_t* newIndex = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (V > 0 ? V : 1)));
    for (uint32_t i = 0; i < 3 * kept; ++i) used[indices[i]] = 1;
    uint32_t first = 0;
    while (first < V && used[first]) {
        newIndex[first] = first;
        ++first;
    }
    uint32_t count = V;
    if (first < V) {
        uint32_t w = first;
        for (uint32_t j = first; j < V; ++j) {
            if (!used[j]) continue;
            newIndex[j] = w;
            positions[w] = positions[j];
            ++w;
        }
        for (uint32_t i = 0; i < 3 * kept; ++i) indices[i] = newIndex[indices[i]];
        count = w;
    }
    if (outVertexCount) *outVertexCount = count;
    std::free(used);
    std::free(newIndex);
}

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

// Runs one case with the self-check's thresholds.
void RunCase(DegenerateCase& c, uint32_t sources[2], TriangleSourceMap& map, uint32_t& vertexCount,
             uint32_t& triangleCount) {
    map.sources = sources;
    for (uint32_t i = 0; i < c.T; ++i) sources[i] = i;
    RemoveDegenerates(c.V, c.positions, c.T, c.indices, 1e-6, 0.001, 0.001, &vertexCount, &triangleCount, &map);
}

}  // namespace

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestDegenerateRemoval(void) {
    uint32_t sources[2];
    uint32_t vertexCount = 0, triangleCount = 0;
    TriangleSourceMap map;

    // 1: three coincident points.
    DegenerateCase c1 = {3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1, {0, 1, 2}};
    map.removed = nullptr;
    RunCase(c1, sources, map, vertexCount, triangleCount);
    if (triangleCount != 0 || vertexCount != 0 || !map.removed || map.removed[0] != 0) return 0;

    // 2: a kept triangle with an unused vertex in the middle.
    DegenerateCase c2 = {4, {{0, 1, 0}, {0, 0, 0}, {2, 3, 4}, {1, 1, 1}}, 1, {0, 1, 3}};
    map.removed = nullptr;
    RunCase(c2, sources, map, vertexCount, triangleCount);
    if (triangleCount != 1 || vertexCount != 3 || !Near(c2.positions[2], {1, 1, 1})) return 0;
    if (!IndicesBelow(c2.indices, 3) || map.removed != nullptr) return 0;

    // 3: a repeated index.
    DegenerateCase c3 = {1, {{0, 0, 0}}, 1, {0, 0, 0}};
    map.removed = nullptr;
    RunCase(c3, sources, map, vertexCount, triangleCount);
    if (triangleCount != 0 || vertexCount != 0) return 0;

    // 4 to 6: the first of two triangles is degenerate; unused vertices around.
    DegenerateCase c4 = {4, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}}, 2, {0, 1, 2, 0, 1, 3}};
    DegenerateCase c5 = {6, {{-1, -1, -1}, {1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}}, 2,
                         {2, 3, 4, 2, 3, 5}};
    DegenerateCase c6 = {6, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}}, 2,
                         {0, 1, 2, 0, 1, 3}};
    DegenerateCase* pairs[3] = {&c4, &c5, &c6};
    for (DegenerateCase* c : pairs) {
        map.removed = nullptr;
        RunCase(*c, sources, map, vertexCount, triangleCount);
        if (triangleCount != 1 || sources[0] != 1 || vertexCount != 3) return 0;
        if (!IndicesBelow(c->indices, 3) || !map.removed || map.removed[0] != 0) return 0;
    }

    // 7: case 6 again, then vertex 0 moved onto vertex 1 and a second run on
    // the shortened arrays with the same map.
    DegenerateCase c7 = {6, {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}}, 2,
                         {0, 1, 2, 0, 1, 3}};
    map.removed = nullptr;
    RunCase(c7, sources, map, vertexCount, triangleCount);
    c7.positions[0].y = 1;
    RemoveDegenerates(3, c7.positions, 1, c7.indices, 1e-6, 0.001, 0.001, &vertexCount, &triangleCount, &map);
    if (!map.removed || map.removed[0] != 1 || map.removed[1] != 0) return 0;
    return 1;
}

// Finding the separate parts of the level reached and taking them out.
#include "progressive/small_parts.h"

#include <algorithm>
#include <cmath>

#include "foundation/scope_allocator.h"
#include "trimap/part_removal.h"

namespace {

// The root of i's set, halving the path on the way.
int32_t RootOf(int32_t* parent, int32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

double FaceArea(const TriMap& m, int32_t f) {
    const Vec3& a = m.positions[HeadOf(m, 3 * f)];
    const Vec3& b = m.positions[HeadOf(m, 3 * f + 1)];
    const Vec3& c = m.positions[HeadOf(m, 3 * f + 2)];
    const Vec3 n = Cross(b - a, c - a);
    return 0.5 * std::sqrt(Dot(n, n));
}

// Parts numbered in the order of their first face, with their faces and
// vertices each listed in ascending order (offsets into one list each).
struct Parts {
    int32_t count;
    int32_t* faceStart;    // count + 1
    int32_t* faces;
    int32_t* vertexStart;  // count + 1
    int32_t* vertices;
    double* areas;         // per part; a non-finite sum counts as infinite
};

// Faces that share a vertex are in one part (a vertex may have several fans).
bool FindParts(const TriMap& m, ScopeAllocator& scope, Parts& p) {
    const int32_t faces = m.faceCount, vertices = m.vertexCount;
    int32_t* parent = ScopeArray<int32_t>(scope, static_cast<size_t>(faces) + 1);
    int32_t* faceOfVertex = ScopeArray<int32_t>(scope, static_cast<size_t>(vertices) + 1);
    int32_t* partOf = ScopeArray<int32_t>(scope, static_cast<size_t>(faces) + 1);
    if (!parent || !faceOfVertex || !partOf) return false;
    for (int32_t v = 0; v < vertices; ++v) faceOfVertex[v] = -1;
    for (int32_t f = 0; f < faces; ++f) {
        parent[f] = f;
        if (!IsLiveFace(m, f)) continue;
        for (int32_t e = 3 * f; e < 3 * f + 3; ++e) {
            const int32_t v = HeadOf(m, e);
            if (faceOfVertex[v] < 0) {
                faceOfVertex[v] = f;
                continue;
            }
            const int32_t a = RootOf(parent, f), b = RootOf(parent, faceOfVertex[v]);
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    // Each root is its part's first face, so numbering the roots in face
    // order numbers the parts by their first face.
    p.count = 0;
    for (int32_t f = 0; f < faces; ++f) partOf[f] = IsLiveFace(m, f) && RootOf(parent, f) == f ? p.count++ : -1;
    for (int32_t f = 0; f < faces; ++f)
        if (IsLiveFace(m, f)) partOf[f] = partOf[RootOf(parent, f)];
    const size_t n = static_cast<size_t>(p.count);
    p.faceStart = ScopeZeroedArray<int32_t>(scope, n + 1);
    p.vertexStart = ScopeZeroedArray<int32_t>(scope, n + 1);
    p.faces = ScopeArray<int32_t>(scope, static_cast<size_t>(m.liveFaceCount) + 1);
    p.vertices = ScopeArray<int32_t>(scope, static_cast<size_t>(m.liveVertexCount) + 1);
    p.areas = ScopeZeroedArray<double>(scope, n + 1);
    int32_t* fill = ScopeArray<int32_t>(scope, n + 1);
    if (!p.faceStart || !p.vertexStart || !p.faces || !p.vertices || !p.areas || !fill) return false;
    for (int32_t f = 0; f < faces; ++f)
        if (partOf[f] >= 0) p.faceStart[partOf[f] + 1] += 1, p.areas[partOf[f]] += FaceArea(m, f);
    for (int32_t v = 0; v < vertices; ++v)
        if (faceOfVertex[v] >= 0 && IsLiveVertex(m, v)) p.vertexStart[partOf[faceOfVertex[v]] + 1] += 1;
    for (size_t i = 0; i < n; ++i) {
        p.faceStart[i + 1] += p.faceStart[i];
        p.vertexStart[i + 1] += p.vertexStart[i];
        if (!std::isfinite(p.areas[i])) p.areas[i] = INFINITY;
    }
    for (size_t i = 0; i < n; ++i) fill[i] = p.faceStart[i];
    for (int32_t f = 0; f < faces; ++f)
        if (partOf[f] >= 0) p.faces[fill[partOf[f]]++] = f;
    for (size_t i = 0; i < n; ++i) fill[i] = p.vertexStart[i];
    for (int32_t v = 0; v < vertices; ++v)
        if (faceOfVertex[v] >= 0 && IsLiveVertex(m, v)) p.vertices[fill[partOf[faceOfVertex[v]]]++] = v;
    return true;
}

}  // namespace

bool RemoveSmallParts(ProgressiveMesh& pm, uint32_t stopTriangles) {
    TriMap& m = *pm.triMap;
    ScopeAllocator scope;
    Parts p;
    int32_t* order = nullptr;
    if (FindParts(m, scope, p)) order = ScopeArray<int32_t>(scope, static_cast<size_t>(p.count) + 1);
    if (!order) return false;
    // Smallest area first; equal areas in the order of their first face,
    // so the order is total and the same everywhere.
    for (int32_t i = 0; i < p.count; ++i) order[i] = i;
    const double* areas = p.areas;
    std::sort(order, order + p.count, [areas](int32_t a, int32_t b) {
        return areas[a] < areas[b] || (areas[a] == areas[b] && a < b);
    });
    for (int32_t k = 0; k + 1 < p.count; ++k) {
        const int32_t i = order[k];
        if (pm.collapses.count == pm.collapses.capacity) break; // never: each record takes out a vertex
        if (stopTriangles > 0 && uint32_t(m.liveFaceCount) <= stopTriangles) break;
        CollapseRecord record;
        if (!MakePartRemovalRecord(p.faces + p.faceStart[i], p.faceStart[i + 1] - p.faceStart[i],
                                   p.vertices + p.vertexStart[i], p.vertexStart[i + 1] - p.vertexStart[i],
                                   pm.savedWedges, record))
            return false;
        ApplyPartRemoval(m, record, pm.savedWedges);
        pm.collapses.storage[pm.collapses.count] = record;
        pm.collapses.count += 1;
    }
    return true;
}

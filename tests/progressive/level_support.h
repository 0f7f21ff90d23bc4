// Helpers for the level-of-detail tests: reading a level through the exports
// into vectors, comparing triangles up to rotation, and the face count of
// every level.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "brevane.h"
#include "foundation/allocation.h"
#include "progressive/lod_extraction.h"
#include "progressive/progressive_mesh.h"
#include "support/meshes.h"
#include "support/working_copies.h"
#include "trimap/build_trimap.h"

struct ProgressiveMeshDeleter {
    void operator()(ProgressiveMesh* pm) const { Brevane_DestroyProgressiveMesh(pm); }
};
using ProgressiveMeshPtr = std::unique_ptr<ProgressiveMesh, ProgressiveMeshDeleter>;

inline ProgressiveMeshPtr Create(TestMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    return ProgressiveMeshPtr(Brevane_CreateProgressiveMesh(&desc));
}

// What Brevane_PMUpdateTrianglesWithSourceInfo wrote, copied out of its blocks.
struct Level {
    int32_t applied = 0;
    std::vector<uint32_t> indices;
    std::vector<int32_t> tags;  // empty when the export wrote null
    bool tagsNull = true;
    std::vector<uint32_t> source;
};

inline Level ReadLevel(ProgressiveMesh* pm, uint32_t target) {
    MeshDesc out = {};
    uint32_t* source = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(pm, target, &out, &source);
    Level level;
    level.applied = pm->collapsesApplied;
    const uint32_t f = out.triangleCount;
    level.indices.assign(out.indices, out.indices + 3 * static_cast<size_t>(f));
    level.tagsNull = out.triangleTags == nullptr;
    if (out.triangleTags) level.tags.assign(out.triangleTags, out.triangleTags + f);
    level.source.assign(source, source + f);
    std::free(out.indices);
    std::free(out.triangleTags);
    std::free(source);
    return level;
}

// The triangle rotated so that its smallest index comes first: equal for two
// triples with the same cyclic order, different for a reflected one.
inline std::vector<uint32_t> CyclicTriples(const std::vector<uint32_t>& indices) {
    std::vector<uint32_t> out(indices.size());
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t* c = &indices[t];
        size_t r = 0;
        for (size_t k = 1; k < 3; ++k)
            if (c[k] < c[r]) r = k;
        for (size_t k = 0; k < 3; ++k) out[t + k] = c[(r + k) % 3];
    }
    return out;
}

// The live face count of every level 0 .. collapses.count, found by stepping
// through all records; leaves the mesh at the coarsest level.
inline std::vector<uint32_t> FaceCountPerLevel(ProgressiveMesh& pm) {
    while (pm.collapsesApplied > 0) UndoLastCollapse(pm);
    std::vector<uint32_t> faces{static_cast<uint32_t>(pm.triMap->liveFaceCount)};
    while (pm.collapsesApplied < pm.collapses.count) {
        ApplyNextCollapse(pm);
        faces.push_back(static_cast<uint32_t>(pm.triMap->liveFaceCount));
    }
    return faces;
}

// The level a target must reach: the coarsest one with at least target
// faces, the coarsest of all when none is that small, full detail when the
// target exceeds it.
inline int32_t ExpectedLevel(const std::vector<uint32_t>& faces, uint32_t target) {
    for (size_t k = faces.size(); k > 0; --k)
        if (faces[k - 1] >= target) return static_cast<int32_t>(k - 1);
    return 0;
}

// The input triangle of every cleaned triangle, from the same cleanup the
// progressive mesh runs.
inline std::vector<uint32_t> CleanSources(TestMesh& mesh) {
    CleanedMesh c = Clean(mesh);
    c.sources.resize(c.mesh.TriangleCount());
    return c.sources;
}

// A progressive mesh put together by hand over a small triangle list with no
// attributes and no tags, with the given collapses (removed vertex, kept
// vertex) recorded and applied in order. Freed by the destroy export.
inline ProgressiveMeshPtr HandBuilt(const std::vector<Vec3>& positions, const std::vector<uint32_t>& triangles,
                                    const std::vector<std::pair<int32_t, int32_t>>& collapses) {
    ProgressiveMesh* pm = NewRecord<ProgressiveMesh>();
    const uint32_t v = static_cast<uint32_t>(positions.size()), t = static_cast<uint32_t>(triangles.size() / 3);
    pm->triMap = NewRecord<TriMap>();
    InitTriMap(*pm->triMap);
    BuildTriMap(*pm->triMap, v, positions.data(), t, triangles.data());
    MeshData mesh = {};
    mesh.vertexCount = v;
    mesh.triangleCount = t;
    pm->wedges = BuildWedgeTable(mesh, *pm->triMap, nullptr);
    InitArray(pm->collapses, 1);
    InitArray(pm->savedWedges, 1);
    for (auto [u, keep] : collapses) {
        const int32_t e = FindHalfEdge(*pm->triMap, u, keep);
        if (e < 0) {
            ADD_FAILURE() << "no edge from " << u << " to " << keep;
            continue;
        }
        CollapseRecord r;
        EXPECT_TRUE(MakeCollapseRecord(*pm->wedges, e, pm->savedWedges, r));
        Append(pm->collapses, r);
        ApplyNextCollapse(*pm);
    }
    return ProgressiveMeshPtr(pm);
}

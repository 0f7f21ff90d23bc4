// Fixtures for the simplification tests: a ProgressiveMesh set up directly
// over a small triangle list (no cleanup) with a SimplifyState over it, meshes
// with seams, and independent recounts of the state the simplification keeps.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "progressive/collapse_cost.h"
#include "progressive/face_plane_cache.h"
#include "progressive/knife_edges.h"
#include "progressive/progressive_mesh.h"
#include "progressive/quadric_memory.h"
#include "progressive/simplify_state.h"
#include "progressive/tip_distance.h"
#include "support/meshes.h"
#include "support/working_copies.h"
#include "trimap/build_trimap.h"
#include "trimap/collapse_record.h"
#include "trimap/trimap_fixtures.h"

// Owns a TriMap, its wedge table, a ProgressiveMesh set up over them and a
// SimplifyState for it with the given terms (the faithful ones by default),
// as Simplify sets it up. Only positions, indices, uv and tags are read: the
// attributes that make seams.
struct PmFixture {
    TriMap* map = nullptr;
    WedgeTable* wedges = nullptr;
    ProgressiveMesh pm;
    SimplifyState state;

    explicit PmFixture(TestMesh mesh, const SimplifyOptions& options = SimplifyOptions{}) {
        const uint32_t v = mesh.VertexCount();
        const uint32_t t = mesh.TriangleCount();
        map = new TriMap;
        InitTriMap(*map);
        EXPECT_EQ(BuildTriMap(*map, v, mesh.positions.data(), t, mesh.indices.data()), TriMapBuild::kBuilt);
        MeshData data = mesh.Data();
        data.normals = data.uv2 = data.colors = nullptr;
        wedges = BuildWedgeTable(data, *map, nullptr);
        InitProgressiveMesh(pm, map, wedges);
        InitSimplifyState(state, *map, *wedges);
        UseSimplifyOptions(state, options);
        EXPECT_TRUE(InitTipDistance(state));
        EXPECT_TRUE(InitKnifeEdges(state));
        EXPECT_TRUE(InitQuadricMemory(state));
        EXPECT_TRUE(InitFacePlaneCache(state));
    }
    ~PmFixture() {
        DestroyWedgeTable(wedges);
        ReleaseSimplifyState(state);
        ReleaseProgressiveMesh(pm);
        DestroyTriMap(*map);
        delete map;
    }
    PmFixture(const PmFixture&) = delete;
    PmFixture& operator=(const PmFixture&) = delete;

    int32_t Edge(int32_t a, int32_t b) const {
        const int32_t h = FindHalfEdge(*map, a, b);
        EXPECT_GE(h, 0) << "no half-edge " << a << " -> " << b;
        return h;
    }
};

// The quality mode's terms one by one and all together.
inline std::vector<std::pair<const char*, SimplifyOptions>> QualityTerms() {
    return {{"exact attributes", {true, false, 0.0, 0.0}},
            {"soft seams", {false, true, 0.0, 0.0}},
            {"quadric memory", {false, false, 1.0, 0.0}},
            {"tip distance", {false, false, 0.0, 2.0}},
            {"every term", {true, true, 1.0, 2.0}}};
}

// n x n quads over [0, n]^2 in z = 0 (integer coordinates).
inline TestMesh GridMesh(uint32_t n) { return MakeGrid(n, n); }

// Per-corner uv = scale * (x, y), plus 1 on u at the corners that lie on the
// cut y = cutY, x > cutX, in faces just above it: a slit of uv seam edges from
// (cutX, cutY) to the right border, whose end point (cutX, cutY) keeps
// continuous uv and so has a single seam edge.
inline void AddSlitUv(TestMesh& m, double scale, double cutX, double cutY) {
    m.uv.clear();
    for (size_t t = 0; t < m.indices.size() / 3; ++t) {
        double cy = 0;
        for (int k = 0; k < 3; ++k) cy += m.positions[m.indices[3 * t + k]].y / 3;
        bool above = cy > cutY && cy < cutY + 1;
        for (int k = 0; k < 3; ++k) {
            const Vec3& p = m.positions[m.indices[3 * t + k]];
            double u = scale * p.x, v = scale * p.y;
            if (above && p.y == cutY && p.x > cutX) u += 1;
            m.uv.push_back(u);
            m.uv.push_back(v);
        }
    }
}

// Fan of six triangles (0, k, k+1) around vertex 0 at the origin, ring
// vertices 1..6 at the given positions.
inline TestMesh FanMesh(const std::vector<Vec3>& ring) {
    TestMesh m;
    m.positions.push_back({0, 0, 0});
    for (const Vec3& p : ring) m.positions.push_back(p);
    const uint32_t n = static_cast<uint32_t>(ring.size());
    for (uint32_t k = 1; k <= n; ++k) m.indices.insert(m.indices.end(), {0u, k, k % n + 1});
    return m;
}

inline std::vector<Vec3> HexagonRing(double radius = 1.0) {
    std::vector<Vec3> ring;
    const double c = 0.5, s = 0.8660254037844386;
    const double unit[6][2] = {{1, 0}, {c, s}, {-c, s}, {-1, 0}, {-c, -s}, {c, -s}};
    for (const auto& u : unit) ring.push_back({radius * u[0], radius * u[1], 0});
    return ring;
}

inline TestMesh TetrahedronMesh() {
    TestMesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m.indices = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
    return m;
}

inline uint32_t CountFanSteps(const TriMap& m, int32_t start) {
    uint32_t steps = 0;
    int32_t s = start;
    do {
        ++steps;
        s = NextInFan(m, s);
    } while (s != start && steps < 100000);
    return steps;
}

// The seam flags of every live half-edge and the valence and seam count of
// every live vertex must equal a fresh count on the current mesh.
inline void ExpectSeamStateCurrent(const SimplifyState& state) {
    const TriMap& m = *state.triMap;
    for (int32_t e = 0; e < m.halfEdgeCount; ++e) {
        if (!IsLiveHalfEdge(m, e)) continue;
        ASSERT_EQ(state.seamFlags.storage[e], IsSeamEdge(*state.wedges, e) ? 1 : 0) << "half-edge " << e;
    }
    for (int32_t x = 0; x < m.vertexCount; ++x) {
        if (!IsLiveVertex(m, x)) continue;
        const int32_t start = m.vertexSlots[x];
        uint32_t seams = 0, steps = 0;
        int32_t s = start;
        do {
            ++steps;
            if (IsSeamEdge(*state.wedges, s)) ++seams;
            s = NextInFan(m, s);
        } while (s != start && steps < 100000);
        ASSERT_EQ(state.valences.storage[x], steps) << "vertex " << x;
        ASSERT_EQ(state.seamCounts.storage[x], seams) << "vertex " << x;
    }
}

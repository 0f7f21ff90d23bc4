// Helpers of the cleanup tests: generators of meshes with near-coincident
// points and non-manifold parts, and a checker of the input contract of the
// half-edge mesh.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cleanup/remove_degenerates.h"
#include "support/meshes.h"
#include "support/working_copies.h"

// Whether the corners a, b, c of m are coincident or collinear.
inline bool HasDegenerateGeometry(const TestMesh& m, uint32_t a, uint32_t b, uint32_t c) {
    const Vec3 p[3] = {m.positions[a], m.positions[b], m.positions[c]};
    const uint32_t tri[3] = {0, 1, 2};
    return IsDegenerateTriangle(3, p, tri, kCleanupDegenerateLimits);
}

inline bool HasDegenerateTriangle(const TestMesh& m) {
    for (uint32_t t = 0; t < m.TriangleCount(); ++t) {
        const uint32_t* tri = &m.indices[3 * t];
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0]) return true;
        if (HasDegenerateGeometry(m, tri[0], tri[1], tri[2])) return true;
    }
    return false;
}

// Random triangles over a few lattice points: repeated and flipped
// triangles, edges with many uses, pinched vertices and, unless
// withDegenerates is false, collinear and coincident corners.
inline TestMesh MakeTangle(uint32_t seed, uint32_t points, uint32_t triangles, bool withDegenerates = true) {
    std::mt19937 rng(seed);
    TestMesh m;
    for (uint32_t i = 0; i < points; ++i) {
        double c[3];
        for (int k = 0; k < 3; ++k) c[k] = static_cast<float>(rng() % 3);
        m.positions.push_back({c[0], c[1], c[2]});
    }
    while (m.TriangleCount() < triangles) {
        uint32_t a = rng() % points, b = rng() % points, c = rng() % points;
        if (a == b || b == c || c == a) continue;
        if (!withDegenerates && HasDegenerateGeometry(m, a, b, c)) continue;
        m.indices.insert(m.indices.end(), {a, b, c});
    }
    return m;
}

// A soup of the torus with, at random, triangles repeated, flipped, or
// repeated with a jitter below the weld tolerance (added in single
// precision, as to a host's floats).
inline TestMesh MakeDamagedTorus(uint32_t seed, uint32_t rings, uint32_t segments) {
    TorusOptions options;
    options.soup = true;
    TestMesh torus = MakeTorus(rings, segments, options);
    std::mt19937 rng(seed);
    TestMesh m = torus;
    for (uint32_t t = 0; t < torus.TriangleCount(); ++t) {
        uint32_t r = rng() % 8;
        if (r > 2) continue;
        for (int k = 0; k < 3; ++k) {
            const Vec3 corner = torus.positions[torus.indices[3 * t + (r == 1 ? 2 - k : k)]];
            float v[3] = {static_cast<float>(corner.x), static_cast<float>(corner.y), static_cast<float>(corner.z)};
            for (int a = 0; a < 3; ++a)
                if (r == 2) v[a] += static_cast<float>((static_cast<int>(rng() % 5) - 2) * 2e-7);
            m.positions.push_back({Single(v[0]), Single(v[1]), Single(v[2])});
            m.indices.push_back(m.VertexCount() - 1);
        }
    }
    return m;
}

// The first violation of the half-edge mesh's input contract, or "": no
// repeated vertex in a triangle, no two triangles with the same three
// vertices, each directed edge at most once (so each edge at most twice, in
// opposite directions), every vertex used, and the triangles around each
// vertex one fan through their shared edges (allUsed = false lets unused
// vertices pass).
inline std::string ContractViolation(uint32_t V, uint32_t T, const uint32_t* indices, bool allUsed = true) {
    std::set<std::pair<uint32_t, uint32_t>> directed;
    std::set<std::vector<uint32_t>> vertexSets;
    std::vector<std::vector<uint32_t>> around(V);
    for (uint32_t t = 0; t < T; ++t) {
        const uint32_t* tri = indices + 3 * t;
        for (int k = 0; k < 3; ++k) {
            if (tri[k] >= V) return "index out of range in triangle " + std::to_string(t);
            around[tri[k]].push_back(t);
        }
        if (tri[0] == tri[1] || tri[1] == tri[2] || tri[2] == tri[0]) return "repeated vertex in triangle " + std::to_string(t);
        std::vector<uint32_t> key(tri, tri + 3);
        std::sort(key.begin(), key.end());
        if (!vertexSets.insert(key).second) return "two triangles on the vertices of triangle " + std::to_string(t);
        for (int k = 0; k < 3; ++k)
            if (!directed.insert({tri[k], tri[(k + 1) % 3]}).second)
                return "directed edge used twice, in triangle " + std::to_string(t);
    }
    for (uint32_t v = 0; v < V; ++v) {
        if (around[v].empty()) {
            if (allUsed) return "vertex " + std::to_string(v) + " unused";
            continue;
        }
        // Union the triangles around v that share an edge (v, x).
        std::map<uint32_t, uint32_t> parent;
        for (uint32_t t : around[v]) parent[t] = t;
        auto root = [&](uint32_t t) {
            while (parent[t] != t) t = parent[t];
            return t;
        };
        std::map<uint32_t, uint32_t> byOther;
        for (uint32_t t : around[v]) {
            for (int k = 0; k < 3; ++k) {
                uint32_t x = indices[3 * t + k];
                if (x == v) continue;
                auto it = byOther.find(x);
                if (it == byOther.end()) byOther[x] = t;
                else parent[root(t)] = root(it->second);
            }
        }
        uint32_t r = root(around[v][0]);
        for (uint32_t t : around[v])
            if (root(t) != r) return "triangles around vertex " + std::to_string(v) + " form more than one fan";
    }
    return "";
}

// An indexed grid (every vertex serves up to six corners) damaged at random:
// copies of vertices moved by less than the tolerance or not at all, taking
// some of the corners; fans of extra triangles round one vertex; repeated
// and flipped faces; triangles that repeat a vertex or are collinear; NaN
// and infinite corners; unused vertices, some on used ones.
inline TestMesh MakeBrokenGrid(uint32_t seed, uint32_t n) {
    TestMesh m = MakeGrid(n);
    std::mt19937 rng(seed);
    const uint32_t gridVertices = m.VertexCount(), gridTriangles = m.TriangleCount();
    auto copyOf = [&](uint32_t v, int jitter) {
        Vec3 p = m.positions[v];
        p.x = Single(p.x + jitter * 3e-7);
        p.y = Single(p.y - jitter * 2e-7);
        m.positions.push_back(p);
        return m.VertexCount() - 1;
    };
    for (uint32_t t = 0; t < gridTriangles; ++t) {
        uint32_t* tri = &m.indices[3 * t];
        const uint32_t r = rng() % 16;
        if (r == 0) tri[rng() % 3] = copyOf(tri[0], static_cast<int>(rng() % 3) - 1);
        if (r == 1) m.indices.insert(m.indices.end(), {tri[0], tri[1], tri[2]});
        if (r == 2) m.indices.insert(m.indices.end(), {tri[0], tri[2], tri[1]});
        if (r == 3) m.indices.insert(m.indices.end(), {tri[0], tri[0], tri[1]});
        if (r == 4) tri[1] = copyOf(tri[1], 0);
    }
    // Fans of triangles round one vertex that share no edge with the grid.
    for (int fan = 0; fan < 3; ++fan) {
        const uint32_t apex = rng() % gridVertices;
        const Vec3 c = m.positions[apex];
        const uint32_t first = m.VertexCount();
        for (int k = 0; k < 5; ++k)
            m.positions.push_back({c.x + 0.3 * (k % 2), c.y + 0.1 * k, c.z + 0.2 + 0.05 * fan});
        for (uint32_t k = 0; k + 1 < 5; ++k) m.indices.insert(m.indices.end(), {apex, first + k, first + k + 1});
    }
    // Collinear corners, then corners at NaN and infinity.
    m.positions.push_back({0.25, 0.0, 0.0});
    m.indices.insert(m.indices.end(), {0, 1, m.VertexCount() - 1});
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        m.positions.push_back({bad, 0.5, 0.5});
        m.positions.push_back({0.5, bad, bad});
        const uint32_t a = m.VertexCount() - 2, b = m.VertexCount() - 1;
        m.indices.insert(m.indices.end(), {a, 1, 2, b, 2, 1, a, b, 3, a, 3, b});
    }
    // Unused vertices: one far away, one on a used vertex, one within the
    // tolerance of another.
    m.positions.push_back({9, 9, 9});
    m.positions.push_back(m.positions[5]);
    m.positions.push_back({Single(m.positions[7].x + 4e-7), m.positions[7].y, m.positions[7].z});
    return m;
}

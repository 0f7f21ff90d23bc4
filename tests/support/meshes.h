// Test and benchmark meshes: a reader for the OFF files in the shared mesh
// folder, and generators of meshes with known structure.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "brevane.h"

// A host-side mesh in the MeshDesc input layout (attributes per corner).
struct HostMesh {
    std::vector<float> positions;   // 3 per vertex
    std::vector<uint32_t> indices;  // 3 per triangle
    std::vector<int32_t> tags;      // per triangle, or empty
    std::vector<float> normals;     // 9 per triangle, or empty
    std::vector<float> uv;          // 6 per triangle, or empty
    std::vector<float> uv2;         // 6 per triangle, or empty
    std::vector<float> colors;      // 12 per triangle, or empty

    uint32_t VertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }

    // A descriptor that borrows this mesh's arrays (for exports that only read).
    MeshDesc Desc() {
        MeshDesc d;
        d.vertexCount = VertexCount();
        d.positions = positions.data();
        d.triangleCount = TriangleCount();
        d.indices = indices.data();
        d.triangleTags = tags.empty() ? nullptr : tags.data();
        d.normals = normals.empty() ? nullptr : normals.data();
        d.uv = uv.empty() ? nullptr : uv.data();
        d.uv2 = uv2.empty() ? nullptr : uv2.data();
        d.colors = colors.empty() ? nullptr : colors.data();
        return d;
    }
};

inline std::string MeshPath(const char* name) { return std::string(BREVANE_MESH_DIR) + "/" + name; }

// Reads an OFF file of triangles (polygons with more corners are fanned).
// Returns false when the file cannot be read.
inline bool ReadOff(const std::string& path, HostMesh& mesh) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char header[16] = {0};
    unsigned v = 0, t = 0, e = 0;
    bool ok = std::fscanf(f, "%15s %u %u %u", header, &v, &t, &e) == 4 && std::string(header) == "OFF";
    mesh = HostMesh();
    for (unsigned i = 0; ok && i < v; ++i) {
        float x, y, z;
        ok = std::fscanf(f, "%f %f %f", &x, &y, &z) == 3;
        mesh.positions.insert(mesh.positions.end(), {x, y, z});
    }
    for (unsigned i = 0; ok && i < t; ++i) {
        unsigned n = 0;
        ok = std::fscanf(f, "%u", &n) == 1 && n >= 3;
        std::vector<uint32_t> corners(n);
        for (unsigned k = 0; ok && k < n; ++k) ok = std::fscanf(f, "%u", &corners[k]) == 1;
        for (unsigned k = 1; ok && k + 1 < n; ++k)
            mesh.indices.insert(mesh.indices.end(), {corners[0], corners[k], corners[k + 1]});
    }
    std::fclose(f);
    return ok;
}

// A torus of `rings` x `segments` quads (two triangles each), wound outward.
// Options add per-corner attributes: uv with a seam where the parameter wraps
// (the wrap corners get u = 1 instead of 0), tags splitting the torus in two
// halves along the ring direction, smooth normals, and colours.
struct TorusOptions {
    bool uv = false;
    bool tags = false;
    bool normals = false;
    bool colors = false;
    bool soup = false; // one vertex per corner instead of shared vertices
};

inline HostMesh MakeTorus(uint32_t rings, uint32_t segments, TorusOptions options = {}) {
    const double kPi = 3.14159265358979323846;
    const double R = 1.0, r = 0.35;
    HostMesh m;
    auto vertex = [&](uint32_t i, uint32_t j) { return (i % rings) * segments + (j % segments); };
    auto position = [&](uint32_t i, uint32_t j, float* out) {
        double a = 2 * kPi * (i % rings) / rings, b = 2 * kPi * (j % segments) / segments;
        out[0] = static_cast<float>((R + r * std::cos(b)) * std::cos(a));
        out[1] = static_cast<float>((R + r * std::cos(b)) * std::sin(a));
        out[2] = static_cast<float>(r * std::sin(b));
    };
    auto normal = [&](uint32_t i, uint32_t j, float* out) {
        double a = 2 * kPi * (i % rings) / rings, b = 2 * kPi * (j % segments) / segments;
        out[0] = static_cast<float>(std::cos(b) * std::cos(a));
        out[1] = static_cast<float>(std::cos(b) * std::sin(a));
        out[2] = static_cast<float>(std::sin(b));
    };
    if (!options.soup) {
        m.positions.resize(3 * rings * segments);
        for (uint32_t i = 0; i < rings; ++i)
            for (uint32_t j = 0; j < segments; ++j) position(i, j, &m.positions[3 * vertex(i, j)]);
    }
    for (uint32_t i = 0; i < rings; ++i) {
        for (uint32_t j = 0; j < segments; ++j) {
            const uint32_t corners[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}},
                                               {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& tri : corners) {
                for (const auto& c : tri) {
                    if (options.soup) {
                        float p[3];
                        position(c[0], c[1], p);
                        m.indices.push_back(static_cast<uint32_t>(m.positions.size() / 3));
                        m.positions.insert(m.positions.end(), p, p + 3);
                    } else {
                        m.indices.push_back(vertex(c[0], c[1]));
                    }
                    if (options.uv) {
                        m.uv.push_back(static_cast<float>(c[0]) / rings);
                        m.uv.push_back(static_cast<float>(c[1]) / segments);
                    }
                    if (options.normals) {
                        float n[3];
                        normal(c[0], c[1], n);
                        m.normals.insert(m.normals.end(), n, n + 3);
                    }
                    if (options.colors) {
                        m.colors.insert(m.colors.end(), {static_cast<float>(c[0] % 2), 0.5f,
                                                         static_cast<float>(c[1]) / segments, 1.0f});
                    }
                }
                if (options.tags) m.tags.push_back(i < rings / 2 ? 1 : 2);
            }
        }
    }
    return m;
}

// A flat grid of n x n quads in the plane z = 0 over [0, 1]^2: an open surface
// with one boundary loop.
inline HostMesh MakeGrid(uint32_t n) {
    HostMesh m;
    for (uint32_t i = 0; i <= n; ++i)
        for (uint32_t j = 0; j <= n; ++j)
            m.positions.insert(m.positions.end(), {static_cast<float>(j) / n, static_cast<float>(i) / n, 0.0f});
    for (uint32_t i = 0; i < n; ++i) {
        for (uint32_t j = 0; j < n; ++j) {
            uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    }
    return m;
}

// A torus whose tube narrows smoothly to a point at ring 0: the cleanup
// welds that ring into one vertex, removes the faces it collapses, and splits
// the vertex into two copies at one position, one for the cone on either side.
// The mesh stays one connected surface. With soup, every corner has its own
// vertex, as in a file of separate triangles.
inline HostMesh MakePinchedTorus(uint32_t rings, uint32_t segments, bool soup = false) {
    const double kPi = 3.14159265358979323846;
    HostMesh m;
    auto position = [&](uint32_t i, uint32_t j, float* out) {
        double a = 2 * kPi * (i % rings) / rings, b = 2 * kPi * (j % segments) / segments;
        double r = 0.35 * 0.5 * (1 - std::cos(a));
        out[0] = static_cast<float>((1.0 + r * std::cos(b)) * std::cos(a));
        out[1] = static_cast<float>((1.0 + r * std::cos(b)) * std::sin(a));
        out[2] = static_cast<float>(r * std::sin(b));
    };
    auto vertex = [&](uint32_t i, uint32_t j) { return (i % rings) * segments + (j % segments); };
    if (!soup) {
        m.positions.resize(3 * rings * segments);
        for (uint32_t i = 0; i < rings; ++i)
            for (uint32_t j = 0; j < segments; ++j) position(i, j, &m.positions[3 * vertex(i, j)]);
    }
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < segments; ++j) {
            const uint32_t corners[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}},
                                               {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& tri : corners)
                for (const auto& c : tri) {
                    if (!soup) {
                        m.indices.push_back(vertex(c[0], c[1]));
                        continue;
                    }
                    float p[3];
                    position(c[0], c[1], p);
                    m.indices.push_back(static_cast<uint32_t>(m.positions.size() / 3));
                    m.positions.insert(m.positions.end(), p, p + 3);
                }
        }
    return m;
}

// Two cones of `segments` sides and `rings` rings, open at their bases, that
// meet only at their common apex: a vertex with two fans, which the cleanup
// splits into two copies at one position.
inline HostMesh MakeDoubleCone(uint32_t segments, uint32_t rings) {
    const double kPi = 3.14159265358979323846;
    HostMesh m;
    m.positions = {0.0f, 0.0f, 0.0f};
    for (int side = 0; side < 2; ++side) {
        const uint32_t first = static_cast<uint32_t>(m.positions.size() / 3);
        for (uint32_t i = 1; i <= rings; ++i)
            for (uint32_t j = 0; j < segments; ++j) {
                const double a = 2 * kPi * j / segments, r = static_cast<double>(i) / rings;
                m.positions.insert(m.positions.end(), {static_cast<float>(r * std::cos(a)),
                                                       static_cast<float>(r * std::sin(a)),
                                                       static_cast<float>(side == 0 ? r : -r)});
            }
        auto at = [&](uint32_t i, uint32_t j) { return i == 0 ? 0u : first + (i - 1) * segments + j % segments; };
        for (uint32_t i = 0; i < rings; ++i)
            for (uint32_t j = 0; j < segments; ++j) {
                // The lower cone is wound the other way round, so that both
                // face outward; at the apex the quad is one triangle.
                uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                if (side == 1) std::swap(b, c), std::swap(a, d);
                m.indices.insert(m.indices.end(), {a, b, c});
                if (i > 0) m.indices.insert(m.indices.end(), {a, c, d});
            }
    }
    return m;
}

// Two n x n grids in z = 0, over [0, 1]^2 and [-1, 0]^2, that share only the
// corner at the origin: a bow-tie vertex the cleanup splits.
inline HostMesh MakeBowtie(uint32_t n) {
    HostMesh m = MakeGrid(n);
    const uint32_t base = m.VertexCount();
    for (uint32_t i = 0; i <= n; ++i)
        for (uint32_t j = 0; j <= n; ++j)
            m.positions.insert(m.positions.end(), {-static_cast<float>(j) / n, -static_cast<float>(i) / n, 0.0f});
    // The second grid's corner (0, 0) is the first grid's vertex 0; its own
    // copy stays unused and the cleanup drops it.
    auto second = [&](uint32_t v) { return v == 0 ? 0u : base + v; };
    const size_t firstGridIndices = m.indices.size();
    for (size_t k = 0; k < firstGridIndices; k += 3)
        m.indices.insert(m.indices.end(), {second(m.indices[k]), second(m.indices[k + 1]), second(m.indices[k + 2])});
    return m;
}

// A steep roof over an n x n grid: the faces on the two slopes carry their
// own flat normals, 127 degrees apart, so the ridge is a hard normal edge;
// colours change across column n/3, texture coordinates are continuous.
inline HostMesh MakeRoof(uint32_t n) {
    HostMesh m = MakeGrid(n);
    for (uint32_t i = 0; i <= n; ++i)
        for (uint32_t j = 0; j <= n; ++j) {
            float* p = &m.positions[3 * (i * (n + 1) + j)];
            p[0] = static_cast<float>(j);
            p[1] = static_cast<float>(i);
            p[2] = 2.0f * static_cast<float>(std::min(i, n - i));
        }
    const float s = 1.0f / std::sqrt(5.0f);
    for (uint32_t t = 0; t < m.TriangleCount(); ++t) {
        const uint32_t quad = t / 2, i = quad / n, j = quad % n;
        const float ny = i < n / 2 ? -2.0f * s : 2.0f * s;
        const float red = j < n / 3 ? 1.0f : 0.0f;
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t v = m.indices[3 * t + k];
            m.normals.insert(m.normals.end(), {0.0f, ny, s});
            m.uv.insert(m.uv.end(), {m.positions[3 * v] / n, m.positions[3 * v + 1] / n});
            m.colors.insert(m.colors.end(), {red, 0.0f, 1.0f - red, 1.0f});
        }
    }
    return m;
}

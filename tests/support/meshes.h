// TestMesh, the one mesh holder of the tests and benchmarks, with a reader for
// the OFF files in the shared mesh folder and generators of meshes with known
// structure.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "brevane.h"
#include "foundation/vec3.h"
#include "host_records/mesh_data.h"

// A mesh in the layout a host passes it: positions per vertex, attributes per
// triangle corner. Values are held in double precision; everything built as
// a host mesh (the generators, the OFF reader) stores single-precision values,
// which Desc() hands over unchanged.
struct TestMesh {
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;  // 3 per triangle
    std::vector<int32_t> tags;      // per triangle, or empty
    std::vector<double> normals;    // 9 per triangle, or empty
    std::vector<double> uv;         // 6 per triangle, or empty
    std::vector<double> uv2;        // 6 per triangle, or empty
    std::vector<double> colors;     // 12 per triangle, or empty

    // The single-precision arrays of the last Desc().
    struct Floats {
        std::vector<float> positions, normals, uv, uv2, colors;
    } floats;

    uint32_t VertexCount() const { return static_cast<uint32_t>(positions.size()); }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }

    // A descriptor for exports that only read it: indices and tags are this
    // mesh's own, the float arrays are rounded copies in `floats`, valid until
    // the next call.
    MeshDesc Desc() {
        floats.positions.clear();
        for (const Vec3& p : positions)
            floats.positions.insert(floats.positions.end(),
                                    {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        floats.normals.assign(normals.begin(), normals.end());
        floats.uv.assign(uv.begin(), uv.end());
        floats.uv2.assign(uv2.begin(), uv2.end());
        floats.colors.assign(colors.begin(), colors.end());
        MeshDesc d;
        d.vertexCount = VertexCount();
        d.positions = floats.positions.data();
        d.triangleCount = TriangleCount();
        d.indices = indices.data();
        d.triangleTags = tags.empty() ? nullptr : tags.data();
        d.normals = normals.empty() ? nullptr : floats.normals.data();
        d.uv = uv.empty() ? nullptr : floats.uv.data();
        d.uv2 = uv2.empty() ? nullptr : floats.uv2.data();
        d.colors = colors.empty() ? nullptr : floats.colors.data();
        return d;
    }

    // A MeshData that borrows this mesh's arrays, in double precision, for
    // internal functions that only read (never ReleaseMeshData it).
    MeshData Data() {
        MeshData d;
        std::memset(&d, 0, sizeof d);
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

// x rounded to single precision, as a host would store it. Through a volatile
// float: at -O2 GCC 12's SLP vectorizer drops a double -> float -> double
// round trip that it packs into one vector store, leaving x unrounded.
inline double Single(double x) {
    volatile float f = static_cast<float>(x);
    return f;
}

// An indexed mesh without attributes.
inline TestMesh MeshOf(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices) {
    TestMesh m;
    m.positions = positions;
    m.indices = indices;
    return m;
}

inline std::string MeshPath(const char* name) { return std::string(BREVANE_MESH_DIR) + "/" + name; }

// Reads an OFF file of triangles (polygons with more corners are fanned).
// Returns false when the file cannot be read.
inline bool ReadOff(const std::string& path, TestMesh& mesh) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    char header[16] = {0};
    unsigned v = 0, t = 0, e = 0;
    bool ok = std::fscanf(f, "%15s %u %u %u", header, &v, &t, &e) == 4 && std::string(header) == "OFF";
    mesh = TestMesh();
    for (unsigned i = 0; ok && i < v; ++i) {
        float x, y, z;
        ok = std::fscanf(f, "%f %f %f", &x, &y, &z) == 3;
        mesh.positions.push_back({x, y, z});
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

// The option sets the shared mesh lists use: uv seam with tags, every
// attribute, and a plain triangle soup.
inline TorusOptions SeamAndTagTorus() {
    TorusOptions options;
    options.uv = options.tags = true;
    return options;
}

inline TorusOptions EveryAttributeTorus() {
    TorusOptions options = SeamAndTagTorus();
    options.normals = options.colors = true;
    return options;
}

inline TorusOptions SoupTorus() {
    TorusOptions options;
    options.soup = true;
    return options;
}

inline TestMesh MakeTorus(uint32_t rings, uint32_t segments, TorusOptions options = {}) {
    const double kPi = 3.14159265358979323846;
    const double R = 1.0, r = 0.35;
    TestMesh m;
    auto vertex = [&](uint32_t i, uint32_t j) { return (i % rings) * segments + (j % segments); };
    auto position = [&](uint32_t i, uint32_t j) {
        double a = 2 * kPi * (i % rings) / rings, b = 2 * kPi * (j % segments) / segments;
        return Vec3{Single((R + r * std::cos(b)) * std::cos(a)), Single((R + r * std::cos(b)) * std::sin(a)),
                    Single(r * std::sin(b))};
    };
    auto normal = [&](uint32_t i, uint32_t j, double* out) {
        double a = 2 * kPi * (i % rings) / rings, b = 2 * kPi * (j % segments) / segments;
        out[0] = Single(std::cos(b) * std::cos(a));
        out[1] = Single(std::cos(b) * std::sin(a));
        out[2] = Single(std::sin(b));
    };
    if (!options.soup) {
        m.positions.resize(rings * segments);
        for (uint32_t i = 0; i < rings; ++i)
            for (uint32_t j = 0; j < segments; ++j) m.positions[vertex(i, j)] = position(i, j);
    }
    for (uint32_t i = 0; i < rings; ++i) {
        for (uint32_t j = 0; j < segments; ++j) {
            const uint32_t corners[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}},
                                               {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& tri : corners) {
                for (const auto& c : tri) {
                    if (options.soup) {
                        m.indices.push_back(m.VertexCount());
                        m.positions.push_back(position(c[0], c[1]));
                    } else {
                        m.indices.push_back(vertex(c[0], c[1]));
                    }
                    if (options.uv) {
                        m.uv.push_back(static_cast<float>(c[0]) / rings);
                        m.uv.push_back(static_cast<float>(c[1]) / segments);
                    }
                    if (options.normals) {
                        double n[3];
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

// The vertex at column x, row y of MakeGrid(n, ...).
inline uint32_t GridVertex(uint32_t n, uint32_t x, uint32_t y) { return y * (n + 1) + x; }

// The grid generator: n x n quads over [0, side]^2 in the plane z = 0, an open
// surface with one boundary loop. The vertex at column x, row y lies at
// (x, y) * side / n, rounded to single precision as a host would pass it
// (whole numbers stay exact: MakeGrid(n, n) has integer coordinates); each
// quad is split along its diagonal from (x, y) to (x + 1, y + 1).
inline TestMesh MakeGrid(uint32_t n, double side = 1.0) {
    TestMesh m;
    for (uint32_t y = 0; y <= n; ++y)
        for (uint32_t x = 0; x <= n; ++x) m.positions.push_back({Single(side * x / n), Single(side * y / n), 0.0});
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            uint32_t a = GridVertex(n, x, y), b = a + 1, c = a + n + 1, d = c + 1;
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
inline TestMesh MakePinchedTorus(uint32_t rings, uint32_t segments, bool soup = false) {
    const double kPi = 3.14159265358979323846;
    TestMesh m;
    auto position = [&](uint32_t i, uint32_t j) {
        double a = 2 * kPi * (i % rings) / rings, b = 2 * kPi * (j % segments) / segments;
        double r = 0.35 * 0.5 * (1 - std::cos(a));
        return Vec3{Single((1.0 + r * std::cos(b)) * std::cos(a)), Single((1.0 + r * std::cos(b)) * std::sin(a)),
                    Single(r * std::sin(b))};
    };
    auto vertex = [&](uint32_t i, uint32_t j) { return (i % rings) * segments + (j % segments); };
    if (!soup) {
        m.positions.resize(rings * segments);
        for (uint32_t i = 0; i < rings; ++i)
            for (uint32_t j = 0; j < segments; ++j) m.positions[vertex(i, j)] = position(i, j);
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
                    m.indices.push_back(m.VertexCount());
                    m.positions.push_back(position(c[0], c[1]));
                }
        }
    return m;
}

// Two cones of `segments` sides and `rings` rings, open at their bases, that
// meet only at their common apex: a vertex with two fans, which the cleanup
// splits into two copies at one position.
inline TestMesh MakeDoubleCone(uint32_t segments, uint32_t rings) {
    const double kPi = 3.14159265358979323846;
    TestMesh m;
    m.positions = {{0.0, 0.0, 0.0}};
    for (int side = 0; side < 2; ++side) {
        const uint32_t first = m.VertexCount();
        for (uint32_t i = 1; i <= rings; ++i)
            for (uint32_t j = 0; j < segments; ++j) {
                const double a = 2 * kPi * j / segments, r = static_cast<double>(i) / rings;
                m.positions.push_back({Single(r * std::cos(a)), Single(r * std::sin(a)), Single(side == 0 ? r : -r)});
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
inline TestMesh MakeBowtie(uint32_t n) {
    TestMesh m = MakeGrid(n);
    const uint32_t base = m.VertexCount();
    for (uint32_t i = 0; i <= n; ++i)
        for (uint32_t j = 0; j <= n; ++j)
            m.positions.push_back({-static_cast<float>(j) / n, -static_cast<float>(i) / n, 0.0f});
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
inline TestMesh MakeRoof(uint32_t n) {
    TestMesh m = MakeGrid(n);
    for (uint32_t i = 0; i <= n; ++i)
        for (uint32_t j = 0; j <= n; ++j)
            m.positions[GridVertex(n, j, i)] = {static_cast<float>(j), static_cast<float>(i),
                                                2.0f * static_cast<float>(std::min(i, n - i))};
    const float s = 1.0f / std::sqrt(5.0f);
    for (uint32_t t = 0; t < m.TriangleCount(); ++t) {
        const uint32_t quad = t / 2, i = quad / n, j = quad % n;
        const float ny = i < n / 2 ? -2.0f * s : 2.0f * s;
        const float red = j < n / 3 ? 1.0f : 0.0f;
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec3& p = m.positions[m.indices[3 * t + k]];
            m.normals.insert(m.normals.end(), {0.0f, ny, s});
            m.uv.insert(m.uv.end(), {static_cast<float>(p.x) / n, static_cast<float>(p.y) / n});
            m.colors.insert(m.colors.end(), {red, 0.0f, 1.0f - red, 1.0f});
        }
    }
    return m;
}

// A block of the library's heap (Brevane_Allocate) holding values; null
// for none.
template <typename T>
T* LibraryCopy(const std::vector<T>& values) {
    if (values.empty()) return nullptr;
    T* block = static_cast<T*>(Brevane_Allocate(static_cast<uint32_t>(sizeof(T) * values.size())));
    std::memcpy(block, values.data(), sizeof(T) * values.size());
    return block;
}

// A descriptor over library-heap copies of the mesh's arrays, as
// Brevane_CleanupGeometry needs them (it frees and replaces them).
inline MeshDesc LibraryDesc(TestMesh& m) {
    MeshDesc d = m.Desc();
    d.positions = LibraryCopy(m.floats.positions);
    d.indices = LibraryCopy(m.indices);
    d.triangleTags = LibraryCopy(m.tags);
    d.normals = LibraryCopy(m.floats.normals);
    d.uv = LibraryCopy(m.floats.uv);
    d.uv2 = LibraryCopy(m.floats.uv2);
    d.colors = LibraryCopy(m.floats.colors);
    return d;
}

// uv2 for a mesh that has uv: the same coordinates swapped and halved, in
// single precision.
inline void AddUv2(TestMesh& mesh) {
    mesh.uv2.resize(mesh.uv.size());
    for (size_t i = 0; i + 1 < mesh.uv.size(); i += 2) {
        mesh.uv2[i] = static_cast<float>(mesh.uv[i + 1]) * 0.5f;
        mesh.uv2[i + 1] = static_cast<float>(mesh.uv[i]) * 0.5f;
    }
}

// A closed ring: the closed profile polygon (radial offset, height), counter-
// clockwise, swept round the z axis at distance sweepRadius in `steps`
// steps, each quad cut into two triangles wound outward. The height gets
// waveAmplitude · sin(waveCount · angle) on top, so that the ring is not flat.
// A circle gives a torus, a thin rectangle a washer, a thick V a ring with
// knife edges.
struct Point2 {
    double x, y;
};

inline TestMesh MakeSweptProfile(const std::vector<Point2>& profile, uint32_t steps, double sweepRadius,
                                 double waveAmplitude = 0.0, uint32_t waveCount = 0) {
    const double kPi = 3.14159265358979323846;
    const uint32_t n = static_cast<uint32_t>(profile.size());
    TestMesh m;
    for (uint32_t i = 0; i < steps; ++i) {
        const double a = 2 * kPi * i / steps, lift = waveAmplitude * std::sin(waveCount * a);
        for (const Point2& p : profile)
            m.positions.push_back({Single((sweepRadius + p.x) * std::cos(a)), Single((sweepRadius + p.x) * std::sin(a)),
                                   Single(p.y + lift)});
    }
    auto vertex = [&](uint32_t i, uint32_t j) { return (i % steps) * n + (j % n); };
    for (uint32_t i = 0; i < steps; ++i)
        for (uint32_t j = 0; j < n; ++j)
            m.indices.insert(m.indices.end(), {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j),
                                               vertex(i + 1, j + 1), vertex(i, j + 1)});
    return m;
}

// The points of a closed polygon, each side cut into pieces of at most
// `spacing` (the corners given, counter-clockwise).
inline std::vector<Point2> SubdividedPolygon(const std::vector<Point2>& corners, double spacing) {
    std::vector<Point2> points;
    for (size_t k = 0; k < corners.size(); ++k) {
        const Point2 a = corners[k], b = corners[(k + 1) % corners.size()];
        const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        const uint32_t pieces = std::max(1u, static_cast<uint32_t>(std::ceil(length / spacing)));
        for (uint32_t s = 0; s < pieces; ++s)
            points.push_back({a.x + (b.x - a.x) * s / pieces, a.y + (b.y - a.y) * s / pieces});
    }
    return points;
}

// A thick V, pointing at the z axis: arms of length `arm` meeting at
// `angleDegrees`, `thickness` thick, so that its outer tip and its inner
// crotch are knife edges whose two sides face almost opposite ways (dot
// -cos(angle)) and the inner faces of the arms come close near the crotch.
inline std::vector<Point2> FoldProfile(double angleDegrees, double arm, double thickness, double spacing) {
    const double half = angleDegrees * 3.14159265358979323846 / 360.0;
    const double c = std::cos(half), s = std::sin(half);
    const std::vector<Point2> corners = {{0.0, 0.0},
                                         {arm * c, -arm * s},
                                         {arm * c + thickness * s, -arm * s + thickness * c},
                                         {thickness / s, 0.0},
                                         {arm * c + thickness * s, arm * s - thickness * c},
                                         {arm * c, arm * s}};
    return SubdividedPolygon(corners, spacing);
}

// A circle of `segments` points, counter-clockwise.
inline std::vector<Point2> CircleProfile(double radius, uint32_t segments) {
    const double kPi = 3.14159265358979323846;
    std::vector<Point2> points;
    for (uint32_t j = 0; j < segments; ++j)
        points.push_back({radius * std::cos(2 * kPi * j / segments), radius * std::sin(2 * kPi * j / segments)});
    return points;
}

// An n x n grid over [0, 1]^2 lifted into gentle hills, with round holes cut
// out (the triangles whose centroid lies in a hole): an open surface with an
// outer boundary and one boundary loop per hole.
struct Hole {
    double x, y, radius;
};

inline TestMesh MakeHillsWithHoles(uint32_t n, const std::vector<Hole>& holes) {
    const double kPi = 3.14159265358979323846;
    TestMesh grid = MakeGrid(n);
    for (Vec3& p : grid.positions)
        p.z = Single(0.08 * std::sin(3 * kPi * p.x) * std::cos(2 * kPi * p.y) + 0.05 * std::sin(5 * kPi * p.x * p.y));
    TestMesh m;
    m.positions = grid.positions;
    for (uint32_t t = 0; t < grid.TriangleCount(); ++t) {
        const uint32_t* tri = &grid.indices[3 * t];
        const double x = (grid.positions[tri[0]].x + grid.positions[tri[1]].x + grid.positions[tri[2]].x) / 3;
        const double y = (grid.positions[tri[0]].y + grid.positions[tri[1]].y + grid.positions[tri[2]].y) / 3;
        bool cut = false;
        for (const Hole& h : holes) cut = cut || (x - h.x) * (x - h.x) + (y - h.y) * (y - h.y) < h.radius * h.radius;
        if (!cut) m.indices.insert(m.indices.end(), tri, tri + 3);
    }
    return m;
}

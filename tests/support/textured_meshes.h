// Generated meshes with normals and uv as asset pipelines make them: flat-faced
// solids whose corners carry their face's normal (a hard edge wherever two
// faces meet at an angle) and smooth surfaces with a uv seam or a uv atlas.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "support/meshes.h"

// A flat polygon of a faceted solid: 3 or 4 corners, counter-clockwise seen
// from outside.
using FlatPolygon = std::vector<Vec3>;

// The polygons, each cut into an n x n grid of triangles (a triangle into n^2
// by its barycentric grid), with one vertex per distinct position (rounded to
// 1e-9, so that points on an edge two polygons share are one vertex), every
// corner carrying its polygon's unit normal, and uv a linear map of the
// position (continuous across every edge: the creases are hard edges only).
inline TestMesh MakeFaceted(const std::vector<FlatPolygon>& polygons, uint32_t n) {
    TestMesh m;
    std::map<std::array<long long, 3>, uint32_t> vertexOf;
    auto vertex = [&](Vec3 p) {
        p = {Single(p.x), Single(p.y), Single(p.z)};
        const std::array<long long, 3> key = {std::llround(p.x * 1e9), std::llround(p.y * 1e9), std::llround(p.z * 1e9)};
        auto found = vertexOf.emplace(key, m.VertexCount());
        if (found.second) m.positions.push_back(p);
        return found.first->second;
    };
    auto lerp = [](Vec3 a, Vec3 b, double t) { return a + (b - a) * t; };
    for (const FlatPolygon& poly : polygons) {
        const Vec3 c = Cross(poly[1] - poly[0], poly[2] - poly[0]);
        const Vec3 normal = c * (1.0 / std::sqrt(Dot(c, c)));
        auto triangle = [&](Vec3 a, Vec3 b, Vec3 d) {
            for (Vec3 p : {a, b, d}) {
                m.indices.push_back(vertex(p));
                m.normals.insert(m.normals.end(), {Single(normal.x), Single(normal.y), Single(normal.z)});
                m.uv.insert(m.uv.end(), {Single(0.25 * p.x + 0.1 * p.z + 0.5), Single(0.25 * p.y - 0.1 * p.z + 0.5)});
            }
        };
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < n; ++j) {
                const double s0 = double(i) / n, s1 = double(i + 1) / n, t0 = double(j) / n, t1 = double(j + 1) / n;
                if (poly.size() == 4) {
                    auto at = [&](double s, double t) { return lerp(lerp(poly[0], poly[1], s), lerp(poly[3], poly[2], s), t); };
                    triangle(at(s0, t0), at(s1, t0), at(s1, t1));
                    triangle(at(s0, t0), at(s1, t1), at(s0, t1));
                } else if (i + j < n) {
                    // Barycentric grid: (i, j) steps along the edges from corner 0.
                    auto at = [&](double s, double t) { return poly[0] + (poly[1] - poly[0]) * s + (poly[2] - poly[0]) * t; };
                    triangle(at(s0, t0), at(s1, t0), at(s0, t1));
                    if (i + j + 1 < n) triangle(at(s1, t0), at(s1, t1), at(s0, t1));
                }
            }
    }
    return m;
}

// The polygon with its corners turned so that it faces away from the origin.
inline FlatPolygon Outward(FlatPolygon p) {
    Vec3 centre = {0, 0, 0};
    for (const Vec3& q : p) centre = centre + q;
    if (Dot(Cross(p[1] - p[0], p[2] - p[0]), centre) < 0) std::swap(p[1], p[p.size() - 1]);
    return p;
}

// The cube [-1, 1]^3 with every edge bevelled by `bevel` (a 45-degree strip)
// and every corner cut by a triangle: 26 flat faces, 48 creases.
inline TestMesh MakeBevelledBox(uint32_t n, double bevel) {
    const double e = 1.0 - bevel;
    std::vector<FlatPolygon> polygons;
    auto point = [](int a, double va, int b, double vb, int c, double vc) {
        double p[3];
        p[a] = va, p[b] = vb, p[c] = vc;
        return Vec3{p[0], p[1], p[2]};
    };
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        for (double s : {-1.0, 1.0}) {
            polygons.push_back(Outward({point(a, s, b, -e, c, -e), point(a, s, b, e, c, -e), point(a, s, b, e, c, e),
                                        point(a, s, b, -e, c, e)}));
            // The bevel between the face at a = s and the one at b = t.
            for (double t : {-1.0, 1.0})
                polygons.push_back(Outward({point(a, s, b, t * e, c, -e), point(a, s * e, b, t, c, -e),
                                            point(a, s * e, b, t, c, e), point(a, s, b, t * e, c, e)}));
        }
    }
    for (double x : {-1.0, 1.0})
        for (double y : {-1.0, 1.0})
            for (double z : {-1.0, 1.0})
                polygons.push_back(Outward({{x, y * e, z * e}, {x * e, y, z * e}, {x * e, y * e, z}}));
    return MakeFaceted(polygons, n);
}

// A gear of `teeth` teeth, radius 1 at the tips and 0.8 at the roots, 0.3
// thick: flat caps cut into fans round the axis, and flat tooth flanks.
inline TestMesh MakeGear(uint32_t teeth, uint32_t n) {
    const double kPi = 3.14159265358979323846, h = 0.15;
    std::vector<Vec3> profile;
    for (uint32_t t = 0; t < teeth; ++t) {
        const double a = 2 * kPi * t / teeth, step = 2 * kPi / teeth;
        const double angles[4] = {a, a + 0.2 * step, a + 0.45 * step, a + 0.65 * step};
        const double radii[4] = {0.8, 1.0, 1.0, 0.8};
        for (int k = 0; k < 4; ++k) profile.push_back({radii[k] * std::cos(angles[k]), radii[k] * std::sin(angles[k]), 0});
    }
    std::vector<FlatPolygon> polygons;
    const size_t count = profile.size();
    for (size_t i = 0; i < count; ++i) {
        const Vec3 p = profile[i], q = profile[(i + 1) % count];
        polygons.push_back({{p.x, p.y, -h}, {q.x, q.y, -h}, {q.x, q.y, h}, {p.x, p.y, h}});
        polygons.push_back({{0, 0, h}, {p.x, p.y, h}, {q.x, q.y, h}});
        polygons.push_back({{0, 0, -h}, {q.x, q.y, -h}, {p.x, p.y, -h}});
    }
    return MakeFaceted(polygons, n);
}

// The unit sphere in `rings` bands of `segments` quads (triangles at the
// poles), with smooth normals and longitude-latitude uv: u runs 0 to 1 round
// the axis, so the meridian where it wraps is a uv seam.
inline TestMesh MakeUvSphere(uint32_t segments, uint32_t rings) {
    const double kPi = 3.14159265358979323846;
    TestMesh m;
    auto vertex = [&](uint32_t i, uint32_t j) -> uint32_t {  // ring i in 0..rings, column j
        if (i == 0) return 0;
        if (i == rings) return 1;
        return 2 + (i - 1) * segments + j % segments;
    };
    m.positions.push_back({0, 0, 1});
    m.positions.push_back({0, 0, -1});
    for (uint32_t i = 1; i < rings; ++i)
        for (uint32_t j = 0; j < segments; ++j) {
            const double theta = kPi * i / rings, phi = 2 * kPi * j / segments;
            m.positions.push_back({Single(std::sin(theta) * std::cos(phi)), Single(std::sin(theta) * std::sin(phi)),
                                   Single(std::cos(theta))});
        }
    auto corner = [&](uint32_t i, uint32_t j, double u) {
        const uint32_t v = vertex(i, j);
        m.indices.push_back(v);
        const Vec3 p = m.positions[v];
        m.normals.insert(m.normals.end(), {p.x, p.y, p.z});
        m.uv.insert(m.uv.end(), {Single(u), Single(double(i) / rings)});
    };
    // Quad (i, j): corners a = (i, j), b = (i, j + 1), c = (i + 1, j),
    // d = (i + 1, j + 1), as triangles a c d and a d b (outward: theta runs
    // south, phi round the axis); at a pole the quad is one triangle whose
    // pole corner takes the middle u.
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < segments; ++j) {
            const double u0 = double(j) / segments, u1 = double(j + 1) / segments, mid = 0.5 * (u0 + u1);
            if (i + 1 < rings) {
                corner(i, j, i == 0 ? mid : u0);
                corner(i + 1, j, u0);
                corner(i + 1, j + 1, u1);
            }
            if (i > 0) {
                corner(i, j, u0);
                corner(i + 1, j + 1, i + 1 == rings ? mid : u1);
                corner(i, j + 1, u1);
            }
        }
    return m;
}

// A torus (radii 1 and 0.35) whose tube radius carries a deterministic
// noise (a few waves and a hashed jitter of `noise` times the radius), with
// area-weighted smooth normals and a uv atlas: the surface cut into
// chartsU x chartsV charts, each in its own tile of the unit square with a
// margin, so every chart border is a uv seam.
inline TestMesh MakeAtlasTorus(uint32_t rings, uint32_t segments, double noise, uint32_t chartsU, uint32_t chartsV) {
    const double kPi = 3.14159265358979323846, R = 1.0, r0 = 0.35;
    TestMesh m;
    auto vertex = [&](uint32_t i, uint32_t j) { return (i % rings) * segments + (j % segments); };
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < segments; ++j) {
            const double a = 2 * kPi * i / rings, b = 2 * kPi * j / segments;
            uint32_t h = (i * 73856093u) ^ (j * 19349663u);
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const double jitter = double(h >> 8) / double(1u << 24) - 0.5;
            const double r = r0 * (1 + noise * (0.6 * std::sin(5 * a) * std::cos(3 * b) + 0.3 * std::sin(11 * a + 7 * b) +
                                                0.4 * jitter));
            m.positions.push_back({Single((R + r * std::cos(b)) * std::cos(a)), Single((R + r * std::cos(b)) * std::sin(a)),
                                   Single(r * std::sin(b))});
        }
    std::vector<Vec3> vertexNormals(m.positions.size(), Vec3{0, 0, 0});
    std::vector<std::array<uint32_t, 2>> corners;  // (i, j) of each corner, i and j unwrapped
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < segments; ++j) {
            const uint32_t quad[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}}, {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto& tri : quad) {
                uint32_t v[3];
                for (int k = 0; k < 3; ++k) {
                    v[k] = vertex(tri[k][0], tri[k][1]);
                    m.indices.push_back(v[k]);
                    corners.push_back({tri[k][0], tri[k][1]});
                }
                const Vec3 n = Cross(m.positions[v[1]] - m.positions[v[0]], m.positions[v[2]] - m.positions[v[0]]);
                for (uint32_t k : v) vertexNormals[k] = vertexNormals[k] + n;
            }
        }
    const uint32_t perU = rings / chartsU, perV = segments / chartsV;
    for (size_t c = 0; c < corners.size(); ++c) {
        const Vec3 n = vertexNormals[m.indices[c]];
        const double length = std::sqrt(Dot(n, n));
        m.normals.insert(m.normals.end(), {Single(n.x / length), Single(n.y / length), Single(n.z / length)});
        // The chart is the triangle's: that of its first corner's quad.
        const std::array<uint32_t, 2> first = corners[c - c % 3], at = corners[c];
        const uint32_t cu = std::min(first[0] / perU, chartsU - 1), cv = std::min(first[1] / perV, chartsV - 1);
        const double lu = double(at[0] - cu * perU) / perU, lv = double(at[1] - cv * perV) / perV;
        m.uv.insert(m.uv.end(), {Single((cu + 0.05 + 0.9 * lu) / chartsU), Single((cv + 0.05 + 0.9 * lv) / chartsV)});
    }
    return m;
}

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

// The relative quadric: U's faces, seam planes and memory summed about U, held
// against the error written out plane by plane in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "creation_fixture.h"
#include "progressive/cost_records.h"
#include "progressive/face_plane_cache.h"
#include "progressive/fan_quadric.h"

namespace {

// The error at U + d as the cost reads it (one lane of the pair, U at the
// origin so that the offsets are d exactly).
double RelativeError(const RelativeQuadric& q, Vec3 d) {
    double errors[2];
    RelativeErrorPair(q, Vec3{0.0, 0.0, 0.0}, d, d, errors);
    return errors[0];
}

// A plane as a unit normal and a point on it, so that the distance is taken
// from nearby differences even far from the origin.
struct Plane {
    long double nx, ny, nz;
    Vec3 through;
    long double weight;
};

long double Error(const std::vector<Plane>& planes, Vec3 p) {
    long double sum = 0;
    for (const Plane& q : planes) {
        const long double e = q.nx * (static_cast<long double>(p.x) - q.through.x) +
                              q.ny * (static_cast<long double>(p.y) - q.through.y) +
                              q.nz * (static_cast<long double>(p.z) - q.through.z);
        sum += q.weight * e * e;
    }
    return sum;
}

// The plane through u along normal (any length), weighted.
Plane PlaneThrough(Vec3 u, Vec3 normal, long double weight) {
    const long double length = std::sqrt(static_cast<long double>(normal.x) * normal.x +
                                         static_cast<long double>(normal.y) * normal.y +
                                         static_cast<long double>(normal.z) * normal.z);
    return {normal.x / length, normal.y / length, normal.z / length, u, weight};
}

// Triangles (0, k, k + 1) round vertex 0 at u, the ring's vertices 1..n.
TestMesh FanAround(Vec3 u, const std::vector<Vec3>& ring) {
    TestMesh mesh = FanMesh(ring);
    mesh.positions[0] = u;
    return mesh;
}

struct FanCase {
    const char* name;
    uint32_t valence;
    double radius;     // of the ring round U
    double height;     // of the ring's random ups and downs
    Vec3 offset;       // U's position
};

// Random fans of every valence, from a bump to a spike, at the origin and far
// from it, where a sum of plain quadrics would lose the small differences.
TEST(FanQuadric, SumsFacesAndSeamPlanesAsWrittenPlaneByPlane) {
    const FanCase cases[] = {
        {"triangle fan", 3, 1.0, 0.5, {0, 0, 0}},
        {"bump", 6, 1.0, 0.1, {0.3, -0.2, 0.1}},
        {"spike", 7, 0.1, 2.0, {1, 2, 3}},
        {"wide fan", 12, 5.0, 1.0, {-4, 0, 9}},
        {"far from the origin", 6, 1e-3, 2e-4, {1e4, -2e4, 5e3}},
        {"small scale", 8, 1e-6, 3e-7, {0.5, 0.5, 0.5}},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const FanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 u = c.offset;
        std::vector<Vec3> ring;
        for (uint32_t k = 0; k < c.valence; ++k) {
            const double angle = 6.283185307179586 * (k + 0.3 * unit(random)) / c.valence;
            ring.push_back(u + Vec3{c.radius * std::cos(angle), c.radius * std::sin(angle), c.height * unit(random)});
        }
        PmFixture fan(FanAround(u, ring));
        RelativeQuadric q = {};
        std::vector<Plane> planes;
        double total = 0;
        for (uint32_t k = 0; k < c.valence; ++k) {
            const Vec3 a = ring[k] - u, b = ring[(k + 1) % c.valence] - u;
            const Vec3 normal = Cross(a, b);
            AddOuterProduct(q, ScaledFaceNormal(*fan.map, static_cast<int32_t>(k)));
            const double area = 0.5 * std::sqrt(Dot(normal, normal));
            planes.push_back(PlaneThrough(u, normal, area));
            total += area;
            if (k % 3 == 0) {  // a seam plane along every third spoke
                const Vec3 seam = Cross(a, normal);
                const double weight = 10.0 * Dot(a, a);
                AddPlaneThroughU(q, seam, weight);
                planes.push_back(PlaneThrough(u, seam, weight));
                total += weight;
            }
        }
        for (const Vec3& p : ring) {
            const Vec3 d = p - u;
            const long double expected = Error(planes, p);
            const double got = RelativeError(q, d);
            // Every term is at most its weight times |d|²: the bound is
            // relative to that scale, not to the sum (which may be small).
            EXPECT_NEAR(got, static_cast<double>(expected), 1e-13 * total * Dot(d, d));
            EXPECT_GE(got, 0.0);
        }
    }
}

TEST(FanQuadric, FlatFanFarFromTheOriginCostsAlmostNothing) {
    // A tilted flat fan at 1e4 from the origin: a candidate in the plane costs
    // rounding of |d|², not of the distance from the origin squared.
    const Vec3 u = {1e4, 1e4, 1e4};
    const Vec3 along = {1, 0, 0.5}, across = {0, 1, -0.25};
    std::vector<Vec3> ring;
    for (int k = 0; k < 6; ++k) {
        const double angle = 6.283185307179586 * k / 6;
        ring.push_back(u + along * std::cos(angle) + across * std::sin(angle));
    }
    PmFixture fan(FanAround(u, ring));
    RelativeQuadric q = {};
    double total = 0;
    for (int k = 0; k < 6; ++k) {
        const Vec3 a = ring[k] - u, b = ring[(k + 1) % 6] - u;
        const Vec3 normal = Cross(a, b);
        AddOuterProduct(q, ScaledFaceNormal(*fan.map, k));
        total += 0.5 * std::sqrt(Dot(normal, normal));
    }
    for (const Vec3& p : ring) {
        const Vec3 d = p - u;
        EXPECT_LE(std::fabs(RelativeError(q, d)), 1e-14 * total * Dot(d, d));
    }
    // Off the plane by h, it costs the fan's area times h².
    const Vec3 normal = Cross(along, across);
    const Vec3 lifted = normal * (0.01 / std::sqrt(Dot(normal, normal)));
    EXPECT_NEAR(RelativeError(q, lifted), total * 1e-4, 1e-12 * total);
}

TEST(FanQuadric, GeneralQuadricAboutUKeepsItsErrorLessTheHeldShare) {
    // A memory of planes that do not pass through U: the relative form gives
    // weight · (g(U + d) - share · g(U)), as PlaneError writes it.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const Vec3 u = {2.0, -1.0, 0.5};
    double g[10] = {};
    std::vector<Plane> planes;
    for (int k = 0; k < 5; ++k) {
        const Vec3 normal = {unit(random), unit(random), unit(random)};
        const Vec3 through = {u.x + 0.2 * unit(random), u.y + 0.2 * unit(random), u.z + 0.2 * unit(random)};
        const double area = 0.5 + unit(random) * 0.25;
        Plane plane = PlaneThrough(through, normal, area);
        planes.push_back(plane);
        const double n[3] = {static_cast<double>(plane.nx), static_cast<double>(plane.ny),
                             static_cast<double>(plane.nz)};
        const double d = -(n[0] * through.x + n[1] * through.y + n[2] * through.z);
        const double terms[10] = {n[0] * n[0], n[0] * n[1], n[0] * n[2], n[1] * n[1], n[1] * n[2],
                                  n[2] * n[2], n[0] * d,    n[1] * d,    n[2] * d,    d * d};
        for (int t = 0; t < 10; ++t) g[t] += area * terms[t];
    }
    for (const double share : {0.0, 0.5, 1.0}) {
        RelativeQuadric q = {};
        AddGeneralQuadric(q, g, u, 3.0, share);
        const long double held = Error(planes, u);
        for (const Vec3 d : {Vec3{0, 0, 0}, Vec3{0.1, 0, 0}, Vec3{-0.3, 0.2, 0.05}, Vec3{1, 1, -1}}) {
            const long double expected = 3.0L * (Error(planes, u + d) - share * held);
            EXPECT_NEAR(RelativeError(q, d), static_cast<double>(expected), 1e-12 * (1 + Dot(d, d)))
                << share << " " << d.x << " " << d.y << " " << d.z;
        }
    }
}

TEST(FanQuadric, PlaneWithoutDirectionMakesEveryErrorNaN) {
    // A face without area, or a seam plane along a zero normal, has no
    // plane: a cost through it must not be a number that can win.
    std::vector<Vec3> ring = HexagonRing();
    ring[2] = ring[1];
    PmFixture fan(FanMesh(ring));
    RelativeQuadric face = {};
    AddOuterProduct(face, ScaledFaceNormal(*fan.map, 1));
    EXPECT_TRUE(std::isnan(RelativeError(face, Vec3{0.5, 0.5, 0})));
    RelativeQuadric seam = {};
    AddPlaneThroughU(seam, Vec3{0, 0, 0}, 2.0);
    EXPECT_TRUE(std::isnan(RelativeError(seam, Vec3{0.5, 0.5, 0})));
}

}  // namespace

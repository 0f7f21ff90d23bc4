// The quadric memory: what a collapse hands on to the kept vertex.
#include <gtest/gtest.h>

#include <cmath>

#include "creation_fixture.h"
#include "progressive/collapse_cost.h"
#include "progressive/quadric_memory.h"

namespace {

TEST(QuadricMemory, OnlyWithAPositiveWeight) {
    PmFixture none(FanMesh(HexagonRing()));
    EXPECT_EQ(none.state.memory, nullptr);
    PmFixture some(FanMesh(HexagonRing()), SimplifyOptions{false, false, 0.5, 0.0});
    ASSERT_NE(some.state.memory, nullptr);
    for (int32_t k = 0; k < kMemoryDoubles * 7; ++k) EXPECT_EQ(some.state.memory[k], 0.0) << k;
}

// Vertex v's memory, writable.
double* Memory(PmFixture& f, int32_t v) { return f.state.memory + kMemoryDoubles * v; }

TEST(QuadricMemory, KeptVertexTakesTheRemovedVertexAndTheRemovedFaces) {
    // The flat hexagon (z = 0): collapsing the centre into ring vertex 1
    // removes the faces (0, 6, 1) and (0, 1, 2), each of area sqrt(3)/4 and
    // plane z = 0 (only the z^2 term). V's memory becomes its own plus U's
    // plus those; no other vertex changes.
    PmFixture f(FanMesh(HexagonRing()), SimplifyOptions{false, false, 1.0, 0.0});
    for (int32_t v = 0; v < 7; ++v)
        for (int32_t k = 0; k < kMemoryDoubles; ++k) Memory(f, v)[k] = 100.0 * v + k;
    AddCollapseToMemory(f.state, f.Edge(0, 1));
    const double area = std::sqrt(3.0) / 4;
    for (int32_t k = 0; k < kMemoryDoubles; ++k) {
        const double faces = k == 5 || k == 10 ? 2 * area : 0.0;
        EXPECT_NEAR(Memory(f, 1)[k], (100.0 + k) + k + faces, 1e-12) << k;
        EXPECT_EQ(Memory(f, 0)[k], k) << k;
        for (int32_t v = 2; v < 7; ++v) EXPECT_EQ(Memory(f, v)[k], 100.0 * v + k) << v << " " << k;
    }
}

TEST(QuadricMemory, BorderEdgeHasOneFaceAndDegenerateFacesAddNothing) {
    // Along the hexagon's border from ring vertex 1 to 2 only the face
    // (0, 1, 2) goes: a tilted one here, as vertex 0 is lifted to z = 1.
    std::vector<Vec3> ring = HexagonRing();
    TestMesh lifted = FanMesh(ring);
    lifted.positions[0].z = 1;
    PmFixture f(lifted, SimplifyOptions{false, false, 1.0, 0.0});
    AddCollapseToMemory(f.state, f.Edge(1, 2));
    double plane[10];
    const double area = FacePlane(*f.map, FaceOf(*f.map, f.Edge(1, 2)), plane);
    for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(Memory(f, 2)[k], area * plane[k]) << k;
    EXPECT_EQ(Memory(f, 2)[10], area);

    // A face of zero area has no plane (its normal is NaN): it adds nothing.
    TestMesh flat = FanMesh(ring);
    flat.positions[2] = flat.positions[1];
    PmFixture g(flat, SimplifyOptions{false, false, 1.0, 0.0});
    AddCollapseToMemory(g.state, g.Edge(1, 2));
    for (int32_t k = 0; k < kMemoryDoubles; ++k) EXPECT_EQ(Memory(g, 2)[k], 0.0) << k;
}

}  // namespace

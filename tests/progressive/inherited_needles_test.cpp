// The quality mode's needle rule: a collapse may leave a needle no sharper
// than one it removes or one the face already had.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "creation_fixture.h"
#include "progressive/edge_collapse.h"
#include "progressive/inherited_needles.h"

namespace {

TEST(SharpestCorner, IsTheLargestCosineOfTheThreeAngles) {
    struct Case {
        const char* what;
        Vec3 a, b, c;
        double expected;
    };
    const Case cases[] = {
        {"equilateral", {0, 0, 0}, {1, 0, 0}, {0.5, 0.8660254037844386, 0}, 0.5},
        {"right angle: the two 45 degree corners", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, std::sqrt(0.5)},
        {"sliver: its two sharp corners", {0, 0, 0}, {1, 0, 0}, {0.5, 0.001, 0}, 0.5 / std::sqrt(0.25 + 1e-6)},
        {"one sharp corner, at (4, 0)", {0, 0, 0}, {4, 0, 0}, {0, 1, 0}, 4.0 / std::sqrt(17.0)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SharpestCorner(c.a, c.b, c.c), c.expected, 1e-12) << c.what;
        EXPECT_NEAR(SharpestCorner(c.b, c.c, c.a), c.expected, 1e-12) << c.what << ", rotated";
    }
    EXPECT_TRUE(std::isnan(SharpestCorner({0, 0, 0}, {0, 0, 0}, {1, 0, 0}))) << "a side of zero length";
}

// A closed fan round vertex 0 at the origin (FanMesh) collapsed into ring
// vertex `into`.
struct NeedleCase {
    const char* what;
    std::vector<Vec3> ring;
    int32_t into;
    bool keepsNeedles;  // KeepsNeedlesAsTheyWere
    bool withinLimit;   // the geometric step with the needle limit (the first rules of the faithful mode)
    bool admittedFlat;  // the quality mode's first rules in this flat fan, where each collapse moves nothing
};

std::vector<NeedleCase> NeedleCases() {
    // Faces (0, a, b) with a = (10, 0.1) and b = (10, 0.3): a needle of 1.146
    // degrees at 0. Into (1, -1) it becomes 1.251 degrees at V, still a
    // needle but a wider one; into (0.05, -3) 1.043 degrees, a sharper one.
    const Vec3 a = {10, 0.1, 0}, b = {10, 0.3, 0};
    // The removed face (0, 1, 2) is a sliver (|cosine| 0.99991 at 2): the
    // kept face (0, 2, 3), no needle before, gets a needle at V that is
    // wider than the sliver.
    const std::vector<Vec3> sliver = {{1, 0, 0}, {1.03, 0.014, 0}, {-1.33, 0.835, 0},
                                      {-2, 1, 0}, {-2, -2, 0},     {1, -2, 0}};
    std::vector<Vec3> farRing = HexagonRing();
    farRing[0] = farRing[0] * 100.0;
    return {
        {"convex hexagon: no needle anywhere", HexagonRing(), 1, true, true, true},
        // 0.005 degrees at V: sharper than a collapse that moves nothing may make.
        {"a needle sharper than any face had", farRing, 1, false, false, false},
        {"a face widens the needle it had", {a, b, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, -1, 0}}, 6, true, false,
         true},
        {"a face sharpens the needle it had", {a, b, {0, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0.05, -3, 0}}, 6, false,
         false, true},
        {"a needle no sharper than the sliver removed", sliver, 1, true, false, true},
    };
}

TEST(KeepsNeedlesAsTheyWere, AllowsNoNeedleSharperThanOneRemovedOrOneTheFaceHad) {
    for (const NeedleCase& c : NeedleCases()) {
        PmFixture f(FanMesh(c.ring));
        const int32_t h = f.Edge(0, c.into);
        EXPECT_EQ(KeepsNeedlesAsTheyWere(*f.map, h), c.keepsNeedles) << c.what;
        EXPECT_EQ(PassesGeometry(*f.map, h), c.withinLimit) << c.what;
    }
}

TEST(KeepsNeedlesAsTheyWere, IsTheQualityModesFirstRule) {
    // The quality state admits what its rule admits where the collapse moves
    // the surface (vertex 0 lifted a little off the ring's plane); the
    // faithful one keeps the needle limit. In the flat fan every one of these
    // collapses moves nothing, and the quality state lets it make needles
    // down to a far sharper limit (flat_collapse.h).
    for (const NeedleCase& c : NeedleCases()) {
        TestMesh lifted = FanMesh(c.ring);
        lifted.positions[0].z = 0.001;
        PmFixture faithful(FanMesh(c.ring));
        PmFixture quality(lifted, QualityTerms().back().second);
        PmFixture flat(FanMesh(c.ring), QualityTerms().back().second);
        InitSeamState(faithful.state);
        InitSeamState(quality.state);
        InitSeamState(flat.state);
        EXPECT_EQ(CanCollapse(faithful.state, faithful.Edge(0, c.into)), c.withinLimit) << c.what;
        EXPECT_EQ(CanCollapse(quality.state, quality.Edge(0, c.into)), c.keepsNeedles) << c.what;
        EXPECT_EQ(CanCollapse(flat.state, flat.Edge(0, c.into)), c.admittedFlat) << c.what;
    }
}

TEST(KeepsNeedlesAsTheyWere, PreparedRingGivesTheWalksAnswer) {
    // The admissibility check reads the rule from U's gathered ring; on
    // meshes full of needles (a grid squeezed to a 50th of its width, with
    // noise, closed into a thin torus as well) every half-edge's answer is
    // the one of the fan walk, and both answers occur. A wrong ring element
    // (the removed faces taken as kept, the tails off by one) fails.
    const struct {
        const char* name;
        TestMesh mesh;
    } cases[] = {{"squeezed grid with a border", GridMesh(9)}, {"thin torus", MakeTorus(40, 6)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestMesh mesh = c.mesh;
        uint32_t seed = 4242;
        for (Vec3& p : mesh.positions) {
            p.y *= 0.02;
            for (double* x : {&p.x, &p.y, &p.z}) {
                seed = seed * 1664525u + 1013904223u;
                *x += 0.004 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
            }
        }
        PmFixture f(mesh, QualityTerms().back().second);
        InitSeamState(f.state);
        const TriMap& m = *f.map;
        int kept = 0, refused = 0;
        for (int32_t h = 0; h < m.halfEdgeCount; ++h) {
            PrepareChecks(f.state, HeadOf(m, Twin(m, h)));
            const bool shapeAndLink = CanCollapseWithNeedles(f.state, h);
            const bool walked = shapeAndLink && KeepsNeedlesAsTheyWere(m, h);
            ASSERT_EQ(CanCollapse(f.state, h), walked) << "half-edge " << h;
            if (shapeAndLink) (walked ? kept : refused) += 1;
        }
        // Both answers come from the needle rule itself, not the steps before it.
        EXPECT_GT(kept, 0);
        EXPECT_GT(refused, 0);
    }
}

}  // namespace

// Sharp tips: where U's faces close into a narrow cone, what cutting U away
// costs is its distance to the faces that replace its fan.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "creation_fixture.h"
#include "progressive/sharp_tip.h"
#include "progressive/simplify.h"
#include "progressive/tip_distance.h"

namespace {

// A hexagonal pyramid: apex 0 at the origin over the unit hexagon at z = -h.
TestMesh Pyramid(double h) {
    std::vector<Vec3> ring = HexagonRing();
    for (Vec3& p : ring) p.z = -h;
    return FanMesh(ring);
}

TEST(SharpTip, OnlyNarrowConesAreSharpAndPayTheirHeight) {
    // The apex of a hexagonal pyramid stands h above the faces that replace
    // its fan, whichever base vertex it moves to (the hexagon's centre lies in
    // them). Its fan's normals cancel more the taller it is: the flat fan and
    // the low pyramid (slant height 1, faces 30 degrees from the base) are
    // left to the tip distance, the needle (h = 4) pays h^2 at the tip scale.
    struct Case {
        double h;
        bool sharp;
    };
    for (const Case c : {Case{0.0, false}, Case{0.5, false}, Case{4.0, true}}) {
        PmFixture f(Pyramid(c.h), SimplifyOptions{false, false, 0.0, kTipWeight});
        ASSERT_TRUE(StartSimplify(f.pm, f.state));
        const FanShape shape = FanShapeOf(f.state, 0);
        EXPECT_EQ(IsSharp(shape), c.sharp) << c.h;
        std::vector<int32_t> candidates;
        for (int32_t v = 1; v <= 6; ++v) {
            EXPECT_NEAR(SquaredReach(*f.map, 0, v), c.h * c.h, 1e-12) << c.h << " " << v;
            candidates.push_back(f.Edge(0, v));
        }
        std::vector<double> costs(candidates.size(), 1.0);
        AddSharpTipCosts(f.state, 0, shape, candidates.data(), static_cast<uint32_t>(candidates.size()), costs.data());
        const double expected = 1.0 + (c.sharp ? f.state.tipScale * c.h * c.h : 0.0);
        for (double cost : costs) EXPECT_NEAR(cost, expected, 1e-12) << c.h;
    }
}

TEST(SharpTip, ReachSeesTheTipTheFanPlaneMisses) {
    // A needle cut on the slant: apex 0 at the origin, its ring a hexagon of
    // radius 0.1 in the plane z = -1 + 3x. The fan's normal is that plane's,
    // so the tip distance measures only the apex's height over the plane,
    // 1/sqrt(10), for every candidate; but the apex's foot on the plane lies
    // outside the ring, and what is left nearest to it is ring vertex 1 at
    // (0.1, 0, -0.7): a squared reach of 0.5 whichever vertex it moves to.
    std::vector<Vec3> ring = HexagonRing(0.1);
    for (Vec3& p : ring) p.z = -1.0 + 3.0 * p.x;
    PmFixture f(FanMesh(ring), SimplifyOptions{false, false, 0.0, kTipWeight});
    ASSERT_TRUE(StartSimplify(f.pm, f.state));
    EXPECT_TRUE(IsSharp(FanShapeOf(f.state, 0)));
    for (int32_t v = 1; v <= 6; ++v) {
        EXPECT_NEAR(TipSquaredDistance(*f.map, 0, v), 0.1, 1e-12) << v;
        EXPECT_NEAR(SquaredReach(*f.map, 0, v), 0.5, 1e-12) << v;
    }
}

TEST(SharpTip, FlatFanReachesOnlyWhereABorderCornerIsCut) {
    // The centre of a flat hexagon's fan stays on the faces that replace its
    // fan, whichever neighbour it moves to. Border vertex 1 at (1, 0) moved
    // along the border to 2 cuts its corner off: the face left, (0, 6, 2), has
    // its side at x = 1/2. Moved into the centre it leaves no face.
    PmFixture f(FanMesh(HexagonRing()), SimplifyOptions{false, false, 0.0, kTipWeight});
    for (int32_t v = 1; v <= 6; ++v) EXPECT_NEAR(SquaredReach(*f.map, 0, v), 0.0, 1e-24) << v;
    EXPECT_NEAR(SquaredReach(*f.map, 1, 2), 0.25, 1e-12);
    EXPECT_EQ(SquaredReach(*f.map, 1, 0), 0.0);
}

}  // namespace

/*
 * Tests sine, cosine, arcsine, arccosine, logarithm and a guarded square root against known
 * values, the standard library and the library's own kernels. Sweeps keep the largest error found
 * and compare it with a bound afterwards. Boundary cases rebuild the expected value from a kernel
 * and demand exact equality, so reordering the arithmetic in a function can fail them even when
 * its accuracy stays good.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "brevane.h"
#include "foundation/scalar_math.h"

namespace {

const double kPi = 3.141592653589793;

TEST(ScalarMath, SinAndCosExactAtZeroAndCloseAtPi) {
    EXPECT_EQ(Sin(0.0), 0.0);
    EXPECT_EQ(Cos(0.0), 1.0);
    // kPi is the double nearest to pi, not pi itself, so a tolerance is used here, unlike the
    // exact checks at zero.
    EXPECT_NEAR(Sin(kPi), 0.0, 1e-13);
    EXPECT_NEAR(Cos(kPi), -1.0, 1e-13);
}

TEST(ScalarMath, SinAndCosTrackTheTrueFunctionsOverSeveralTurns) {
    double worstSin = 0, worstCos = 0;
    for (int i = -200000; i <= 200000; ++i) {
        double x = i * 5e-5;  // [-10, 10], every octant and both reduction branches
        worstSin = std::fmax(worstSin, std::fabs(Sin(x) - std::sin(x)));
        worstCos = std::fmax(worstCos, std::fabs(Cos(x) - std::cos(x)));
    }
    EXPECT_LT(worstSin, 1e-13);
    EXPECT_LT(worstCos, 1e-13);
}

// Each octant bound is inclusive on the lower branch, which decides which
// polynomial produces the last bits at the boundary itself.
TEST(ScalarMath, OctantBoundsTakeTheLowerBranch) {
    const double quarter = 0.7853981633974483, half = 1.5707963267948966, threeQuarter = 2.356194490192345;
    const double h = 0.7071067811865476;
    EXPECT_EQ(Sin(quarter), SinKernel(quarter));
    EXPECT_EQ(Cos(quarter), CosKernel(quarter));
    // The second octant is measured from a quarter of pi: sin(pi/4 + t) = (cos t + sin t) * h,
    // where h is the square root of one half. At the upper bound t is again pi/4.
    double t = half - quarter;
    EXPECT_EQ(Sin(half), (CosKernel(t) + SinKernel(t)) * h);
    EXPECT_EQ(Cos(half), (CosKernel(t) - SinKernel(t)) * h);
    // The third octant is measured from half of pi, where sin(pi/2 + u) = cos u and cos(pi/2 + u)
    // = -sin u.
    EXPECT_EQ(Sin(threeQuarter), CosKernel(threeQuarter - half));
    EXPECT_EQ(Cos(threeQuarter), -SinKernel(threeQuarter - half));
    // Negative arguments mirror the sine and keep the cosine.
    EXPECT_EQ(Sin(-quarter), -Sin(quarter));
    EXPECT_EQ(Cos(-quarter), Cos(quarter));
}

TEST(ScalarMath, AsinAndAcosEndValuesAndClamps) {
    const double halfPi = 1.5707963267948966;
    EXPECT_EQ(Asin(1.0), halfPi);
    EXPECT_EQ(Asin(-1.0), -halfPi);
    EXPECT_EQ(Acos(-1.0), kPi);
    EXPECT_EQ(Acos(1.0), 0.0);
    // Arguments outside [-1, 1] take the value of the nearer end instead of giving NaN: 1.5 acts
    // as 1 and -2 as -1.
    EXPECT_EQ(Acos(1.5), 0.0);
    EXPECT_EQ(Acos(-2.0), kPi);
    EXPECT_EQ(Asin(7.0), halfPi);
}

TEST(ScalarMath, AsinAndAcosAccuracyIsThatOfTheTruncatedSeries) {
    double worst = 0, worstNearHalf = 0;
    for (int i = -100000; i <= 100000; ++i) {
        double x = i * 1e-5;
        double e = std::fmax(std::fabs(Asin(x) - std::asin(x)), std::fabs(Acos(x) - std::acos(x)));
        worst = std::fmax(worst, e);
        // Errors within 0.001 of |x| = 0.5 are tracked separately, so equal maxima below place the
        // worst sample in that window.
        if (std::fabs(std::fabs(x) - 0.5) < 1e-3) worstNearHalf = std::fmax(worstNearHalf, e);
    }
    EXPECT_LT(worst, 1.1e-6);
    EXPECT_EQ(worst, worstNearHalf);  // the series is weakest at the edge of its range
    EXPECT_GT(worst, 1e-7);           // and it is a truncated series, not the platform's asin
}

TEST(ScalarMath, AsinSwitchesToTheHalfAngleFormAbove0_5) {
    EXPECT_EQ(Asin(0.5), AsinKernel(0.5));
    const double a = 0.5000001;
    // The half-angle form keeps the kernel argument at or below 0.5: for a = 0.5000001 it is
    // sqrt(0.24999995), about 0.49999995.
    EXPECT_EQ(Asin(a), 1.5707963267948966 - 2.0 * AsinKernel(SafeSqrt((1.0 - a) * 0.5)));
    EXPECT_EQ(Asin(-a), -Asin(a));
}

TEST(ScalarMath, LogClampsSmallArgumentsAndTracksTheTrueLogarithm) {
    EXPECT_EQ(Log(1.0), 0.0);
    EXPECT_EQ(Log(0.0), Log(1e-10));
    EXPECT_EQ(Log(-5.0), Log(1e-10));
    EXPECT_NEAR(Log(1e-10), -10.0 * std::log(10.0), 1e-12);
    double worst = 0;
    for (int i = 0; i <= 200000; ++i) {
        // Even steps in the exponent give small and large magnitudes equal weight. exp(-23) is
        // about 1.03e-10, just above the clamp, so no sample is compared against a clamped result.
        double x = std::exp(-23.0 + i * (46.0 / 200000));  // 1e-10 to 1e10
        worst = std::fmax(worst, std::fabs(Log(x) - std::log(x)));
    }
    EXPECT_LT(worst, 1e-13);
    // NaN must pass through the clamp and not turn into Log(1e-10), whereas SafeSqrt below maps
    // NaN to 0.
    EXPECT_TRUE(std::isnan(Log(std::numeric_limits<double>::quiet_NaN())));
}

TEST(ScalarMath, SafeSqrtIsZeroForNonPositiveAndNaN) {
    EXPECT_EQ(SafeSqrt(4.0), 2.0);
    EXPECT_EQ(SafeSqrt(0.0), 0.0);
    EXPECT_EQ(SafeSqrt(-1.0), 0.0);
    EXPECT_EQ(SafeSqrt(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

TEST(ScalarMath, SelfChecksPass) {
    EXPECT_EQ(Brevane_TestMathBasic(), 1);
    EXPECT_EQ(Brevane_TestTrigonometry(), 1);
    EXPECT_EQ(Brevane_TestLog(), 1);
}

}  // namespace

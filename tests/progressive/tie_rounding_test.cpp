// Near-equal costs as ties: equal when they agree in their leading bits,
// never reordered otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "progressive/tie_rounding.h"

namespace {

TEST(TieRounding, NearEqualCostsTieAndOthersKeepTheirOrder) {
    struct Case {
        const char* name;
        double a, b;
        bool tie;  // else TieRounded keeps a < b
    };
    const double denormal = std::numeric_limits<double>::denorm_min() * 12345;
    const Case cases[] = {
        {"one rounding apart", 1.0, std::nextafter(1.0, 2.0), true},
        {"1e-9 apart", 0.37, 0.37 * (1 + 1e-9), true},
        {"below zero, 1e-9 apart", -0.37 * (1 + 1e-9), -0.37, true},
        {"tiny costs one rounding apart", 3e-300, std::nextafter(3e-300, 1.0), true},
        {"1e-5 apart", 0.37, 0.37 * (1 + 1e-5), false},
        {"below zero, 1e-5 apart", -0.37 * (1 + 1e-5), -0.37, false},
        {"either side of zero", -1e-300, 1e-300, false},
        {"zero and a cost", 0.0, 1e-20, false},
        {"a power of two and just below it", std::nextafter(0.5, 0.0) * (1 - 1e-5), 0.5, false},
        {"denormals tie with zero", 0.0, denormal, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.a, c.b);
        const double a = TieRounded(c.a), b = TieRounded(c.b);
        if (c.tie)
            EXPECT_EQ(a, b);
        else
            EXPECT_LT(a, b);
        // Rounded towards zero, by less than 2^-20 of the cost.
        for (const double x : {c.a, c.b}) {
            EXPECT_LE(std::fabs(TieRounded(x)), std::fabs(x));
            if (std::isnormal(x)) EXPECT_LE(std::fabs(x - TieRounded(x)), std::fabs(x) * std::ldexp(1.0, -20));
        }
    }
}

TEST(TieRounding, NonFiniteCostsStayAsTheyAre) {
    // NaN must stay NaN (it never wins); a payload only in the low bits
    // would otherwise become infinite.
    const double quiet = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(TieRounded(quiet)));
    uint64_t lowPayload = 0x7ff0000000000001ull;
    double signalling;
    std::memcpy(&signalling, &lowPayload, sizeof signalling);
    EXPECT_TRUE(std::isnan(TieRounded(signalling)));
    EXPECT_EQ(TieRounded(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(TieRounded(1e32), TieRounded(1e32));
}

}  // namespace

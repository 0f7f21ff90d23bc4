#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brevane.h"

namespace {

struct FitCase {
    const char* name;
    std::vector<float> positions;
    float offset[3];
    float size;
    std::vector<float> expected;  // empty: positions must come back untouched
};

// Expected values are the floats nearest the exact results.
TEST(FitIntoCube, WorkedExamplesAndDegenerateInputs) {
    const float f12 = static_cast<float>(1.0 / 12), f6 = static_cast<float>(1.0 / 6);
    const FitCase cases[] = {
        {"two vertices, zero offset", {0, 0, 0, 2, 4, 6}, {0, 0, 0}, 1.0f, {-f12, -f6, -0.25f, f12, f6, 0.25f}},
        {"two vertices, offset (1,1,1)",
         {0, 0, 0, 2, 4, 6},
         {1, 1, 1},
         1.0f,
         {0.0f, -f12, -f6, f6, 0.25f, static_cast<float>(1.0 / 3)}},
        // The centroid is the mean of the vertices, not the centre of the box,
        // and the largest side becomes size/2.
        {"mean, not box centre", {0, 0, 0, 0, 0, 0, 3, 0, 0}, {0, 0, 0}, 3.0f, {-0.5f, 0, 0, -0.5f, 0, 0, 1.0f, 0, 0}},
        {"largest extent exactly 1e6 is scaled", {0, 0, 0, 1e6f, 0, 0}, {0, 0, 0}, 2.0f, {-0.5f, 0, 0, 0.5f, 0, 0}},
        {"all vertices equal", {3, 3, 3, 3, 3, 3}, {1, 2, 3}, 1.0f, {}},
        {"largest extent below 1e-6", {0, 0, 0, 5e-7f, 0, 0}, {0, 0, 0}, 1.0f, {}},
        {"largest extent above 1e6", {0, 0, 0, 2e6f, 0, 0}, {0, 0, 0}, 1.0f, {}},
    };
    for (const FitCase& c : cases) {
        std::vector<float> p = c.positions;
        Brevane_FitIntoCube(static_cast<uint32_t>(p.size() / 3), p.data(), c.offset, c.size);
        const std::vector<float>& expected = c.expected.empty() ? c.positions : c.expected;
        for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i], expected[i]) << c.name << ", value " << i;
    }
}

TEST(FitIntoCube, ZeroCountTouchesNothing) {
    float sentinel[3] = {1, 2, 3};
    const float offset[3] = {0, 0, 0};
    Brevane_FitIntoCube(0, sentinel, offset, 1.0f);
    EXPECT_EQ(sentinel[0], 1.0f);
    EXPECT_EQ(sentinel[2], 3.0f);
}

TEST(FitIntoCube, CentroidIsAccumulatedInFloatWithTheRoundedReciprocal) {
    // Ten vertices at x = 1: the centroid is ten float additions of
    // 1·(float)0.1, which is not exactly 1, so x does not land on 0.
    std::vector<float> p(30, 0.0f);
    for (int i = 0; i < 10; ++i) p[3 * i] = 1.0f;
    p[1] = 10.0f;  // largest extent 10; with size 20 the scale is 1
    const float offset[3] = {0, 0, 0};
    float acc = 0.0f;
    for (int i = 0; i < 10; ++i) acc = acc + 1.0f * static_cast<float>(1.0 / 10);
    Brevane_FitIntoCube(10, p.data(), offset, 20.0f);
    EXPECT_EQ(p[0], 1.0f - acc);
    EXPECT_NE(p[0], 0.0f);
}

}  // namespace

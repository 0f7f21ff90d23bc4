/*
 * Checks that SortAscending orders uint32_t values as unsigned numbers within a half-open pointer
 * range and writes nothing outside it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/sorting.h"

namespace {

struct SortCase {
    const char* name;
    std::vector<uint32_t> input;
    std::vector<uint32_t> expected;
};

TEST(SortAscending, SortsUnsignedRanges) {
    const SortCase cases[] = {
        {"empty", {}, {}},
        {"one", {5}, {5}},
        {"top bit set sorts last", {0x80000000u, 1, 0xFFFFFFFFu, 0}, {0, 1, 0x80000000u, 0xFFFFFFFFu}},
        {"already sorted", {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"reversed", {9, 7, 5, 3, 1}, {1, 3, 5, 7, 9}},
        {"duplicates", {2, 1, 2, 1}, {1, 1, 2, 2}},
    };
    for (const SortCase& c : cases) {
        std::vector<uint32_t> v = c.input;
        // For the empty case both pointers are equal and may be null.
        SortAscending(v.data(), v.data() + v.size());
        EXPECT_EQ(v, c.expected) << c.name;
    }
}

TEST(SortAscending, LeavesElementsOutsideTheRangeAlone) {
    uint32_t v[] = {9, 3, 2, 1, 0};
    // Sorts only 3, 2, 1; the outer 9 and 0 would swap ends if the range were too wide.
    SortAscending(v + 1, v + 4);
    const uint32_t expected[] = {9, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], expected[i]);
}

}  // namespace

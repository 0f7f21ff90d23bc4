// Bit sets: single bits, the filled prefix, and the lowest set bit.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/bit_set.h"

namespace {

TEST(BitSet, SetFirstBitsFillsExactlyThePrefix) {
    for (size_t n : {0u, 1u, 63u, 64u, 65u, 130u}) {
        std::vector<uint64_t> bits(BitWords(n) + 1, 0x5555u);
        SetFirstBits(bits.data(), n);
        for (size_t i = 0; i < 64 * BitWords(n); ++i) EXPECT_EQ(TestBit(bits.data(), static_cast<int32_t>(i)), i < n) << n;
        EXPECT_EQ(bits.back(), 0x5555u) << n;  // nothing beyond BitWords(n) is written
    }
}

TEST(BitSet, SetClearAndLowest) {
    uint64_t bits[2] = {0, 0};
    SetBit(bits, 70);
    SetBit(bits, 3);
    EXPECT_TRUE(TestBit(bits, 70));
    EXPECT_EQ(LowestBit(bits[0]), 3);
    EXPECT_EQ(LowestBit(bits[1]), 6);
    ClearBit(bits, 3);
    EXPECT_FALSE(TestBit(bits, 3));
    EXPECT_EQ(bits[0], 0u);
}

}  // namespace

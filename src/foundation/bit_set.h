// Bit sets over 64-bit words: one bit per element index, for flags that are
// many, read often and rarely all needed at once (live elements, say).
#pragma once

#include <cstddef>
#include <cstdint>

// Words holding n bits.
inline size_t BitWords(size_t n) { return (n + 63) / 64; }

inline bool TestBit(const uint64_t* bits, int32_t i) {
    return (bits[static_cast<uint32_t>(i) >> 6] >> (static_cast<uint32_t>(i) & 63)) & 1;
}
inline void SetBit(uint64_t* bits, int32_t i) {
    bits[static_cast<uint32_t>(i) >> 6] |= uint64_t{1} << (static_cast<uint32_t>(i) & 63);
}
inline void ClearBit(uint64_t* bits, int32_t i) {
    bits[static_cast<uint32_t>(i) >> 6] &= ~(uint64_t{1} << (static_cast<uint32_t>(i) & 63));
}

// Sets bits 0 .. n-1 of a block of BitWords(n) words and clears the rest of
// the last word.
inline void SetFirstBits(uint64_t* bits, size_t n) {
    const size_t words = BitWords(n);
    for (size_t w = 0; w < words; ++w) bits[w] = ~uint64_t{0};
    if (n % 64 != 0) bits[words - 1] = (uint64_t{1} << (n % 64)) - 1;
}

// Index of the lowest set bit of a non-zero word.
inline int32_t LowestBit(uint64_t word) { return __builtin_ctzll(word); }

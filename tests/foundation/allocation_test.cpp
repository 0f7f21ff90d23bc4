// The allocation helpers: byte counts that do not fit size_t are refused
// before the heap is asked, a failed resize keeps the block, empty arrays
// are real blocks, and records come zeroed.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/allocation.h"

TEST(Allocation, ByteCountsThatDoNotFitAreRefused) {
    size_t bytes = 7;
    EXPECT_TRUE(BytesFor(SIZE_MAX / 4, 4, &bytes));
    EXPECT_EQ(bytes, SIZE_MAX / 4 * 4);
    EXPECT_FALSE(BytesFor(SIZE_MAX / 4 + 1, 4, &bytes));
    EXPECT_TRUE(BytesFor(0, 1 << 20, &bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(AllocArray<double>(SIZE_MAX / 4), nullptr);
}

TEST(Allocation, FailedResizeKeepsTheBlockAndItsContents) {
    int32_t* block = AllocArray<int32_t>(3);
    ASSERT_NE(block, nullptr);
    block[0] = 11, block[1] = 12, block[2] = 13;
    int32_t* before = block;
    EXPECT_FALSE(ResizeArray(&block, SIZE_MAX / 2));
    EXPECT_EQ(block, before);
    ASSERT_TRUE(ResizeArray(&block, 1000));
    EXPECT_EQ(block[2], 13);
    ShrinkArray(&block, 2);
    EXPECT_EQ(block[1], 12);
    FreeBlock(block);
}

TEST(Allocation, EmptyArraysAreBlocksAndRecordsAreZeroed) {
    void* empty = AllocArray<double>(0);
    EXPECT_NE(empty, nullptr);
    FreeBlock(empty);
    uint8_t* zeros = AllocZeroedArray<uint8_t>(64);
    ASSERT_NE(zeros, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(zeros[i], 0);
    FreeBlock(zeros);
    struct Record {
        int32_t count;
        double* storage;
    };
    Record* r = NewRecord<Record>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 0);
    EXPECT_EQ(r->storage, nullptr);
    DeleteRecord(r);
    DeleteRecord<Record>(nullptr);
}

/*
 * Exercises growth, reuse and shrinking of two buffers: a typed array measured in elements and a
 * blob array measured in bytes, whose element type is named at each access. Each container case
 * sets up its own buffer, pushes it past or below its size and frees it at the end, so no state
 * passes between cases. The last case runs the library's own self checks, which report success as
 * 1.
 */
#include <gtest/gtest.h>

#include "brevane.h"
#include "foundation/array.h"
#include "foundation/blob_array.h"

namespace {

TEST(Array, DoublesWhenFullAndKeepsEveryElement) {
    Array<int32_t> a;
    InitArray(a, 1);
    // Capacity after each of the first eight appends: doubling, one step per
    // append that finds the array full.
    const int32_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8};
    for (int32_t i = 0; i < 8; ++i) {
        Append(a, 100 + i);
        EXPECT_EQ(a.capacity, expected[i]) << "after append " << i + 1;
        EXPECT_EQ(a.count, i + 1);
    }
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(a[i], 100 + i);
    FreeArray(a);
}

TEST(Array, CapacityZeroGrowsToOneOnFirstAppend) {
    Array<int32_t> a;
    InitArray(a, 0);
    // Doubling alone would leave a capacity of 0 at 0, so the first append has to step to 1 before
    // the doubling to 2 can follow.
    Append(a, 7);
    EXPECT_EQ(a.capacity, 1);
    Append(a, 8);
    EXPECT_EQ(a.capacity, 2);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(a[1], 8);
    FreeArray(a);
}

TEST(Array, ClearKeepsStorageForReuse) {
    Array<int32_t> a;
    InitArray(a, 4);
    for (int32_t i = 0; i < 4; ++i) Append(a, i);
    int32_t* storage = a.storage;
    Clear(a);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 4);
    for (int32_t i = 0; i < 4; ++i) Append(a, 10 + i);
    EXPECT_EQ(a.storage, storage);  // no reallocation until the old capacity is exceeded
    Append(a, 14);
    EXPECT_EQ(a.capacity, 8);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(a[i], 10 + i);
    FreeArray(a);
}

TEST(BlobArray, ShrinkKeepsExactlyTheRequestedElements) {
    BlobArray b;
    InitBlobArray(b, 32);
    for (uint32_t i = 0; i < 8; ++i) BlobSet<int32_t>(b, i, static_cast<int32_t>(i * 3));
    // The size is in bytes: 16 bytes hold four int32_t, so elements 0 to 3 survive and 4 to 7 are
    // dropped.
    Resize(b, 16);
    EXPECT_EQ(b.size, 16u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(BlobGet<int32_t>(b, i), static_cast<int32_t>(i * 3));
    // Elements of another size address their own offsets.
    BlobSet<double>(b, 1, 2.5);
    EXPECT_EQ(BlobGet<double>(b, 1), 2.5);
    EXPECT_EQ(BlobGet<int32_t>(b, 0), 0);
    FreeBlobArray(b);
}

TEST(ArraySelfChecks, Pass) {
    EXPECT_EQ(Brevane_TestArray(), 1);
    EXPECT_EQ(Brevane_TestBlobArray(), 1);
}

}  // namespace

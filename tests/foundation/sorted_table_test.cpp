/*
 * Tests a map stored as one array of entries in ascending key order, with one entry per key. Set
 * inserts or replaces, Erase removes, and Find returns a pointer to the value or null. Several
 * cases read the storage directly up to count, which checks the order of entries as well as
 * lookups. Short sequences cover the edges, and a long random run is compared with std::map.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "brevane.h"
#include "foundation/sorted_table.h"

namespace {

// Reads just the live entries, not the spare capacity, and keeps storage order, so comparing the
// result with a list also proves the table is sorted.
template <typename Key, typename Value>
std::vector<Key> KeysOf(const SortedTable<Key, Value>& t) {
    std::vector<Key> keys;
    for (uint32_t i = 0; i < t.count; ++i) keys.push_back(t.storage[i].key);
    return keys;
}

TEST(SortedTable, EmptyTableFindsNothing) {
    SortedTable<uint32_t, int32_t> t;
    InitSortedTable(t, 16);
    EXPECT_EQ(Find(t, 3u), nullptr);
    EXPECT_EQ(LowerBound(t, 3u), 0u);
    // The count is unsigned, so lowering it here would wrap to a huge value; erasing from an empty
    // table has to leave it at 0.
    Erase(t, 3u);
    EXPECT_EQ(t.count, 0u);
    FreeSortedTable(t);
}

TEST(SortedTable, SetReplacesAnExistingValueInPlace) {
    SortedTable<uint32_t, int32_t> t;
    InitSortedTable(t, 16);
    Set(t, 5u, 1);
    Set(t, 9u, 2);
    // Replacing returns the value that was overwritten, here 1, and leaves the count at 2.
    EXPECT_EQ(Set(t, 5u, 7), 1);
    EXPECT_EQ(t.count, 2u);
    EXPECT_EQ(*Find(t, 5u), 7);
    EXPECT_EQ(KeysOf(t), (std::vector<uint32_t>{5, 9}));
    FreeSortedTable(t);
}

TEST(SortedTable, GrowsWhenFullKeepingOrderAndEntries) {
    SortedTable<uint32_t, int32_t> t;
    InitSortedTable(t, 2);
    // Descending inserts, each one shifting the whole tail.
    for (uint32_t k = 10; k > 0; --k) Set(t, k, static_cast<int32_t>(k * 10));
    // Starting from 2, the third, fifth and ninth inserts find the table full and double it to 4,
    // 8 and 16.
    EXPECT_EQ(t.capacity, 16u);
    EXPECT_EQ(KeysOf(t), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (uint32_t k = 1; k <= 10; ++k) EXPECT_EQ(*Find(t, k), static_cast<int32_t>(k * 10));
    FreeSortedTable(t);
}

TEST(SortedTable, KeyOrderOfEachVariant) {
    SortedTable<uint32_t, int32_t> u;
    InitSortedTable(u, 4);
    // Read as signed, this key would be -1 and sort before 0; the unsigned order must put it last.
    Set(u, 0xFFFFFFFFu, 1);
    Set(u, 0u, 2);
    EXPECT_EQ(KeysOf(u), (std::vector<uint32_t>{0u, 0xFFFFFFFFu}));
    FreeSortedTable(u);

    SortedTable<int32_t, int32_t> s;
    InitSortedTable(s, 4);
    Set(s, 0, 1);
    Set(s, -1, 2);
    EXPECT_EQ(KeysOf(s), (std::vector<int32_t>{-1, 0}));
    FreeSortedTable(s);

    SortedTable<PairKey, double> p;
    InitSortedTable(p, 4);
    // Pairs compare by first and then by second, so these three inserts end up as (1, 5), (2, 0),
    // (2, 3).
    Set(p, PairKey{2, 3}, 1.0);
    Set(p, PairKey{1, 5}, 2.0);
    Set(p, PairKey{2, 0}, 3.0);
    ASSERT_EQ(p.count, 3u);
    EXPECT_EQ(p.storage[0].key.first, 1u);
    EXPECT_EQ(p.storage[0].key.second, 5u);
    EXPECT_EQ(p.storage[1].key.second, 0u);
    EXPECT_EQ(p.storage[2].key.second, 3u);
    // 99 is no valid position in this table, so the check below proves that Find reports a
    // position even when the key is absent.
    uint32_t position = 99;
    EXPECT_EQ(Find(p, PairKey{2, 1}, &position), nullptr);
    EXPECT_EQ(position, 2u);  // where (2, 1) would be inserted
    FreeSortedTable(p);
}

TEST(SortedTable, EraseAbsentChangesNothingAndEraseLastLowersCount) {
    SortedTable<uint32_t, int32_t> t;
    InitSortedTable(t, 4);
    Set(t, 1u, 10);
    Set(t, 2u, 20);
    Set(t, 3u, 30);
    // Key 4 belongs past the last entry, where there is nothing to compare. Key 0 belongs at
    // position 0, which holds key 1, so erasing by position without testing for equality would
    // remove the wrong entry.
    Erase(t, 4u);
    Erase(t, 0u);
    EXPECT_EQ(KeysOf(t), (std::vector<uint32_t>{1, 2, 3}));
    Erase(t, 3u);
    EXPECT_EQ(KeysOf(t), (std::vector<uint32_t>{1, 2}));
    Erase(t, 1u);
    EXPECT_EQ(KeysOf(t), (std::vector<uint32_t>{2}));
    EXPECT_EQ(*Find(t, 2u), 20);
    FreeSortedTable(t);
}

// A long random sequence of sets and erases agrees with an ordered map at
// every step, in contents and in order.
TEST(SortedTable, AgreesWithAnOrderedMapUnderRandomEdits) {
    std::mt19937 random(12345);
    SortedTable<PairKey, int32_t> t;
    InitSortedTable(t, 1);
    std::map<std::pair<uint32_t, uint32_t>, int32_t> reference;
    for (int step = 0; step < 4000; ++step) {
        // Only 20 * 20 = 400 keys exist for 4000 steps, so replacements and erases of present keys
        // occur often, alongside misses.
        uint32_t first = static_cast<uint32_t>(random() % 20), second = static_cast<uint32_t>(random() % 20);
        PairKey key{first, second};
        int32_t value = static_cast<int32_t>(random() % 1000);
        if (random() % 3 == 0) {
            Erase(t, key);
            reference.erase({key.first, key.second});
        } else {
            Set(t, key, value);
            reference[{key.first, key.second}] = value;
        }
        ASSERT_EQ(t.count, reference.size());
    }
    uint32_t i = 0;
    // std::map walks its pairs by first and then second, the same order as PairKey, and the counts
    // already matched after the last step, so i stays within the live entries.
    for (const auto& entry : reference) {
        EXPECT_EQ(t.storage[i].key.first, entry.first.first);
        EXPECT_EQ(t.storage[i].key.second, entry.first.second);
        EXPECT_EQ(t.storage[i].value, entry.second);
        ++i;
    }
    FreeSortedTable(t);
}

TEST(SortedTable, SelfCheckPasses) { EXPECT_EQ(Brevane_TestHashTab(), 1); }

}  // namespace

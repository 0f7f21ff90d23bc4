// SortedTable (HashTab): a map from small fixed-size keys to values, kept as
// one array of entries in strictly ascending key order and searched by binary
// search; nothing is hashed. Inserts and erases shift the tail by one entry,
// so it suits small sets; whole-mesh maps use exact hashed structures that
// give the same results.
//
// Serves only the self-checks: its own (Brevane_TestHashTab) and, through
// SparseMatrix, Brevane_TestSparseMatrix. No export's results depend on it.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/allocation.h"

struct PairKey {
    uint32_t first;
    uint32_t second;
};

inline bool KeyLess(uint32_t a, uint32_t b) { return a < b; }
inline bool KeyLess(int32_t a, int32_t b) { return a < b; }
inline bool KeyLess(PairKey a, PairKey b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}
inline bool KeyEqual(uint32_t a, uint32_t b) { return a == b; }
inline bool KeyEqual(int32_t a, int32_t b) { return a == b; }
inline bool KeyEqual(PairKey a, PairKey b) { return a.first == b.first && a.second == b.second; }

template <typename Key, typename Value>
struct SortedEntry {
    Key key;
    Value value;
};

// HashTab: `count` entries in ascending key order, room for `capacity`.
template <typename Key, typename Value>
struct SortedTable {
    SortedEntry<Key, Value>* storage;
    uint32_t count;
    uint32_t capacity;
};

// False when the heap refuses: storage null, capacity 0, and
// FreeSortedTable still safe.
template <typename Key, typename Value>
inline bool InitSortedTable(SortedTable<Key, Value>& t, uint32_t capacity) {
    t.count = 0;
    t.storage = AllocArray<SortedEntry<Key, Value>>(capacity);
    t.capacity = t.storage != nullptr ? capacity : 0;
    return t.storage != nullptr;
}

template <typename Key, typename Value>
inline void FreeSortedTable(SortedTable<Key, Value>& t) {
    FreeBlock(t.storage);
    t.storage = nullptr;
    t.count = t.capacity = 0;
}

template <typename Key, typename Value>
inline uint32_t LowerBound(const SortedTable<Key, Value>& t, Key key) {
    uint32_t n = t.count, p = 0;
    while (n > 0) {
        uint32_t half = n / 2, middle = p + half;
        if (KeyLess(t.storage[middle].key, key)) {
            p = middle + 1;
            n = n - half - 1;
        } else {
            n = half;
        }
    }
    return p;
}

// The value of the entry with exactly this key, or null. When position is not
// null it receives the LowerBound position computed on the way.
template <typename Key, typename Value>
inline Value* Find(SortedTable<Key, Value>& t, Key key, uint32_t* position = nullptr) {
    uint32_t p = LowerBound(t, key);
    if (position) *position = p;
    if (p < t.count && KeyEqual(t.storage[p].key, key)) return &t.storage[p].value;
    return nullptr;
}

// Doubles the capacity into a fresh block (pointers to values become invalid).
// A zero capacity grows to 1. False (table unchanged) when the heap refuses.
template <typename Key, typename Value>
inline bool Grow(SortedTable<Key, Value>& t) {
    if (t.capacity > UINT32_MAX / 2) return false;
    uint32_t capacity = t.capacity > 0 ? 2 * t.capacity : 1;
    auto* storage = AllocArray<SortedEntry<Key, Value>>(capacity);
    if (storage == nullptr) return false;
    if (t.count > 0) std::memcpy(storage, t.storage, sizeof(SortedEntry<Key, Value>) * t.count);
    FreeBlock(t.storage);
    t.storage = storage;
    t.capacity = capacity;
    return true;
}

// Set with p = LowerBound(t, key) already known (from Find), so that a
// find-then-insert searches once. 1 when the pair is in the table, 0 (table
// unchanged) when a new pair found the table full and it could not grow.
template <typename Key, typename Value>
inline int SetAt(SortedTable<Key, Value>& t, uint32_t p, Key key, Value value) {
    if (p < t.count && KeyEqual(t.storage[p].key, key)) {
        t.storage[p].value = value;
        return 1;
    }
    // p is an index, so it stays valid across the move to new storage.
    if (t.capacity < t.count + 1 && !Grow(t)) return 0;
    std::memmove(t.storage + p + 1, t.storage + p, sizeof(SortedEntry<Key, Value>) * (t.count - p));
    t.storage[p].key = key;
    t.storage[p].value = value;
    t.count += 1;
    return 1;
}

// Inserts the pair, or replaces the value when the key is present; 0 as SetAt.
template <typename Key, typename Value>
inline int Set(SortedTable<Key, Value>& t, Key key, Value value) {
    return SetAt(t, LowerBound(t, key), key, value);
}

template <typename Key, typename Value>
inline void Erase(SortedTable<Key, Value>& t, Key key) {
    uint32_t p = LowerBound(t, key);
    if (!(p < t.count && KeyEqual(t.storage[p].key, key))) return;
    std::memmove(t.storage + p, t.storage + p + 1, sizeof(SortedEntry<Key, Value>) * (t.count - p - 1));
    t.count -= 1;
}

// PriorityQueue: an indexed binary min-heap of element ids with keys, plus the
// heap position of every id, so that any element's key can change in
// O(log n). Every comparison is strict: an element never moves past an equal
// key, and a NaN key never moves.
#pragma once

#include <cstdint>

#include "foundation/allocation.h"

template <typename Key>
struct PriorityQueue {
    Key* keys;         // key at each heap position
    int32_t* elements; // element id at each heap position
    int32_t* indexOf;  // heap position of each element id
    int32_t capacity;
    uint32_t size;
};

template <typename Key>
inline void FreePriorityQueue(PriorityQueue<Key>& q) {
    FreeBlock(q.indexOf);
    FreeBlock(q.elements);
    FreeBlock(q.keys);
    q.keys = nullptr;
    q.elements = nullptr;
    q.indexOf = nullptr;
    q.capacity = 0;
    q.size = 0;
}

// An empty queue for element ids 0 to capacity - 1. False when the heap
// refuses: every block null, capacity 0, and FreePriorityQueue still safe.
template <typename Key>
inline bool InitPriorityQueue(PriorityQueue<Key>& q, int32_t capacity) {
    const size_t n = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    q.keys = AllocArray<Key>(n);
    q.elements = AllocArray<int32_t>(n);
    q.indexOf = AllocArray<int32_t>(n);
    q.size = 0;
    q.capacity = capacity;
    if (q.keys != nullptr && q.elements != nullptr && q.indexOf != nullptr) return true;
    FreePriorityQueue(q);
    return false;
}

template <typename Key>
inline void SwapPositions(PriorityQueue<Key>& q, uint32_t a, uint32_t b) {
    q.indexOf[q.elements[a]] = static_cast<int32_t>(b);
    q.indexOf[q.elements[b]] = static_cast<int32_t>(a);
    int32_t e = q.elements[a];
    q.elements[a] = q.elements[b];
    q.elements[b] = e;
    Key k = q.keys[a];
    q.keys[a] = q.keys[b];
    q.keys[b] = k;
}

template <typename Key>
inline uint32_t SiftUp(PriorityQueue<Key>& q, uint32_t i, Key key) {
    q.keys[i] = key;
    while (i > 0 && q.keys[i] < q.keys[(i - 1) / 2]) {
        SwapPositions(q, i, (i - 1) / 2);
        i = (i - 1) / 2;
    }
    return i;
}

template <typename Key>
inline uint32_t SiftDown(PriorityQueue<Key>& q, uint32_t i) {
    for (;;) {
        uint32_t smallest = i;
        uint32_t left = 2 * i + 1, right = 2 * i + 2;
        if (left < q.size && q.keys[left] < q.keys[i]) smallest = left;
        if (right < q.size && q.keys[right] < q.keys[smallest]) smallest = right;
        if (smallest == i) return i;
        SwapPositions(q, i, smallest);
        i = smallest;
    }
}

template <typename Key>
inline void Push(PriorityQueue<Key>& q, int32_t id, Key key) {
    q.keys[q.size] = key;
    q.elements[q.size] = id;
    q.indexOf[id] = static_cast<int32_t>(q.size);
    q.size += 1;
    SiftUp(q, q.size - 1, key);
}

// Removes the top element. It stays just past the heap, and its indexOf entry
// names that position.
template <typename Key>
inline void Pop(PriorityQueue<Key>& q) {
    if (q.size == 0) return;
    uint32_t last = q.size - 1;
    SwapPositions(q, 0, last);
    q.size -= 1;
    SiftDown(q, 0);
}

template <typename Key>
inline void Update(PriorityQueue<Key>& q, int32_t id, Key key) {
    uint32_t i = SiftUp(q, static_cast<uint32_t>(q.indexOf[id]), key);
    q.keys[i] = key;
    SiftDown(q, i);
}

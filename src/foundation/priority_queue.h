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

// Puts element id with key at heap position i.
template <typename Key>
inline void Place(PriorityQueue<Key>& q, uint32_t i, int32_t id, Key key) {
    q.keys[i] = key;
    q.elements[i] = id;
    q.indexOf[id] = static_cast<int32_t>(i);
}

// Gives the element at position i the key and moves it up past every parent
// with a larger key; returns its new position. The parents move down into
// the hole it leaves, which gives the positions of swapping it upward step
// by step, with one write per step.
template <typename Key>
inline uint32_t SiftUp(PriorityQueue<Key>& q, uint32_t i, Key key) {
    const int32_t id = q.elements[i];
    while (i > 0) {
        const uint32_t parent = (i - 1) / 2;
        if (!(key < q.keys[parent])) break;
        Place(q, i, q.elements[parent], q.keys[parent]);
        i = parent;
    }
    Place(q, i, id, key);
    return i;
}

// Moves the element at position i down while a child has a smaller key (the
// left child on a tie between them); returns its new position.
template <typename Key>
inline uint32_t SiftDown(PriorityQueue<Key>& q, uint32_t i) {
    const int32_t id = q.elements[i];
    const Key key = q.keys[i];
    for (;;) {
        uint32_t smallest = i;
        const uint32_t left = 2 * i + 1, right = 2 * i + 2;
        if (left < q.size && q.keys[left] < key) smallest = left;
        if (right < q.size && q.keys[right] < (smallest == i ? key : q.keys[smallest])) smallest = right;
        if (smallest == i) break;
        Place(q, i, q.elements[smallest], q.keys[smallest]);
        i = smallest;
    }
    Place(q, i, id, key);
    return i;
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
    const uint32_t last = q.size - 1;
    const int32_t top = q.elements[0];
    const Key topKey = q.keys[0];
    Place(q, 0, q.elements[last], q.keys[last]);
    Place(q, last, top, topKey);
    q.size -= 1;
    if (q.size > 0) SiftDown(q, 0);
}

template <typename Key>
inline void Update(PriorityQueue<Key>& q, int32_t id, Key key) {
    SiftDown(q, SiftUp(q, static_cast<uint32_t>(q.indexOf[id]), key));
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "brevane.h"
#include "foundation/priority_queue.h"

namespace {

// A queue whose arrays live in vectors; indexOf starts at -1 as the
// simplification loop fills it.
template <typename Key>
struct Queue {
    std::vector<Key> keys;
    std::vector<int32_t> elements, indexOf;
    PriorityQueue<Key> q;

    explicit Queue(int32_t capacity) : keys(capacity), elements(capacity), indexOf(capacity, -1) {
        q.keys = keys.data();
        q.elements = elements.data();
        q.indexOf = indexOf.data();
        q.capacity = capacity;
        q.size = 0;
    }

    // Heap order and the reverse map hold for every live position.
    bool Consistent() const {
        for (uint32_t i = 0; i < q.size; ++i) {
            if (q.indexOf[q.elements[i]] != static_cast<int32_t>(i)) return false;
            if (i > 0 && q.keys[i] < q.keys[(i - 1) / 2]) return false;
        }
        return true;
    }
};

TEST(PriorityQueue, PopOnEmptyChangesNothing) {
    Queue<int32_t> h(3);
    Pop(h.q);
    EXPECT_EQ(h.q.size, 0u);
    EXPECT_EQ(h.indexOf, (std::vector<int32_t>{-1, -1, -1}));
}

TEST(PriorityQueue, EqualKeysNeverOvertake) {
    Queue<int32_t> h(3);
    Push(h.q, 0, 5);
    Push(h.q, 1, 5);
    EXPECT_EQ(h.q.elements[0], 0);  // the later push with an equal key stays below
    Push(h.q, 2, 5);
    Update(h.q, 0, 5);  // an unchanged key moves nowhere
    EXPECT_EQ((std::vector<int32_t>(h.elements.begin(), h.elements.end())), (std::vector<int32_t>{0, 1, 2}));
}

TEST(PriorityQueue, SiftDownPicksTheLeftOfTwoEqualChildren) {
    Queue<int32_t> h(3);
    Push(h.q, 0, 1);
    Push(h.q, 1, 2);
    Push(h.q, 2, 2);
    Update(h.q, 0, 9);
    EXPECT_EQ(h.q.elements[0], 1);
    EXPECT_EQ(h.q.elements[1], 0);
    EXPECT_EQ(h.q.indexOf[0], 1);
    EXPECT_EQ(h.q.elements[2], 2);
}

TEST(PriorityQueue, UpdateMovesUpOrDown) {
    Queue<int32_t> h(7);
    for (int32_t id = 0; id < 7; ++id) Push(h.q, id, 10 * id);  // already in heap order
    Update(h.q, 6, -1);  // smaller than every ancestor: to the top
    EXPECT_EQ(h.q.elements[0], 6);
    EXPECT_TRUE(h.Consistent());
    Update(h.q, 6, 100);  // larger than both children: to a leaf
    EXPECT_GE(h.q.indexOf[6], 3);
    EXPECT_EQ(h.q.elements[0], 0);
    EXPECT_TRUE(h.Consistent());
}

TEST(PriorityQueue, PoppedElementStaysJustPastTheHeap) {
    Queue<int32_t> h(4);
    Push(h.q, 2, 3);
    Push(h.q, 0, 1);
    Push(h.q, 1, 2);
    Pop(h.q);
    EXPECT_EQ(h.q.size, 2u);
    EXPECT_EQ(h.q.indexOf[0], 2);
    EXPECT_EQ(h.q.elements[2], 0);
    EXPECT_EQ(h.q.keys[2], 1);
    EXPECT_EQ(h.q.elements[0], 1);
}

TEST(PriorityQueue, NaNKeyNeverMovesNorDisplaces) {
    Queue<double> h(3);
    Push(h.q, 0, 2.0);
    Push(h.q, 1, std::nan(""));
    Push(h.q, 2, 1.0);
    EXPECT_EQ(h.q.elements[0], 2);
    EXPECT_EQ(h.q.elements[1], 1);  // NaN stays where it was pushed
    Update(h.q, 2, std::nan(""));  // a NaN at the top stays there too
    EXPECT_EQ(h.q.elements[0], 2);
}

// Random pushes, updates and pops with double keys: the invariants hold
// throughout, and the pops come out in ascending key order.
TEST(PriorityQueue, RandomUseKeepsHeapOrderAndPopsAscending) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> cost(0.0, 100.0);
    const int32_t n = 300;
    Queue<double> h(n);
    std::vector<double> key(n);
    for (int32_t id = 0; id < n; ++id) Push(h.q, id, key[id] = cost(random));
    for (int step = 0; step < 1000; ++step) {
        int32_t id = static_cast<int32_t>(random() % n);
        Update(h.q, id, key[id] = cost(random));
    }
    ASSERT_TRUE(h.Consistent());
    std::vector<double> popped;
    while (h.q.size > 0) {
        popped.push_back(h.q.keys[0]);
        EXPECT_EQ(key[h.q.elements[0]], h.q.keys[0]);
        Pop(h.q);
        ASSERT_TRUE(h.Consistent());
    }
    std::sort(key.begin(), key.end());
    EXPECT_EQ(popped, key);
}

// The heap as first written: every sift step swaps two positions.
struct SwappingHeap {
    std::vector<double> keys;
    std::vector<int32_t> elements, indexOf;
    uint32_t size = 0;

    explicit SwappingHeap(int32_t n) : keys(n), elements(n), indexOf(n, -1) {}
    void Swap(uint32_t a, uint32_t b) {
        indexOf[elements[a]] = static_cast<int32_t>(b);
        indexOf[elements[b]] = static_cast<int32_t>(a);
        std::swap(elements[a], elements[b]);
        std::swap(keys[a], keys[b]);
    }
    uint32_t Up(uint32_t i, double key) {
        keys[i] = key;
        for (; i > 0 && keys[i] < keys[(i - 1) / 2]; i = (i - 1) / 2) Swap(i, (i - 1) / 2);
        return i;
    }
    void Down(uint32_t i) {
        for (;;) {
            uint32_t smallest = i;
            const uint32_t left = 2 * i + 1, right = 2 * i + 2;
            if (left < size && keys[left] < keys[i]) smallest = left;
            if (right < size && keys[right] < keys[smallest]) smallest = right;
            if (smallest == i) return;
            Swap(i, smallest);
            i = smallest;
        }
    }
    void Push(int32_t id, double key) {
        elements[size] = id;
        indexOf[id] = static_cast<int32_t>(size);
        Up(size++, key);
    }
    void Pop() {
        if (size == 0) return;
        Swap(0, size - 1);
        size -= 1;
        Down(0);
    }
    void Update(int32_t id, double key) { Down(Up(static_cast<uint32_t>(indexOf[id]), key)); }
};

// The sifts that move a hole give exactly the arrays of the swapping sifts,
// whole arrays (the popped tail included), under random pushes, pops and
// updates with many equal keys and some NaN keys.
TEST(PriorityQueue, SameArraysAsSwappingEveryStep) {
    std::mt19937 random(3);
    const int32_t n = 200;
    for (int round = 0; round < 20; ++round) {
        Queue<double> h(n);
        SwappingHeap literal(n);
        std::vector<bool> pushed(n, false);
        int32_t nextId = 0;
        for (int step = 0; step < 3000; ++step) {
            const uint32_t r = random() % 10;
            const double key = r == 9 ? std::nan("") : static_cast<double>(random() % 12);
            if (r < 4 && nextId < n) {
                Push(h.q, nextId, key);
                literal.Push(nextId, key);
                pushed[nextId++] = true;
            } else if (r < 6) {
                Pop(h.q);
                literal.Pop();
            } else if (h.q.size > 0) {
                const int32_t id = h.q.elements[random() % h.q.size];
                Update(h.q, id, key);
                literal.Update(id, key);
            }
            ASSERT_EQ(h.q.size, literal.size) << "round " << round << " step " << step;
            ASSERT_EQ(h.elements, literal.elements) << "round " << round << " step " << step;
            ASSERT_EQ(h.indexOf, literal.indexOf) << "round " << round << " step " << step;
            for (int32_t i = 0; i < nextId; ++i)
                ASSERT_TRUE(h.keys[i] == literal.keys[i] || (std::isnan(h.keys[i]) && std::isnan(literal.keys[i])))
                    << "round " << round << " step " << step;
        }
    }
}

TEST(PriorityQueue, SelfCheckPasses) { EXPECT_EQ(Brevane_TestPriorityQueue(), 1); }

}  // namespace

// ScopeAllocator: the owner of one call's heap blocks. Every block it hands
// out is freed when it goes out of scope, on every path, unless the call
// keeps it (a result handed to the caller). So a function that needs several
// blocks allocates them all, returns false at the first null, and frees
// nothing by hand.
#pragma once

#include <cstddef>

#include "foundation/allocation.h"
#include "foundation/assertions.h"

struct ScopeAllocator {
    // No call of the library holds more blocks at once.
    static constexpr int kMaxBlocks = 24;
    void* blocks[kMaxBlocks];
    int count = 0;

    ScopeAllocator() = default;
    ScopeAllocator(const ScopeAllocator&) = delete;
    ScopeAllocator& operator=(const ScopeAllocator&) = delete;
    ~ScopeAllocator() {
        for (int i = count; i-- > 0;) FreeBlock(blocks[i]);
    }
};

// A block of count elements owned by the scope, or null (nothing owned) when
// the heap refuses or the byte count does not fit a size_t.
template <typename T>
inline T* ScopeArray(ScopeAllocator& scope, size_t count) {
    BREVANE_ASSERT(scope.count < ScopeAllocator::kMaxBlocks);
    if (scope.count >= ScopeAllocator::kMaxBlocks) return nullptr;
    T* block = AllocArray<T>(count);
    if (block != nullptr) scope.blocks[scope.count++] = block;
    return block;
}

// ScopeArray with every byte zero.
template <typename T>
inline T* ScopeZeroedArray(ScopeAllocator& scope, size_t count) {
    T* block = ScopeArray<T>(scope, count);
    if (block != nullptr && count > 0) std::memset(block, 0, count * sizeof(T));
    return block;
}

// Takes the block out of the scope's care: it outlives the scope and is the
// caller's to free. A block the scope does not own (null among them) is
// left alone.
inline void KeepBlock(ScopeAllocator& scope, const void* block) {
    for (int i = 0; i < scope.count; ++i) {
        if (scope.blocks[i] != block) continue;
        scope.blocks[i] = scope.blocks[--scope.count];
        return;
    }
}

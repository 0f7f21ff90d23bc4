// Every block the library takes from the C heap goes through these helpers.
// None of them throws; each reports failure as a null pointer or false, and
// a byte count that size_t cannot hold (3 x 2^31 floats in the 32-bit DLL,
// say) is a failure too, found before the heap is asked. Blocks are plain C
// heap blocks, so the host can free the ones handed to it with free().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// The three calls into the C heap. A test build (BREVANE_ALLOCATION_HOOK,
// never the shipped libraries) routes them through a hook that can refuse
// the k-th request or any request past a byte budget, and counts the blocks
// still live; tests/support/allocation_hook.h drives it.
#ifdef BREVANE_ALLOCATION_HOOK
void* HookAllocate(size_t bytes);
void* HookResize(void* block, size_t bytes);
void HookFree(void* block);
inline void* HeapAllocate(size_t bytes) { return HookAllocate(bytes); }
inline void* HeapResize(void* block, size_t bytes) { return HookResize(block, bytes); }
inline void HeapFree(void* block) { HookFree(block); }
#else
inline void* HeapAllocate(size_t bytes) { return std::malloc(bytes); }
inline void* HeapResize(void* block, size_t bytes) { return std::realloc(block, bytes); }
inline void HeapFree(void* block) { std::free(block); }
#endif

// count * size, or false when the product does not fit a size_t.
inline bool BytesFor(size_t count, size_t size, size_t* bytes) {
    if (size != 0 && count > SIZE_MAX / size) return false;
    *bytes = count * size;
    return true;
}

// A block of at least one byte, so that an empty array is never mistaken
// for a failed one; null when the heap refuses.
inline void* AllocateBytes(size_t bytes) { return HeapAllocate(bytes > 0 ? bytes : 1); }

template <typename T>
inline T* AllocArray(size_t count) {
    size_t bytes;
    return BytesFor(count, sizeof(T), &bytes) ? static_cast<T*>(AllocateBytes(bytes)) : nullptr;
}

// AllocArray with every byte zero.
template <typename T>
inline T* AllocZeroedArray(size_t count) {
    T* block = AllocArray<T>(count);
    if (block != nullptr && count > 0) std::memset(block, 0, count * sizeof(T));
    return block;
}

// Resizes *block to count elements, keeping its contents. On failure *block
// is left as it was, still owned by the caller, and false comes back.
template <typename T>
inline bool ResizeArray(T** block, size_t count) {
    size_t bytes;
    if (!BytesFor(count, sizeof(T), &bytes)) return false;
    void* moved = HeapResize(*block, bytes > 0 ? bytes : 1);
    if (moved == nullptr) return false;
    *block = static_cast<T*>(moved);
    return true;
}

// Gives back the room beyond count elements. A heap that cannot shrink a
// block in place may refuse; the larger block is then kept, which is no error.
template <typename T>
inline void ShrinkArray(T** block, size_t count) {
    ResizeArray(block, count);
}

inline void FreeBlock(void* block) { HeapFree(block); }

// A record of type T in a zeroed heap block, constructed; null on failure.
// Records hold only plain members, so zeroing then constructing is safe.
template <typename T>
inline T* NewRecord() {
    void* block = AllocateBytes(sizeof(T));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    return new (block) T();
}

template <typename T>
inline void DeleteRecord(T* record) {
    if (record == nullptr) return;
    record->~T();
    HeapFree(record);
}

// Array: the growable typed array of the whole library. Elements are plain
// data copied bit for bit; storage comes from the C heap and grows by doubling.
// Every step that asks the heap reports whether it got the memory; a refusal
// leaves the array as it was.
#pragma once

#include <cstdint>

#include "foundation/allocation.h"

template <typename T>
struct Array {
    int32_t capacity;
    int32_t count;
    T* storage;

    T& operator[](int32_t i) { return storage[i]; }
    const T& operator[](int32_t i) const { return storage[i]; }
};

// An empty array with room for capacity elements (a negative capacity counts
// as 0). False when the heap refuses: storage is null and capacity 0, and
// FreeArray is still safe.
template <typename T>
inline bool InitArray(Array<T>& a, int32_t capacity) {
    a.count = 0;
    a.storage = AllocArray<T>(capacity > 0 ? static_cast<size_t>(capacity) : 0);
    a.capacity = a.storage != nullptr ? capacity : 0;
    return a.storage != nullptr;
}

// Doubles the capacity. A zero capacity grows to 1, so that an array created
// empty can still be appended to. False (array unchanged) when the heap
// refuses or the capacity would pass the int32 range.
template <typename T>
inline bool Grow(Array<T>& a) {
    if (a.capacity > INT32_MAX / 2) return false;
    const int32_t capacity = a.capacity > 0 ? 2 * a.capacity : 1;
    if (!ResizeArray(&a.storage, static_cast<size_t>(capacity))) return false;
    a.capacity = capacity;
    return true;
}

// False (nothing appended) when the array was full and could not grow.
template <typename T>
inline bool Append(Array<T>& a, const T& value) {
    if (a.capacity < a.count + 1 && !Grow(a)) return false;
    a.storage[a.count] = value;
    a.count += 1;
    return true;
}

template <typename T>
inline void Clear(Array<T>& a) { a.count = 0; }

// Gives back the storage beyond the elements in use, keeping room for one so
// that the array can still grow by doubling. Only for arrays nothing refers
// into: the storage may move. A heap that refuses the shrink leaves the
// larger block, which is no error.
template <typename T>
inline void ShrinkToCount(Array<T>& a) {
    int32_t keep = a.count > 0 ? a.count : 1;
    if (a.storage == nullptr || keep >= a.capacity) return;
    if (ResizeArray(&a.storage, static_cast<size_t>(keep))) a.capacity = keep;
}

template <typename T>
inline void FreeArray(Array<T>& a) {
    FreeBlock(a.storage);
    a.storage = nullptr;
    a.capacity = 0;
    a.count = 0;
}

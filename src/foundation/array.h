// Array: the growable typed array of the whole library. Elements are plain
// data copied bit for bit; storage comes from the C heap and grows by doubling.
#pragma once

#include <cstdint>
#include <cstdlib>

template <typename T>
struct Array {
    int32_t capacity;
    int32_t count;
    T* storage;

    T& operator[](int32_t i) { return storage[i]; }
    const T& operator[](int32_t i) const { return storage[i]; }
};

template <typename T>
inline void InitArray(Array<T>& a, int32_t capacity) {
    a.capacity = capacity;
    a.count = 0;
    a.storage = static_cast<T*>(std::malloc(sizeof(T) * (capacity > 0 ? capacity : 1)));
}

// Doubles the capacity. A zero capacity grows to 1, so that an array created
// empty can still be appended to.
template <typename T>
inline void Grow(Array<T>& a) {
    a.capacity = a.capacity > 0 ? 2 * a.capacity : 1;
    a.storage = static_cast<T*>(std::realloc(a.storage, sizeof(T) * a.capacity));
}

template <typename T>
inline void Append(Array<T>& a, const T& value) {
    if (a.capacity < a.count + 1) Grow(a);
    a.storage[a.count] = value;
    a.count += 1;
}

template <typename T>
inline void Clear(Array<T>& a) { a.count = 0; }

// Gives back the storage beyond the elements in use, keeping room for one so
// that the array can still grow by doubling. Only for arrays nothing refers
// into: the storage may move.
template <typename T>
inline void ShrinkToCount(Array<T>& a) {
    int32_t keep = a.count > 0 ? a.count : 1;
    if (a.storage == nullptr || keep >= a.capacity) return;
    a.storage = static_cast<T*>(std::realloc(a.storage, sizeof(T) * static_cast<size_t>(keep)));
    a.capacity = keep;
}

template <typename T>
inline void FreeArray(Array<T>& a) {
    std::free(a.storage);
    a.storage = nullptr;
    a.capacity = 0;
    a.count = 0;
}

// BlobArray: an untyped byte buffer from the C heap, read and written as
// elements of a fixed-size type chosen by the user (element i at byte i * size).
//
// Serves only the self-check Brevane_TestBlobArray: nothing else uses it.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/allocation.h"

struct BlobArray {
    unsigned char* storage;
    uint32_t size;  // bytes
};

// False when the heap refuses: storage null, size 0.
inline bool InitBlobArray(BlobArray& b, uint32_t bytes) {
    b.storage = AllocArray<unsigned char>(bytes);
    b.size = b.storage != nullptr ? bytes : 0;
    return b.storage != nullptr;
}

// Reallocates to exactly this many bytes, shrinking as well as growing.
// False (buffer unchanged) when the heap refuses a growth; a refused shrink
// keeps the larger block, which is no error.
inline bool Resize(BlobArray& b, uint32_t bytes) {
    if (!ResizeArray(&b.storage, bytes) && bytes > b.size) return false;
    b.size = bytes;
    return true;
}

// Element access goes through memcpy, so any trivially copyable type may be
// stored at any element offset without aliasing or alignment trouble.
template <typename T>
inline T BlobGet(const BlobArray& b, uint32_t i) {
    T value;
    std::memcpy(&value, b.storage + static_cast<size_t>(i) * sizeof(T), sizeof(T));
    return value;
}

template <typename T>
inline void BlobSet(BlobArray& b, uint32_t i, const T& value) {
    std::memcpy(b.storage + static_cast<size_t>(i) * sizeof(T), &value, sizeof(T));
}

inline void FreeBlobArray(BlobArray& b) {
    FreeBlock(b.storage);
    b.storage = nullptr;
    b.size = 0;
}

// BlobArray: an untyped byte buffer from the C heap, read and written as
// elements of a fixed-size type chosen by the user (element i at byte i * size).
//
// Serves only the self-check Brevane_TestBlobArray: nothing else uses it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct BlobArray {
    unsigned char* storage;
    uint32_t size;  // bytes
};

inline void InitBlobArray(BlobArray& b, uint32_t bytes) {
    b.storage = static_cast<unsigned char*>(std::malloc(bytes));
    b.size = bytes;
}

// Reallocates to exactly this many bytes, shrinking as well as growing.
inline void Resize(BlobArray& b, uint32_t bytes) {
    b.storage = static_cast<unsigned char*>(std::realloc(b.storage, bytes));
    b.size = bytes;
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
    std::free(b.storage);
    b.storage = nullptr;
    b.size = 0;
}

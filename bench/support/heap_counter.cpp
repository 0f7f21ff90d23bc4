// The counting heap of the bench programs (see heap_counter.h).
#include "support/heap_counter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <new>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define HEAP_COUNTER_COUNTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_COUNTER_COUNTS 0
#endif
#endif
#ifndef HEAP_COUNTER_COUNTS
#define HEAP_COUNTER_COUNTS 1
#endif

#if !HEAP_COUNTER_COUNTS

bool HeapCounterWorks() { return false; }
void BeginHeapCount() {}
HeapCounts ReadHeapCount() { return HeapCounts{0, 0, 0}; }
void RestartHeapPeak() {}
void EndHeapCount() {}

#else

namespace {

bool counting = false;
long long current = 0, peak = 0, blocks = 0;

// Sits right before the block handed out; 16 bytes keep malloc's alignment.
struct alignas(16) Header {
    size_t size;      // bytes requested
    uint32_t offset;  // from the underlying block's start to the block handed out
    uint32_t counted; // 1 when taken while counting
};
static_assert(sizeof(Header) == 16, "header must keep 16-byte alignment");

Header* HeaderOf(void* p) { return reinterpret_cast<Header*>(static_cast<char*>(p) - sizeof(Header)); }

// Stamps the header at user - 16 and returns user.
void* Stamp(void* base, void* user, size_t n) {
    Header* h = HeaderOf(user);
    h->size = n;
    h->offset = static_cast<uint32_t>(static_cast<char*>(user) - static_cast<char*>(base));
    h->counted = counting ? 1u : 0u;
    if (counting) {
        current += static_cast<long long>(n);
        ++blocks;
        if (current > peak) peak = current;
    }
    return user;
}

// Undoes the accounting of a block about to be freed; returns its base.
void* Unstamp(void* p) {
    Header* h = HeaderOf(p);
    if (h->counted) {
        current -= static_cast<long long>(h->size);
        --blocks;
    }
    return static_cast<char*>(p) - h->offset;
}

bool TooBig(size_t n) { return n > SIZE_MAX - 64; }

} // namespace

#if !defined(_WIN32)

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace {
void* CountedAligned(size_t alignment, size_t n) {
    if (alignment < sizeof(Header)) alignment = sizeof(Header);
    if (TooBig(n) || alignment > (SIZE_MAX - n) / 4) return nullptr;
    // The header takes one alignment step before the block handed out.
    char* base = static_cast<char*>(__libc_memalign(alignment, n + alignment));
    return base ? Stamp(base, base + alignment, n) : nullptr;
}
} // namespace

extern "C" void* malloc(size_t n) {
    if (TooBig(n)) return nullptr;
    char* base = static_cast<char*>(__libc_malloc(n + sizeof(Header)));
    return base ? Stamp(base, base + sizeof(Header), n) : nullptr;
}
extern "C" void* calloc(size_t count, size_t size) {
    if (size != 0 && count > (SIZE_MAX - 64) / size) return nullptr;
    void* p = malloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}
extern "C" void free(void* p) {
    if (p) __libc_free(Unstamp(p));
}
extern "C" void* realloc(void* old, size_t n) {
    if (!old) return malloc(n);
    if (n == 0) { // glibc's behaviour: free and return null
        free(old);
        return nullptr;
    }
    if (TooBig(n)) return nullptr;
    Header* h = HeaderOf(old);
    if (h->offset != sizeof(Header)) { // an aligned block: move by hand
        void* fresh = malloc(n);
        if (!fresh) return nullptr;
        std::memcpy(fresh, old, h->size < n ? h->size : n);
        free(old);
        return fresh;
    }
    const Header saved = *h;
    char* base = static_cast<char*>(__libc_realloc(static_cast<char*>(old) - sizeof(Header), n + sizeof(Header)));
    if (!base) return nullptr; // the old block stays valid and counted
    if (saved.counted) {
        current -= static_cast<long long>(saved.size);
        --blocks;
    }
    return Stamp(base, base + sizeof(Header), n);
}
extern "C" void* memalign(size_t alignment, size_t n) { return CountedAligned(alignment, n); }
extern "C" void* aligned_alloc(size_t alignment, size_t n) { return CountedAligned(alignment, n); }
extern "C" int posix_memalign(void** out, size_t alignment, size_t n) {
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment % sizeof(void*) != 0) return 22; // EINVAL
    void* p = CountedAligned(alignment, n);
    if (!p) return 12; // ENOMEM
    *out = p;
    return 0;
}
extern "C" void* valloc(size_t n) { return CountedAligned(4096, n); }
extern "C" void* pvalloc(size_t n) { return CountedAligned(4096, (n + 4095) & ~static_cast<size_t>(4095)); }

#endif

#if defined(_WIN32)

// The library's translation units call these in place of the C heap calls.
extern "C" void* CountingMalloc(size_t n) {
    if (TooBig(n)) return nullptr;
    char* base = static_cast<char*>(std::malloc(n + sizeof(Header)));
    return base ? Stamp(base, base + sizeof(Header), n) : nullptr;
}
extern "C" void* CountingCalloc(size_t count, size_t size) {
    if (size != 0 && count > (SIZE_MAX - 64) / size) return nullptr;
    void* p = CountingMalloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}
extern "C" void CountingFree(void* p) {
    if (p) std::free(Unstamp(p));
}
extern "C" void* CountingRealloc(void* old, size_t n) {
    if (!old) return CountingMalloc(n);
    if (n == 0) { // as msvcrt: free and return null
        CountingFree(old);
        return nullptr;
    }
    if (TooBig(n)) return nullptr;
    const Header saved = *HeaderOf(old);
    char* base = static_cast<char*>(std::realloc(static_cast<char*>(old) - sizeof(Header), n + sizeof(Header)));
    if (!base) return nullptr;
    if (saved.counted) {
        current -= static_cast<long long>(saved.size);
        --blocks;
    }
    return Stamp(base, base + sizeof(Header), n);
}

// The library allocates its records with new; msvcrt's heap behind
// libstdc++'s operator new would not pass through the renamed calls.
void* operator new(size_t n) {
    void* p = CountingMalloc(n ? n : 1);
    if (!p) std::abort();
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountingMalloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountingMalloc(n ? n : 1); }
void operator delete(void* p) noexcept { CountingFree(p); }
void operator delete[](void* p) noexcept { CountingFree(p); }
void operator delete(void* p, size_t) noexcept { CountingFree(p); }
void operator delete[](void* p, size_t) noexcept { CountingFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountingFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountingFree(p); }

#endif

bool HeapCounterWorks() { return true; }

void BeginHeapCount() {
    current = peak = blocks = 0;
    counting = true;
}

HeapCounts ReadHeapCount() { return HeapCounts{current, peak, blocks}; }

void RestartHeapPeak() { peak = current; }

void EndHeapCount() { counting = false; }

#endif

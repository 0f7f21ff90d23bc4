// Heap use of progressive mesh creation: for each mesh, the peak live heap
// bytes during Brevane_CreateProgressiveMesh and the bytes the finished object
// keeps until Brevane_DestroyProgressiveMesh, both per input triangle.
//
// Every block carries a 16-byte header with its requested size, so the counts
// are requested bytes (no allocator overhead) and a block freed while counting
// is subtracted only if it was counted when taken.
//
// Linux: malloc, calloc, realloc and free (and the aligned entry points, so no
// foreign block ever reaches our free) are defined here and forward to glibc;
// libstdc++'s operator new and delete go through them.
//
// 32-bit Windows: bench/memory_report_win32.sh builds the library sources with
// bench/memory_report_win32.h forced in, which renames the C heap calls to the
// Counting* functions below; operator new and delete are replaced here.
//
// Not under AddressSanitizer: it owns the allocator, so nothing is counted.
//
// Usage: bench_memory_report [mesh folder]
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <new>
#else
#include <malloc.h>
#endif

#include "brevane.h"
#include "support/meshes.h"

#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_REPORT_COUNTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_REPORT_COUNTS 0
#endif
#endif
#ifndef MEMORY_REPORT_COUNTS
#define MEMORY_REPORT_COUNTS 1
#endif

#if !MEMORY_REPORT_COUNTS

int main() {
    std::printf("memory_report: built with AddressSanitizer, which owns the allocator; nothing is counted.\n");
    return 0;
}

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

namespace {

struct Row {
    std::string name;
    uint32_t triangles = 0;
    long long peak = 0, resident = 0, residentBlocks = 0, leftAfterDestroy = 0;
};

Row Measure(const std::string& name, TestMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    Row row;
    row.name = name;
    row.triangles = mesh.TriangleCount();
    current = peak = blocks = 0;
    counting = true;
    ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
    row.peak = peak;
    row.resident = current;
    row.residentBlocks = blocks;
    Brevane_DestroyProgressiveMesh(pm);
    counting = false;
    row.leftAfterDestroy = current; // anything here is a block the object failed to free
    return row;
}

double PerTriangle(long long bytes, uint32_t triangles) {
    return static_cast<double>(bytes) / (triangles > 0 ? triangles : 1);
}

// A torus of about `triangles` triangles, rings : segments = 2 : 1.
TestMesh Torus(uint32_t triangles, bool seamsAndTags) {
    uint32_t segments = 1;
    while (4 * segments * segments < triangles) ++segments;
    TorusOptions options;
    options.uv = options.tags = seamsAndTags;
    return MakeTorus(triangles / (2 * segments), segments, options);
}

#if !defined(_WIN32)
// Cross-checks the counted resident bytes against glibc's own view: the
// change in bytes held by live chunks (arena and mmap) across one creation.
// That change also holds each block's 16-byte header and glibc's chunk
// overhead (8 to 24 bytes a block), less any small block served from glibc's
// thread cache: cached chunks already count as in use before the call.
void CrossCheckWithMallinfo(const std::string& name, TestMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    struct mallinfo2 before = mallinfo2();
    current = peak = blocks = 0;
    counting = true;
    ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
    counting = false;
    struct mallinfo2 after = mallinfo2();
    const long long held = static_cast<long long>(after.uordblks + after.hblkhd) -
                           static_cast<long long>(before.uordblks + before.hblkhd);
    const long long counted = current, liveBlocks = blocks;
    Brevane_DestroyProgressiveMesh(pm);
    const double t = mesh.TriangleCount() > 0 ? mesh.TriangleCount() : 1;
    std::printf("\nmallinfo2 cross-check on %s (%u triangles):\n", name.c_str(), mesh.TriangleCount());
    std::printf("  counted resident          %12lld B  %8.1f B/tri  in %lld blocks\n", counted, counted / t, liveBlocks);
    std::printf("  uordblks+hblkhd change    %12lld B  %8.1f B/tri\n", held, held / t);
    std::printf("  change - count - headers  %12lld B  (%.1f B per block: chunk overhead less thread-cache reuse)\n",
                held - counted - 16 * liveBlocks,
                liveBlocks > 0 ? static_cast<double>(held - counted - 16 * liveBlocks) / liveBlocks : 0.0);
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::string meshDir = argc > 1 ? argv[1] : BREVANE_MESH_DIR;
    std::printf("%-22s %10s %14s %14s %10s\n", "mesh", "triangles", "peak B/tri", "resident B/tri", "blocks");
    bool ok = true;
    auto print = [&ok](const Row& r) {
        std::printf("%-22s %10u %14.1f %14.1f %10lld\n", r.name.c_str(), r.triangles, PerTriangle(r.peak, r.triangles),
                    PerTriangle(r.resident, r.triangles), r.residentBlocks);
        if (r.leftAfterDestroy != 0) {
            std::printf("  ** %lld bytes still live after Brevane_DestroyProgressiveMesh\n", r.leftAfterDestroy);
            ok = false;
        }
        std::fflush(stdout);
    };
    for (const char* name : {"cow", "fandisk", "holes", "bunny00"}) {
        TestMesh mesh;
        if (!ReadOff(meshDir + "/" + name + ".off", mesh)) {
            std::printf("%-22s cannot read %s/%s.off\n", name, meshDir.c_str(), name);
            ok = false;
            continue;
        }
        print(Measure(name, mesh));
    }
    for (uint32_t triangles : {10000u, 100000u, 1000000u}) {
        for (bool seams : {false, true}) {
            TestMesh mesh = Torus(triangles, seams);
            std::string name = "torus " + std::to_string(triangles / 1000) + "k" + (seams ? " uv+tags" : "");
            print(Measure(name, mesh));
        }
    }
#if !defined(_WIN32)
    TestMesh mesh = Torus(100000, true);
    CrossCheckWithMallinfo("torus 100k uv+tags", mesh);
#endif
    return ok ? 0 : 1;
}

#endif

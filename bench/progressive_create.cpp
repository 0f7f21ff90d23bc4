// Creation of progressive meshes: time per input triangle on the shared
// meshes and on generated tori of 10k, 100k and 1M triangles (plain, and with
// a uv seam and a tag border), with the bytes per input triangle of the
// creation's peak and of the finished object.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "brevane.h"
#include "support/meshes.h"

// Heap accounting: while `counting` is set, every block the library takes
// from or returns to the C heap moves `current`, and `peak` keeps its
// maximum. glibc's own entry points do the work.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {
bool counting = false;
long long current = 0, peak = 0;

void Taken(void* p) {
    if (!counting || p == nullptr) return;
    current += static_cast<long long>(malloc_usable_size(p));
    if (current > peak) peak = current;
}
void Returned(void* p) {
    if (counting && p != nullptr) current -= static_cast<long long>(malloc_usable_size(p));
}
} // namespace

extern "C" void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Taken(p);
    return p;
}
extern "C" void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Taken(p);
    return p;
}
extern "C" void* realloc(void* old, size_t n) {
    Returned(old);
    void* p = __libc_realloc(old, n);
    Taken(p != nullptr ? p : (n == 0 ? nullptr : old));
    return p;
}
extern "C" void free(void* p) {
    Returned(p);
    __libc_free(p);
}

namespace {

struct MemoryUse {
    double peakPerTriangle;
    double residentPerTriangle;
};

MemoryUse MeasureMemory(HostMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    current = peak = 0;
    counting = true;
    ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
    long long resident = current;
    counting = false;
    Brevane_DestroyProgressiveMesh(pm);
    const double t = mesh.TriangleCount() > 0 ? mesh.TriangleCount() : 1;
    return {static_cast<double>(peak) / t, static_cast<double>(resident) / t};
}

void RunCreation(benchmark::State& state, HostMesh& mesh) {
    MeshDesc desc = mesh.Desc();
    for (auto _ : state) {
        ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
        benchmark::DoNotOptimize(pm);
        state.PauseTiming();
        Brevane_DestroyProgressiveMesh(pm);
        state.ResumeTiming();
    }
    const double triangles = mesh.TriangleCount();
    state.counters["triangles"] = triangles;
    state.counters["ns_per_triangle"] =
        benchmark::Counter(triangles * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    MemoryUse use = MeasureMemory(mesh);
    state.counters["peak_B_per_triangle"] = use.peakPerTriangle;
    state.counters["resident_B_per_triangle"] = use.residentPerTriangle;
}

void BM_CreateShared(benchmark::State& state, const char* name) {
    HostMesh mesh;
    if (!ReadOff(MeshPath(name), mesh)) {
        state.SkipWithError("mesh file not readable");
        return;
    }
    RunCreation(state, mesh);
}

// A torus of about `triangles` triangles (rings : segments = 2 : 1).
void BM_CreateTorus(benchmark::State& state) {
    const uint32_t triangles = static_cast<uint32_t>(state.range(0));
    uint32_t segments = 1;
    while (4 * segments * segments < triangles) ++segments;
    const uint32_t rings = triangles / (2 * segments);
    TorusOptions options;
    options.uv = options.tags = state.range(1) != 0;
    HostMesh mesh = MakeTorus(rings, segments, options);
    RunCreation(state, mesh);
}

} // namespace

BENCHMARK_CAPTURE(BM_CreateShared, cow, "cow.off")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateShared, fandisk, "fandisk.off")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateShared, holes, "holes.off")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CreateShared, bunny00, "bunny00.off")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateTorus)
    ->ArgNames({"triangles", "seams_and_tags"})
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

BENCHMARK_MAIN();

// Creation of progressive meshes: time per input triangle on the shared
// meshes and on generated tori of 10k, 100k and 1M triangles (plain, and with
// a uv seam and a tag border). Memory per triangle is reported by
// bench_memory_report.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "brevane.h"
#include "support/meshes.h"

namespace {

void RunCreation(benchmark::State& state, TestMesh& mesh) {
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
}

void BM_CreateShared(benchmark::State& state, const char* name) {
    TestMesh mesh;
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
    TestMesh mesh = MakeTorus(rings, segments, options);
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

// TriMap building and wedge merging on tori of 10k to 1M triangles whose
// vertices and triangles come in shuffled order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/meshes.h"
#include "trimap/build_trimap.h"
#include "trimap/literal_build.h"
#include "trimap/wedge_table.h"

namespace {

// A torus of about `triangles` triangles with uv and normals, vertices and
// triangles shuffled unless in order (which shows what is memory latency).
TestMesh ShuffledTorus(int64_t triangles, bool shuffled = true) {
    // Finds the smallest ring count whose torus, half as many sides as rings and two triangles per
    // quad, reaches the request: 10000 stops at 100 rings by 50 sides, 100000 at 317 by 158, which
    // is 100172. At one ring the product is 0, so a positive request ends with at least two rings
    // and one side.
    uint32_t rings = 1;
    while (2ull * rings * (rings / 2) < static_cast<uint64_t>(triangles)) ++rings;
    TestMesh h = MakeTorus(rings, rings / 2, {true, false, true, false, false});
    // The fixed seed repeats the same shuffle on every run, so timings stay comparable.
    std::mt19937 rng(1);
    const uint32_t v = h.VertexCount(), t = h.TriangleCount();
    std::vector<uint32_t> vertexOrder(v), triangleOrder(t);
    // The two orders read in opposite directions: vertexOrder[i] is the new place of old vertex i,
    // while triangleOrder[i] is the old triangle that lands at place i.
    for (uint32_t i = 0; i < v; ++i) vertexOrder[i] = i;
    for (uint32_t i = 0; i < t; ++i) triangleOrder[i] = i;
    if (shuffled) {
        std::shuffle(vertexOrder.begin(), vertexOrder.end(), rng);
        std::shuffle(triangleOrder.begin(), triangleOrder.end(), rng);
    }
    TestMesh m;
    m.positions.resize(v);
    for (uint32_t i = 0; i < v; ++i) m.positions[vertexOrder[i]] = h.positions[i];
    for (uint32_t tri : triangleOrder) {
        // Corners are renamed with the same table that moved the positions. If vertexOrder[5] is
        // 2, position 5 now sits at 2 and corners naming 5 name 2, so the surface is unchanged.
        for (int k = 0; k < 3; ++k) m.indices.push_back(vertexOrder[h.indices[3 * tri + k]]);
        // Uv (2 floats a corner) and normals (3) belong to corners, so they move with their
        // triangle and need no renaming. Both arrays must be filled, since the copies don't check.
        m.uv.insert(m.uv.end(), h.uv.begin() + 6 * tri, h.uv.begin() + 6 * tri + 6);
        m.normals.insert(m.normals.end(), h.normals.begin() + 9 * tri, h.normals.begin() + 9 * tri + 9);
    }
    return m;
}

void BM_BuildTriMap(benchmark::State& state) {
    TestMesh mesh = ShuffledTorus(state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        TriMap m;
        InitTriMap(m);
        // Keeps the compiler from discarding the result; setup and destruction of the map are
        // timed too.
        benchmark::DoNotOptimize(BuildTriMap(m, mesh.VertexCount(), mesh.positions.data(),
                                             mesh.TriangleCount(), mesh.indices.data()));
        DestroyTriMap(m);
    }
    state.counters["triangles"] = mesh.TriangleCount();
    // Elapsed time over triangles built, in seconds: 10000 triangles times 100 iterations in 0.05
    // s gives 5e-8, or 50 ns.
    state.counters["ns/triangle"] = benchmark::Counter(static_cast<double>(mesh.TriangleCount()) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The sorted-array edge map for comparison, on the smaller sizes only.
void BM_LiteralBuildTriMap(benchmark::State& state) {
    TestMesh mesh = ShuffledTorus(state.range(0));
    for (auto _ : state) {
        TriMap m;
        InitTriMap(m);
        LiteralBuildTriMap(m, mesh.VertexCount(), mesh.positions.data(), mesh.TriangleCount(),
                           mesh.indices.data());
        DestroyTriMap(m);
    }
    state.counters["triangles"] = mesh.TriangleCount();
    state.counters["ns/triangle"] = benchmark::Counter(static_cast<double>(mesh.TriangleCount()) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BuildWedgeTable(benchmark::State& state) {
    TestMesh mesh = ShuffledTorus(state.range(0), state.range(1) != 0);
    TriMap m;
    InitTriMap(m);
    // Built once outside the timed loop, since each wedge table reads this map; it must outlive
    // the loop.
    BuildTriMap(m, mesh.VertexCount(), mesh.positions.data(), mesh.TriangleCount(),
                mesh.indices.data());
    MeshData d = mesh.Data();
    for (auto _ : state) DestroyWedgeTable(BuildWedgeTable(d, m, nullptr));
    DestroyTriMap(m);
    state.counters["triangles"] = mesh.TriangleCount();
    state.counters["ns/triangle"] = benchmark::Counter(static_cast<double>(mesh.TriangleCount()) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Second argument: 1 shuffled, 0 in generation order.
BENCHMARK(BM_BuildTriMap)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"triangles", "shuffled"})
    ->Unit(benchmark::kMillisecond);
// Sizes grow fourfold, so a step costing over four times the last shows worse than linear growth.
BENCHMARK(BM_LiteralBuildTriMap)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWedgeTable)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"triangles", "shuffled"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Cleanup stages and the whole pipeline on tori of 10k, 100k and 1M
// triangles, as a soup (one vertex per corner) and indexed. The per_triangle
// counter is the time per input triangle: it should stay flat as meshes grow.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "cleanup/cleanup_mesh.h"
#include "cleanup/face_normals.h"
#include "cleanup/literal_reference.h"
#include "cleanup/non_manifold_fixer.h"
#include "cleanup/remove_degenerates.h"
#include "cleanup/split_connected.h"
#include "cleanup/weld_vertices.h"
#include "host_records/mesh_data.h"
#include "support/meshes.h"
#include "support/working_copies.h"

namespace {

// kWhole times CleanupMesh in one go and kLiteralWeld a second weld, so neither has earlier stages
// to prepare.
enum Stage { kNormals, kWeld, kDegenerates, kFixer, kComponents, kWhole, kLiteralWeld };

// rings x segments x 2 triangles.
std::pair<uint32_t, uint32_t> TorusSize(int64_t triangles) {
    // 100 x 50 x 2 = 10,000, 250 x 200 x 2 = 100,000 and 1000 x 500 x 2 = 1,000,000; a count
    // between two sizes gets the larger.
    if (triangles <= 10000) return {100, 50};
    if (triangles <= 100000) return {250, 200};
    return {1000, 500};
}

// The struct copy takes the counts, then each buffer kept gets its own allocation. Normals, uv
// sets and colours become null instead of shared, so releasing the copy cannot free arrays that
// the cached input still holds.
MeshData CopyOf(const MeshData& m) {
    MeshData c = m;
    auto dup = [](const void* p, size_t bytes) {
        // malloc(0) may return null; asking for one byte avoids that for an empty array.
        void* q = std::malloc(bytes > 0 ? bytes : 1);
        if (bytes > 0) std::memcpy(q, p, bytes);
        return q;
    };
    c.positions = static_cast<Vec3*>(dup(m.positions, sizeof(Vec3) * m.vertexCount));
    c.indices = static_cast<uint32_t*>(dup(m.indices, 12 * m.triangleCount));
    c.triangleTags = static_cast<int32_t*>(dup(m.triangleTags, 4 * m.triangleCount));
    c.normals = c.uv = c.uv2 = c.colors = nullptr;
    return c;
}

// Runs the stages that come before `stage` in the pipeline.
void Prepare(MeshData& m, Stage stage) {
    // Each flag covers the stages after its step, so the steps add up: kFixer gets weld and
    // degenerates, kComponents all three, and the other stages the raw torus.
    const bool weld = stage == kDegenerates || stage == kFixer || stage == kComponents;
    const bool degenerates = stage == kFixer || stage == kComponents;
    const bool fixer = stage == kComponents;
    if (weld) {
        Vec3* normals = ComputeFaceNormals(m);
        WeldVertices(m, normals);
        std::free(normals);
    }
    if (degenerates) RemoveDegenerates(m, nullptr, kCleanupDegenerateLimits);
    if (fixer) FixNonManifold(m);
}

// The input of a stage, made once per mesh.
const MeshData& StageInput(int64_t triangles, bool soup, Stage stage) {
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count; the static map spares building and preparing the torus again. References to map
    // elements stay valid when others are added, so a caller may keep its own.
    static std::map<std::tuple<int64_t, bool, int>, MeshData> cache;
    auto key = std::make_tuple(triangles, soup, static_cast<int>(stage));
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    TorusOptions options;
    options.soup = soup;
    auto size = TorusSize(triangles);
    TestMesh host = MakeTorus(size.first, size.second, options);
    MeshData m = WorkingCopy(host);
    Prepare(m, stage);
    // The map's copy takes over m's pointers, so m is not released here; the entries live until
    // the program ends.
    return cache.emplace(key, m).first->second;
}

void BM_Cleanup(benchmark::State& state, Stage stage, bool soup) {
    const MeshData& input = StageInput(state.range(0), soup, stage);
    const uint32_t T = input.triangleCount;
    // The welds take these as input, so they are made outside the timed loop; for the other stages
    // the pointer is null and the free below does nothing.
    Vec3* faceNormals = stage == kWeld || stage == kLiteralWeld ? ComputeFaceNormals(input) : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        // Cleanup works in place, so each iteration starts from a fresh copy, made with the clock
        // stopped.
        MeshData m = CopyOf(input);
        state.ResumeTiming();
        switch (stage) {
            case kNormals: std::free(ComputeFaceNormals(m)); break;
            case kWeld: WeldVertices(m, faceNormals); break;
            case kLiteralWeld:
                // The result goes unused, so without this the compiler could drop the work being
                // timed.
                benchmark::DoNotOptimize(LiteralWeld(m.vertexCount, m.positions, T, m.indices, faceNormals));
                break;
            case kDegenerates:
                RemoveDegenerates(m, nullptr, kCleanupDegenerateLimits);
                break;
            case kFixer: FixNonManifold(m); break;
            case kComponents: {
                int32_t* of = nullptr;
                int32_t* sizes = nullptr;
                uint32_t count = 0;
                SplitConnected(T, m.indices, &of, &count, &sizes);
                std::free(of);
                std::free(sizes);
                break;
            }
            case kWhole: {
                SourceMap map = {nullptr, nullptr};
                CleanupMesh(m, map);
                std::free(map.sources);
                break;
            }
        }
        state.PauseTiming();
        ReleaseMeshData(m);
        state.ResumeTiming();
    }
    std::free(faceNormals);
    // The rate is T times the iterations over the elapsed time, and kInvert turns it into seconds
    // per triangle: 100,000 triangles in 10 ms give 1e-7 s.
    state.counters["per_triangle"] =
        benchmark::Counter(static_cast<double>(T), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

// The second argument names the run; the last two are BM_Cleanup's stage and soup.
BENCHMARK_CAPTURE(BM_Cleanup, normals_soup, kNormals, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, weld_soup, kWeld, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, weld_indexed, kWeld, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, degenerates_soup, kDegenerates, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, degenerates_indexed, kDegenerates, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, fixer_soup, kFixer, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, fixer_indexed, kFixer, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, components_indexed, kComponents, false)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, whole_soup, kWhole, true)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Cleanup, whole_indexed, kWhole, false)->Apply(Sizes);
// The 512-bucket weld, for comparison (1M triangles would take minutes).
BENCHMARK_CAPTURE(BM_Cleanup, literal_weld_soup, kLiteralWeld, true)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

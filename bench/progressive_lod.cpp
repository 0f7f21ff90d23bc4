// Moving a progressive mesh between levels and writing a level's triangles,
// on the shared meshes and on generated tori of 10k, 100k and 1M triangles
// (plain, and with a uv seam and tags). The counters give the seconds per record
// crossed, per record or triangle, and per triangle written: flat across
// sizes when the cost is proportional to the work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "brevane.h"
#include "progressive/progressive_mesh.h"
#include "support/meshes.h"

namespace {

struct MeshSource {
    std::string name;
    TestMesh (*make)();
};

template <uint32_t Rings, bool Seams>
TestMesh Torus() {
    TorusOptions options;
    options.uv = options.tags = Seams;
    return MakeTorus(Rings, Rings, options);
}

template <int Index>
TestMesh OffMesh() {
    static const char* names[] = {"cow.off", "fandisk.off", "holes.off", "bunny00.off"};
    TestMesh m;
    if (!ReadOff(MeshPath(names[Index]), m)) std::abort();
    return m;
}

// One built mesh at a time: the benchmarks of a mesh run together, and the
// million-triangle meshes are too big to keep several.
struct Built {
    std::string name;
    ProgressiveMesh* pm = nullptr;
    uint32_t fullCount = 0;
    ~Built() { Brevane_DestroyProgressiveMesh(pm); }
};
std::unique_ptr<Built> current;

Built& Get(const MeshSource& source) {
    if (!current || current->name != source.name) {
        current.reset();
        TestMesh mesh = source.make();
        MeshDesc desc = mesh.Desc();
        current = std::make_unique<Built>();
        current->name = source.name;
        current->pm = Brevane_CreateProgressiveMesh(&desc);
        MeshDesc out = {};
        Brevane_PMGenerateGeometry(current->pm, &out);
        current->fullCount = out.triangleCount;
        Brevane_DestroyMeshDesc(&out);
    }
    return *current;
}

void WriteLevel(ProgressiveMesh* pm, uint32_t target, int64_t& written) {
    MeshDesc out = {};
    uint32_t* source = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(pm, target, &out, &source);
    written += out.triangleCount;
    std::free(out.indices);
    std::free(out.triangleTags);
    std::free(source);
}

// Full detail to the coarsest level and back, writing both ends.
void MoveAcrossAll(benchmark::State& state, const MeshSource* source) {
    Built& b = Get(*source);
    int64_t crossed = 0, written = 0;
    for (auto _ : state) {
        WriteLevel(b.pm, 0, written);
        WriteLevel(b.pm, b.fullCount, written);
        crossed += 2 * static_cast<int64_t>(b.pm->collapses.count);
    }
    state.counters["records"] = static_cast<double>(b.pm->collapses.count);
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(crossed),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Between a quarter and a half of the full face count: about a quarter of
// the records crossed each way, and two mid-size levels written.
void MoveBetweenLevels(benchmark::State& state, const MeshSource* source) {
    Built& b = Get(*source);
    int64_t written = 0, crossed = 0;
    WriteLevel(b.pm, b.fullCount / 2, written);
    written = 0;
    for (auto _ : state) {
        const int32_t before = b.pm->collapsesApplied;
        WriteLevel(b.pm, b.fullCount / 4, written);
        const int32_t middle = b.pm->collapsesApplied;
        WriteLevel(b.pm, b.fullCount / 2, written);
        crossed += 2 * static_cast<int64_t>(middle - before);
    }
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(crossed + written),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Writing the current level again: no record crossed, only the walk, the
// sort and the copy of the full-detail triangles.
void WriteFullDetail(benchmark::State& state, const MeshSource* source) {
    Built& b = Get(*source);
    int64_t written = 0;
    WriteLevel(b.pm, b.fullCount, written);
    written = 0;
    for (auto _ : state) WriteLevel(b.pm, b.fullCount, written);
    state.counters["per_triangle"] = benchmark::Counter(static_cast<double>(written),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const MeshSource kSources[] = {
    {"cow", OffMesh<0>},
    {"fandisk", OffMesh<1>},
    {"holes", OffMesh<2>},
    {"bunny00", OffMesh<3>},
    {"torus10k", Torus<71, false>},
    {"torus10k_seams_tags", Torus<71, true>},
    {"torus100k", Torus<224, false>},
    {"torus100k_seams_tags", Torus<224, true>},
    {"torus1M", Torus<708, false>},
    {"torus1M_seams_tags", Torus<708, true>},
};

const bool kRegistered = [] {
    for (const MeshSource& s : kSources) {
        benchmark::RegisterBenchmark(("MoveAcrossAll/" + s.name).c_str(), MoveAcrossAll, &s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("MoveBetweenLevels/" + s.name).c_str(), MoveBetweenLevels, &s)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("WriteFullDetail/" + s.name).c_str(), WriteFullDetail, &s)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();

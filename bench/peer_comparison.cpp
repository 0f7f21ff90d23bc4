// Brevane beside meshoptimizer, the simplifier a user would pick instead, in
// one process on the same meshes: bunny00 and a generated noisy sphere of
// about a million triangles. For each mesh it prints
//   - creation (Brevane_CreateProgressiveMesh: cleanup and the whole
//     collapse sequence) against one meshopt_simplify to 1% of the triangles,
//     and the same for the quality mode (flags BREVANE_QUALITY) and its
//     8-level chain;
//   - the 8-level chain: creation and 8 Brevane_PMUpdateTriangles calls
//     (1/2, 1/4, ... 1/256 of the full count, coarser each time) against 8
//     meshopt_simplify calls to the same counts, each from the level before
//     (the quicker way, which the ratio uses), and each from the full mesh;
//   - level moves in nanoseconds per collapse record crossed, through
//     Brevane_PMUpdateTriangles (the triangles written included): full detail
//     to the coarsest level, back, and between the 1/2 and 1/4 levels;
//   - heap bytes per input triangle: Brevane's peak during creation and what
//     the object keeps, meshoptimizer's peak working memory inside the 1%
//     call (bench/support/heap_counter.h counts both).
// With --stages it also runs Brevane's creation stage by stage, as
// CreateProgressiveMesh does, and prints the median time of each stage.
// Times are the median of the repetitions, one thread. The peer is called as
// a user would call it to reach a triangle count: target_error = FLT_MAX, so
// that the count and not the error bound stops it, and options = 0.
//
// Usage: bench_peer_comparison [--mesh bunny00|sphere|all] [--repeat N]
//                              [--create-only] [--mode faithful|quality|both]
//                              [--stages] [--mesh-dir DIR]
// --create-only runs Brevane's creation alone and --mode one of the two
// modes (for profilers; the other mode's figures are then 0); --repeat
// overrides the repetitions (5 on bunny00, 3 on the sphere).
#include <meshoptimizer.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "api/host_records_copy.h"
#include "brevane.h"
#include "cleanup/cleanup_mesh.h"
#include "foundation/allocation.h"
#include "host_records/mesh_data.h"
#include "progressive/collapse_cost.h"
#include "progressive/edge_collapse.h"
#include "progressive/progressive_mesh.h"
#include "progressive/simplify.h"
#include "progressive/simplify_state.h"
#include "trimap/build_trimap.h"
#include "trimap/wedge_table.h"
#include "support/heap_counter.h"
#include "support/meshes.h"

namespace {

constexpr int kLevels = 8;
constexpr float kPeerTargetError = FLT_MAX;
constexpr unsigned kPeerOptions = 0;

// Goals the figures are held against; the quality mode's (flags
// BREVANE_QUALITY) apart.
constexpr double kCreationGoal = 8.0, kChainGoal = 5.0;
constexpr double kQualityCreationGoal = 4.0, kQualityChainGoal = 3.0;
constexpr double kMoveGoalBunny = 150.0, kMoveGoalMillion = 400.0;
constexpr double kPeakGoal = 300.0, kResidentGoal = 120.0;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[(v.size() - 1) / 2];
}

uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A unit sphere from the six faces of a cube, each an n x n grid of quads cut
// into two triangles (12 n^2 triangles, fairly even in size), every vertex
// moved along its radius by a uniform amount in [-amplitude, amplitude] drawn
// from a hash of its lattice point: the same mesh on every run and machine.
TestMesh MakeNoisySphere(uint32_t n, double amplitude) {
    TestMesh m;
    std::unordered_map<uint64_t, uint32_t> vertexOf;
    // Lattice coordinates run over 0 .. 2n, the cube's centre at n.
    auto vertex = [&](int32_t x, int32_t y, int32_t z) {
        const uint64_t key = (static_cast<uint64_t>(x) << 42) | (static_cast<uint64_t>(y) << 21) | static_cast<uint64_t>(z);
        auto found = vertexOf.find(key);
        if (found != vertexOf.end()) return found->second;
        const double px = x - static_cast<double>(n), py = y - static_cast<double>(n), pz = z - static_cast<double>(n);
        const double length = std::sqrt(px * px + py * py + pz * pz);
        const double noise = static_cast<double>(SplitMix(key) >> 11) * (1.0 / 9007199254740992.0); // [0, 1)
        const double radius = 1.0 + amplitude * (2.0 * noise - 1.0);
        const uint32_t index = m.VertexCount();
        m.positions.push_back({Single(px / length * radius), Single(py / length * radius), Single(pz / length * radius)});
        vertexOf.emplace(key, index);
        return index;
    };
    const int32_t top = static_cast<int32_t>(2 * n);
    for (int axis = 0; axis < 3; ++axis) {
        for (int32_t side : {0, top}) {
            for (uint32_t i = 0; i < n; ++i) {
                for (uint32_t j = 0; j < n; ++j) {
                    uint32_t q[4];
                    const int32_t a[4] = {static_cast<int32_t>(2 * i), static_cast<int32_t>(2 * i + 2),
                                          static_cast<int32_t>(2 * i + 2), static_cast<int32_t>(2 * i)};
                    const int32_t b[4] = {static_cast<int32_t>(2 * j), static_cast<int32_t>(2 * j),
                                          static_cast<int32_t>(2 * j + 2), static_cast<int32_t>(2 * j + 2)};
                    for (int k = 0; k < 4; ++k) {
                        int32_t c[3];
                        c[axis] = side;
                        c[(axis + 1) % 3] = a[k];
                        c[(axis + 2) % 3] = b[k];
                        q[k] = vertex(c[0], c[1], c[2]);
                    }
                    // Corners (u, v) counter-clockwise seen from outside on
                    // the far side, clockwise on the near one.
                    const bool outward = side == top;
                    const uint32_t t[6] = {q[0], outward ? q[1] : q[2], outward ? q[2] : q[1],
                                           q[0], outward ? q[2] : q[3], outward ? q[3] : q[2]};
                    m.indices.insert(m.indices.end(), t, t + 6);
                }
            }
        }
    }
    return m;
}

struct Figures {
    std::string name;
    uint32_t triangles = 0, vertices = 0;
    // Brevane
    double create = 0, chain = 0;
    uint32_t records = 0, fullCount = 0;
    uint32_t levelReached[kLevels] = {};
    double toCoarsest = 0, toFull = 0, midDown = 0, midUp = 0; // ns per record
    long long peak = 0, resident = 0;
    // meshoptimizer
    double peerOne = 0, peerChain = 0, peerChainFromFull = 0;
    uint32_t peerOneReached = 0;
    float peerOneError = 0;
    uint32_t peerLevelReached[kLevels] = {}, peerLevelFromFull[kLevels] = {};
    long long peerPeak = 0;
};

uint32_t LevelTarget(uint32_t full, int level) { return full >> (level + 1); }

// Writes a level and frees it; the triangles reached.
uint32_t WriteLevel(ProgressiveMesh* pm, uint32_t target) {
    MeshDesc out = {};
    Brevane_PMUpdateTriangles(pm, target, &out);
    const uint32_t reached = out.triangleCount;
    Brevane_DestroyMeshDesc(&out);
    return reached;
}

// ns per record for one move to target.
double TimedMove(ProgressiveMesh* pm, uint32_t target) {
    const int32_t before = pm->collapsesApplied;
    const auto t0 = std::chrono::steady_clock::now();
    WriteLevel(pm, target);
    const auto t1 = std::chrono::steady_clock::now();
    const int32_t crossed = std::abs(pm->collapsesApplied - before);
    return crossed > 0 ? Seconds(t0, t1) * 1e9 / crossed : 0.0;
}

// Brevane's figures; with options, of Brevane_CreateProgressiveMeshWithOptions.
void MeasureBrevane(TestMesh& mesh, int repeat, bool createOnly, const BrevaneOptions* options, Figures& f) {
    MeshDesc desc = mesh.Desc();
    std::vector<double> creates, chains, toCoarsest, toFull, midDown, midUp;
    for (int r = 0; r < repeat; ++r) {
        BeginHeapCount();
        const auto t0 = std::chrono::steady_clock::now();
        ProgressiveMesh* pm = options != nullptr ? Brevane_CreateProgressiveMeshWithOptions(&desc, options)
                                                 : Brevane_CreateProgressiveMesh(&desc);
        const auto t1 = std::chrono::steady_clock::now();
        const HeapCounts counts = ReadHeapCount();
        EndHeapCount();
        f.peak = counts.peak;
        f.resident = counts.current;
        f.records = static_cast<uint32_t>(pm->collapses.count);
        creates.push_back(Seconds(t0, t1));
        if (createOnly) {
            Brevane_DestroyProgressiveMesh(pm);
            continue;
        }
        // The full count: the faces live at full detail, after cleanup.
        f.fullCount = static_cast<uint32_t>(pm->triMap->faceCount);
        for (int level = 0; level < kLevels; ++level)
            f.levelReached[level] = WriteLevel(pm, LevelTarget(f.fullCount, level));
        const auto t2 = std::chrono::steady_clock::now();
        chains.push_back(Seconds(t0, t2));

        WriteLevel(pm, f.fullCount);
        toCoarsest.push_back(TimedMove(pm, 0));
        toFull.push_back(TimedMove(pm, f.fullCount));
        WriteLevel(pm, f.fullCount / 2);
        for (int k = 0; k < 3; ++k) {
            midDown.push_back(TimedMove(pm, f.fullCount / 4));
            midUp.push_back(TimedMove(pm, f.fullCount / 2));
        }
        Brevane_DestroyProgressiveMesh(pm);
    }
    f.create = Median(creates);
    f.chain = Median(chains);
    f.toCoarsest = Median(toCoarsest);
    f.toFull = Median(toFull);
    f.midDown = Median(midDown);
    f.midUp = Median(midUp);
}

// Simplifies `count` indices of `indices` into out; the indices written.
// The peer reads the single-precision positions of mesh.Desc().
size_t PeerSimplify(const TestMesh& mesh, const uint32_t* indices, size_t count, std::vector<uint32_t>& out,
                    uint32_t targetTriangles, float* error) {
    return meshopt_simplify(out.data(), indices, count, mesh.floats.positions.data(), mesh.VertexCount(), 3 * sizeof(float),
                            3 * static_cast<size_t>(targetTriangles), kPeerTargetError, kPeerOptions, error);
}

void MeasurePeer(const TestMesh& mesh, int repeat, Figures& f) {
    const size_t fullIndices = mesh.indices.size();
    std::vector<uint32_t> out(fullIndices), previous(fullIndices);
    const uint32_t full = mesh.TriangleCount();
    std::vector<double> ones, chains, fromFull;
    for (int r = 0; r < repeat; ++r) {
        BeginHeapCount();
        const auto t0 = std::chrono::steady_clock::now();
        const size_t indices = PeerSimplify(mesh, mesh.indices.data(), fullIndices, out, full / 100, &f.peerOneError);
        const auto t1 = std::chrono::steady_clock::now();
        f.peerPeak = ReadHeapCount().peak;
        EndHeapCount();
        f.peerOneReached = static_cast<uint32_t>(indices / 3);
        ones.push_back(Seconds(t0, t1));

        // Each level from the one before; out is written while previous is read.
        const auto t2 = std::chrono::steady_clock::now();
        const uint32_t* source = mesh.indices.data();
        size_t count = fullIndices;
        for (int level = 0; level < kLevels; ++level) {
            count = PeerSimplify(mesh, source, count, out, LevelTarget(full, level), nullptr);
            f.peerLevelReached[level] = static_cast<uint32_t>(count / 3);
            out.swap(previous);
            source = previous.data();
        }
        const auto t3 = std::chrono::steady_clock::now();
        chains.push_back(Seconds(t2, t3));

        for (int level = 0; level < kLevels; ++level)
            f.peerLevelFromFull[level] = static_cast<uint32_t>(
                PeerSimplify(mesh, mesh.indices.data(), fullIndices, out, LevelTarget(full, level), nullptr) / 3);
        const auto t4 = std::chrono::steady_clock::now();
        fromFull.push_back(Seconds(t3, t4));
    }
    f.peerOne = Median(ones);
    f.peerChain = Median(chains);
    f.peerChainFromFull = Median(fromFull);
}

// Creation stage by stage, in the order of CreateProgressiveMesh.
constexpr int kStages = 7;
const char* const kStageNames[kStages] = {
    "working copy (MeshDescToMeshData)", "cleanup", "TriMap build", "wedge table (working copy freed)",
    "seam state and attribute blocks",       "initial costs and heap", "simplification loop"};

struct StageFigures {
    double seconds[kStages] = {};
    long long peak[kStages] = {}; // heap bytes, the largest live during the stage
    uint32_t records = 0;
};

StageFigures MeasureStages(TestMesh& mesh, int repeat) {
    std::vector<double> times[kStages];
    StageFigures f;
    for (int r = 0; r < repeat; ++r) {
        const MeshDesc desc = mesh.Desc();
        double t[kStages];
        int stage = 0;
        BeginHeapCount();
        auto mark = std::chrono::steady_clock::now();
        auto lap = [&](double& into) {
            const auto now = std::chrono::steady_clock::now();
            into = Seconds(mark, now);
            f.peak[stage++] = ReadHeapCount().peak;
            RestartHeapPeak();
            mark = std::chrono::steady_clock::now();
        };
        MeshData data;
        std::memset(&data, 0, sizeof data);
        MeshDescToMeshData(data, FromMeshDesc(desc));
        lap(t[0]);
        SourceMap map;
        std::memset(&map, 0, sizeof map);
        // As the export does: the weld's lone vertices go on to the wedges.
        uint64_t* lone = nullptr;
        CleanupMesh(data, map, false, false, &lone);
        lap(t[1]);
        TriMap* trimap = NewRecord<TriMap>();
        InitTriMap(*trimap);
        BuildTriMap(*trimap, data.vertexCount, data.positions, data.triangleCount, data.indices);
        lap(t[2]);
        WedgeTable* wedges = BuildWedgeTable(data, *trimap, map.sources, WedgeNormalRule::kSummed,
                                             uint32_t(trimap->vertexCount) == data.vertexCount ? lone : nullptr);
        std::free(lone);
        std::free(map.sources);
        ReleaseMeshData(data);
        lap(t[3]);
        ProgressiveMesh* pm = NewRecord<ProgressiveMesh>();
        InitProgressiveMesh(*pm, trimap, wedges);
        SimplifyState state;
        InitSimplifyState(state, *trimap, *wedges);
        UseSimplifyOptions(state, SimplifyOptions{});
        InitSeamState(state);
        RefreshEveryFace(state);
        lap(t[4]);
        StartCosts(*pm, state);
        lap(t[5]);
        while (CollapseStep(*pm, state)) {
        }
        ReleaseSimplifyState(state);
        FinishSimplify(*pm);
        lap(t[6]);
        f.records = static_cast<uint32_t>(pm->collapses.count);
        DestroyProgressiveMesh(pm);
        EndHeapCount();
        for (int k = 0; k < kStages; ++k) times[k].push_back(t[k]);
    }
    for (int k = 0; k < kStages; ++k) f.seconds[k] = Median(times[k]);
    return f;
}

void PrintStages(const StageFigures& s, const Figures& f) {
    double total = 0;
    for (double t : s.seconds) total += t;
    const double triangles = f.triangles > 0 ? f.triangles : 1;
    std::printf("  creation stage by stage (medians; records %u, %s the export's %u); heap peak per input triangle:\n",
                s.records, s.records == f.records ? "as" : "NOT as", f.records);
    for (int k = 0; k < kStages; ++k)
        std::printf("    %-40s %9.1f ms %6.1f %% %9.1f B\n", kStageNames[k], 1e3 * s.seconds[k],
                    total > 0 ? 100 * s.seconds[k] / total : 0.0, s.peak[k] / triangles);
    std::printf("    %-40s %9.1f ms\n", "sum", 1e3 * total);
}

const char* Verdict(bool met) { return met ? "met" : "NOT met"; }

void PrintFigures(const Figures& f, const Figures& quality, int repeat, bool createOnly) {
    const double t = f.triangles > 0 ? f.triangles : 1;
    const bool million = f.triangles > 500000;
    std::printf("\n%s: %u vertices, %u triangles; %d repetition(s), medians\n", f.name.c_str(), f.vertices, f.triangles,
                repeat);
    std::printf("  %-44s %12s %14s %8s  %s\n", "", "Brevane", "meshoptimizer", "ratio", "goal");
    const double creationRatio = f.create / f.peerOne;
    if (createOnly) {
        std::printf("  %-44s %9.1f ms\n", "creation (cleanup + full build)", 1e3 * f.create);
        std::printf("  %-44s %9.1f ms\n", "quality-mode creation", 1e3 * quality.create);
        return;
    }
    std::printf("  %-44s %9.1f ms %11.1f ms %7.1fx  <= %.0fx %s\n", "creation vs one simplify to 1%", 1e3 * f.create,
                1e3 * f.peerOne, creationRatio, kCreationGoal, Verdict(creationRatio <= kCreationGoal));
    const double chainRatio = f.chain / f.peerChain;
    std::printf("  %-44s %9.1f ms %11.1f ms %7.1fx  <= %.0fx %s\n", "8-level chain (create + 8 levels / 8 calls)",
                1e3 * f.chain, 1e3 * f.peerChain, chainRatio, kChainGoal, Verdict(chainRatio <= kChainGoal));
    std::printf("  %-44s %12s %11.1f ms %7.1fx\n", "  the same, every call from the full mesh", "",
                1e3 * f.peerChainFromFull, f.chain / f.peerChainFromFull);
    const double qualityCreation = quality.create / f.peerOne, qualityChain = quality.chain / f.peerChain;
    std::printf("  %-44s %9.1f ms %11.1f ms %7.1fx  <= %.0fx %s\n", "quality mode: creation vs simplify to 1%",
                1e3 * quality.create, 1e3 * f.peerOne, qualityCreation, kQualityCreationGoal,
                Verdict(qualityCreation <= kQualityCreationGoal));
    std::printf("  %-44s %9.1f ms %11.1f ms %7.1fx  <= %.0fx %s\n", "quality mode: 8-level chain", 1e3 * quality.chain,
                1e3 * f.peerChain, qualityChain, kQualityChainGoal, Verdict(qualityChain <= kQualityChainGoal));
    const double moveGoal = million ? kMoveGoalMillion : kMoveGoalBunny;
    const double moves[4] = {f.toCoarsest, f.toFull, f.midDown, f.midUp};
    const char* moveNames[4] = {"level move full -> coarsest, per record", "level move coarsest -> full, per record",
                                "level move 1/2 -> 1/4, per record", "level move 1/4 -> 1/2, per record"};
    for (int k = 0; k < 4; ++k)
        std::printf("  %-44s %9.0f ns %14s %8s  <= %.0f ns %s\n", moveNames[k], moves[k], "", "", moveGoal,
                    Verdict(moves[k] <= moveGoal));
    std::printf("  %-44s %9.1f B %14s %8s  <= %.0f B %s\n", "heap per input triangle: peak in creation",
                f.peak / t, "", "", kPeakGoal, million ? "(goal on bunny00)" : Verdict(f.peak / t <= kPeakGoal));
    std::printf("  %-44s %9.1f B %14s %8s  <= %.0f B %s\n", "heap per input triangle: resident after it",
                f.resident / t, "", "", kResidentGoal,
                million ? "(goal on bunny00)" : Verdict(f.resident / t <= kResidentGoal));
    std::printf("  %-44s %9.1f B\n", "quality mode: heap peak per input triangle", quality.peak / t);
    std::printf("  %-44s %9.1f B\n", "quality mode: resident per input triangle", quality.resident / t);
    std::printf("  %-44s %11s %12.1f B\n", "heap per input triangle: peak inside the 1% call", "", f.peerPeak / t);
    std::printf("  records: %u; full count after cleanup: %u\n", f.records, f.fullCount);
    std::printf("  1%% call: asked %u, reached %u triangles, relative error %.4g\n", f.triangles / 100,
                f.peerOneReached, f.peerOneError);
    std::printf("  triangles reached per level:\n");
    std::printf("  %-8s %10s %10s %18s %18s\n", "level", "asked", "Brevane", "peer, from before", "peer, from full");
    for (int level = 0; level < kLevels; ++level)
        std::printf("  %-8d %10u %10u %18u %18u\n", level + 1, LevelTarget(f.fullCount, level), f.levelReached[level],
                    f.peerLevelReached[level], f.peerLevelFromFull[level]);
}

} // namespace

int main(int argc, char** argv) {
    std::string which = "all", meshDir = BREVANE_MESH_DIR;
    int repeat = 0;
    bool createOnly = false, stages = false;
    std::string mode = "both";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mesh" && i + 1 < argc) {
            which = argv[++i];
        } else if (a == "--repeat" && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (a == "--mesh-dir" && i + 1 < argc) {
            meshDir = argv[++i];
        } else if (a == "--create-only") {
            createOnly = true;
        } else if (a == "--mode" && i + 1 < argc) {
            mode = argv[++i];
        } else if (a == "--stages") {
            stages = true;
        } else {
            std::fprintf(stderr,
                         "usage: bench_peer_comparison [--mesh bunny00|sphere|all] [--repeat N] [--create-only] "
                         "[--mode faithful|quality|both] [--stages] [--mesh-dir DIR]\n");
            return 2;
        }
    }
    if (!HeapCounterWorks()) std::printf("heap counts: built with AddressSanitizer, which owns the allocator: zero\n");
    std::printf("peer: meshoptimizer %d.%d (MESHOPTIMIZER_VERSION %d), meshopt_simplify on the input as given\n",
                MESHOPTIMIZER_VERSION / 1000, MESHOPTIMIZER_VERSION % 1000 / 10, MESHOPTIMIZER_VERSION);
    std::printf("      (float3 positions, stride 12), target_error = FLT_MAX (the triangle count stops it,\n"
                "      not the error), options = 0 (borders may move); the chain's ratio takes the peer's\n"
                "      levels each from the level before, the quicker of its two ways\n");

    struct Job {
        std::string name;
        int repeat;
    };
    std::vector<Job> jobs;
    if (which == "all" || which == "bunny00") jobs.push_back({"bunny00", 5});
    if (which == "all" || which == "sphere") jobs.push_back({"sphere", 3});
    if (jobs.empty()) {
        std::fprintf(stderr, "unknown mesh %s\n", which.c_str());
        return 2;
    }
    for (const Job& job : jobs) {
        TestMesh mesh;
        Figures f;
        if (job.name == "bunny00") {
            if (!ReadOff(meshDir + "/bunny00.off", mesh)) {
                std::fprintf(stderr, "cannot read %s/bunny00.off\n", meshDir.c_str());
                return 1;
            }
            f.name = "bunny00";
        } else {
            // 12 * 289^2 triangles; the noise is about a fifth of an edge.
            mesh = MakeNoisySphere(289, 0.001);
            f.name = "noisy sphere (cube grid 6 x 289^2, radial noise +-0.001)";
        }
        f.triangles = mesh.TriangleCount();
        f.vertices = mesh.VertexCount();
        const int n = repeat > 0 ? repeat : job.repeat;
        Figures quality = f;
        const BrevaneOptions options = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, 0.0f};
        if (mode != "quality") MeasureBrevane(mesh, n, createOnly, nullptr, f);
        if (mode != "faithful") MeasureBrevane(mesh, n, createOnly, &options, quality);
        if (!createOnly) MeasurePeer(mesh, n, f);
        PrintFigures(f, quality, n, createOnly);
        if (stages) PrintStages(MeasureStages(mesh, n), f);
        std::fflush(stdout);
    }
    return 0;
}

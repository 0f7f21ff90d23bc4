// The failure sweep. For each export family, one call is first run with every
// heap request granted, which counts its requests and gives the reference
// result; then once for every k with the k-th request refused, and under a
// series of byte budgets. Each run must give the documented failure result
// (or, when only a shrink was refused, the reference itself), leave no block
// behind (counted by the hook; LeakSanitizer checks the same in the sanitizer
// build), and leave its inputs fit for use: the same call, with memory
// available, then gives the reference.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "brevane.h"
#include "support/allocation_hook.h"
#include "support/meshes.h"
#include "trimap/build_trimap.h"
#include "trimap/collapse_record.h"

namespace {

// ---- Meshes ---------------------------------------------------------------

// Fills every per-corner attribute the mesh lacks from the corner's position,
// with a uv seam (u jumps by 0.5 between triangles of odd and even rows) and
// three tags, so that the cleanup carries all of them and the wedge table
// splits along seams.
TestMesh WithEverything(TestMesh m) {
    const uint32_t T = m.TriangleCount();
    const bool normals = m.normals.empty(), uv = m.uv.empty(), colors = m.colors.empty(), tags = m.tags.empty();
    for (uint32_t t = 0; t < T; ++t) {
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec3 p = m.positions[m.indices[3 * t + k]];
            if (normals) m.normals.insert(m.normals.end(), {Single(p.x), Single(p.y), 1.0});
            if (uv) m.uv.insert(m.uv.end(), {Single(p.x + ((t / 8) % 2) * 0.5), Single(p.y)});
            if (colors) m.colors.insert(m.colors.end(), {Single(p.z), 0.5, (t % 5) * 0.25, 1.0});
        }
        if (tags) m.tags.push_back(static_cast<int32_t>(t % 3));
    }
    if (m.uv2.empty()) AddUv2(m);
    return m;
}

struct NamedMesh {
    std::string name;
    TestMesh mesh;
};

// Small meshes that take every path of the cleanup: a 12 x 12 roof with hard
// normals and colour borders, a torus soup to weld, a pinched torus whose
// weld makes degenerate faces and a vertex to split, a bow-tie, and two cones
// on one apex, whose split copies have 20 edges each: more than the gathered
// fan of the collapse cost holds at first, so that it grows (or, refused,
// falls back to walking the fan).
std::vector<NamedMesh> SweepMeshes() {
    TestMesh torus = MakeTorus(8, 6, {true, true, true, true, true});
    AddUv2(torus);
    return {{"roof 12x12", WithEverything(MakeRoof(12))},
            {"torus soup", torus},
            {"pinched torus soup", WithEverything(MakePinchedTorus(8, 6, true))},
            {"bow-tie", WithEverything(MakeBowtie(3))},
            {"double cone", WithEverything(MakeDoubleCone(20, 3))}};
}

// ---- Running a call under the hook ----------------------------------------

// What one call did with the heap.
struct HookRun {
    AllocationHookCounts counts;
    size_t liveBefore;       // live blocks just before the call
    size_t liveBytesBefore;  // and their bytes

    // The most the call held at once beyond what was live before it.
    size_t PeakGrowth() const { return counts.peakLiveBytes - liveBytesBefore; }
};

// Calls call with the k-th request refused (kNoFailure: none) and every
// request refused that would take the call past budget bytes of its own.
HookRun UnderHook(uint64_t k, size_t budget, const std::function<void()>& call) {
    HookRun run;
    ResetAllocationHook();
    run.liveBefore = AllocationCounts().liveBlocks;
    run.liveBytesBefore = AllocationCounts().liveBytes;
    FailAllocationAt(k);
    SetAllocationBudget(budget == kNoBudget ? kNoBudget : run.liveBytesBefore + budget);
    call();
    run.counts = AllocationCounts();
    ResetAllocationHook();
    return run;
}

// The budgets of the budget runs: from nothing to the peak a call needs.
std::vector<size_t> Budgets(size_t peak) {
    std::vector<size_t> budgets = {0, 1};
    for (int step = 1; step <= 16; ++step) budgets.push_back(peak / 16 * step);
    budgets.push_back(peak);
    return budgets;
}

template <typename T>
std::vector<T> Values(const T* block, size_t count) {
    return block ? std::vector<T>(block, block + count) : std::vector<T>();
}

// ---- Cleanup --------------------------------------------------------------

// Everything a cleanup hands back, by value.
struct CleanupResult {
    uint32_t vertexCount, triangleCount;
    std::vector<float> positions, normals, uv, uv2, colors;
    std::vector<uint32_t> indices, sources;
    std::vector<int32_t> tags;
    long removedAt;
    bool operator==(const CleanupResult& o) const {
        return vertexCount == o.vertexCount && triangleCount == o.triangleCount && positions == o.positions &&
               normals == o.normals && uv == o.uv && uv2 == o.uv2 && colors == o.colors && indices == o.indices &&
               sources == o.sources && tags == o.tags && removedAt == o.removedAt;
    }
};

CleanupResult ResultOf(const MeshDesc& d, const TriangleSourceMap& map, uint32_t inputTriangles) {
    const size_t T = d.triangleCount;
    return {d.vertexCount,
            d.triangleCount,
            Values(d.positions, 3 * static_cast<size_t>(d.vertexCount)),
            Values(d.normals, 9 * T),
            Values(d.uv, 6 * T),
            Values(d.uv2, 6 * T),
            Values(d.colors, 12 * T),
            Values(d.indices, 3 * T),
            Values(map.sources, inputTriangles),
            Values(d.triangleTags, T),
            map.removed ? map.removed - map.sources : -1};
}

// The descriptor still holds exactly the host's input: the same blocks with
// the same values.
void ExpectUntouched(const MeshDesc& d, const MeshDesc& before, TestMesh& m) {
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
    const size_t T = m.TriangleCount();
    EXPECT_EQ(Values(d.positions, 3 * static_cast<size_t>(m.VertexCount())), m.floats.positions);
    EXPECT_EQ(Values(d.indices, 3 * T), m.indices);
    EXPECT_EQ(Values(d.triangleTags, T), m.tags);
    EXPECT_EQ(Values(d.normals, 9 * T), m.floats.normals);
    EXPECT_EQ(Values(d.uv, 6 * T), m.floats.uv);
    EXPECT_EQ(Values(d.uv2, 6 * T), m.floats.uv2);
    EXPECT_EQ(Values(d.colors, 12 * T), m.floats.colors);
}

void FreeCleanup(MeshDesc& d, TriangleSourceMap& map, int32_t* hostTags) {
    Brevane_DestroyMeshDesc(&d);
    Brevane_Deallocate(map.sources);
    if (hostTags != d.triangleTags) Brevane_Deallocate(hostTags);
}

uint32_t* const kUnwritten = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(0x5eed));

// One cleanup of mesh under the hook, checked against reference. Returns
// whether it failed.
bool CheckOneCleanup(TestMesh& mesh, uint64_t k, size_t budget, const CleanupResult& reference) {
    const uint32_t T = mesh.TriangleCount();
    const size_t baseline = AllocationCounts().liveBlocks;
    MeshDesc desc = LibraryDesc(mesh);
    const MeshDesc before = desc;
    TriangleSourceMap map = {nullptr, kUnwritten};
    const HookRun run = UnderHook(k, budget, [&] { Brevane_CleanupGeometry(&desc, &map); });
    if (run.counts.refusedGrowth) {
        EXPECT_EQ(map.sources, nullptr);
        EXPECT_EQ(map.removed, kUnwritten);
        ExpectUntouched(desc, before, mesh);
        EXPECT_EQ(run.counts.liveBlocks, run.liveBefore) << "a failed cleanup kept blocks";
        // The host's descriptor is as good as new: with memory, the same result.
        map = {nullptr, nullptr};
        Brevane_CleanupGeometry(&desc, &map);
    } else {
        if (map.removed == kUnwritten) map.removed = nullptr;
    }
    EXPECT_NE(map.sources, nullptr);
    if (map.sources) {
        EXPECT_TRUE(ResultOf(desc, map, T) == reference);
    }
    FreeCleanup(desc, map, before.triangleTags);
    EXPECT_EQ(AllocationCounts().liveBlocks, baseline) << "blocks left after freeing every result";
    return run.counts.refusedGrowth;
}

TEST(AllocationFailure, CleanupAtEveryRequestAndBudget) {
    for (NamedMesh& named : SweepMeshes()) {
        SCOPED_TRACE(named.name);
        TestMesh& mesh = named.mesh;
        MeshDesc desc = LibraryDesc(mesh);
        const int32_t* hostTags = desc.triangleTags;
        TriangleSourceMap map = {nullptr, nullptr};
        const HookRun full = UnderHook(kNoFailure, kNoBudget, [&] { Brevane_CleanupGeometry(&desc, &map); });
        const CleanupResult reference = ResultOf(desc, map, mesh.TriangleCount());
        FreeCleanup(desc, map, const_cast<int32_t*>(hostTags));
        ASSERT_GT(full.counts.requests, 10u);

        uint64_t failures = 0;
        for (uint64_t k = 0; k < full.counts.requests; ++k) {
            SCOPED_TRACE("request " + std::to_string(k));
            failures += CheckOneCleanup(mesh, k, kNoBudget, reference);
        }
        // Every request of the cleanup is an allocation or a growth.
        EXPECT_EQ(failures, full.counts.requests);
        // A budget fails the call exactly when it is below what the call needs.
        for (size_t budget : Budgets(full.PeakGrowth())) {
            SCOPED_TRACE("budget " + std::to_string(budget));
            EXPECT_EQ(CheckOneCleanup(mesh, kNoFailure, budget, reference), budget < full.PeakGrowth());
        }
    }
}

// ---- Memory and fit -------------------------------------------------------

TEST(AllocationFailure, MemoryAndFit) {
    // Brevane_Allocate asks the heap once; refused, it returns null.
    for (uint32_t bytes : {0u, 1u, 4096u}) {
        void* block = kUnwritten;
        HookRun run = UnderHook(0, kNoBudget, [&] { block = Brevane_Allocate(bytes); });
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(run.counts.requests, 1u);
        EXPECT_EQ(run.counts.liveBlocks, run.liveBefore);
        run = UnderHook(kNoFailure, kNoBudget, [&] { block = Brevane_Allocate(bytes); });
        EXPECT_NE(block, nullptr) << "Brevane_Allocate(" << bytes << ") is a real block";
        EXPECT_EQ(run.counts.liveBlocks, run.liveBefore + 1);
        Brevane_Deallocate(block);
    }

    // The fit and the frees ask the heap nothing, so no refusal can touch them.
    TestMesh mesh = MakeRoof(4);
    MeshDesc desc = LibraryDesc(mesh);
    const size_t arrays = (desc.positions != nullptr) + (desc.indices != nullptr) + (desc.triangleTags != nullptr) +
                          (desc.normals != nullptr) + (desc.uv != nullptr) + (desc.uv2 != nullptr) +
                          (desc.colors != nullptr);
    const float offset[3] = {0.5f, -1.0f, 2.0f};
    std::vector<float> expected(desc.positions, desc.positions + 3 * desc.vertexCount);
    Brevane_FitIntoCube(desc.vertexCount, expected.data(), offset, 3.0f);
    const HookRun fit = UnderHook(0, 0, [&] {
        Brevane_FitIntoCube(desc.vertexCount, desc.positions, offset, 3.0f);
        Brevane_FitIntoCube(0, nullptr, offset, 3.0f);
    });
    EXPECT_EQ(fit.counts.requests, 0u);
    EXPECT_EQ(Values(desc.positions, expected.size()), expected);
    const HookRun frees = UnderHook(0, 0, [&] {
        Brevane_DestroyMeshDesc(&desc);
        Brevane_Deallocate(nullptr);
    });
    EXPECT_EQ(frees.counts.requests, 0u);
    EXPECT_EQ(frees.counts.liveBlocks, frees.liveBefore - arrays);
}

// ---- Self-checks ----------------------------------------------------------

using SelfCheck = BrevaneBool(BREVANE_CALL*)(void);

// Each self-check returns 0 when one of its requests is refused (1 when only
// a shrink was) and keeps nothing.
void SweepSelfChecks(const std::vector<std::pair<const char*, SelfCheck>>& checks) {
    for (const auto& check : checks) {
        SCOPED_TRACE(check.first);
        BrevaneBool result = 0;
        const HookRun full = UnderHook(kNoFailure, kNoBudget, [&] { result = check.second(); });
        EXPECT_EQ(result, 1);
        for (uint64_t k = 0; k < full.counts.requests; ++k) {
            const HookRun run = UnderHook(k, kNoBudget, [&] { result = check.second(); });
            EXPECT_EQ(result, run.counts.refusedGrowth ? 0 : 1) << "request " << k;
            EXPECT_EQ(run.counts.liveBlocks, run.liveBefore) << "request " << k;
        }
    }
}

TEST(AllocationFailure, SelfChecksOfTheContainersAndTheCleanup) {
    SweepSelfChecks({{"Array", Brevane_TestArray},
                     {"BlobArray", Brevane_TestBlobArray},
                     {"HashTab", Brevane_TestHashTab},
                     {"PriorityQueue", Brevane_TestPriorityQueue},
                     {"SparseMatrix", Brevane_TestSparseMatrix},
                     {"DegenerateRemoval", Brevane_TestDegenerateRemoval},
                     {"NonManifoldFixer", Brevane_TestNonManifoldFixer},
                     {"SplitConnected", Brevane_TestSplitConnected}});
    // The arithmetic checks ask the heap nothing.
    for (SelfCheck check : {Brevane_TestMathBasic, Brevane_TestTrigonometry, Brevane_TestLog,
                            Brevane_TestMatrix4Invert}) {
        BrevaneBool result = 0;
        const HookRun run = UnderHook(0, 0, [&] { result = check(); });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(run.counts.requests, 0u);
    }
}

TEST(AllocationFailure, SelfChecksOfTheHalfEdgeMeshAndSimplification) {
    SweepSelfChecks({{"TriMapBasic", Brevane_TestTriMapBasic},
                     {"TriMapVertexIndex", Brevane_TestTriMapVertexIndex},
                     {"CollapseEdgeBasic", Brevane_TestCollapseEdgeBasic},
                     {"ProgressiveMeshInternalCollapseEdge", Brevane_TestProgressiveMeshInternalCollapseEdge},
                     {"SlidingWindowSimplePatchGenerate", Brevane_TestSlidingWindowSimplePatchGenerate}});
}

// ---- Creation and the level exports ---------------------------------------

// What an object gives: full geometry, then three levels with sources, then
// a lift from the coarsest.
struct ObjectResult {
    std::vector<uint32_t> counts;  // vertexCount, triangleCount, and each level's triangleCount
    std::vector<float> floats;     // positions, normals, uv, uv2, colors
    std::vector<uint32_t> indices; // full detail, then every level's indices and sources
    std::vector<int32_t> tags;     // full detail, every level, then the lifted labels
    bool operator==(const ObjectResult& o) const {
        return counts == o.counts && floats == o.floats && indices == o.indices && tags == o.tags;
    }
};

void Append(std::vector<float>& to, const float* values, size_t count) {
    if (values) to.insert(to.end(), values, values + count);
}

ObjectResult ResultOf(ProgressiveMesh* pm) {
    ObjectResult r;
    MeshDesc g = {};
    Brevane_PMGenerateGeometry(pm, &g);
    const size_t W = g.vertexCount, F = g.triangleCount;
    r.counts = {g.vertexCount, g.triangleCount};
    Append(r.floats, g.positions, 3 * W);
    Append(r.floats, g.normals, 3 * W);
    Append(r.floats, g.uv, 2 * W);
    Append(r.floats, g.uv2, 2 * W);
    Append(r.floats, g.colors, 4 * W);
    r.indices = Values(g.indices, 3 * F);
    r.tags = Values(g.triangleTags, F);
    Brevane_DestroyMeshDesc(&g);
    for (uint32_t target : {static_cast<uint32_t>(F / 2), static_cast<uint32_t>(F / 5), 0u}) {
        MeshDesc level = {};
        uint32_t* source = nullptr;
        Brevane_PMUpdateTrianglesWithSourceInfo(pm, target, &level, &source);
        r.counts.push_back(level.triangleCount);
        const std::vector<uint32_t> i = Values(level.indices, 3 * static_cast<size_t>(level.triangleCount));
        const std::vector<uint32_t> s = Values(source, level.triangleCount);
        const std::vector<int32_t> t = Values(level.triangleTags, level.triangleCount);
        r.indices.insert(r.indices.end(), i.begin(), i.end());
        r.indices.insert(r.indices.end(), s.begin(), s.end());
        r.tags.insert(r.tags.end(), t.begin(), t.end());
        Brevane_Deallocate(level.indices);
        Brevane_Deallocate(level.triangleTags);
        Brevane_Deallocate(source);
    }
    std::vector<int32_t> labels(F, -1);
    Brevane_LiftSegmentationFromLod(pm, labels.empty() ? nullptr : labels.data());
    r.tags.insert(r.tags.end(), labels.begin(), labels.end());
    return r;
}

// Creation in either mode: Brevane_CreateProgressiveMesh, or the options
// export in the quality mode (its weld table and quadric memory are heap
// blocks of their own), also with a stop at 30% of the triangles (a shorter
// run whose trimmed lists give back more room).
enum class Creation { kFaithful, kQuality, kQualityStopped };

ProgressiveMesh* Create(const MeshDesc& desc, Creation creation) {
    const float stopRatio = creation == Creation::kQualityStopped ? 0.3f : 0.0f;
    const BrevaneOptions options = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, stopRatio};
    return creation == Creation::kFaithful ? Brevane_CreateProgressiveMesh(&desc)
                                           : Brevane_CreateProgressiveMeshWithOptions(&desc, &options);
}

TEST(AllocationFailure, CreationAtEveryRequestAndBudget) {
    const char* const names[] = {"", ", quality mode", ", quality mode stopped at 30%"};
    for (Creation creation : {Creation::kFaithful, Creation::kQuality, Creation::kQualityStopped}) {
        for (NamedMesh& named : SweepMeshes()) {
            SCOPED_TRACE(named.name + names[static_cast<int>(creation)]);
            const MeshDesc desc = named.mesh.Desc();
            ProgressiveMesh* pm = nullptr;
            const HookRun full = UnderHook(kNoFailure, kNoBudget, [&] { pm = Create(desc, creation); });
            ASSERT_NE(pm, nullptr);
            const ObjectResult reference = ResultOf(pm);
            Brevane_DestroyProgressiveMesh(pm);
            ASSERT_GT(full.counts.requests, 10u);

            // Null with nothing kept, or (a refusal that has a way round, or
            // none at all) an object that gives the reference.
            auto check = [&](uint64_t k, size_t budget) {
                const HookRun run = UnderHook(k, budget, [&] { pm = Create(desc, creation); });
                if (pm == nullptr) {
                    EXPECT_TRUE(run.counts.refusedGrowth);
                    EXPECT_EQ(run.counts.liveBlocks, run.liveBefore);
                } else {
                    EXPECT_TRUE(ResultOf(pm) == reference);
                }
                Brevane_DestroyProgressiveMesh(pm);
                EXPECT_EQ(AllocationCounts().liveBlocks, run.liveBefore);
            };
            for (uint64_t k = 0; k < full.counts.requests; ++k) {
                SCOPED_TRACE("request " + std::to_string(k));
                check(k, kNoBudget);
            }
            for (size_t budget : Budgets(full.PeakGrowth())) {
                SCOPED_TRACE("budget " + std::to_string(budget));
                check(kNoFailure, budget);
            }
        }
    }
}

// A cancel by the progress callback takes the way out of a refused block:
// null, with every block taken on the way freed, at each of its calls (the
// stage ends and, on the larger torus, the simplification's reports).
int BREVANE_CALL CancelAtCall(void* context, double) {
    int& callsLeft = *static_cast<int*>(context);
    return callsLeft-- == 0 ? 1 : 0;
}

TEST(AllocationFailure, CreationCancelledAtEveryCall) {
    std::vector<NamedMesh> meshes = SweepMeshes();
    meshes.push_back({"torus 120x80", MakeTorus(120, 80, {true, true, true, false, false})});
    for (NamedMesh& named : meshes) {
        SCOPED_TRACE(named.name);
        const MeshDesc desc = named.mesh.Desc();
        int callsLeft = -1;  // never cancels: counts the calls
        BrevaneOptions options = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, CancelAtCall, &callsLeft, 0, 0.0f};
        Brevane_DestroyProgressiveMesh(Brevane_CreateProgressiveMeshWithOptions(&desc, &options));
        const int calls = -1 - callsLeft;
        ASSERT_GE(calls, 5);
        for (int k = 0; k < calls; ++k) {
            callsLeft = k;
            ProgressiveMesh* pm = nullptr;
            const HookRun run =
                UnderHook(kNoFailure, kNoBudget, [&] { pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &options); });
            EXPECT_EQ(pm, nullptr) << "call " << k;
            EXPECT_EQ(run.counts.liveBlocks, run.liveBefore) << "call " << k;
            Brevane_DestroyProgressiveMesh(pm);
        }
    }
}

// One level export: fills the descriptor fields it writes and *source.
using LevelCall = std::function<void(ProgressiveMesh*, MeshDesc&, uint32_t**)>;

TEST(AllocationFailure, LevelExportsAtEveryRequest) {
    const std::vector<std::pair<const char*, LevelCall>> calls = {
        {"PMGenerateGeometry", [](ProgressiveMesh* pm, MeshDesc& out, uint32_t**) { Brevane_PMGenerateGeometry(pm, &out); }},
        {"PMUpdateTriangles",
         [](ProgressiveMesh* pm, MeshDesc& out, uint32_t**) { Brevane_PMUpdateTriangles(pm, 100, &out); }},
        {"PMUpdateTrianglesWithSourceInfo", [](ProgressiveMesh* pm, MeshDesc& out, uint32_t** source) {
             Brevane_PMUpdateTrianglesWithSourceInfo(pm, 100, &out, source);
         }}};
    for (NamedMesh& named : SweepMeshes()) {
        const MeshDesc desc = named.mesh.Desc();
        ProgressiveMesh* fresh = Brevane_CreateProgressiveMesh(&desc);
        ASSERT_NE(fresh, nullptr);
        const ObjectResult reference = ResultOf(fresh);
        Brevane_DestroyProgressiveMesh(fresh);
        {
            // The lift asks the heap nothing, so no refusal can touch it.
            ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
            std::vector<int32_t> labels(reference.counts[1], 0);
            const HookRun lift = UnderHook(0, 0, [&] {
                Brevane_LiftSegmentationFromLod(pm, labels.empty() ? nullptr : labels.data());
            });
            EXPECT_EQ(lift.counts.requests, 0u) << named.name;
            Brevane_DestroyProgressiveMesh(pm);
        }
        for (const auto& call : calls) {
            SCOPED_TRACE(named.name + ", " + call.first);
            // Everything the call hands back on pm with request k refused,
            // as words: the counts, which arrays came (a bit each), then
            // their values; and whether every array was null.
            auto outcome = [&](ProgressiveMesh* pm, uint64_t k, HookRun* run) {
                MeshDesc out = {};
                uint32_t* source = nullptr;
                *run = UnderHook(k, kNoBudget, [&] { call.second(pm, out, &source); });
                const size_t W = out.vertexCount, F = out.triangleCount;
                const void* arrays[8] = {out.positions, out.normals, out.uv,      out.uv2,
                                         out.colors,    out.indices, out.triangleTags, source};
                const size_t words[8] = {3 * W, 3 * W, 2 * W, 2 * W, 4 * W, 3 * F, F, F};
                std::vector<uint32_t> r = {out.vertexCount, out.triangleCount, 0};
                for (int a = 0; a < 8; ++a) {
                    if (!arrays[a]) continue;
                    r[2] |= 1u << a;
                    const size_t at = r.size();
                    r.resize(at + words[a]);
                    if (words[a] > 0) std::memcpy(&r[at], arrays[a], 4 * words[a]);
                }
                Brevane_DestroyMeshDesc(&out);
                Brevane_Deallocate(source);
                return std::make_pair(r, r[2] == 0);
            };
            HookRun run;
            ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&desc);
            const auto expected = outcome(pm, kNoFailure, &run);
            Brevane_DestroyProgressiveMesh(pm);
            ASSERT_GT(run.counts.requests, 0u);
            for (uint64_t k = 0; k < run.counts.requests; ++k) {
                pm = Brevane_CreateProgressiveMesh(&desc);
                // The failure result with nothing kept, or the result itself.
                const auto failed = outcome(pm, k, &run);
                if (failed.first != expected.first) {
                    EXPECT_TRUE(run.counts.refusedGrowth) << "request " << k;
                    EXPECT_EQ(failed.first, (std::vector<uint32_t>{0, 0, 0})) << "request " << k;
                    EXPECT_TRUE(failed.second) << "request " << k;
                    EXPECT_EQ(run.counts.liveBlocks, run.liveBefore) << "request " << k;
                }
                // The object is fit for use: the call again, then everything
                // else, as on a fresh object.
                EXPECT_EQ(outcome(pm, kNoFailure, &run).first, expected.first) << "request " << k;
                EXPECT_TRUE(ResultOf(pm) == reference) << "request " << k;
                Brevane_DestroyProgressiveMesh(pm);
            }
        }
    }
}

// ---- The saved-wedge pool --------------------------------------------------

// A collapse saves the wedges of U's fan that only an undo across a seam
// reads again, so a wedge dropped when the pool cannot grow would show in no
// export at once. The record is refused instead, the pool as it was.
TEST(AllocationFailure, CollapseRecordRefusedWhenThePoolCannotGrow) {
    // Six faces round vertex 0, each with a uv of its own at the centre: six
    // wedges there, four of them saved by the collapse of 0 into 1.
    std::vector<Vec3> positions = {{0, 0, 0}};
    std::vector<uint32_t> indices;
    std::vector<double> uv;
    for (uint32_t k = 0; k < 6; ++k) {
        positions.push_back({std::cos(k * 1.0471975511965976), std::sin(k * 1.0471975511965976), 0});
        indices.insert(indices.end(), {0, k + 1, (k + 1) % 6 + 1});
        uv.insert(uv.end(), {static_cast<double>(k), 0, 1, 1, 1, 1});
    }
    MeshData mesh = {};
    mesh.vertexCount = 7;
    mesh.positions = positions.data();
    mesh.triangleCount = 6;
    mesh.indices = indices.data();
    mesh.uv = uv.data();
    TriMap m;
    InitTriMap(m);
    ASSERT_EQ(BuildTriMap(m, 7, positions.data(), 6, indices.data()), TriMapBuild::kBuilt);
    WedgeTable* wedges = BuildWedgeTable(mesh, m, nullptr);
    ASSERT_NE(wedges, nullptr);
    const int32_t h = FindHalfEdge(m, 0, 1);
    ASSERT_GE(h, 0);
    const std::vector<int32_t> wedgesBefore = Values(wedges->wedgeOf, static_cast<size_t>(m.halfEdgeCount));

    Array<int32_t> pool;
    ASSERT_TRUE(InitArray(pool, 1));  // room for one of the four
    CollapseRecord r;
    bool made = true;
    const HookRun run = UnderHook(0, kNoBudget, [&] { made = MakeCollapseRecord(*wedges, h, pool, r); });
    EXPECT_TRUE(run.counts.refusedGrowth);
    EXPECT_FALSE(made);
    EXPECT_EQ(pool.count, 0);
    // With memory the record saves all four, and the undo puts them back.
    ASSERT_TRUE(MakeCollapseRecord(*wedges, h, pool, r));
    EXPECT_EQ(r.savedWedgeCount, 4u);
    ApplyCollapse(m, *wedges, r);
    UndoCollapse(m, *wedges, r, pool);
    EXPECT_EQ(Values(wedges->wedgeOf, static_cast<size_t>(m.halfEdgeCount)), wedgesBefore);
    FreeArray(pool);
    DestroyWedgeTable(wedges);
    DestroyTriMap(m);
}

}  // namespace

// Fuzz target for the progressive-mesh exports.
//
// Each input starts with a short script (level targets and label patterns;
// bit 3 of its first byte asks for the quality mode, BREVANE_QUALITY through
// Brevane_CreateProgressiveMeshWithOptions), followed by a host mesh
// (fuzz_mesh.h) whose indices are all below its vertex count, as creation
// requires. The target builds the object, reads full detail with Brevane_PMGenerateGeometry, moves between
// levels with Brevane_PMUpdateTriangles[WithSourceInfo], lifts labels with
// Brevane_LiftSegmentationFromLod, and checks what the header promises:
// indices below the vertex count, triangle counts never above full detail,
// sources strictly ascending, no face of any level with a repeated corner,
// tags that match their source faces, the same level for the same count
// however it was reached, on small meshes every level of the object and of
// the other mode's object, the vertex fields of a level's descriptor left
// alone, wedges on input positions, labels carried only from live faces.
// Null positions or indices with non-zero counts make an empty object.
// Everything is freed at the end.
//
// Like the cleanup target, an input may end with a failure mode for the
// allocation hook. Creation then runs first under it: null with no block
// kept, or (when nothing it needed was refused) an object that gives what
// the object built with memory gives. Every level export runs under it too
// before its run with memory: the documented failure result (a count of 0,
// null arrays, the other fields left alone, no block kept) exactly when a
// request was refused, else its level as ever; and the lift, under it, asks
// the heap nothing.
//
// Real fuzzing (clang, libFuzzer, ASan, UBSan):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DBREVANE_LIBFUZZER=ON -DBREVANE_TESTS=OFF -DBREVANE_BENCH=OFF -DBREVANE_TOOLS=OFF
//   cmake --build build/fuzz --target progressive_fuzz
//   mkdir -p /tmp/progressive-corpus
//   build/fuzz/fuzz/progressive_fuzz -max_len=16384 -timeout=20 -jobs=4 -workers=4 -max_total_time=600 /tmp/progressive-corpus fuzz/corpus/progressive
// Replay of the committed corpus (every build; registered with ctest):
//   build/<dir>/fuzz/progressive_replay fuzz/corpus/progressive [more files or folders]
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "brevane.h"
#include "fuzz_mesh.h"

namespace {

using fuzz::DecodedMesh;

struct Step {
    uint8_t kind;
    uint16_t target;
};

struct Level {
    std::vector<uint32_t> sources;
    std::vector<uint32_t> indices;
};

struct Run {
    ProgressiveMesh* pm;
    uint32_t wedges;       // vertex count of Brevane_PMGenerateGeometry
    uint32_t full;         // full-detail triangle count
    std::vector<int32_t> fullTags;  // empty without tags
    bool hasTags;
    uint32_t coarsest;     // triangle count of the coarsest level
    std::map<uint32_t, Level> levels;  // by triangle count
};

// A target drawn from 16 bits: anywhere up to just above full detail, a
// fraction of it, a few triangles, or a boundary value.
uint32_t TargetFrom(uint16_t t, const Run& run) {
    switch (t >> 14) {
        case 0: return (t & 0x3fff) % (run.full + 2);
        case 1: return static_cast<uint32_t>(static_cast<uint64_t>(run.full) * (t & 0xff) / 255);
        case 2: return t & 0x1f;
        default: {
            const uint32_t values[8] = {0u, run.full, run.full + 1, 0xffffffffu,
                                        run.coarsest, run.coarsest + 1, run.coarsest - 1, run.full - 1};
            return values[t & 7];
        }
    }
}

// The same face in both lists, allowing a rotation of its corners.
bool SameTriangle(const uint32_t* a, const uint32_t* b) {
    for (int r = 0; r < 3; ++r)
        if (a[0] == b[r] && a[1] == b[(r + 1) % 3] && a[2] == b[(r + 2) % 3]) return true;
    return false;
}

// No level, full detail or coarser, holds a face with a wedge twice: a
// collapse never brings V beside a copy of itself.
bool NoRepeatedCorner(const uint32_t* t) { return t[0] != t[1] && t[1] != t[2] && t[0] != t[2]; }

// Checks one level's output and remembers it by count; a count seen before
// must come with the same faces.
void CheckLevel(Run& run, uint32_t target, const MeshDesc& out, const uint32_t* source) {
    const uint32_t F = out.triangleCount;
    FUZZ_CHECK(F <= run.full);
    // The coarsest level with at least target triangles, or the coarsest of all.
    FUZZ_CHECK(F >= target || F == run.coarsest || F == run.full);
    if (target >= run.full) FUZZ_CHECK(F == run.full);
    FUZZ_CHECK((out.triangleTags != nullptr) == run.hasTags || F == 0);
    for (uint32_t j = 0; j < F; ++j) {
        FUZZ_CHECK(source[j] < run.full);
        if (j > 0) FUZZ_CHECK(source[j - 1] < source[j]);
        const uint32_t* t = &out.indices[3 * j];
        FUZZ_CHECK(t[0] < run.wedges && t[1] < run.wedges && t[2] < run.wedges);
        FUZZ_CHECK(NoRepeatedCorner(t));
        if (run.hasTags) FUZZ_CHECK(out.triangleTags[j] == run.fullTags[source[j]]);
    }
    Level level;
    level.sources.assign(source, source + F);
    level.indices.assign(out.indices, out.indices + 3 * static_cast<size_t>(F));
    auto seen = run.levels.find(F);
    if (seen == run.levels.end()) {
        run.levels.emplace(F, level);
        return;
    }
    FUZZ_CHECK(seen->second.sources == level.sources);
    for (uint32_t j = 0; j < F; ++j) FUZZ_CHECK(SameTriangle(&seen->second.indices[3 * j], &level.indices[3 * j]));
}

// A descriptor whose vertex and attribute fields hold marks that the level
// exports must leave alone.
MeshDesc MarkedDesc(float* mark) {
    MeshDesc out;
    std::memset(&out, 0, sizeof out);
    out.vertexCount = 0x5eed5eedu;
    out.positions = out.normals = out.uv = out.uv2 = out.colors = mark;
    return out;
}

void CheckMarksKept(const MeshDesc& out, const float* mark) {
    FUZZ_CHECK(out.vertexCount == 0x5eed5eedu && out.positions == mark && out.normals == mark);
    FUZZ_CHECK(out.uv == mark && out.uv2 == mark && out.colors == mark);
}

// The failure mode of the input, or none (kFailureRuns off).
fuzz::FailureMode gMode;

// Which request of a level export the mode refuses: none of them makes more
// than kLevelRequests, so the request number is taken modulo that.
const uint64_t kLevelRequests = 8;

void ArmForLevel() {
    fuzz::FailureMode level = gMode;
    if (level.failAt != kNoFailure) level.failAt %= kLevelRequests;
    fuzz::Arm(level);
}

// A level export under the failure mode: its own blocks, or (exactly when a
// request was refused) the failure result with nothing kept; the run then
// checks the same call with memory.
void UpdateUnderFailures(Run& run, uint32_t target, bool withSources) {
    float mark = 0.0f;
    MeshDesc out = MarkedDesc(&mark);
    uint32_t* source = reinterpret_cast<uint32_t*>(&mark);
    const size_t liveBefore = AllocationCounts().liveBlocks;
    ArmForLevel();
    if (withSources)
        Brevane_PMUpdateTrianglesWithSourceInfo(run.pm, target, &out, &source);
    else
        Brevane_PMUpdateTriangles(run.pm, target, &out);
    const AllocationHookCounts counts = fuzz::Disarm();
    CheckMarksKept(out, &mark);
    FUZZ_CHECK((out.indices == nullptr) == counts.refusedGrowth);
    if (out.indices == nullptr) {
        FUZZ_CHECK(out.triangleCount == 0 && out.triangleTags == nullptr);
        FUZZ_CHECK(!withSources || source == nullptr);
        FUZZ_CHECK(AllocationCounts().liveBlocks == liveBefore);
        return;
    }
    if (withSources) CheckLevel(run, target, out, source);
    Brevane_Deallocate(out.indices);
    Brevane_Deallocate(out.triangleTags);
    if (withSources) Brevane_Deallocate(source);
}

void UpdateWithSources(Run& run, uint32_t target) {
    if (gMode.Active()) UpdateUnderFailures(run, target, true);
    float mark = 0.0f;
    MeshDesc out = MarkedDesc(&mark);
    uint32_t* source = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(run.pm, target, &out, &source);
    CheckMarksKept(out, &mark);
    CheckLevel(run, target, out, source);
    Brevane_Deallocate(out.indices);
    Brevane_Deallocate(out.triangleTags);
    Brevane_Deallocate(source);
}

// Without sources the level must still agree with the one remembered.
void UpdateWithoutSources(Run& run, uint32_t target) {
    if (gMode.Active()) UpdateUnderFailures(run, target, false);
    float mark = 0.0f;
    MeshDesc out = MarkedDesc(&mark);
    Brevane_PMUpdateTriangles(run.pm, target, &out);
    CheckMarksKept(out, &mark);
    FUZZ_CHECK(out.triangleCount <= run.full);
    FUZZ_CHECK(out.triangleCount >= target || out.triangleCount == run.coarsest || out.triangleCount == run.full);
    auto seen = run.levels.find(out.triangleCount);
    for (uint32_t j = 0; j < out.triangleCount; ++j) {
        const uint32_t* t = &out.indices[3 * j];
        FUZZ_CHECK(t[0] < run.wedges && t[1] < run.wedges && t[2] < run.wedges);
        FUZZ_CHECK(NoRepeatedCorner(t));
        if (seen != run.levels.end()) FUZZ_CHECK(SameTriangle(&seen->second.indices[3 * j], t));
    }
    Brevane_Deallocate(out.indices);
    Brevane_Deallocate(out.triangleTags);
}

// Labels the faces of the level reached for target from a pattern, lifts
// them and checks that live faces keep theirs and restored faces take one of
// the live labels (or keep their own entry when they have no neighbour).
void Lift(Run& run, uint32_t target, uint16_t pattern) {
    MeshDesc out;
    std::memset(&out, 0, sizeof out);
    uint32_t* source = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(run.pm, target, &out, &source);
    CheckLevel(run, target, out, source);
    const int32_t kUnset = -0x5eed;
    const uint32_t kinds = 1 + (pattern & 3);
    std::vector<int32_t> labels(run.full, kUnset);
    std::vector<uint8_t> live(run.full, 0);
    for (uint32_t j = 0; j < out.triangleCount; ++j) {
        labels[source[j]] = static_cast<int32_t>(((j * 40503u) >> (pattern >> 12)) % kinds);
        live[source[j]] = 1;
    }
    const std::vector<int32_t> given = labels;
    if (gMode.Active()) ArmForLevel();
    Brevane_LiftSegmentationFromLod(run.pm, labels.empty() ? nullptr : labels.data());
    if (gMode.Active()) FUZZ_CHECK(fuzz::Disarm().requests == 0);
    for (uint32_t f = 0; f < run.full; ++f) {
        if (live[f])
            FUZZ_CHECK(labels[f] == given[f]);
        else
            FUZZ_CHECK(labels[f] == kUnset || (labels[f] >= 0 && static_cast<uint32_t>(labels[f]) < kinds));
    }
    Brevane_Deallocate(out.indices);
    Brevane_Deallocate(out.triangleTags);
    Brevane_Deallocate(source);
}

template <typename T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(T) * a.size()) == 0);
}

// A position as bit patterns, every NaN the same (narrowing may quiet one).
std::array<uint32_t, 3> PositionKey(const float* p) {
    std::array<uint32_t, 3> key;
    for (int a = 0; a < 3; ++a) {
        const float value = std::isnan(p[a]) ? std::numeric_limits<float>::quiet_NaN() : p[a];
        std::memcpy(&key[a], &value, sizeof value);
    }
    return key;
}

const uint32_t kRebuildLimit = 256;

// The runs under the input's failure mode; off, an input's mode is ignored.
constexpr bool kFailureRuns = true;

// Creation in the faithful mode or in the quality mode.
ProgressiveMesh* Create(const MeshDesc& desc, bool quality) {
    const BrevaneOptions options = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, 0.0f};
    return quality ? Brevane_CreateProgressiveMeshWithOptions(&desc, &options) : Brevane_CreateProgressiveMesh(&desc);
}

// Creation with heap requests refused as mode says: null, with no block kept,
// or an object when nothing it needed was refused (or a refused growth of
// the gathered fan had its way round), which the caller compares with the
// one built with memory.
ProgressiveMesh* CreateUnderFailures(const MeshDesc& desc, bool quality, const fuzz::FailureMode& mode) {
    const size_t liveBefore = AllocationCounts().liveBlocks;
    fuzz::Arm(mode);
    ProgressiveMesh* pm = Create(desc, quality);
    const AllocationHookCounts counts = fuzz::Disarm();
    if (pm == nullptr) {
        FUZZ_CHECK(counts.refusedGrowth);
        FUZZ_CHECK(AllocationCounts().liveBlocks == liveBefore);
    }
    return pm;
}

template <typename T>
bool SameBlock(const T* a, const T* b, size_t count) {
    if (count == 0) return true;  // an empty block may come back null or not
    return (a == nullptr) == (b == nullptr) && (a == nullptr || std::memcmp(a, b, sizeof(T) * count) == 0);
}

// Another object of the same input gives the same coarsest level and full
// detail as run's (geometry); it is destroyed here.
void CheckSameObject(ProgressiveMesh* again, const Run& run, const MeshDesc& geometry) {
    MeshDesc coarse;
    std::memset(&coarse, 0, sizeof coarse);
    uint32_t* source = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(again, 0, &coarse, &source);
    const Level& first = run.levels.at(run.coarsest);
    FUZZ_CHECK(coarse.triangleCount == run.coarsest);
    FUZZ_CHECK(SameBlock(source, first.sources.data(), coarse.triangleCount));
    FUZZ_CHECK(SameBlock(coarse.indices, first.indices.data(), 3 * static_cast<size_t>(coarse.triangleCount)));
    MeshDesc full;
    std::memset(&full, 0, sizeof full);
    Brevane_PMGenerateGeometry(again, &full);
    const size_t W = geometry.vertexCount, F = geometry.triangleCount;
    FUZZ_CHECK(full.vertexCount == W && full.triangleCount == F);
    FUZZ_CHECK(SameBlock(full.positions, geometry.positions, 3 * W) && SameBlock(full.normals, geometry.normals, 3 * W));
    FUZZ_CHECK(SameBlock(full.uv, geometry.uv, 2 * W) && SameBlock(full.uv2, geometry.uv2, 2 * W));
    FUZZ_CHECK(SameBlock(full.colors, geometry.colors, 4 * W) && SameBlock(full.indices, geometry.indices, 3 * F));
    FUZZ_CHECK(SameBlock(full.triangleTags, geometry.triangleTags, F));
    Brevane_DestroyMeshDesc(&full);
    Brevane_Deallocate(coarse.indices);
    Brevane_Deallocate(coarse.triangleTags);
    Brevane_Deallocate(source);
    Brevane_DestroyProgressiveMesh(again);
}

// Under the failure mode: full detail, or the documented failure result
// (every field 0 or null, no block kept) exactly when a request was refused.
void GenerateUnderFailures(const Run& run) {
    MeshDesc out;
    std::memset(&out, 0x5e, sizeof out);
    const size_t liveBefore = AllocationCounts().liveBlocks;
    ArmForLevel();
    Brevane_PMGenerateGeometry(run.pm, &out);
    const AllocationHookCounts counts = fuzz::Disarm();
    FUZZ_CHECK((out.positions == nullptr) == counts.refusedGrowth);
    if (out.positions == nullptr) {
        FUZZ_CHECK(out.vertexCount == 0 && out.triangleCount == 0 && out.indices == nullptr);
        FUZZ_CHECK(out.triangleTags == nullptr && out.normals == nullptr && out.uv == nullptr);
        FUZZ_CHECK(out.uv2 == nullptr && out.colors == nullptr);
        FUZZ_CHECK(AllocationCounts().liveBlocks == liveBefore);
        return;
    }
    Brevane_DestroyMeshDesc(&out);
}

// Every level of an object, from full detail to the coarsest, through
// Brevane_PMUpdateTriangles: no face repeats a corner.
void CheckEveryLevel(ProgressiveMesh* pm, uint32_t full) {
    for (uint32_t target = full + 1; target-- > 0;) {
        MeshDesc out;
        std::memset(&out, 0, sizeof out);
        Brevane_PMUpdateTriangles(pm, target, &out);
        for (uint32_t j = 0; j < out.triangleCount; ++j) FUZZ_CHECK(NoRepeatedCorner(&out.indices[3 * j]));
        Brevane_Deallocate(out.indices);
        Brevane_Deallocate(out.triangleTags);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    const uint8_t header = in.U8();
    const bool quality = (header & 8) != 0;
    std::vector<Step> steps(header % 8);
    for (Step& s : steps) {
        s.kind = in.U8();
        s.target = in.U16();
    }
    const DecodedMesh m = fuzz::DecodeMesh(in, /*outOfRange=*/false, /*allowNull=*/true);
    const fuzz::FailureMode mode = fuzz::ReadFailureMode(in);

    // The descriptor is only read, so it points straight at our vectors.
    MeshDesc desc;
    desc.vertexCount = m.vertexCount;
    desc.positions = m.vertexCount && !m.nullPositions ? const_cast<float*>(m.positions.data()) : nullptr;
    desc.triangleCount = m.triangleCount;
    desc.indices = m.triangleCount && !m.nullIndices ? const_cast<uint32_t*>(m.indices.data()) : nullptr;
    desc.triangleTags = m.hasTags ? const_cast<int32_t*>(m.tags.data()) : nullptr;
    desc.normals = m.hasNormals ? const_cast<float*>(m.normals.data()) : nullptr;
    desc.uv = m.hasUv ? const_cast<float*>(m.uv.data()) : nullptr;
    desc.uv2 = m.hasUv2 ? const_cast<float*>(m.uv2.data()) : nullptr;
    desc.colors = m.hasColors ? const_cast<float*>(m.colors.data()) : nullptr;
    const MeshDesc before = desc;
    const DecodedMesh copy = m;

    gMode = kFailureRuns ? mode : fuzz::FailureMode();
    ProgressiveMesh* underFailures = gMode.Active() ? CreateUnderFailures(desc, quality, gMode) : nullptr;

    Run run;
    run.pm = Create(desc, quality);
    FUZZ_CHECK(run.pm != nullptr);
    FUZZ_CHECK(std::memcmp(&before, &desc, sizeof desc) == 0);
    FUZZ_CHECK(SameBytes(copy.positions, m.positions) && SameBytes(copy.indices, m.indices));
    FUZZ_CHECK(SameBytes(copy.tags, m.tags) && SameBytes(copy.normals, m.normals) && SameBytes(copy.uv, m.uv));
    FUZZ_CHECK(SameBytes(copy.uv2, m.uv2) && SameBytes(copy.colors, m.colors));

    // The coarsest level is where creation leaves the object.
    MeshDesc coarse;
    std::memset(&coarse, 0, sizeof coarse);
    uint32_t* coarseSource = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(run.pm, 0, &coarse, &coarseSource);
    run.coarsest = coarse.triangleCount;

    if (gMode.Active()) GenerateUnderFailures(run);
    MeshDesc geometry;
    std::memset(&geometry, 0, sizeof geometry);
    Brevane_PMGenerateGeometry(run.pm, &geometry);
    run.wedges = geometry.vertexCount;
    run.full = geometry.triangleCount;
    run.hasTags = geometry.triangleTags != nullptr;
    FUZZ_CHECK(run.full <= m.triangleCount);
    if (m.nullPositions || m.nullIndices) FUZZ_CHECK(run.full == 0 && run.wedges == 0);
    FUZZ_CHECK(run.coarsest <= run.full);
    FUZZ_CHECK(run.full == 0 || geometry.positions != nullptr);
    if (run.hasTags) run.fullTags.assign(geometry.triangleTags, geometry.triangleTags + run.full);
    // Full detail is every face, in face order; each wedge has its arrays.
    std::vector<uint32_t> all(run.full);
    for (uint32_t f = 0; f < run.full; ++f) all[f] = f;
    CheckLevel(run, run.full, geometry, all.data());
    CheckLevel(run, 0, coarse, coarseSource);
    // No vertex ever moves: every wedge sits on an input position.
    std::set<std::array<uint32_t, 3>> inputPositions;
    for (uint32_t v = 0; v < m.vertexCount; ++v) inputPositions.insert(PositionKey(&m.positions[3 * v]));
    for (uint32_t i = 0; i < run.wedges; ++i)
        FUZZ_CHECK(inputPositions.count(PositionKey(&geometry.positions[3 * i])) == 1);
    // Touch every per-vertex attribute so that a short block shows up.
    const float* perVertex[4] = {geometry.normals, geometry.uv, geometry.uv2, geometry.colors};
    const uint32_t widths[4] = {3, 2, 2, 4};
    volatile float sink = 0.0f;
    for (int a = 0; a < 4; ++a)
        if (perVertex[a])
            for (uint32_t i = 0; i < widths[a] * run.wedges; ++i) sink = perVertex[a][i];
    (void)sink;
    Brevane_Deallocate(coarse.indices);
    Brevane_Deallocate(coarse.triangleTags);
    Brevane_Deallocate(coarseSource);

    for (const Step& s : steps) {
        const uint32_t target = TargetFrom(s.target, run);
        switch (s.kind % 4) {
            case 0:
            case 1: UpdateWithSources(run, target); break;
            case 2: UpdateWithoutSources(run, target); break;
            default: Lift(run, target, static_cast<uint16_t>(s.target * 31u + s.kind)); break;
        }
    }
    // Always end with a lift from the coarsest level.
    Lift(run, 0, static_cast<uint16_t>(header * 257u));
    // The lift leaves full detail: asking for everything moves nothing.
    UpdateWithSources(run, run.full);
    // Small meshes are built a second time: the same input must give the
    // same object (no dependence on addresses or on uninitialised memory).
    if (m.triangleCount <= kRebuildLimit) CheckSameObject(Create(desc, quality), run, geometry);
    // An object that creation under refusals still gave is the same object.
    if (underFailures) CheckSameObject(underFailures, run, geometry);
    // Small meshes: every level, not only those the script visits, in this
    // mode and in the other.
    if (m.triangleCount <= kRebuildLimit) {
        CheckEveryLevel(run.pm, run.full);
        ProgressiveMesh* other = Create(desc, !quality);
        FUZZ_CHECK(other != nullptr);
        CheckEveryLevel(other, m.triangleCount);
        Brevane_DestroyProgressiveMesh(other);
    }

    Brevane_DestroyMeshDesc(&geometry);
    Brevane_DestroyProgressiveMesh(run.pm);
    return 0;
}

// Fuzz target for Brevane_CleanupGeometry.
//
// Each input decodes (fuzz_mesh.h) to a host mesh, including out-of-range
// indices and null arrays with non-zero counts, which the export promises to
// survive. The mesh goes through Brevane_CleanupGeometry in blocks from
// Brevane_Allocate and the result is checked against the header's promises,
// then freed with Brevane_DestroyMeshDesc and Brevane_Deallocate. An input
// may end with a failure mode: the call then first runs with heap requests
// refused, and a failure must leave the descriptor as the host gave it and
// keep no block, before the call runs again with memory. Last, the cleaned
// positions go through Brevane_FitIntoCube with a size and an offset read
// from the input.
//
// Real fuzzing (clang, libFuzzer, ASan, UBSan):
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DBREVANE_LIBFUZZER=ON -DBREVANE_TESTS=OFF -DBREVANE_BENCH=OFF -DBREVANE_TOOLS=OFF
//   cmake --build build/fuzz --target cleanup_fuzz
//   mkdir -p /tmp/cleanup-corpus
//   build/fuzz/fuzz/cleanup_fuzz -max_len=16384 -timeout=20 -jobs=4 -workers=4 -max_total_time=600 /tmp/cleanup-corpus fuzz/corpus/cleanup
// Replay of the committed corpus (every build; registered with ctest):
//   build/<dir>/fuzz/cleanup_replay fuzz/corpus/cleanup [more files or folders]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "brevane.h"
#include "fuzz_mesh.h"

namespace {

using fuzz::DecodedMesh;

template <typename T>
T* CopyToLibraryBlock(const std::vector<T>& values) {
    T* block = static_cast<T*>(Brevane_Allocate(static_cast<uint32_t>(sizeof(T) * (values.size() + 1))));
    if (!values.empty()) std::memcpy(block, values.data(), sizeof(T) * values.size());
    return block;
}

// The per-corner values of output triangle i equal those of input triangle
// source (width values per triangle).
void CheckCarried(const float* out, const std::vector<float>& in, uint32_t width, uint32_t count,
                  const uint32_t* sources) {
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t k = 0; k < width; ++k)
            FUZZ_CHECK(fuzz::SameValue(out[width * i + k], in[width * static_cast<size_t>(sources[i]) + k]));
}

// Welding keeps the first corner's position, never an average: an output
// corner lies within the weld tolerance of its input corner, and a corner with
// a non-finite coordinate (which welds with nothing) keeps it exactly.
void CheckWeldedPosition(const float* out, const float* in) {
    double d2 = 0.0;
    bool finite = true;
    for (int a = 0; a < 3; ++a) {
        finite = finite && std::isfinite(in[a]);
        const double d = static_cast<double>(out[a]) - static_cast<double>(in[a]);
        d2 += d * d;
    }
    if (finite)
        FUZZ_CHECK(d2 < 1e-12 * (1.0 + 1e-9));
    else
        for (int a = 0; a < 3; ++a) FUZZ_CHECK(fuzz::SameValue(out[a], in[a]));
}

// A surviving triangle passes the area (square root of the cross product's
// length against 1e-10), edge (1e-6) and angle (0.001 rad) tests. Recomputed
// here with small margins, since the library has its own square root and
// arccosine; a triangle with a non-finite coordinate fails no comparison.
void CheckNotDegenerate(const float* a, const float* b, const float* c) {
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
        p[0][k] = a[k], p[1][k] = b[k], p[2][k] = c[k];
        if (!std::isfinite(a[k]) || !std::isfinite(b[k]) || !std::isfinite(c[k])) return;
    }
    double e[3][3], len[3];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) e[i][k] = p[(i + 1) % 3][k] - p[i][k];
        len[i] = std::sqrt(e[i][0] * e[i][0] + e[i][1] * e[i][1] + e[i][2] * e[i][2]);
    }
    const double cx = e[0][1] * -e[2][2] - e[0][2] * -e[2][1];
    const double cy = e[0][2] * -e[2][0] - e[0][0] * -e[2][2];
    const double cz = e[0][0] * -e[2][1] - e[0][1] * -e[2][0];
    const double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (!std::isfinite(cross) || !std::isfinite(len[0] + len[1] + len[2])) return;  // overflowing squares
    FUZZ_CHECK(std::sqrt(cross) >= 1e-10 * (1 - 1e-6));
    for (int i = 0; i < 3; ++i) FUZZ_CHECK(len[i] >= 1e-6 * (1 - 1e-9));
    for (int i = 0; i < 3; ++i) {
        // Interior angle at corner i + 1, between edge i reversed and edge i + 1.
        const double* u = e[i];
        const double* v = e[(i + 1) % 3];
        const double dot = -(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / (len[i] * len[(i + 1) % 3]);
        FUZZ_CHECK(std::acos(std::fmax(-1.0, std::fmin(1.0, dot))) >= 0.001 - 1e-6);
    }
}

template <typename T>
bool SameBlock(const T* block, const std::vector<T>& values, size_t count) {
    return count == 0 || std::memcmp(block, values.data(), sizeof(T) * count) == 0;
}

uint32_t* const kUnwritten = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(0x5eed));

// The cleanup with heap requests refused as mode says. A failure sets
// map.sources to null and nothing else: desc keeps the host's blocks and
// values, and no block stays behind. Returns whether the call succeeded,
// map then filled.
bool CleanupUnderFailures(MeshDesc& desc, TriangleSourceMap& map, const DecodedMesh& m,
                          const fuzz::FailureMode& mode) {
    const MeshDesc before = desc;
    map = {kUnwritten, kUnwritten};
    const size_t liveBefore = AllocationCounts().liveBlocks;
    fuzz::Arm(mode);
    Brevane_CleanupGeometry(&desc, &map);
    const AllocationHookCounts counts = fuzz::Disarm();
    if (map.sources != nullptr) {
        // The cleanup has no fallback: it succeeds only when nothing it asked for was refused.
        FUZZ_CHECK(!counts.refusedGrowth);
        if (map.removed == kUnwritten) map.removed = nullptr;
        return true;
    }
    FUZZ_CHECK(counts.refusedGrowth);
    FUZZ_CHECK(map.removed == kUnwritten);
    FUZZ_CHECK(std::memcmp(&desc, &before, sizeof desc) == 0);
    FUZZ_CHECK(counts.liveBlocks == liveBefore);
    const size_t T = m.triangleCount;
    if (desc.positions) FUZZ_CHECK(SameBlock(desc.positions, m.positions, 3 * static_cast<size_t>(m.vertexCount)));
    if (desc.indices) FUZZ_CHECK(SameBlock(desc.indices, m.indices, 3 * T));
    if (desc.triangleTags) FUZZ_CHECK(SameBlock(desc.triangleTags, m.tags, T));
    if (desc.normals) FUZZ_CHECK(SameBlock(desc.normals, m.normals, 9 * T));
    if (desc.uv) FUZZ_CHECK(SameBlock(desc.uv, m.uv, 6 * T));
    if (desc.uv2) FUZZ_CHECK(SameBlock(desc.uv2, m.uv2, 6 * T));
    if (desc.colors) FUZZ_CHECK(SameBlock(desc.colors, m.colors, 12 * T));
    map = {nullptr, nullptr};
    return false;
}

// Brevane_FitIntoCube on V positions: unchanged when V is 0 or the largest
// side of the box (NaN sides never count) is below 1e-6 or above 1e6;
// otherwise, for finite input far from losing its extent to rounding, the
// largest side becomes |size| / 2.
void CheckFit(float* positions, uint32_t V, const float offset[3], float size) {
    Brevane_FitIntoCube(0, nullptr, offset, size);
    if (V == 0) return;
    const std::vector<float> before(positions, positions + 3 * static_cast<size_t>(V));
    Brevane_FitIntoCube(V, positions, offset, size);
    auto largestSide = [&](const float* p, double* magnitude) {
        float lo[3] = {1e32f, 1e32f, 1e32f}, hi[3] = {-1e32f, -1e32f, -1e32f};
        *magnitude = 0.0;
        for (size_t i = 0; i < 3 * static_cast<size_t>(V); ++i) {
            lo[i % 3] = std::fmin(lo[i % 3], p[i]);
            hi[i % 3] = std::fmax(hi[i % 3], p[i]);
            *magnitude = std::fmax(*magnitude, std::fabs(static_cast<double>(p[i])));
        }
        float side = 0.0f;
        for (int a = 0; a < 3; ++a)
            if (hi[a] - lo[a] > side) side = hi[a] - lo[a];
        return side;
    };
    double magnitude = 0.0;
    const float side = largestSide(before.data(), &magnitude);
    if (side < 1e-6f || side > 1e6f) {
        FUZZ_CHECK(std::memcmp(positions, before.data(), sizeof(float) * before.size()) == 0);
        return;
    }
    bool finite = std::isfinite(size);
    for (float c : before) finite = finite && std::isfinite(c);
    for (int a = 0; a < 3; ++a) finite = finite && std::isfinite(offset[a]);
    const double reach = magnitude + std::fabs(offset[0]) + std::fabs(offset[1]) + std::fabs(offset[2]);
    if (!finite || std::fabs(size) > 1e6f || reach > 100.0 * side) return;
    double unused;
    const double after = largestSide(positions, &unused), expected = std::fabs(size) * 0.5;
    FUZZ_CHECK(std::fabs(after - expected) <= 1e-3 * expected + 1e-30);
}

uint64_t EdgeKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

uint32_t Root(std::vector<uint32_t>& parent, uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

// The cleaned mesh is manifold: every directed edge is used once at most (so
// an edge has at most two uses, running opposite ways), no two triangles
// share all three vertices, and the triangles around each vertex form one
// fan, connected through edges at that vertex.
void CheckManifold(const uint32_t* indices, uint32_t T, uint32_t V) {
    std::unordered_map<uint64_t, uint32_t> directed;  // edge -> triangle
    std::unordered_set<uint64_t> seenTriangles;
    for (uint32_t t = 0; t < T; ++t) {
        const uint32_t* c = &indices[3 * t];
        for (int k = 0; k < 3; ++k) FUZZ_CHECK(directed.emplace(EdgeKey(c[k], c[(k + 1) % 3]), t).second);
        uint32_t s[3] = {c[0], c[1], c[2]};
        std::sort(s, s + 3);
        FUZZ_CHECK(seenTriangles.insert((static_cast<uint64_t>(s[0]) * V + s[1]) * V + s[2]).second);
    }
    // Corners 3t+k; the two corners of a vertex on either side of an inner
    // edge are joined.
    std::vector<uint32_t> parent(3 * static_cast<size_t>(T));
    for (uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
    auto cornerOf = [&](uint32_t t, uint32_t v) {
        for (uint32_t k = 0; k < 3; ++k)
            if (indices[3 * t + k] == v) return 3 * t + k;
        std::abort();
    };
    for (uint32_t t = 0; t < T; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = indices[3 * t + k], b = indices[3 * t + (k + 1) % 3];
            auto other = directed.find(EdgeKey(b, a));
            if (other == directed.end()) continue;
            const uint32_t u = other->second;
            parent[Root(parent, cornerOf(t, a))] = Root(parent, cornerOf(u, a));
            parent[Root(parent, cornerOf(t, b))] = Root(parent, cornerOf(u, b));
        }
    std::vector<int64_t> fanOf(V, -1);
    for (uint32_t i = 0; i < 3 * T; ++i) {
        const uint32_t v = indices[i], root = Root(parent, i);
        FUZZ_CHECK(fanOf[v] == -1 || fanOf[v] == root);
        fanOf[v] = root;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    const DecodedMesh m = fuzz::DecodeMesh(in, /*outOfRange=*/true, /*allowNull=*/true);
    const fuzz::FailureMode mode = fuzz::ReadFailureMode(in);
    const float fitSize = fuzz::ReadValue(in);
    const float fitOffset[3] = {fuzz::ReadValue(in), fuzz::ReadValue(in), fuzz::ReadValue(in)};

    // The host's tag block is not freed by the export; it stays ours.
    int32_t* hostTags = m.hasTags ? CopyToLibraryBlock(m.tags) : nullptr;
    MeshDesc desc;
    desc.vertexCount = m.vertexCount;
    desc.positions = m.nullPositions ? nullptr : CopyToLibraryBlock(m.positions);
    desc.triangleCount = m.triangleCount;
    desc.indices = m.nullIndices ? nullptr : CopyToLibraryBlock(m.indices);
    desc.triangleTags = hostTags;
    desc.normals = m.hasNormals ? CopyToLibraryBlock(m.normals) : nullptr;
    desc.uv = m.hasUv ? CopyToLibraryBlock(m.uv) : nullptr;
    desc.uv2 = m.hasUv2 ? CopyToLibraryBlock(m.uv2) : nullptr;
    desc.colors = m.hasColors ? CopyToLibraryBlock(m.colors) : nullptr;
    TriangleSourceMap map = {nullptr, nullptr};

    if (!mode.Active() || !CleanupUnderFailures(desc, map, m, mode)) Brevane_CleanupGeometry(&desc, &map);

    // A mesh with a missing array is taken as empty, every input triangle
    // removed; the map still names them all.
    const bool empty = m.nullPositions || m.nullIndices;
    const uint32_t inputTriangles = m.triangleCount;
    const uint32_t V = desc.vertexCount, T = desc.triangleCount;
    FUZZ_CHECK(T <= inputTriangles);
    FUZZ_CHECK(!empty || (T == 0 && V == 0));
    FUZZ_CHECK(T > 0 || V == 0);
    FUZZ_CHECK(map.sources != nullptr);
    FUZZ_CHECK(map.removed == (T < inputTriangles ? map.sources + T : nullptr));
    // Welding and splitting never reorder triangles: without removals the
    // sources are the identity.
    if (empty)
        for (uint32_t i = 0; i < inputTriangles; ++i) FUZZ_CHECK(map.sources[i] == i);
    if (T == inputTriangles)
        for (uint32_t i = 0; i < T; ++i) FUZZ_CHECK(map.sources[i] == i);

    // sources is a permutation of the input triangles.
    std::vector<uint8_t> seen(inputTriangles, 0);
    for (uint32_t i = 0; i < inputTriangles; ++i) {
        FUZZ_CHECK(map.sources[i] < inputTriangles);
        FUZZ_CHECK(!seen[map.sources[i]]);
        seen[map.sources[i]] = 1;
    }

    // Surviving triangles: in range before and after, three distinct
    // corners, and every output vertex used.
    std::vector<uint8_t> used(V, 0);
    for (uint32_t i = 0; i < T; ++i) {
        const uint32_t* src = &m.indices[3 * static_cast<size_t>(map.sources[i])];
        FUZZ_CHECK(src[0] < m.vertexCount && src[1] < m.vertexCount && src[2] < m.vertexCount);
        FUZZ_CHECK(src[0] != src[1] && src[1] != src[2] && src[0] != src[2]);
        const uint32_t* t = &desc.indices[3 * i];
        FUZZ_CHECK(t[0] < V && t[1] < V && t[2] < V);
        FUZZ_CHECK(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
        used[t[0]] = used[t[1]] = used[t[2]] = 1;
        for (int k = 0; k < 3; ++k) CheckWeldedPosition(&desc.positions[3 * t[k]], &m.positions[3 * src[k]]);
        CheckNotDegenerate(&desc.positions[3 * t[0]], &desc.positions[3 * t[1]], &desc.positions[3 * t[2]]);
    }
    FUZZ_CHECK(std::find(used.begin(), used.end(), 0) == used.end());
    CheckManifold(desc.indices, T, V);

    // Tags and attributes follow their source triangles; absent ones stay absent.
    FUZZ_CHECK(desc.triangleTags != nullptr || T == 0);
    FUZZ_CHECK(desc.triangleTags != hostTags || hostTags == nullptr);
    for (uint32_t i = 0; i < T; ++i) FUZZ_CHECK(desc.triangleTags[i] == (m.hasTags ? m.tags[map.sources[i]] : 0));
    FUZZ_CHECK((desc.normals != nullptr) == m.hasNormals);
    FUZZ_CHECK((desc.uv != nullptr) == m.hasUv);
    FUZZ_CHECK((desc.uv2 != nullptr) == m.hasUv2);
    FUZZ_CHECK((desc.colors != nullptr) == m.hasColors);
    if (desc.normals) CheckCarried(desc.normals, m.normals, 9, T, map.sources);
    if (desc.uv) CheckCarried(desc.uv, m.uv, 6, T, map.sources);
    if (desc.uv2) CheckCarried(desc.uv2, m.uv2, 6, T, map.sources);
    if (desc.colors) CheckCarried(desc.colors, m.colors, 12, T, map.sources);

    CheckFit(desc.positions, V, fitOffset, fitSize);

    Brevane_DestroyMeshDesc(&desc);
    Brevane_Deallocate(map.sources);
    Brevane_Deallocate(hostTags);
    return 0;
}

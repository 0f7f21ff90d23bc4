// Fuzz target for Brevane_CleanupGeometry.
//
// Each input decodes (fuzz_mesh.h) to a host mesh, including out-of-range
// indices and null arrays with non-zero counts, which the export promises to
// survive. The mesh goes through Brevane_CleanupGeometry in blocks from
// Brevane_Allocate and the result is checked against the header's promises,
// then freed with Brevane_DestroyMeshDesc and Brevane_Deallocate.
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

    Brevane_CleanupGeometry(&desc, &map);

    // A mesh with a missing array is taken as empty: no input triangle at all.
    const bool empty = m.nullPositions || m.nullIndices;
    const uint32_t inputTriangles = empty ? 0 : m.triangleCount;
    const uint32_t V = desc.vertexCount, T = desc.triangleCount;
    FUZZ_CHECK(T <= inputTriangles);
    FUZZ_CHECK(T > 0 || V == 0);
    FUZZ_CHECK(map.sources != nullptr || inputTriangles == 0);
    FUZZ_CHECK(map.removed == (T < inputTriangles ? map.sources + T : nullptr));
    // Welding and splitting never reorder triangles: without removals the
    // sources are the identity.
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
    FUZZ_CHECK((desc.normals != nullptr) == m.hasNormals || T == 0);
    FUZZ_CHECK((desc.uv != nullptr) == m.hasUv || T == 0);
    FUZZ_CHECK((desc.uv2 != nullptr) == m.hasUv2 || T == 0);
    FUZZ_CHECK((desc.colors != nullptr) == m.hasColors || T == 0);
    if (desc.normals) CheckCarried(desc.normals, m.normals, 9, T, map.sources);
    if (desc.uv) CheckCarried(desc.uv, m.uv, 6, T, map.sources);
    if (desc.uv2) CheckCarried(desc.uv2, m.uv2, 6, T, map.sources);
    if (desc.colors) CheckCarried(desc.colors, m.colors, 12, T, map.sources);

    Brevane_DestroyMeshDesc(&desc);
    Brevane_Deallocate(map.sources);
    Brevane_Deallocate(hostTags);
    return 0;
}

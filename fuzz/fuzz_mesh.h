// Turns fuzzer bytes into a host mesh: a triangle soup read from the bytes, or
// a generated grid, cylinder or torus (so that simplification has real
// surfaces to work on), followed by a list of edits that move vertices, rewire
// corners, duplicate or flip triangles and overwrite attribute values.
// Coordinates come mostly from a small lattice (exact and near duplicates for
// the weld) and otherwise from raw bit patterns and a table of special values
// (NaN, infinities, huge, tiny and denormal numbers). Past the end of the
// input every read yields zero, so any byte string decodes to some mesh.
// After the mesh a target may read a failure mode for the allocation hook
// (tests/support/allocation_hook.h), which the fuzz programs link: the k-th
// heap request of a call, or every request past a byte budget, is refused.
#ifndef BREVANE_FUZZ_MESH_H
#define BREVANE_FUZZ_MESH_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "support/allocation_hook.h"

namespace fuzz {

// Bounds that keep one run short even under the sanitizers.
const uint32_t kMaxSoupVertices = 512;
const uint32_t kMaxSoupTriangles = 1024;
// Up to 64 x 64 quads, 8192 triangles: past 2048 faces a level's faces are
// sorted in more than one radix pass.
const uint32_t kMaxGridSide = 64;
const uint32_t kMaxEdits = 255;

struct ByteReader {
    const uint8_t* data;
    size_t size;
    size_t pos;

    ByteReader(const uint8_t* d, size_t n) : data(d), size(n), pos(0) {}
    bool AtEnd() const { return pos >= size; }
    uint8_t U8() { return pos < size ? data[pos++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | (static_cast<uint32_t>(U16()) << 16); }
};

inline float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline float SpecialValue(unsigned which) {
    static const uint32_t kBits[32] = {
        0x7fc00000u,  // quiet NaN
        0xffc00000u,  // negative quiet NaN
        0x7f800001u,  // signalling NaN
        0x7f800000u,  // +inf
        0xff800000u,  // -inf
        0x7f7fffffu,  // FLT_MAX
        0xff7fffffu,  // -FLT_MAX
        0x00000001u,  // smallest denormal
        0x80000001u,  // negative denormal
        0x00800000u,  // FLT_MIN
        0x80000000u,  // -0
        0x00000000u,  // +0
    };
    static const float kValues[20] = {1e30f, -1e30f, 1e20f, -1e20f, 1e15f, 1e10f, 1e7f, 16777217.0f, 65504.0f,
                                      1e-7f, 5e-7f, 1e-6f, 2e-6f, 1e-10f, 1e-20f, 1e-30f, 1e38f, -1.0f, 2.0f,
                                      0.5f};
    which %= 32;
    return which < 12 ? FloatFromBits(kBits[which]) : kValues[which - 12];
}

// One coordinate or attribute value.
inline float ReadValue(ByteReader& in) {
    const uint8_t k = in.U8();
    if (k < 96) return static_cast<float>(k % 32) * 0.125f;             // lattice: exact duplicates
    if (k < 128) return static_cast<float>(k % 32) * 0.125f + 4e-7f;    // within the weld tolerance
    if (k < 144) return static_cast<float>(k % 16) * 0.125f + 3e-6f;    // just outside it
    if (k < 224) return FloatFromBits(in.U32());                        // any bit pattern
    return SpecialValue(k - 224);
}

// One vertex index: mostly below vertexCount; with outOfRange, sometimes at
// or above it (including values near 2^31 and 2^32).
inline uint32_t ReadIndex(ByteReader& in, uint32_t vertexCount, bool outOfRange) {
    const uint16_t x = in.U16();
    if (outOfRange && x >= 0xfff0) {
        switch (x & 7) {
            case 0: return vertexCount;
            case 1: return vertexCount + 1;
            case 2: return 0xffffffffu;
            case 3: return 0xfffffffeu;
            case 4: return 0x80000000u;
            case 5: return 0x7fffffffu;
            case 6: return vertexCount + in.U8();
            default: return in.U32();
        }
    }
    return vertexCount > 0 ? x % vertexCount : 0;
}

// A mesh decoded from fuzzer bytes: every attribute array is sized, and the
// flags say which are passed to the library.
struct DecodedMesh {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    std::vector<float> positions;  // 3 per vertex
    std::vector<uint32_t> indices;
    std::vector<int32_t> tags;
    std::vector<float> normals, uv, uv2, colors;  // per corner
    bool hasTags = false, hasNormals = false, hasUv = false, hasUv2 = false, hasColors = false;
    // Passed as null with a non-zero count (only where the contract allows it).
    bool nullPositions = false, nullIndices = false;
};

// Per-corner attributes derived from a corner's vertex and lattice cell, so
// that neighbouring triangles mostly agree and differ along seams.
inline void SetCornerAttributes(DecodedMesh& m, uint32_t t, uint32_t corner, float u, float v) {
    const float* p = &m.positions[3 * m.indices[3 * t + corner]];
    float* n = &m.normals[9 * t + 3 * corner];
    const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    for (int a = 0; a < 3; ++a) n[a] = len > 0 ? p[a] / len : (a == 2 ? 1.0f : 0.0f);
    m.uv[6 * t + 2 * corner] = u;
    m.uv[6 * t + 2 * corner + 1] = v;
    m.uv2[6 * t + 2 * corner] = p[1];
    m.uv2[6 * t + 2 * corner + 1] = p[2];
    float* c = &m.colors[12 * t + 4 * corner];
    c[0] = u;
    c[1] = v;
    c[2] = p[0] * 0.5f;
    c[3] = 1.0f;
}

inline void SizeAttributes(DecodedMesh& m) {
    m.indices.assign(3 * static_cast<size_t>(m.triangleCount), 0);
    m.tags.assign(m.triangleCount, 0);
    m.normals.assign(9 * static_cast<size_t>(m.triangleCount), 0.0f);
    m.uv.assign(6 * static_cast<size_t>(m.triangleCount), 0.0f);
    m.uv2.assign(6 * static_cast<size_t>(m.triangleCount), 0.0f);
    m.colors.assign(12 * static_cast<size_t>(m.triangleCount), 0.0f);
}

inline void DecodeSoup(ByteReader& in, DecodedMesh& m, bool outOfRange) {
    m.vertexCount = in.U16() % (kMaxSoupVertices + 1);
    m.triangleCount = in.U16() % (kMaxSoupTriangles + 1);
    // Without vertices no index is in range: only the cleanup takes that.
    if (m.vertexCount == 0 && !outOfRange) m.triangleCount = 0;
    m.positions.resize(3 * static_cast<size_t>(m.vertexCount));
    for (float& c : m.positions) c = ReadValue(in);
    SizeAttributes(m);
    for (uint32_t& i : m.indices) i = ReadIndex(in, m.vertexCount, outOfRange);
    for (uint32_t t = 0; t < m.triangleCount; ++t)
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t v = m.indices[3 * t + k];
            if (v < m.vertexCount)
                SetCornerAttributes(m, t, k, m.positions[3 * v], m.positions[3 * v + 1]);
        }
}

// An open grid, a cylinder (wrapped in u) or a torus (wrapped in u and v),
// with each quad split along a diagonal chosen from a byte pattern. Texture
// coordinates run 0..1 across the unwrapped lattice, so wrapping makes seams.
inline void DecodeGrid(ByteReader& in, DecodedMesh& m, unsigned kind) {
    const bool wrapU = kind >= 2, wrapV = kind >= 3;
    const uint32_t w = (wrapU ? 3 : 1) + in.U8() % (kMaxGridSide - (wrapU ? 2 : 0));  // quads across
    const uint32_t h = (wrapV ? 3 : 1) + in.U8() % (kMaxGridSide - (wrapV ? 2 : 0));
    const uint8_t diagonals = in.U8();
    const uint32_t cols = wrapU ? w : w + 1, rows = wrapV ? h : h + 1;
    m.vertexCount = cols * rows;
    m.triangleCount = 2 * w * h;
    m.positions.resize(3 * static_cast<size_t>(m.vertexCount));
    const double kTwoPi = 6.283185307179586;
    for (uint32_t j = 0; j < rows; ++j)
        for (uint32_t i = 0; i < cols; ++i) {
            float* p = &m.positions[3 * (j * cols + i)];
            const double a = kTwoPi * i / w, b = kTwoPi * j / h;
            if (kind == 1) {
                p[0] = 0.125f * i, p[1] = 0.125f * j, p[2] = 0.0f;
            } else if (kind == 2) {
                p[0] = static_cast<float>(std::cos(a)), p[1] = static_cast<float>(std::sin(a)), p[2] = 0.25f * j;
            } else {
                const double r = 1.0 + 0.4 * std::cos(b);
                p[0] = static_cast<float>(r * std::cos(a)), p[1] = static_cast<float>(r * std::sin(a));
                p[2] = static_cast<float>(0.4 * std::sin(b));
            }
        }
    SizeAttributes(m);
    uint32_t t = 0;
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            const uint32_t i1 = wrapU ? (i + 1) % w : i + 1, j1 = wrapV ? (j + 1) % h : j + 1;
            const uint32_t v00 = j * cols + i, v10 = j * cols + i1, v01 = j1 * cols + i, v11 = j1 * cols + i1;
            const float u0 = static_cast<float>(i) / w, u1 = static_cast<float>(i + 1) / w;
            const float s0 = static_cast<float>(j) / h, s1 = static_cast<float>(j + 1) / h;
            const bool flip = (diagonals & 1) ? (((i * 7 + j * 13) >> (diagonals >> 5)) & 1) != 0 : false;
            const uint32_t tri[2][3] = {{v00, v10, flip ? v01 : v11}, {flip ? v10 : v00, v11, v01}};
            const float tu[2][3] = {{u0, u1, flip ? u0 : u1}, {flip ? u1 : u0, u1, u0}};
            const float tv[2][3] = {{s0, s0, s1}, {s0, s1, s1}};
            for (int k = 0; k < 2; ++k, ++t)
                for (uint32_t c = 0; c < 3; ++c) {
                    m.indices[3 * t + c] = tri[k][c];
                    SetCornerAttributes(m, t, c, tu[k][c], tv[k][c]);
                }
        }
}

inline void ApplyEdits(ByteReader& in, DecodedMesh& m, bool outOfRange) {
    const uint32_t V = m.vertexCount, T = m.triangleCount;
    const uint32_t count = in.U8() % (kMaxEdits + 1);
    for (uint32_t e = 0; e < count && !in.AtEnd(); ++e) {
        const uint8_t op = in.U8();
        switch (op % 6) {
            case 0:  // move one coordinate of a vertex
                if (V) {
                    const uint32_t v = in.U16() % V;
                    m.positions[3 * v + in.U8() % 3] = ReadValue(in);
                }
                break;
            case 1:  // rewire one corner
                if (T) {
                    const uint32_t t = in.U16() % T;
                    m.indices[3 * t + in.U8() % 3] = ReadIndex(in, V, outOfRange);
                }
                break;
            case 2:  // duplicate a triangle over another one
                if (T) {
                    const uint32_t a = in.U16() % T, b = in.U16() % T;
                    std::memcpy(&m.indices[3 * b], &m.indices[3 * a], 3 * sizeof(uint32_t));
                    std::memcpy(&m.normals[9 * b], &m.normals[9 * a], 9 * sizeof(float));
                    std::memcpy(&m.uv[6 * b], &m.uv[6 * a], 6 * sizeof(float));
                    std::memcpy(&m.uv2[6 * b], &m.uv2[6 * a], 6 * sizeof(float));
                    std::memcpy(&m.colors[12 * b], &m.colors[12 * a], 12 * sizeof(float));
                    // Sometimes reversed: two opposite faces on the same corners.
                    if (op & 0x80) std::swap(m.indices[3 * b + 1], m.indices[3 * b + 2]);
                }
                break;
            case 3:  // flip a triangle, corner attributes with it
                if (T) {
                    const uint32_t t = in.U16() % T;
                    std::swap(m.indices[3 * t + 1], m.indices[3 * t + 2]);
                    for (int a = 0; a < 3; ++a) std::swap(m.normals[9 * t + 3 + a], m.normals[9 * t + 6 + a]);
                    for (int a = 0; a < 2; ++a) std::swap(m.uv[6 * t + 2 + a], m.uv[6 * t + 4 + a]);
                }
                break;
            case 4:  // overwrite one attribute value
                if (T) {
                    const uint32_t t = in.U16() % T;
                    const uint8_t which = in.U8();
                    const float value = ReadValue(in);
                    switch (which % 4) {
                        case 0: m.normals[9 * t + which / 4 % 9] = value; break;
                        case 1: m.uv[6 * t + which / 4 % 6] = value; break;
                        case 2: m.uv2[6 * t + which / 4 % 6] = value; break;
                        default: m.colors[12 * t + which / 4 % 12] = value; break;
                    }
                }
                break;
            default:  // put a vertex on (or next to) another one
                if (V) {
                    const uint32_t a = in.U16() % V, b = in.U16() % V;
                    static const float kOffsets[4] = {0.0f, 1e-7f, 5e-7f, 2e-6f};
                    for (int c = 0; c < 3; ++c) m.positions[3 * a + c] = m.positions[3 * b + c];
                    m.positions[3 * a] += kOffsets[op >> 6];
                }
                break;
        }
    }
}

// flags: bits 0-4 tags, normals, uv, uv2, colours present; bits 5-7 with
// allowNull: 6 gives null positions, 7 null indices (counts kept).
inline DecodedMesh DecodeMesh(ByteReader& in, bool outOfRange, bool allowNull) {
    DecodedMesh m;
    const uint8_t flags = in.U8();
    const uint8_t shape = in.U8();
    if (shape % 4 == 0)
        DecodeSoup(in, m, outOfRange);
    else
        DecodeGrid(in, m, shape % 4);
    ApplyEdits(in, m, outOfRange);
    const uint8_t tagPattern = in.U8();
    for (uint32_t t = 0; t < m.triangleCount; ++t)
        m.tags[t] = static_cast<int32_t>(((t * 2654435761u) >> (tagPattern & 31)) % (1u + (tagPattern >> 5))) -
                    (tagPattern & 0x80 ? 0x7fffffff : 0);
    m.hasTags = flags & 1;
    m.hasNormals = flags & 2;
    m.hasUv = flags & 4;
    m.hasUv2 = flags & 8;
    m.hasColors = flags & 16;
    if (allowNull) {
        m.nullPositions = (flags >> 5) == 6 && m.vertexCount > 0;
        m.nullIndices = (flags >> 5) == 7 && m.triangleCount > 0;
    }
    return m;
}

// Which heap requests of one call the hook refuses: none (a mode byte of 0,
// as past the end of the input), the request numbered by the next two bytes
// (1 to 127), or every request past a budget of the next four bytes modulo
// 4 MiB, counted from what is live when the call starts (128 to 255).
struct FailureMode {
    uint64_t failAt = kNoFailure;
    size_t budget = kNoBudget;
    bool Active() const { return failAt != kNoFailure || budget != kNoBudget; }
};

inline FailureMode ReadFailureMode(ByteReader& in) {
    FailureMode mode;
    const uint8_t kind = in.U8();
    if (kind >= 128)
        mode.budget = in.U32() % (4u << 20);
    else if (kind > 0)
        mode.failAt = in.U16();
    return mode;
}

// Arms the hook for one call.
inline void Arm(const FailureMode& mode) {
    ResetAllocationHook();
    FailAllocationAt(mode.failAt);
    if (mode.budget != kNoBudget) SetAllocationBudget(AllocationCounts().liveBytes + mode.budget);
}

// Disarms it and tells what the call did with the heap.
inline AllocationHookCounts Disarm() {
    const AllocationHookCounts counts = AllocationCounts();
    ResetAllocationHook();
    return counts;
}

inline bool SameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A failed promise of the library: reported like a crash.
#define FUZZ_CHECK(cond)                                                               \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

}  // namespace fuzz

#endif

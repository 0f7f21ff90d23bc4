// Small meshes for the tool's tests and comparisons that survive vertex
// renumbering (formats may reorder or re-share vertices, never triangles).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mesh.h"

// A 2 x 1 strip of quads (4 triangles) whose middle column is split by a uv
// seam: the two vertices at x = 1 appear twice, with u = 1 and u = 0. Every
// vertex has a normal, two uv sets and a colour; the left quad has tag 4, the
// right tag 9.
inline Mesh MakeSeamStrip() {
    Mesh m;
    // Vertices: bottom row 0..3 (x = 0, 1, 1', 2), top row 4..7.
    const float px[4] = {0, 1, 1, 2}, pu[4] = {0, 1, 0, 1};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i) {
            m.positions.insert(m.positions.end(), {px[i], float(row), 0.25f * px[i]});
            m.normals.insert(m.normals.end(), {0.0f, -0.6f, 0.8f});
            m.uv.insert(m.uv.end(), {pu[i], float(row)});
            m.uv2.insert(m.uv2.end(), {0.125f * i, 0.5f + 0.25f * row});
            m.colors.insert(m.colors.end(), {0.25f * i, 0.5f * row, 0.75f, 0.5f + 0.125f * i});
        }
    m.indices = {0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6};
    m.tags = {4, 4, 9, 9};
    m.hasTags = true;
    return m;
}

// A 4 x 4 RGBA checker as a PNG file.
inline std::string CheckerPng() {
    static const char bytes[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04"
        "\x08\x06\x00\x00\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x1b\x49\x44\x41\x54\x78\x9c\x63\xd0\xd0\x38\xf1"
        "\xff\x4e\x85\xc6\x7f\x18\xcd\x80\xcc\x01\xd1\x0c\x04\x55\x00\x00\xce\xa8\x24\x91\xaa\xed\xce\xd6"
        "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    return std::string(bytes, sizeof bytes - 1);
}

// An n x n grid of quads on a gentle bump, with normals and uv, and two
// materials (tags 0 and 1, the left and right halves): "paint" with the
// checker texture and metal-roughness factors, and "glass", blended, double
// sided and emissive.
inline Mesh MakeTexturedGrid(uint32_t n) {
    Mesh m;
    for (uint32_t j = 0; j <= n; ++j)
        for (uint32_t i = 0; i <= n; ++i) {
            float x = float(i) / n, y = float(j) / n;
            m.positions.insert(m.positions.end(), {x, y, 0.2f * x * (1 - x) * y * (1 - y)});
            m.normals.insert(m.normals.end(), {0.0f, 0.0f, 1.0f});
            m.uv.insert(m.uv.end(), {x, y});
        }
    for (uint32_t j = 0; j < n; ++j)
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
            int32_t tag = i < n / 2 ? 0 : 1;
            m.tags.insert(m.tags.end(), {tag, tag});
        }
    m.hasTags = true;
    m.images.push_back({CheckerPng(), "image/png"});
    Material paint;
    paint.name = "paint";
    const float paintColor[4] = {0.8f, 0.2f, 0.1f, 1.0f};
    std::copy(paintColor, paintColor + 4, paint.baseColor);
    paint.metallic = 0.25f;
    paint.roughness = 0.75f;
    paint.baseColorTexture.image = 0;
    Material glass;
    glass.name = "glass";
    const float glassColor[4] = {0.1f, 0.3f, 0.9f, 0.5f};
    std::copy(glassColor, glassColor + 4, glass.baseColor);
    glass.alphaMode = "BLEND";
    glass.doubleSided = true;
    glass.emissive[0] = 0.1f, glass.emissive[1] = 0.2f, glass.emissive[2] = 0.3f;
    m.materials = {paint, glass};
    return m;
}

// What a format keeps.
struct Carried {
    bool normals, uv, uv2, colors, alpha, tags;
};

// Compares corner by corner: every triangle, in order, with the values of its
// three corners' vertices, within `tolerance`.
inline void ExpectSameCorners(const Mesh& expected, const Mesh& actual, Carried carried, float tolerance) {
    ASSERT_EQ(expected.TriangleCount(), actual.TriangleCount());
    auto near = [&](const std::vector<float>& a, uint32_t va, const std::vector<float>& b, uint32_t vb,
                    unsigned width, unsigned compare, const char* what, uint32_t t) {
        ASSERT_FALSE(b.empty()) << what << " missing";
        for (unsigned k = 0; k < compare; ++k)
            ASSERT_NEAR(a[va * width + k], b[vb * width + k], tolerance) << what << " of triangle " << t;
    };
    for (uint32_t t = 0; t < expected.TriangleCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
            uint32_t e = expected.indices[3 * t + k], a = actual.indices[3 * t + k];
            near(expected.positions, e, actual.positions, a, 3, 3, "position", t);
            if (carried.normals) near(expected.normals, e, actual.normals, a, 3, 3, "normal", t);
            if (carried.uv) near(expected.uv, e, actual.uv, a, 2, 2, "uv", t);
            if (carried.uv2) near(expected.uv2, e, actual.uv2, a, 2, 2, "uv2", t);
            if (carried.colors) near(expected.colors, e, actual.colors, a, 4, carried.alpha ? 4 : 3, "colour", t);
        }
        if (carried.tags) {
            ASSERT_EQ(expected.tags[t], actual.tags[t]) << "tag of triangle " << t;
        }
    }
    EXPECT_EQ(actual.hasTags, carried.tags);
    EXPECT_EQ(!actual.normals.empty(), carried.normals);
    EXPECT_EQ(!actual.uv.empty(), carried.uv);
    EXPECT_EQ(!actual.uv2.empty(), carried.uv2);
    EXPECT_EQ(!actual.colors.empty(), carried.colors);
}

// Rotates each triangle of `actual` (keeping its cyclic order) so that its
// first corner sits where the expected triangle's first corner is.
inline void AlignRotations(const Mesh& expected, Mesh& actual) {
    for (uint32_t t = 0; t < actual.TriangleCount() && t < expected.TriangleCount(); ++t) {
        const float* want = &expected.positions[3 * expected.indices[3 * t]];
        for (int turn = 0; turn < 3; ++turn) {
            const float* have = &actual.positions[3 * actual.indices[3 * t]];
            if (have[0] == want[0] && have[1] == want[1] && have[2] == want[2]) break;
            uint32_t* tri = &actual.indices[3 * t];
            uint32_t first = tri[0];
            tri[0] = tri[1];
            tri[1] = tri[2];
            tri[2] = first;
        }
    }
}

// The folders MakeTempFolder made; removed with everything in them when the
// test program ends.
struct TempFolders {
    std::vector<std::string> made;
    ~TempFolders() {
        std::error_code ignored;
        for (const std::string& folder : made) std::filesystem::remove_all(folder, ignored);
    }
};

inline TempFolders& MadeTempFolders() {
    static TempFolders folders;
    return folders;
}

// A fresh empty folder under /tmp, removed at the end of the program.
inline std::string MakeTempFolder() {
    char pattern[] = "/tmp/brevane_tool_XXXXXX";
    const char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    if (made == nullptr) return "/tmp";
    MadeTempFolders().made.push_back(made);
    return made;
}

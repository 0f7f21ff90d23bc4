// The meshes whose outputs are frozen by digests (tests/api/output_digests_test.cpp):
// the shared meshes and generated meshes with uv seams, tags, hard normals,
// colour borders, boundaries and split vertices. Other tests that must hold
// on every mesh the digests cover walk the same list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/meshes.h"

// A grid with a boundary, uv with a slit of seam edges from its middle to
// the border, and two tags meeting along a row.
inline TestMesh SlitGridWithTags(uint32_t n) {
    TestMesh m = MakeGrid(n);
    for (uint32_t t = 0; t < m.TriangleCount(); ++t) {
        const uint32_t row = t / (2 * n);
        m.tags.push_back(row < n / 3 ? 4 : 9);
        for (uint32_t k = 0; k < 3; ++k) {
            const Vec3& v = m.positions[m.indices[3 * t + k]];
            const float p[2] = {static_cast<float>(v.x), static_cast<float>(v.y)};
            const bool slit = row == n / 2 && p[1] * n == static_cast<float>(n / 2) && p[0] > 0.5f;
            m.uv.insert(m.uv.end(), {p[0] + (slit ? 1.0f : 0.0f), p[1]});
        }
    }
    return m;
}

struct DigestCase {
    std::string name;
    TestMesh mesh;
};

inline std::vector<DigestCase> DigestCases() {
    std::vector<DigestCase> cases;
    for (const char* file : {"cow.off", "fandisk.off", "holes.off", "bunny00.off"}) {
        DigestCase c{file, TestMesh()};
        EXPECT_TRUE(ReadOff(MeshPath(file), c.mesh)) << file;
        cases.push_back(std::move(c));
    }
    const TorusOptions seams = SeamAndTagTorus(), all = EveryAttributeTorus(), soup = SoupTorus();
    cases.push_back({"torus, uv seam and tags", MakeTorus(24, 16, seams)});
    cases.push_back({"torus, every attribute", MakeTorus(20, 16, all)});
    AddUv2(cases.back().mesh);
    cases.push_back({"torus as a soup", MakeTorus(12, 8, soup)});
    cases.push_back({"roof, hard normals and colour border", MakeRoof(12)});
    cases.push_back({"grid, uv slit and tags", SlitGridWithTags(12)});
    cases.push_back({"pinched torus", MakePinchedTorus(24, 12)});
    cases.push_back({"pinched torus from a soup", MakePinchedTorus(20, 10, true)});
    cases.push_back({"double cone", MakeDoubleCone(12, 6)});
    cases.push_back({"bow-tie", MakeBowtie(6)});
    return cases;
}

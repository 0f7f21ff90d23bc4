/*
 * Checks the split of a triangle list into components joined by shared edges. Split wraps the
 * library call and copies its arrays into vectors; the results are compared with hand-written
 * labels and then with an independent union-find. Labels must match exactly, so their numbering by
 * lowest triangle is tested along with the grouping.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "brevane.h"
#include "cleanup/split_connected.h"
#include "cleanup_fixtures.h"

namespace {

TEST(SplitConnected, SelfCheckPasses) { EXPECT_EQ(Brevane_TestSplitConnected(), 1); }

struct Components {
    std::vector<int32_t> of;
    std::vector<int32_t> sizes;
};

// The library hands over both arrays, which are copied and freed here. For an empty list both
// ranges are empty, provided count is set to 0.
Components Split(const std::vector<uint32_t>& indices) {
    int32_t* of = nullptr;
    int32_t* sizes = nullptr;
    uint32_t count = 99;
    const uint32_t T = static_cast<uint32_t>(indices.size() / 3);
    SplitConnected(T, indices.data(), &of, &count, &sizes);
    Components c{{of, of + T}, {sizes, sizes + count}};
    std::free(of);
    std::free(sizes);
    return c;
}

TEST(SplitConnected, LabelsByLowestTriangleOfEachComponent) {
    struct Case {
        const char* what;
        std::vector<uint32_t> indices;
        std::vector<int32_t> of, sizes;
    };
    // A shared vertex does not join, so the bow-tie has two components. In "first and last joined"
    // triangles 0 and 2 share edge 1-2, so triangle 1 between them gets label 1.
    const Case cases[] = {
        {"one triangle", {0, 1, 2}, {0}, {1}},
        {"closed tetrahedron", {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2}, {0, 0, 0, 0}, {4}},
        {"bow-tie", {0, 1, 2, 2, 3, 4}, {0, 1}, {1, 1}},
        {"first and last joined", {0, 1, 2, 5, 6, 7, 2, 1, 3}, {0, 1, 0}, {2, 1}},
        {"winding ignored", {0, 1, 2, 0, 1, 3, 4, 5, 6}, {0, 0, 1}, {2, 1}},
        {"empty list", {}, {}, {}},
    };
    for (const Case& c : cases) {
        Components got = Split(c.indices);
        EXPECT_EQ(got.of, c.of) << c.what;
        EXPECT_EQ(got.sizes, c.sizes) << c.what;
    }
}

// Against a union of triangles over shared edges, on meshes with edges of
// many uses.
TEST(SplitConnected, MatchesEdgeUnionOnTangles) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TestMesh m = MakeTangle(seed, 30 + seed, 20 + 3 * seed);
        const uint32_t T = m.TriangleCount();
        std::vector<uint32_t> parent(T);
        std::iota(parent.begin(), parent.end(), 0u);
        auto root = [&](uint32_t t) {
            while (parent[t] != t) t = parent[t];
            return t;
        };
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> firstOnEdge;
        for (uint32_t t = 0; t < T; ++t) {
            for (int k = 0; k < 3; ++k) {
                uint32_t a = m.indices[3 * t + k], b = m.indices[3 * t + (k + 1) % 3];
                auto key = std::make_pair(std::min(a, b), std::max(a, b));
                // emplace keeps an existing entry, so each later user of an edge is joined to its
                // first user, which links them all. For the first user itself the union does
                // nothing.
                auto it = firstOnEdge.emplace(key, t).first;
                uint32_t ra = root(t), rb = root(it->second);
                // The smaller root always wins, so a root is the lowest triangle of its component
                // and parent links only lead downwards.
                parent[std::max(ra, rb)] = std::min(ra, rb);
            }
        }
        std::vector<int32_t> of(T), sizes;
        std::map<uint32_t, int32_t> label;
        for (uint32_t t = 0; t < T; ++t) {
            // Going through triangles in ascending order numbers the components by their lowest
            // triangle, as the library must.
            auto it = label.find(root(t));
            if (it == label.end()) {
                it = label.emplace(root(t), static_cast<int32_t>(sizes.size())).first;
                sizes.push_back(0);
            }
            of[t] = it->second;
            sizes[it->second] += 1;
        }
        Components got = Split(m.indices);
        EXPECT_EQ(got.of, of) << "seed " << seed;
        EXPECT_EQ(got.sizes, sizes) << "seed " << seed;
        // Guards the fixture: with a single component, equal labels would prove little.
        EXPECT_GT(sizes.size(), 1u) << "seed " << seed;
    }
}

}  // namespace

/*
 * Checks the test for a single degenerate triangle and the pass that removes such triangles from a
 * mesh. The pass fills holes with triangles from the end, moves removed ones to the tail of the
 * source map and renumbers the vertices still in use. The Strip fixture supplies a small mesh with
 * its map; a test breaks some triangles, calls Run, then reads Kept and the map.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brevane.h"
#include "cleanup/remove_degenerates.h"

namespace {

TEST(DegenerateRemoval, SelfCheckPasses) { EXPECT_EQ(Brevane_TestDegenerateRemoval(), 1); }

TEST(IsDegenerateTriangle, ChecksInOrderWithStrictThresholds) {
    struct Case {
        const char* what;
        std::vector<Vec3> positions;
        uint32_t tri[3];
        double area, edge, angle;
        bool degenerate;
    };
    // Each row is built so that one check decides. The needle has a shortest edge of 1e-5, above
    // 1e-6, and a square root of the cross product near 3e-3, above 1e-10, so only its angle of
    // about 1e-5 falls below 0.001. A threshold of 0 switches a check off, because nothing is
    // strictly below it.
    const Case cases[] = {
        {"good triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.001, false},
        {"collinear points", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.001, true},
        {"needle: legs 1e-5 and 1", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.001, true},
        // The same needle with its corners rotated: the small angle at each corner in turn.
        {"needle, small angle at corner 0", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {2, 0, 1}, 1e-10, 1e-6, 0.001, true},
        {"needle, small angle at corner 1", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {1, 2, 0}, 1e-10, 1e-6, 0.001, true},
        {"needle passes without angle check", {{0, 0, 0}, {1e-5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 1e-10, 1e-6, 0.0,
         false},
        {"area below threshold (sqrt of |e1 x e2| = 0.01)", {{0, 0, 0}, {1e-4, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.011,
         0.0, 0.0, true},
        {"area above threshold", {{0, 0, 0}, {1e-4, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.009, 0.0, 0.0, false},
        {"edge equal to threshold passes", {{0, 0, 0}, {0.5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.0, 0.5, 0.0, false},
        {"edge below threshold", {{0, 0, 0}, {0.5, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.0, 0.5000001, 0.0, true},
        {"angles above the threshold pass", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0.0, 0.0,
         0.7853981633974483 * 0.99, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDegenerateTriangle(static_cast<uint32_t>(c.positions.size()), c.positions.data(), c.tri, c.area,
                                       c.edge, c.angle),
                  c.degenerate)
            << c.what;
    // Index checks fire before any position is read (there are none here).
    const uint32_t repeated[3] = {1, 2, 1}, outOfRange[3] = {0, 1, 5};
    // A null position array would crash if a position were read, so passing shows that the
    // repeated index 1, and index 5 with three vertices, are caught first.
    EXPECT_TRUE(IsDegenerateTriangle(3, nullptr, repeated, 1e-10, 1e-6, 0.001));
    EXPECT_TRUE(IsDegenerateTriangle(3, nullptr, outOfRange, 1e-10, 1e-6, 0.001));
}

// Four good triangles over six vertices; a test makes some of them
// degenerate by repeating an index.
struct Strip {
    std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0, 0}, {0, 2, 0}};
    std::vector<uint32_t> indices = {0, 1, 2, 1, 3, 2, 1, 4, 3, 2, 3, 5};
    uint32_t sources[4] = {0, 1, 2, 3};
    // The map points into this object's own array, so a copied Strip would still write to the
    // original's sources.
    SourceMap map = {sources, nullptr};
    // Starts at values no test expects, so an output left unwritten shows up.
    uint32_t vertexCount = 99, triangleCount = 99;

    void Run(uint32_t T) {
        RemoveDegenerates(static_cast<uint32_t>(positions.size()), positions.data(), T, indices.data(), 1e-10, 1e-6,
                          0.001, &vertexCount, &triangleCount, &map);
    }
    // Valid only after Run, since triangleCount holds 99 before it.
    std::vector<uint32_t> Kept() const { return {indices.begin(), indices.begin() + 3 * triangleCount}; }
};

TEST(RemoveDegenerates, LastKeptTriangleFillsEachHole) {
    Strip s;
    // Triangle 0 becomes 0,0,2. Triangle 2 (1,4,3) moves into its slot and triangle 1 (1,3,2)
    // stays. Vertices 1 to 4 remain in use and become 0 to 3, which gives 0,3,2 and 0,2,1.
    s.indices[1] = 0;  // triangle 0 degenerate
    s.Run(3);
    EXPECT_EQ(s.triangleCount, 2u);
    // Old triangle 2 in slot 0, renumbered after vertex 0 dropped out.
    EXPECT_EQ(s.Kept(), (std::vector<uint32_t>{0, 3, 2, 0, 2, 1}));
    EXPECT_EQ(std::vector<uint32_t>(s.sources, s.sources + 3), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(s.map.removed, s.sources + 2);
    // Vertices 0 and 5 are no longer used: the others move down in order.
    EXPECT_EQ(s.vertexCount, 4u);
    EXPECT_EQ(s.positions[0].x, 1.0);
    EXPECT_EQ(s.positions[3].x, 2.0);
}

TEST(RemoveDegenerates, RemovedTailInOrderOfTheSlotsFound) {
    Strip s;
    s.indices[1] = 0;   // triangle 0
    s.indices[7] = 1;   // triangle 2
    s.Run(4);
    EXPECT_EQ(s.triangleCount, 2u);
    // Triangle 3 fills slot 0 and triangle 1 stays. The tail lists 0 before 2, the order in which
    // they were found; plain swaps with the end would leave 3, 1, 2, 0.
    EXPECT_EQ(std::vector<uint32_t>(s.sources, s.sources + 4), (std::vector<uint32_t>{3, 1, 0, 2}));
    EXPECT_EQ(s.Kept(), (std::vector<uint32_t>{1, 2, 3, 0, 2, 1}));
    EXPECT_EQ(s.vertexCount, 4u);
}

TEST(RemoveDegenerates, NothingRemovedLeavesMapAndVerticesAlone) {
    Strip s;
    uint32_t sentinel = 7;
    // With nothing removed the pointer must stay as the caller set it, which the sentinel's
    // address shows.
    s.map.removed = &sentinel;
    std::vector<Vec3> before = s.positions;
    s.Run(4);
    EXPECT_EQ(s.triangleCount, 4u);
    EXPECT_EQ(s.vertexCount, 6u);
    EXPECT_EQ(s.map.removed, &sentinel);
    EXPECT_EQ(std::vector<uint32_t>(s.sources, s.sources + 4), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(s.Kept(), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 1, 4, 3, 2, 3, 5}));
    EXPECT_EQ(std::memcmp(s.positions.data(), before.data(), sizeof(Vec3) * 6), 0);
}

TEST(RemoveDegenerates, OptionalOutputsAndEmptyMesh) {
    Strip s;
    s.indices[1] = 0;
    RemoveDegenerates(6, s.positions.data(), 4, s.indices.data(), 1e-10, 1e-6, 0.001, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.sources[0], 0u);  // no map given: untouched
    // With no triangles there is no source entry to touch, so a null sources array is accepted.
    // Both counts must still be written as 0, replacing the 99s.
    SourceMap nullSources = {nullptr, nullptr};
    RemoveDegenerates(6, s.positions.data(), 0, s.indices.data(), 1e-10, 1e-6, 0.001, &s.vertexCount,
                      &s.triangleCount, &nullSources);
    EXPECT_EQ(s.triangleCount, 0u);
    EXPECT_EQ(s.vertexCount, 0u);
    EXPECT_EQ(nullSources.removed, nullptr);
}

}  // namespace

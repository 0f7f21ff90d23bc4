// The stop of Brevane_CreateProgressiveMeshWithOptions (stopTriangles,
// stopRatio): a stopped object gives the very levels of the whole run down to
// the stop, its coarsest level is where the run stopped, and the record's
// size and refused values are read as for every other field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "support/meshes.h"
#include "support/textured_meshes.h"

namespace {

// What one level export hands out, as values. Each triangle's indices are
// rotated to start at its smallest: a face the stopped run never took out
// still starts at its first corner, while the whole run's starts where its
// later collapse put it back.
struct Level {
    std::vector<uint32_t> indices, sources;
    std::vector<int32_t> tags;
    bool operator==(const Level& o) const { return indices == o.indices && sources == o.sources && tags == o.tags; }
};

Level LevelAt(ProgressiveMesh* pm, uint32_t target) {
    MeshDesc out = {};
    uint32_t* sources = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(pm, target, &out, &sources);
    Level l;
    const size_t f = out.triangleCount;
    if (out.indices) l.indices.assign(out.indices, out.indices + 3 * f);
    for (size_t t = 0; t < f; ++t) {
        uint32_t* c = &l.indices[3 * t];
        while (c[0] > c[1] || c[0] > c[2]) {
            const uint32_t first = c[0];
            c[0] = c[1];
            c[1] = c[2];
            c[2] = first;
        }
    }
    if (sources) l.sources.assign(sources, sources + f);
    if (out.triangleTags) l.tags.assign(out.triangleTags, out.triangleTags + f);
    Brevane_Deallocate(out.indices);
    Brevane_Deallocate(out.triangleTags);
    Brevane_Deallocate(sources);
    return l;
}

uint32_t FullTriangles(ProgressiveMesh* pm) {
    MeshDesc g = {};
    Brevane_PMGenerateGeometry(pm, &g);
    const uint32_t f = g.triangleCount;
    Brevane_DestroyMeshDesc(&g);
    return f;
}

BrevaneOptions Stopped(uint32_t flags, uint32_t stopTriangles, float stopRatio) {
    return {sizeof(BrevaneOptions), flags, 1.0f, nullptr, nullptr, stopTriangles, stopRatio};
}

TestMesh SeamTorus() {
    TorusOptions seams;
    seams.uv = seams.tags = true;
    return MakeTorus(24, 16, seams);
}

// A plain torus with degenerate triangles (a repeated index) that the
// cleanup removes, so that the cleaned count is below the host's.
TestMesh TorusWithDegenerates(uint32_t extra) {
    TestMesh m = MakeTorus(20, 12);
    for (uint32_t k = 0; k < extra; ++k) m.indices.insert(m.indices.end(), {k, k, k + 1});
    return m;
}

struct StopCase {
    const char* what;
    TestMesh mesh;
    uint32_t flags;
    uint32_t stopTriangles;
    float stopRatio;
};

std::vector<StopCase> StopCases() {
    std::vector<StopCase> cases;
    cases.push_back({"seam torus, quality, half", SeamTorus(), BREVANE_QUALITY, 384, 0.0f});
    cases.push_back({"seam torus, faithful, a tenth by ratio", SeamTorus(), 0u, 0, 0.1f});
    cases.push_back({"bevelled box, quality, a quarter by ratio", MakeBevelledBox(4, 0.2), BREVANE_QUALITY, 0, 0.25f});
    cases.push_back({"gear, quality, both set", MakeGear(12, 3), BREVANE_QUALITY, 40, 0.05f});
    cases.push_back({"torus with degenerates, quality, ratio", TorusWithDegenerates(9), BREVANE_QUALITY, 0, 0.3f});
    return cases;
}

// The count the creation stops at, from the cleaned count (the larger of
// the two fields).
uint32_t StopCount(const StopCase& c, uint32_t cleaned) {
    const uint32_t byRatio = uint32_t(std::floor(double(c.stopRatio) * cleaned));
    return byRatio > c.stopTriangles ? byRatio : c.stopTriangles;
}

// Every level from full detail down to the stop, in a walk that goes down
// and up again, is the whole run's: the same triangles with the same
// windings, sources and tags, in the same order;
// the lift from the stop's level is too. Below the stop the object gives its
// coarsest level, which has at most the stop's count and at least one
// collapse's worth (two faces) fewer than one more collapse would leave.
TEST(CreationStop, LevelsDownToTheStopAreTheWholeRunsAndBelowItTheCoarsestBuilt) {
    for (StopCase& c : StopCases()) {
        SCOPED_TRACE(c.what);
        const MeshDesc desc = c.mesh.Desc();
        const BrevaneOptions whole = Stopped(c.flags, 0, 0.0f), stopped = Stopped(c.flags, c.stopTriangles, c.stopRatio);
        ProgressiveMesh* a = Brevane_CreateProgressiveMeshWithOptions(&desc, &whole);
        ProgressiveMesh* b = Brevane_CreateProgressiveMeshWithOptions(&desc, &stopped);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        const uint32_t full = FullTriangles(a);
        ASSERT_EQ(FullTriangles(b), full);
        const uint32_t stop = StopCount(c, full);
        ASSERT_GT(stop, 0u);
        ASSERT_LT(stop, full);

        std::vector<uint32_t> walk = {full, stop + 1, stop, full - 1, (full + stop) / 2, stop + 2, stop, stop + 3};
        for (uint32_t target : walk) EXPECT_TRUE(LevelAt(a, target) == LevelAt(b, target)) << target;

        const Level whole0 = LevelAt(a, 0), coarsest = LevelAt(b, 0);
        const uint32_t built = uint32_t(coarsest.sources.size());
        EXPECT_LT(whole0.sources.size(), built) << "the whole run goes further than the stop";
        EXPECT_LE(built, stop);
        EXPECT_GE(built + 2, stop);
        // Any target below the stop gives that same coarsest level.
        for (uint32_t below : {built, built / 2, 1u}) EXPECT_TRUE(LevelAt(b, below) == coarsest) << below;

        std::vector<int32_t> la(full, -1), lb(full, -1);
        const Level at = LevelAt(a, stop);
        ASSERT_TRUE(LevelAt(b, stop) == at);
        for (size_t t = 0; t < at.sources.size(); ++t) la[at.sources[t]] = lb[at.sources[t]] = int32_t(t % 7);
        Brevane_LiftSegmentationFromLod(a, la.data());
        Brevane_LiftSegmentationFromLod(b, lb.data());
        EXPECT_EQ(la, lb);
        Brevane_DestroyProgressiveMesh(a);
        Brevane_DestroyProgressiveMesh(b);
    }
}

// A mesh's whole quality run, seen from outside: its full-detail
// count and its coarsest level (full 0 when the creation failed).
struct WholeRun {
    uint32_t full;
    Level coarsest;
};

WholeRun RunWhole(const MeshDesc& desc) {
    const BrevaneOptions whole = Stopped(BREVANE_QUALITY, 0, 0.0f);
    ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &whole);
    WholeRun run = {0, {}};
    if (pm != nullptr) {
        run.full = FullTriangles(pm);
        run.coarsest = LevelAt(pm, 0);
    }
    Brevane_DestroyProgressiveMesh(pm);
    return run;
}

// Where the run ends above the stop anyway, or the stop is at full detail or
// beyond, the object is the same as without a stop, or has no collapse.
TEST(CreationStop, StopsAtOrAboveFullDetailAndBelowTheCoarsest) {
    TestMesh torus = SeamTorus();
    const MeshDesc desc = torus.Desc();
    const WholeRun reference = RunWhole(desc);
    ASSERT_GT(reference.full, 0u);
    const uint32_t full = reference.full;
    const Level& coarsest = reference.coarsest;
    ASSERT_GT(coarsest.sources.size(), 1u);
    struct Case {
        uint32_t stopTriangles;
        float stopRatio;
        bool atFullDetail;
    } cases[] = {
        {1, 0.0f, false},  // below the coarsest level: the whole run
        {0, 1e-6f, false},  // floors to 0: no stop
        {full, 0.0f, true},
        {0xFFFFFFFFu, 0.0f, true},
        {0, 1.0f, true},
        {1, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stopTriangles) + " " + std::to_string(c.stopRatio));
        const BrevaneOptions options = Stopped(BREVANE_QUALITY, c.stopTriangles, c.stopRatio);
        ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &options);
        ASSERT_NE(pm, nullptr);
        const Level l = LevelAt(pm, 0);
        if (c.atFullDetail)
            EXPECT_EQ(l.sources.size(), size_t(full));
        else
            EXPECT_TRUE(l == coarsest);
        Brevane_DestroyProgressiveMesh(pm);
    }
}

// A record of an earlier header ends before the stop: its bytes beyond the
// size are not read. A ratio outside [0, 1] or NaN is refused; any count is
// taken.
TEST(CreationStop, RecordSizeAndRefusedRatios) {
    TestMesh torus = SeamTorus();
    const MeshDesc desc = torus.Desc();
    const WholeRun reference = RunWhole(desc);
    ASSERT_GT(reference.full, 0u);
    const Level& coarsest = reference.coarsest;

    // The size of the record before the stop fields, with a stop (and a
    // ratio that would be refused) past it.
    for (uint32_t size : {uint32_t(offsetof(BrevaneOptions, stopTriangles)),
                          uint32_t(offsetof(BrevaneOptions, stopTriangles) + 3)}) {
        BrevaneOptions older = Stopped(BREVANE_QUALITY, 100, -1.0f);
        older.size = size;
        ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &older);
        ASSERT_NE(pm, nullptr) << size;
        EXPECT_TRUE(LevelAt(pm, 0) == coarsest) << size;
        Brevane_DestroyProgressiveMesh(pm);
    }
    // Covering stopTriangles but not stopRatio: the count is read alone.
    BrevaneOptions countOnly = Stopped(BREVANE_QUALITY, 100, -1.0f);
    countOnly.size = uint32_t(offsetof(BrevaneOptions, stopRatio));
    ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &countOnly);
    ASSERT_NE(pm, nullptr);
    EXPECT_LE(LevelAt(pm, 0).sources.size(), 100u);
    EXPECT_GE(LevelAt(pm, 0).sources.size(), 98u);
    Brevane_DestroyProgressiveMesh(pm);

    const float refused[] = {-1e-30f, -1.0f, 1.0000001f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (uint32_t flags : {0u, BREVANE_QUALITY})
        for (float ratio : refused) {
            const BrevaneOptions options = Stopped(flags, 0, ratio);
            EXPECT_EQ(Brevane_CreateProgressiveMeshWithOptions(&desc, &options), nullptr) << flags << " " << ratio;
        }
}

// A stop that falls among the quality mode's part removals (small separate
// parts taken out whole once no collapse passes) ends them there: the level
// at the stop is the whole run's, and the object goes no further.
TEST(CreationStop, EndsThePartRemovalsAtTheStop) {
    TestMesh m = MakeTorus(8, 6);
    // Six far-apart lone triangles, each a part of one face smaller than
    // anything the torus keeps, so they go one by one after its collapses.
    for (uint32_t k = 0; k < 6; ++k) {
        const uint32_t first = m.VertexCount();
        const double x = 10.0 + 3.0 * k;
        m.positions.push_back({x, 0.0, 0.0});
        m.positions.push_back({x + 0.01, 0.0, 0.0});
        m.positions.push_back({x, 0.01, 0.0});
        m.indices.insert(m.indices.end(), {first, first + 1, first + 2});
    }
    const MeshDesc desc = m.Desc();
    const BrevaneOptions whole = Stopped(BREVANE_QUALITY, 0, 0.0f);
    ProgressiveMesh* a = Brevane_CreateProgressiveMeshWithOptions(&desc, &whole);
    ASSERT_NE(a, nullptr);
    const uint32_t coarsest = uint32_t(LevelAt(a, 0).sources.size());
    // The whole run ends with the torus's remnant alone: every lone triangle
    // was taken out, one face at a time.
    const uint32_t stop = coarsest + 3;
    ASSERT_LT(LevelAt(a, stop + 3).sources.size(), size_t(stop + 4));
    const BrevaneOptions stopped = Stopped(BREVANE_QUALITY, stop, 0.0f);
    ProgressiveMesh* b = Brevane_CreateProgressiveMeshWithOptions(&desc, &stopped);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(LevelAt(b, 0).sources.size(), size_t(stop));
    EXPECT_TRUE(LevelAt(a, stop) == LevelAt(b, stop));
    EXPECT_TRUE(LevelAt(a, stop + 2) == LevelAt(b, stop + 2));
    Brevane_DestroyProgressiveMesh(a);
    Brevane_DestroyProgressiveMesh(b);
}

}  // namespace

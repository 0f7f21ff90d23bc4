// The progress callback of Brevane_CreateProgressiveMeshWithOptions: the
// fractions it is handed, how often, that it changes no result, and that a
// non-zero return at any call gives null. (That a cancel frees everything is
// checked by the failure sweep, which counts blocks.)
#include <gtest/gtest.h>

#include <vector>

#include "support/linked_api.h"
#include "support/meshes.h"

extern "C" {
#include "host/output_digest.c"
}

namespace {

// Keeps every fraction; returns non-zero at call number cancelAt (0 first).
struct Recorder {
    std::vector<double> fractions;
    size_t cancelAt = SIZE_MAX;
};

int BREVANE_CALL Record(void* context, double fraction) {
    Recorder& r = *static_cast<Recorder*>(context);
    r.fractions.push_back(fraction);
    return r.fractions.size() - 1 == r.cancelAt ? 1 : 0;
}

BrevaneOptions WithProgress(uint32_t flags, Recorder& recorder) {
    return {sizeof(BrevaneOptions), flags, 1.0f, Record, &recorder, 0, 0.0f};
}

// More than kCollapsesPerReport (4096) collapses, so the loop reports too.
TestMesh LargeTorus() {
    TorusOptions seams;
    seams.uv = seams.tags = true;
    return MakeTorus(120, 80, seams);
}

uint64_t DigestOf(const MeshDesc& desc, const BrevaneOptions* options) {
    const BrevaneApi api = LinkedApi();
    OutputDigests d = {};
    EXPECT_EQ(DigestMeshOutputsWithOptions(&api, &desc, options, &d), 0);
    return d.geometry ^ (d.levels * 3) ^ (d.lift * 7) ^ d.coarsestTriangles;
}

TEST(CreationProgress, RisesFromZeroToOneAtABoundedRateAndChangesNothing) {
    TestMesh mesh = LargeTorus();
    const MeshDesc desc = mesh.Desc();
    for (uint32_t flags : {0u, BREVANE_QUALITY}) {
        SCOPED_TRACE(flags);
        Recorder recorder;
        const BrevaneOptions options = WithProgress(flags, recorder);
        ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &options);
        ASSERT_NE(pm, nullptr);
        MeshDesc coarsest = {};
        Brevane_PMUpdateTriangles(pm, 0, &coarsest);
        const uint32_t collapses = mesh.VertexCount() - coarsest.triangleCount / 2;  // about; a closed torus
        Brevane_Deallocate(coarsest.indices);
        Brevane_Deallocate(coarsest.triangleTags);
        Brevane_DestroyProgressiveMesh(pm);

        const std::vector<double>& f = recorder.fractions;
        ASSERT_GE(f.size(), 6u);  // five stage ends and at least one report from the loop
        EXPECT_EQ(f.front(), 0.0);
        EXPECT_EQ(f.back(), 1.0);
        for (size_t i = 1; i < f.size(); ++i) EXPECT_LE(f[i - 1], f[i]) << i;
        // The fourth call ends the stages before the loop.
        size_t inside = 0;
        for (double x : f) inside += x > f[3] && x < 1.0;
        EXPECT_GE(inside, 1u) << "the loop reports while it runs";
        EXPECT_LE(f.size(), 5 + collapses / 4096 + 1) << "not once per collapse";

        // The callback changes no output.
        const BrevaneOptions without = {sizeof(BrevaneOptions), flags, 1.0f, nullptr, nullptr, 0, 0.0f};
        EXPECT_EQ(DigestOf(desc, &options), DigestOf(desc, &without));
    }
}

TEST(CreationProgress, ACancelAtAnyCallGivesNull) {
    TestMesh mesh = LargeTorus();
    const MeshDesc desc = mesh.Desc();
    Recorder all;
    const BrevaneOptions counting = WithProgress(BREVANE_QUALITY, all);
    Brevane_DestroyProgressiveMesh(Brevane_CreateProgressiveMeshWithOptions(&desc, &counting));
    for (size_t k = 0; k < all.fractions.size(); ++k) {
        Recorder recorder;
        recorder.cancelAt = k;
        const BrevaneOptions options = WithProgress(BREVANE_QUALITY, recorder);
        EXPECT_EQ(Brevane_CreateProgressiveMeshWithOptions(&desc, &options), nullptr) << k;
        // Nothing is called after the cancel.
        EXPECT_EQ(recorder.fractions.size(), k + 1);
    }
}

TEST(CreationProgress, ARecordFromTheOlderHeaderIsNotReadForACallback) {
    // A 12-byte record ends before progress: whatever lies beyond is not called.
    TestMesh mesh = MakeTorus(16, 12);
    const MeshDesc desc = mesh.Desc();
    Recorder recorder;
    BrevaneOptions options = WithProgress(BREVANE_QUALITY, recorder);
    options.size = 12;
    ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &options);
    EXPECT_NE(pm, nullptr);
    EXPECT_TRUE(recorder.fractions.empty());
    Brevane_DestroyProgressiveMesh(pm);
    // A record that covers progress but not its context hands null.
    options.size = offsetof(BrevaneOptions, progressContext);
    options.progress = [](void* context, double) -> int { return context != nullptr; };
    pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &options);
    EXPECT_NE(pm, nullptr);
    Brevane_DestroyProgressiveMesh(pm);
}

}  // namespace

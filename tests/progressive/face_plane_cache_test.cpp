// The quality mode's per-face planes: present only where U's fan is summed,
// and after every collapse equal to planes made afresh from the faces as
// they are.
#include <gtest/gtest.h>

#include <cstring>

#include "creation_fixture.h"
#include "progressive/face_plane_cache.h"
#include "progressive/simplify.h"

namespace {

TEST(FacePlaneCache, OnlyForTheQualityTermsWithoutChannels) {
    PmFixture faithful(GridMesh(4));
    EXPECT_EQ(faithful.state.faceNormals, nullptr);
    PmFixture channels(MakeTorus(8, 6, SeamAndTagTorus()), SimplifyOptions{true, true, 1.0, 0.0});
    ASSERT_GT(channels.state.channels.channelCount, 0);
    EXPECT_EQ(channels.state.faceNormals, nullptr);
    PmFixture quality(GridMesh(4), SimplifyOptions{false, true, 0.0, 0.0});
    EXPECT_NE(quality.state.faceNormals, nullptr);
}

// Step by step to the end, every live face's entry against a fresh one, bit
// for bit: a face a collapse reshaped and left stale shows up here.
TEST(FacePlaneCache, MatchesFreshPlanesAfterEveryCollapse) {
    TestMesh cow;
    ASSERT_TRUE(ReadOff(MeshPath("cow.off"), cow));
    TorusOptions tags;  // seams without attribute channels
    tags.tags = true;
    const TestMesh meshes[] = {MakeTorus(14, 10, tags), Clean(cow).mesh};
    for (const auto& [terms, options] : QualityTerms())
    for (const TestMesh& mesh : meshes) {
        SCOPED_TRACE(terms);
        PmFixture f(mesh, options);
        ASSERT_NE(f.state.faceNormals, nullptr);
        ASSERT_TRUE(StartSimplify(f.pm, f.state));
        const TriMap& m = *f.map;
        int32_t steps = 0;
        while (CollapseStep(f.pm, f.state)) {
            ++steps;
            for (int32_t face = 0; face < m.faceCount; ++face) {
                if (!IsLiveFace(m, face)) continue;
                const Vec3 fresh = ScaledFaceNormal(m, face);
                ASSERT_EQ(std::memcmp(&f.state.faceNormals[face], &fresh, sizeof fresh), 0)
                    << "face " << face << " after collapse " << steps;
            }
        }
        EXPECT_GT(steps, m.vertexCount / 2);
    }
}

}  // namespace

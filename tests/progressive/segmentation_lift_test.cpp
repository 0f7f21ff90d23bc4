// Segmentation lift: the label choice for a restored face, and the export on
// hand-built and simplified meshes.
#include <gtest/gtest.h>

#include <vector>

#include "level_support.h"
#include "progressive/segmentation_lift.h"
#include "trimap/build_trimap.h"

namespace {

// Face 0 = (0, 1, 2) in the plane z = 0, its slot half-edge ending at vertex
// 0. Face N across edge 0-1 (the slot's next) has apex 3, face P across edge
// 1-2 (the slot's prev) has apex 4, each lifted by its z. Twice the areas are
// powers of two, so flat faces get the normal (0, 0, 1) exactly.
struct PickCase {
    const char* name;
    bool hasNext, hasPrev;
    double nextZ, prevZ;
    bool flatFace;  // false: face 0 has zero area
    int32_t nextLabel, prevLabel;
    int32_t expected;
};

int32_t Pick(const PickCase& c) {
    std::vector<Vec3> p = {{0, 0, 0}, {2, 0, 0}, {c.flatFace ? 0.0 : 1.0, c.flatFace ? 2.0 : 0.0, 0}};
    std::vector<uint32_t> tris = {0, 1, 2};
    std::vector<int32_t> labels = {-7};
    if (c.hasNext) {
        tris.insert(tris.end(), {1, 0, static_cast<uint32_t>(p.size())});
        p.push_back({1, -1, c.nextZ});
        labels.push_back(c.nextLabel);
    }
    if (c.hasPrev) {
        tris.insert(tris.end(), {2, 1, static_cast<uint32_t>(p.size())});
        p.push_back({2, 2, c.prevZ});
        labels.push_back(c.prevLabel);
    }
    TriMap m;
    const uint32_t v = static_cast<uint32_t>(p.size()), t = static_cast<uint32_t>(tris.size() / 3);
    InitTriMap(m);
    EXPECT_EQ(BuildTriMap(m, v, p.data(), t, tris.data()), TriMapBuild::kBuilt);
    const int32_t label = PickLabel(m, labels.data(), 0);
    DestroyTriMap(m);
    return label;
}

}  // namespace

TEST(PickLabel, DecisionTable) {
    const PickCase cases[] = {
        {"same labels win without normals", true, true, 0.0, 5.0, false, 4, 4, 4},
        {"next neighbour is flatter", true, true, 0.0, 1.0, true, 1, 2, 1},
        {"prev neighbour is flatter", true, true, 1.0, 0.0, true, 1, 2, 2},
        {"equal dot products take the prev label", true, true, 0.0, 0.0, true, 1, 2, 2},
        {"zero-area face takes the prev label", true, true, 0.0, 1.0, false, 1, 2, 2},
        {"only the next neighbour", true, false, 3.0, 0.0, true, 1, 0, 1},
        {"only the prev neighbour", false, true, 0.0, 3.0, true, 0, 2, 2},
        {"no neighbour keeps its entry", false, false, 0.0, 0.0, true, 0, 0, -7},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pick(c), c.expected);
    }
}

TEST(PickLabel, FaceNormalIsUnitAndIndependentOfTheSlot) {
    const std::vector<Vec3> p = {{0, 0, 0}, {3, 0, 0}, {0, 0, 5}};
    const std::vector<uint32_t> tris = {0, 1, 2};
    TriMap m;
    InitTriMap(m);
    ASSERT_EQ(BuildTriMap(m, 3, p.data(), 1, tris.data()), TriMapBuild::kBuilt);
    const Vec3 n = FaceNormal(m, 0);
    EXPECT_DOUBLE_EQ(n.x, 0.0);
    EXPECT_DOUBLE_EQ(n.y, -1.0);
    EXPECT_DOUBLE_EQ(n.z, 0.0);
    m.faceCorners[0] = 1;
    const Vec3 rotated = FaceNormal(m, 0);
    EXPECT_NEAR(rotated.y, -1.0, 1e-15);
    DestroyTriMap(m);
}

// The diamond with 4 collapsed into 5: the restored faces 1 and 4 each take
// the label of the faces across their outer edges, never the stale entry of
// the other restored face.
TEST(LiftExport, RestoredFacesTakeTheirOuterNeighboursLabels) {
    ProgressiveMeshPtr pm = HandBuilt({{0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}},
                                      {0, 1, 5, 5, 1, 4, 4, 1, 2, 3, 0, 5, 3, 5, 4, 3, 4, 2}, {{4, 5}});
    std::vector<int32_t> labels = {7, -1, 7, 9, -1, 9};
    Brevane_LiftSegmentationFromLod(pm.get(), labels.data());
    EXPECT_EQ(labels, std::vector<int32_t>({7, 7, 7, 9, 9, 9}));
    EXPECT_EQ(pm->collapsesApplied, 0);
    EXPECT_EQ(pm->triMap->liveFaceCount, 6);
}

TEST(LiftExport, FullDetailAndUniformLabels) {
    TorusOptions options;
    options.uv = true;
    TestMesh torus = MakeTorus(12, 9, options);
    ProgressiveMeshPtr pm = Create(torus);
    MeshDesc full = {};
    Brevane_PMGenerateGeometry(pm.get(), &full);
    const std::vector<uint32_t> fullIndices(full.indices, full.indices + 3 * full.triangleCount);
    Brevane_DestroyMeshDesc(&full);
    const size_t faces = fullIndices.size() / 3;

    // At full detail nothing is restored, so nothing changes.
    std::vector<int32_t> labels(faces);
    for (size_t f = 0; f < faces; ++f) labels[f] = static_cast<int32_t>(f * 31 % 7);
    const std::vector<int32_t> before = labels;
    Brevane_LiftSegmentationFromLod(pm.get(), labels.data());
    EXPECT_EQ(labels, before);

    // One label at a coarse level becomes the label of every face, and the
    // mesh ends at full detail with its full-detail triangles.
    const Level coarse = ReadLevel(pm.get(), 40);
    ASSERT_GT(coarse.applied, 0);
    std::vector<int32_t> uniform(faces, -1);
    for (uint32_t f : coarse.source) uniform[f] = 3;
    Brevane_LiftSegmentationFromLod(pm.get(), uniform.data());
    EXPECT_EQ(uniform, std::vector<int32_t>(faces, 3));
    EXPECT_EQ(pm->collapsesApplied, 0);
    const Level after = ReadLevel(pm.get(), static_cast<uint32_t>(faces));
    EXPECT_EQ(after.applied, 0);
    EXPECT_EQ(CyclicTriples(after.indices), CyclicTriples(fullIndices));
}

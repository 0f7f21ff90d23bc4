// Brevane_CreateProgressiveMeshWithOptions: how the options record is read
// (its size, unknown flags, the memory weight) and that each flag alone
// changes the object where it has something to change. Objects are compared
// by their output digests (tests/host/output_digest.h).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <limits>
#include <vector>

#include "support/linked_api.h"
#include "support/meshes.h"
#include "support/textured_meshes.h"

extern "C" {
#include "host/output_digest.c"
}

// The records below are written as the three fields a 12-byte record of the
// first options header holds; the fields after them stay zero.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The digests of every output of the object made with options, or nothing
// (levelsWritten 0, every digest 0) when creation returns null.
struct Outcome {
    bool created;
    OutputDigests digests;
    bool operator==(const Outcome& o) const {
        return created == o.created && digests.geometry == o.digests.geometry && digests.levels == o.digests.levels &&
               digests.lift == o.digests.lift && digests.coarsestTriangles == o.digests.coarsestTriangles;
    }
};

Outcome With(TestMesh& mesh, const BrevaneOptions* options) {
    const BrevaneApi api = LinkedApi();
    const MeshDesc desc = mesh.Desc();
    Outcome o = {false, {}};
    ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, options);
    if (pm == nullptr) return o;
    Brevane_DestroyProgressiveMesh(pm);
    o.created = true;
    EXPECT_EQ(DigestMeshOutputsWithOptions(&api, &desc, options, &o.digests), 0);
    return o;
}

Outcome Faithful(TestMesh& mesh) {
    const BrevaneApi api = LinkedApi();
    const MeshDesc desc = mesh.Desc();
    Outcome o = {true, {}};
    EXPECT_EQ(DigestMeshOutputs(&api, &desc, &o.digests), 0);
    return o;
}

TestMesh SeamTorus() {
    TorusOptions seams;
    seams.uv = seams.tags = true;
    return MakeTorus(16, 12, seams);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(CreateWithOptions, NullOrNoFlagsIsTheFaithfulObject) {
    TestMesh mesh = SeamTorus();
    const Outcome faithful = Faithful(mesh);
    ASSERT_GT(faithful.digests.levelsWritten, 0u);
    // A weight is not read without BREVANE_QUADRIC_MEMORY, so no weight is
    // refused then either.
    const BrevaneOptions records[] = {{12, 0, 1.0f}, {8, 0, 0.0f}, {12, 0, -1.0f}, {12, 0, kNaN}};
    EXPECT_TRUE(With(mesh, nullptr) == faithful);
    for (const BrevaneOptions& r : records) EXPECT_TRUE(With(mesh, &r) == faithful) << r.size << " " << r.memoryWeight;
}

TEST(CreateWithOptions, RefusedRecordsGiveNull) {
    TestMesh mesh = SeamTorus();
    const BrevaneOptions refused[] = {
        {0, 0, 1.0f},                                     // covers no flags
        {7, BREVANE_QUALITY, 1.0f},                       // nor does 7
        {12, 0x40u, 1.0f},                                // an unknown flag
        {12, BREVANE_QUALITY | 0x80000000u, 1.0f},        // and another
        {12, BREVANE_QUADRIC_MEMORY, -1.0f},              // negative weight
        {12, BREVANE_QUALITY, -1e-30f},
        {12, BREVANE_QUADRIC_MEMORY, kNaN},
        {12, BREVANE_QUADRIC_MEMORY, kInf},
    };
    for (const BrevaneOptions& r : refused) {
        const MeshDesc desc = mesh.Desc();
        EXPECT_EQ(Brevane_CreateProgressiveMeshWithOptions(&desc, &r), nullptr)
            << r.size << " " << r.flags << " " << r.memoryWeight;
    }
}

TEST(CreateWithOptions, FieldsBeyondTheSizeTakeTheirDefaults) {
    TestMesh mesh = SeamTorus();
    const BrevaneOptions weighted = {12, BREVANE_QUALITY, 1.0f};
    const Outcome quality = With(mesh, &weighted);
    ASSERT_TRUE(quality.created);
    // A record that stops before memoryWeight gets the default weight 1,
    // whatever the bytes beyond its size hold.
    for (uint32_t size : {8u, 11u}) {
        const BrevaneOptions shorter = {size, BREVANE_QUALITY, -7.0f};
        EXPECT_TRUE(With(mesh, &shorter) == quality) << size;
    }
    // A longer record (from a later header): the fields known are read.
    struct Longer {
        BrevaneOptions known;
        uint32_t later;
    } longer = {{sizeof(Longer), BREVANE_QUALITY, 1.0f}, 0xFFFFFFFFu};
    EXPECT_TRUE(With(mesh, &longer.known) == quality);
    // Weight 0 keeps no memory: the flag then changes nothing.
    const BrevaneOptions zero = {12, BREVANE_QUALITY, 0.0f};
    const BrevaneOptions withoutMemory = {12, BREVANE_QUALITY & ~BREVANE_QUADRIC_MEMORY, 1.0f};
    EXPECT_TRUE(With(mesh, &zero) == With(mesh, &withoutMemory));
    const BrevaneOptions other = {12, BREVANE_QUALITY, 2.0f};
    EXPECT_FALSE(With(mesh, &other) == quality);
}

TEST(CreateWithOptions, EachFlagChangesTheObjectWhereItMatters) {
    // The uv-seam torus has no knife edge, so keeping host vertices changes
    // nothing on it; the folded ring has them.
    TestMesh torus = SeamTorus();
    TestMesh fold = MakeSweptProfile(FoldProfile(20.0, 1.0, 0.05, 0.25), 24, 2.5);
    const Outcome faithfulTorus = Faithful(torus), faithfulFold = Faithful(fold);
    for (uint32_t flag : {BREVANE_QUADRIC_MEMORY, BREVANE_EXACT_ATTRIBUTES, BREVANE_SOFT_SEAMS}) {
        const BrevaneOptions one = {12, flag, 1.0f};
        EXPECT_FALSE(With(torus, &one) == faithfulTorus) << flag;
    }
    const BrevaneOptions keep = {12, BREVANE_KEEP_HOST_CONNECTIVITY, 1.0f};
    EXPECT_TRUE(With(torus, &keep) == faithfulTorus);
    EXPECT_FALSE(With(fold, &keep) == faithfulFold);
    // The torus has no normals and no sliver; the box has creases, the fan a
    // triangle of 1e-4 radians.
    TestMesh box = MakeBevelledBox(3, 0.2);
    TestMesh fan = MeshOf({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {50, 5e-3f, 0}}, {0, 1, 2, 1, 0, 3});
    const BrevaneOptions hard = {12, BREVANE_HARD_EDGES, 1.0f}, thin = {12, BREVANE_KEEP_THIN_TRIANGLES, 1.0f};
    EXPECT_TRUE(With(torus, &hard) == faithfulTorus);
    EXPECT_FALSE(With(box, &hard) == Faithful(box));
    EXPECT_TRUE(With(torus, &thin) == faithfulTorus);
    EXPECT_FALSE(With(fan, &thin) == Faithful(fan));
}

// The normal of a triangle's corner in a level, and the triangle's own
// (unit) normal from its positions.
struct LevelNormals {
    std::vector<std::array<float, 3>> corner;  // 3 per triangle
    std::vector<Vec3> face;                    // 1 per triangle
};

LevelNormals NormalsOf(const MeshDesc& geometry, const MeshDesc& level) {
    LevelNormals n;
    for (uint32_t t = 0; t < level.triangleCount; ++t) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = level.indices[3 * t + k];
            const float* q = geometry.positions + 3 * size_t(v);
            p[k] = {q[0], q[1], q[2]};
            const float* c = geometry.normals + 3 * size_t(v);
            n.corner.push_back({c[0], c[1], c[2]});
        }
        const Vec3 c = Cross(p[1] - p[0], p[2] - p[0]);
        n.face.push_back(c * (1.0 / std::sqrt(Dot(c, c))));
    }
    return n;
}

// On a bevelled box whose corners carry their face's normal, the quality
// mode keeps every crease: at full detail each corner has exactly its face's
// host normal, and at every level each triangle's three corners share one
// host normal that its own plane still has (the face was never folded over
// a crease). The faithful mode rounds the creases at full detail already.
// Where every collapse the first rules allow is done above the budget (a
// gear's flat faces bounded by creases, a sphere's uv seam, needle angles),
// the quality mode goes on under looser rules and reaches the asked count:
// each level at most one triangle above it (before, the gear stopped at two
// triangles a flat face and the sphere at spindles round its seam).
TEST(QualityBudgets, CreasedAndSeamedMeshesReachSmallBudgets) {
    struct Case {
        const char* what;
        TestMesh mesh;
    } cases[] = {{"gear", MakeGear(12, 3)}, {"uv sphere", MakeUvSphere(48, 24)}, {"bevelled box", MakeBevelledBox(6, 0.2)}};
    const BrevaneOptions quality = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MeshDesc desc = c.mesh.Desc();
        ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, &quality);
        ASSERT_NE(pm, nullptr);
        for (uint32_t target : {desc.triangleCount / 10, desc.triangleCount / 50, desc.triangleCount / 100}) {
            MeshDesc level = {};
            Brevane_PMUpdateTriangles(pm, target, &level);
            EXPECT_LE(level.triangleCount, target + 1) << target;
            EXPECT_GE(level.triangleCount, target) << target;
            Brevane_Deallocate(level.indices);
            Brevane_Deallocate(level.triangleTags);
        }
        Brevane_DestroyProgressiveMesh(pm);
    }
}

TEST(CreateWithOptions, HardEdgesKeepTheHostNormalsAtEveryLevel) {
    TestMesh box = MakeBevelledBox(4, 0.2);
    const MeshDesc desc = box.Desc();
    std::set<std::array<float, 3>> hostNormals;
    for (size_t c = 0; c < box.normals.size(); c += 3)
        hostNormals.insert({box.floats.normals[c], box.floats.normals[c + 1], box.floats.normals[c + 2]});
    ASSERT_EQ(hostNormals.size(), 26u);
    const BrevaneOptions quality = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr};
    for (const BrevaneOptions* options : {static_cast<const BrevaneOptions*>(nullptr), &quality}) {
        ProgressiveMesh* pm = Brevane_CreateProgressiveMeshWithOptions(&desc, options);
        ASSERT_NE(pm, nullptr);
        MeshDesc geometry = {};
        Brevane_PMGenerateGeometry(pm, &geometry);
        ASSERT_NE(geometry.normals, nullptr);
        uint32_t offHost = 0;
        // Down to a tenth: below what the creases allow, the late rules move
        // them to reach the budget (QualityBudgets).
        for (uint32_t target : {desc.triangleCount, desc.triangleCount / 2, desc.triangleCount / 10}) {
            MeshDesc level = {};
            Brevane_PMUpdateTriangles(pm, target, &level);
            const LevelNormals n = NormalsOf(geometry, level);
            for (uint32_t t = 0; t < level.triangleCount; ++t)
                for (int k = 0; k < 3; ++k) {
                    const std::array<float, 3>& c = n.corner[3 * t + k];
                    const bool host = hostNormals.count(c) && c == n.corner[3 * t];
                    offHost += !host;
                    if (options && host) {
                        const double dot = n.face[t].x * c[0] + n.face[t].y * c[1] + n.face[t].z * c[2];
                        EXPECT_GT(dot, 0.99999) << target << " " << t;
                    }
                }
            Brevane_Deallocate(level.indices);
            Brevane_Deallocate(level.triangleTags);
        }
        if (options)
            EXPECT_EQ(offHost, 0u);
        else
            EXPECT_GT(offHost, 0u);
        Brevane_DestroyMeshDesc(&geometry);
        Brevane_DestroyProgressiveMesh(pm);
    }
}

}  // namespace

// No level of detail holds a triangle that repeats a vertex index, in either
// mode. The cleanup may leave distinct vertices at nearly one position (the
// copies of a split vertex, back-to-back sheets), and the wedge table may give
// their corners one wedge; a collapse that made such a copy a corner beside V
// gave a level triangle with V's index twice. The reproducers in
// repeated_index/ did (found by fuzzing the exports); the digest meshes must
// hold none either.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "brevane.h"
#include "progressive/edge_collapse.h"
#include "progressive/lod_extraction.h"
#include "support/digest_cases.h"
#include "support/export_case.h"
#include "support/meshes.h"
#include "trimap/part_removal.h"

namespace {

std::string FixturePath(const char* name) {
    return std::string(BREVANE_SOURCE_DIR) + "/tests/progressive/repeated_index/" + name;
}


ProgressiveMesh* Create(TestMesh& mesh, bool quality) {
    const MeshDesc desc = mesh.Desc();
    const BrevaneOptions options = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, 0.0f};
    return quality ? Brevane_CreateProgressiveMeshWithOptions(&desc, &options) : Brevane_CreateProgressiveMesh(&desc);
}

// Corner pairs of the faces of every level that repeat a wedge (the index a
// host sees) or a TriMap vertex.
struct Faults {
    int repeatedWedge = 0;
    int repeatedVertex = 0;
};

void CheckFace(const ProgressiveMesh& pm, int32_t face, Faults& faults) {
    const TriMap& m = *pm.triMap;
    const int32_t h[3] = {3 * face, 3 * face + 1, 3 * face + 2};
    for (int k = 0; k < 3; ++k) {
        const int32_t a = h[k], b = h[(k + 1) % 3];
        if (pm.wedges->wedgeOf[a] == pm.wedges->wedgeOf[b]) faults.repeatedWedge += 1;
        if (HeadOf(m, a) == HeadOf(m, b)) faults.repeatedVertex += 1;
    }
}

// Every face of every level: all faces at full detail, then after each
// collapse the faces round V, the only ones whose corners changed.
Faults FaultsOfEveryLevel(ProgressiveMesh& pm) {
    Faults faults;
    while (pm.collapsesApplied > 0) UndoLastCollapse(pm);
    const TriMap& m = *pm.triMap;
    for (int32_t f = 0; f < m.faceCount; ++f)
        if (IsLiveFace(m, f)) CheckFace(pm, f, faults);
    while (pm.collapsesApplied < pm.collapses.count) {
        // A part taken out changes no face that stays.
        if (IsPartRemoval(pm.collapses.storage[pm.collapsesApplied])) {
            ApplyNextCollapse(pm);
            continue;
        }
        const int32_t v = HeadOf(m, pm.collapses.storage[pm.collapsesApplied].edge);
        ApplyNextCollapse(pm);
        const int32_t start = m.vertexSlots[v];
        int32_t s = start;
        do {
            if (HasFace(m, s)) CheckFace(pm, FaceOf(m, s), faults);
            s = NextInFan(m, s);
        } while (s != start);
    }
    return faults;
}

// What a host reads: the triangles of every level through
// Brevane_PMUpdateTriangles, with a repeated index counted per triangle.
int RepeatedIndicesThroughTheExports(ProgressiveMesh* pm) {
    MeshDesc geometry = {};
    Brevane_PMGenerateGeometry(pm, &geometry);
    const uint32_t full = geometry.triangleCount;
    Brevane_DestroyMeshDesc(&geometry);
    int repeated = 0;
    for (uint32_t target = full + 1; target-- > 0;) {
        MeshDesc level = {};
        Brevane_PMUpdateTriangles(pm, target, &level);
        for (uint32_t j = 0; j < level.triangleCount; ++j) {
            const uint32_t* t = &level.indices[3 * j];
            repeated += t[0] == t[1] || t[1] == t[2] || t[2] == t[0] ? 1 : 0;
        }
        Brevane_Deallocate(level.indices);
        Brevane_Deallocate(level.triangleTags);
    }
    return repeated;
}

// Whether the full-detail mesh holds the configuration at all: a collapse
// that would bring V beside a copy of itself sharing its wedge.
bool HasCollapseBesideACopy(ProgressiveMesh& pm) {
    while (pm.collapsesApplied > 0) UndoLastCollapse(pm);
    const TriMap& m = *pm.triMap;
    for (int32_t h = 0; h < m.halfEdgeCount; ++h)
        if (IsLiveHalfEdge(m, h) && !KeepsCornersApart(*pm.wedges, h)) return true;
    return false;
}

struct Reproducer {
    const char* file;
    bool quality;
    // Whether full detail offers a collapse beside a copy: the quality mode
    // keeps the host's vertices, and the second case's cleaned mesh then
    // has no copies; it keeps the host's creases too, so in the first case
    // the copies carry wedges of their own.
    bool besideACopy;
};

TEST(RepeatedIndexLevels, ReproducersHaveNoneInEitherMode) {
    const Reproducer kCases[] = {
        {"degen_level.off", false, true},  {"degen_level.off", true, true},   {"levels_case1.txt", false, true},
        {"levels_case1.txt", true, false},  {"levels_case2.txt", false, true}, {"levels_case2.txt", true, false},
    };
    for (const Reproducer& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + (c.quality ? ", quality mode" : ", faithful mode"));
        TestMesh mesh;
        const std::string path = FixturePath(c.file);
        ASSERT_TRUE(path.substr(path.size() - 4) == ".off" ? ReadOff(path, mesh) : ReadExportCase(path, mesh));
        ProgressiveMesh* pm = Create(mesh, c.quality);
        ASSERT_NE(pm, nullptr);
        EXPECT_EQ(HasCollapseBesideACopy(*pm), c.besideACopy);
        const Faults faults = FaultsOfEveryLevel(*pm);
        EXPECT_EQ(faults.repeatedWedge, 0);
        EXPECT_EQ(faults.repeatedVertex, 0);
        EXPECT_EQ(RepeatedIndicesThroughTheExports(pm), 0);
        Brevane_DestroyProgressiveMesh(pm);
    }
}

TEST(RepeatedIndexLevels, DigestMeshesHaveNoneInEitherMode) {
    for (DigestCase& c : DigestCases()) {
        for (bool quality : {false, true}) {
            SCOPED_TRACE(c.name + (quality ? ", quality mode" : ", faithful mode"));
            ProgressiveMesh* pm = Create(c.mesh, quality);
            ASSERT_NE(pm, nullptr);
            const Faults faults = FaultsOfEveryLevel(*pm);
            EXPECT_EQ(faults.repeatedWedge, 0);
            EXPECT_EQ(faults.repeatedVertex, 0);
            Brevane_DestroyProgressiveMesh(pm);
        }
    }
}

}  // namespace

// Properties of the levels of real and generated meshes: the level a target
// reaches does not depend on the path, levels are consistently oriented
// surfaces whose corners name wedges at the right positions, full detail
// gives back exactly the wedges built from the cleaned mesh, the TriMap stays
// valid at every level, and the lift only fills in faces from neighbours.
// Each holds for the faithful objects and for the quality mode's.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "level_support.h"
#include "trimap/check_trimap.h"
#include "trimap/part_removal.h"

namespace {

// How the objects are made: Brevane_CreateProgressiveMesh, or the options
// export in the quality mode, whose cleanup keeps host vertices together.
struct Mode {
    const char* name;
    uint32_t flags;
};
const Mode kModes[] = {{"faithful", 0}, {"quality", BREVANE_QUALITY}};

class LevelProperties : public testing::TestWithParam<Mode> {
protected:
    ProgressiveMeshPtr Create(TestMesh& mesh) const {
        if (GetParam().flags == 0) return ::Create(mesh);
        const BrevaneOptions options = {sizeof(BrevaneOptions), GetParam().flags, 1.0f, nullptr, nullptr, 0, 0.0f};
        MeshDesc desc = mesh.Desc();
        return ProgressiveMeshPtr(Brevane_CreateProgressiveMeshWithOptions(&desc, &options));
    }
    bool KeepsHostVertices() const { return (GetParam().flags & BREVANE_KEEP_HOST_CONNECTIVITY) != 0; }
};

struct MeshCase {
    std::string name;
    TestMesh mesh;
    bool small;  // small enough to check the TriMap at every level
};

std::vector<MeshCase> Meshes() {
    std::vector<MeshCase> cases;
    const TorusOptions seams = SeamAndTagTorus(), all = EveryAttributeTorus(), soup = SoupTorus();
    cases.push_back({"plain torus", MakeTorus(14, 10), true});
    cases.push_back({"torus with uv seam and tags", MakeTorus(14, 10, seams), true});
    cases.push_back({"torus with every attribute", MakeTorus(20, 16, all), false});
    cases.push_back({"torus as a triangle soup", MakeTorus(10, 8, soup), true});
    cases.push_back({"roof with hard edge and colour border", MakeRoof(12), true});
    // Knife edges, which the faithful weld opens and the quality mode's keeps closed.
    cases.push_back({"ring of a folded V", MakeSweptProfile(FoldProfile(20.0, 1.0, 0.05, 0.25), 24, 2.5), true});
    for (const char* file : {"cow.off", "fandisk.off", "holes.off", "bunny00.off"}) {
        MeshCase c{file, TestMesh(), false};
        EXPECT_TRUE(ReadOff(MeshPath(file), c.mesh)) << file;
        cases.push_back(std::move(c));
    }
    return cases;
}

// Deterministic pseudo-random targets over [0, full + 2].
struct Targets {
    uint32_t state = 12345;
    uint32_t Next(uint32_t full) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % (full + 3);
    }
};

// No directed edge between two vertices occurs twice among the level's
// faces: a reflected or duplicated face would repeat its neighbour's. Taken
// over TriMap vertices, since the copies of a vertex that cleanup split share
// wedges; with the corner check below this makes the output oriented too.
void ExpectConsistentOrientation(const ProgressiveMesh& pm, const Level& level) {
    const TriMap& m = *pm.triMap;
    std::set<std::pair<int32_t, int32_t>> edges;
    for (size_t j = 0; j < level.source.size(); ++j) {
        int32_t h = FaceSlot(m, static_cast<int32_t>(level.source[j]));
        for (int k = 0; k < 3; ++k, h = Next(m, h)) {
            auto e = std::make_pair(HeadOf(m, h), HeadOf(m, Next(m, h)));
            ASSERT_TRUE(edges.insert(e).second) << "directed edge twice at face " << level.source[j];
        }
    }
}

// Every corner's wedge lies at the position of the face's corner vertex, in
// the face's cyclic order.
void ExpectCornersAtTheirPositions(const ProgressiveMesh& pm, const Level& level, const float* wedgePositions) {
    const TriMap& m = *pm.triMap;
    for (size_t j = 0; j < level.source.size(); ++j) {
        const int32_t h = FaceSlot(m, static_cast<int32_t>(level.source[j]));
        const Vec3 corners[3] = {HeadPosition(m, h), HeadPosition(m, Next(m, h)), HeadPosition(m, Prev(m, h))};
        auto at = [&](uint32_t w, const Vec3& p) {
            const float* q = &wedgePositions[3 * w];
            return q[0] == static_cast<float>(p.x) && q[1] == static_cast<float>(p.y) && q[2] == static_cast<float>(p.z);
        };
        const uint32_t* w = &level.indices[3 * j];
        bool found = false;
        for (int r = 0; r < 3 && !found; ++r)
            found = at(w[0], corners[r]) && at(w[1], corners[(r + 1) % 3]) && at(w[2], corners[(r + 2) % 3]);
        ASSERT_TRUE(found) << "triangle " << j << " (face " << level.source[j] << ")";
    }
}

void ExpectSameLevel(const Level& a, const Level& b) {
    EXPECT_EQ(a.applied, b.applied);
    EXPECT_EQ(a.source, b.source);
    EXPECT_EQ(a.tags, b.tags);
    EXPECT_EQ(CyclicTriples(a.indices), CyclicTriples(b.indices));
}

// The wedges as built straight from the cleaned mesh, before any collapse.
struct ReferenceWedges {
    TriMap map;
    WedgeTable* index;
    ReferenceWedges(TestMesh& mesh, bool keepHostVertices) {
        CleanedMesh c = Clean(mesh, keepHostVertices);
        const MeshData cleaned = c.mesh.Data();
        InitTriMap(map);
        BuildTriMap(map, cleaned.vertexCount, cleaned.positions, cleaned.triangleCount, cleaned.indices);
        index = BuildWedgeTable(cleaned, map, c.sources.data());
    }
    ~ReferenceWedges() {
        DestroyWedgeTable(index);
        DestroyTriMap(map);
    }
};

void ExpectFloats(const float* out, const double* ref, size_t count, const char* what) {
    ASSERT_EQ(out == nullptr, ref == nullptr) << what;
    for (size_t i = 0; out && i < count; ++i) ASSERT_EQ(out[i], static_cast<float>(ref[i])) << what << " " << i;
}

// Full detail written by the export equals the reference: the same wedges
// with the same values, and every face with the same three wedges.
void ExpectFullDetailIsReference(ProgressiveMesh* pm, const ReferenceWedges& ref) {
    MeshDesc out = {};
    Brevane_PMGenerateGeometry(pm, &out);
    const WedgeTable& wedges = *ref.index;
    const size_t w = wedges.wedgeCount;
    ASSERT_EQ(out.vertexCount, wedges.wedgeCount);
    std::vector<double> positions(3 * w);
    for (size_t i = 0; i < w; ++i) {
        const Vec3 p = ref.map.positions[wedges.wedgeVertex[i]];
        positions[3 * i] = p.x;
        positions[3 * i + 1] = p.y;
        positions[3 * i + 2] = p.z;
    }
    ExpectFloats(out.positions, positions.data(), 3 * w, "positions");
    ExpectFloats(out.normals, wedges.wedgeNormals, 3 * w, "normals");
    ExpectFloats(out.uv, wedges.wedgeUv, 2 * w, "uv");
    ExpectFloats(out.uv2, wedges.wedgeUv2, 2 * w, "uv2");
    ExpectFloats(out.colors, wedges.wedgeColors, 4 * w, "colors");
    ASSERT_EQ(out.triangleCount, static_cast<uint32_t>(ref.map.faceCount));
    std::vector<uint32_t> expected(3 * static_cast<size_t>(out.triangleCount));
    for (size_t t = 0; t < expected.size(); ++t) expected[t] = static_cast<uint32_t>(wedges.wedgeOf[t]);
    EXPECT_EQ(CyclicTriples(std::vector<uint32_t>(out.indices, out.indices + expected.size())),
              CyclicTriples(expected));
    Brevane_DestroyMeshDesc(&out);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Modes, LevelProperties, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

TEST_P(LevelProperties, AllMeshes) {
    for (MeshCase& c : Meshes()) {
        SCOPED_TRACE(c.name);
        ReferenceWedges ref(c.mesh, KeepsHostVertices());
        ProgressiveMeshPtr pm = Create(c.mesh);
        ASSERT_GT(pm->collapses.count, 0);

        // Straight from creation, at the coarsest level, back to full detail.
        ExpectFullDetailIsReference(pm.get(), ref);
        MeshDesc full = {};
        Brevane_PMGenerateGeometry(pm.get(), &full);
        const uint32_t fullCount = full.triangleCount;
        const std::vector<uint32_t> faces = FaceCountPerLevel(*pm);

        // Reference levels, each reached from full detail going forward only.
        Targets random;
        std::vector<uint32_t> targets = {0, 1, fullCount / 2, fullCount, fullCount + 1};
        for (int i = 0; i < 5; ++i) targets.push_back(random.Next(fullCount));
        std::map<uint32_t, Level> reference;
        for (uint32_t target : targets) {
            ReadLevel(pm.get(), fullCount);
            reference[target] = ReadLevel(pm.get(), target);
        }

        // The same targets in a scrambled order, each after other moves.
        for (int round = 0; round < 3 * static_cast<int>(targets.size()); ++round) {
            ReadLevel(pm.get(), random.Next(fullCount));
            const uint32_t target = targets[random.Next(fullCount) % targets.size()];
            SCOPED_TRACE(testing::Message() << "target " << target);
            const Level level = ReadLevel(pm.get(), target);
            EXPECT_EQ(level.applied, ExpectedLevel(faces, target));
            ExpectSameLevel(level, reference[target]);
            EXPECT_TRUE(std::is_sorted(level.source.begin(), level.source.end()));
            ExpectConsistentOrientation(*pm, level);
            ExpectCornersAtTheirPositions(*pm, level, full.positions);
        }
        // After all that wandering, full detail is still exactly as built.
        ExpectFullDetailIsReference(pm.get(), ref);
        Brevane_DestroyMeshDesc(&full);
    }
}

// Hard normal edges and colour borders are not seams, so collapses run
// across them; undoing must bring back every distinct wedge.
TEST_P(LevelProperties, RoofKeepsHardEdgeAndColourBorderWedges) {
    TestMesh roof = MakeRoof(12);
    ReferenceWedges ref(roof, KeepsHostVertices());
    // Precondition: the fixture has wedges at one vertex that differ only in
    // normal, and others that differ only in colour.
    std::map<int32_t, std::vector<uint32_t>> wedgesAt;
    for (uint32_t w = 0; w < ref.index->wedgeCount; ++w) wedgesAt[ref.index->wedgeVertex[w]].push_back(w);
    bool hardEdge = false, colourBorder = false;
    for (const auto& [vertex, list] : wedgesAt)
        for (size_t a = 1; a < list.size(); ++a) {
            const double* n = ref.index->wedgeNormals;
            const double* col = ref.index->wedgeColors;
            const uint32_t x = list[0], y = list[a];
            const bool sameNormal = n[3 * x + 1] == n[3 * y + 1];
            const bool sameColour = col[4 * x] == col[4 * y];
            hardEdge = hardEdge || (!sameNormal && sameColour);
            colourBorder = colourBorder || (sameNormal && !sameColour);
        }
    ASSERT_TRUE(hardEdge);
    ASSERT_TRUE(colourBorder);
    ProgressiveMeshPtr pm = Create(roof);
    ASSERT_GT(pm->collapses.count, 100);
    ExpectFullDetailIsReference(pm.get(), ref);
}

TEST_P(LevelProperties, TriMapValidAtEveryLevel) {
    for (MeshCase& c : Meshes()) {
        if (!c.small) continue;
        SCOPED_TRACE(c.name);
        ProgressiveMeshPtr pm = Create(c.mesh);
        while (pm->collapsesApplied > 0) {
            UndoLastCollapse(*pm);
            ASSERT_EQ(CheckTriMap(*pm->triMap, pm->wedges), nullptr) << "level " << pm->collapsesApplied;
        }
        while (pm->collapsesApplied < pm->collapses.count) {
            ApplyNextCollapse(*pm);
            ASSERT_EQ(CheckTriMap(*pm->triMap, pm->wedges), nullptr) << "level " << pm->collapsesApplied;
        }
    }
}

// Labels given at a coarse level stay; every face restored on the way takes
// the label of a face across one of its outer edges at the moment it comes
// back. The walk is replayed afterwards, which reproduces the same states.
TEST_P(LevelProperties, LiftFillsFacesFromNeighbours) {
    for (MeshCase& c : Meshes()) {
        SCOPED_TRACE(c.name);
        ProgressiveMeshPtr pm = Create(c.mesh);
        MeshDesc full = {};
        Brevane_PMGenerateGeometry(pm.get(), &full);
        const uint32_t fullCount = full.triangleCount;
        Brevane_DestroyMeshDesc(&full);

        const Level coarse = ReadLevel(pm.get(), fullCount / 5);
        std::vector<int32_t> labels(fullCount, -1);
        for (size_t j = 0; j < coarse.source.size(); ++j) labels[coarse.source[j]] = static_cast<int32_t>(j % 4);
        const std::vector<int32_t> given = labels;
        Brevane_LiftSegmentationFromLod(pm.get(), labels.data());
        ASSERT_EQ(pm->collapsesApplied, 0);
        for (uint32_t f : coarse.source) ASSERT_EQ(labels[f], given[f]);

        while (pm->collapsesApplied < coarse.applied) ApplyNextCollapse(*pm);
        const TriMap& m = *pm->triMap;
        while (pm->collapsesApplied > 0) {
            const CollapseRecord& r = pm->collapses.storage[pm->collapsesApplied - 1];
            // A part put back keeps its entries (SmallParts tests it).
            if (IsPartRemoval(r)) {
                UndoLastCollapse(*pm);
                continue;
            }
            const int32_t restored[2] = {FaceOf(m, r.edge), FaceOf(m, Twin(m, r.edge))};
            UndoLastCollapse(*pm);
            for (int32_t face : restored) {
                if (face < 0) continue;
                const int32_t h = FaceSlot(m, face);
                const int32_t label = labels[face];
                std::vector<int32_t> choices;
                for (int32_t outer : {NextInFan(m, h), Twin(m, Prev(m, h))})
                    if (HasFace(m, outer)) choices.push_back(labels[FaceOf(m, outer)]);
                if (choices.empty()) choices.push_back(given[face]);
                ASSERT_NE(std::find(choices.begin(), choices.end(), label), choices.end()) << "face " << face;
            }
        }
        for (int32_t label : labels) ASSERT_GE(label, 0);
    }
}

// The cleanup leaves copies of a split vertex at one position, and the wedge
// merge may give them one wedge. No collapse may move a vertex onto such a
// copy beside it: that face would have zero area and, with a shared wedge, a
// repeated index. Checked at full detail and, after every collapse, on the
// faces around the kept vertex, which are the only ones a collapse changes.
TEST_P(LevelProperties, NoLevelHoldsAZeroAreaOrRepeatedIndexTriangle) {
    std::vector<MeshCase> cases;
    cases.push_back({"pinched torus", MakePinchedTorus(24, 12), true});
    cases.push_back({"pinched torus from a soup", MakePinchedTorus(20, 10, true), true});
    cases.push_back({"double cone", MakeDoubleCone(12, 6), true});
    cases.push_back({"bow-tie", MakeBowtie(6), true});
    for (const char* file : {"cow.off", "fandisk.off", "holes.off", "bunny00.off"}) {
        MeshCase c{file, TestMesh(), false};
        EXPECT_TRUE(ReadOff(MeshPath(file), c.mesh)) << file;
        cases.push_back(std::move(c));
    }
    for (MeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressiveMeshPtr pm = Create(c.mesh);
        const TriMap& m = *pm->triMap;
        const int32_t* wedgeOf = pm->wedges->wedgeOf;
        int bad = 0;
        auto check = [&](int32_t h) {
            const int32_t w0 = wedgeOf[h], w1 = wedgeOf[Next(m, h)], w2 = wedgeOf[Prev(m, h)];
            const Vec3 p0 = HeadPosition(m, h), p1 = HeadPosition(m, Next(m, h)), p2 = HeadPosition(m, Prev(m, h));
            const Vec3 n = Cross(p1 - p0, p2 - p0);
            if (w0 == w1 || w1 == w2 || w0 == w2 || !(Dot(n, n) > 0)) ++bad;
        };
        while (pm->collapsesApplied > 0) UndoLastCollapse(*pm);
        for (int32_t f = 0; f < m.faceCount; ++f)
            if (IsLiveFace(m, f)) check(FaceSlot(m, f));
        EXPECT_EQ(bad, 0) << "at full detail";
        while (pm->collapsesApplied < pm->collapses.count) {
            // A part taken out changes no face that stays.
            if (IsPartRemoval(pm->collapses.storage[pm->collapsesApplied])) {
                ApplyNextCollapse(*pm);
                continue;
            }
            const int32_t keptVertex = HeadOf(m, pm->collapses.storage[pm->collapsesApplied].edge);
            ApplyNextCollapse(*pm);
            const int32_t kept = m.vertexSlots[keptVertex];
            int32_t s = kept;
            do {
                if (HasFace(m, s)) check(s);
                s = NextInFan(m, s);
            } while (s != kept);
        }
        EXPECT_EQ(bad, 0) << pm->collapses.count << " collapses";
    }
}

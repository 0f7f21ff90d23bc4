// Admissibility of collapses, the collapse with its seam state, and the two
// collapse self-checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "creation_fixture.h"
#include "progressive/edge_collapse.h"
#include "progressive/normalised.h"
#include "progressive/simplify.h"
#include "trimap/check_trimap.h"

namespace {

TEST(CollapseSelfChecks, BothReturnOne) {
    EXPECT_EQ(Brevane_TestCollapseEdgeBasic(), 1);
    EXPECT_EQ(Brevane_TestProgressiveMeshInternalCollapseEdge(), 1);
}

constexpr uint32_t kGrid = 4;
int32_t G(uint32_t x, uint32_t y) { return static_cast<int32_t>(GridVertex(kGrid, x, y)); }

// Grid with a uv slit along y = 2 from (cutX, 2) to the right border.
TestMesh SlitGrid(double cutX) {
    TestMesh m = GridMesh(kGrid);
    AddSlitUv(m, 1.0, cutX, 2);
    return m;
}

// Grid whose second row of quads has another tag: tag borders along y = 1
// and y = 2, whose border ends (4, 1) and (4, 2) have three seam edges each.
TestMesh TagBandGrid() {
    TestMesh m = GridMesh(kGrid);
    for (uint32_t t = 0; t < m.indices.size() / 3; ++t) m.tags.push_back(t / (2 * kGrid) == 1 ? 2 : 1);
    return m;
}

// The slit from (2, 2) plus a tag border along y = 3, which the end point
// (2, 2) reaches only across the non-seam edge to (2, 3).
TestMesh SlitAndTagBorderGrid() {
    TestMesh m = SlitGrid(2);
    for (uint32_t t = 0; t < m.indices.size() / 3; ++t) m.tags.push_back(t / (2 * kGrid) >= 3 ? 2 : 1);
    return m;
}

// Grid split into two tags along y = 2.
TestMesh TagHalvesGrid() {
    TestMesh m = GridMesh(kGrid);
    for (uint32_t t = 0; t < m.indices.size() / 3; ++t) m.tags.push_back(t / (2 * kGrid) >= 2 ? 2 : 1);
    return m;
}

// Grid where the face (2,2) (3,2) (3,3) alone has another tag.
TestMesh IslandFaceGrid(bool island) {
    TestMesh m = GridMesh(kGrid);
    m.tags.assign(m.indices.size() / 3, 1);
    if (island) m.tags[2 * (2 * kGrid + 2)] = 7;
    return m;
}

TestMesh Fan(double r2, double x1) {
    std::vector<Vec3> ring = HexagonRing();
    ring[1] = ring[1] * r2;
    ring[0] = ring[0] * x1;
    return FanMesh(ring);
}

// Collapsing 1 into 3 turns the face (0, 1, 2) from facing +z to facing -x:
// the two unit normals are exactly perpendicular, which is no flip.
TestMesh RightAngleTurn() {
    TestMesh m;
    m.positions = {{-1, 0, 0}, {0, 0, 0}, {-1, 1, 0}, {-1, 0, 1}};
    m.indices = {0, 1, 2, 1, 0, 3};
    return m;
}

// A fan round vertex 0 whose collapse into 1 (at the origin) turns the face
// (0, 3, 4) into (1, 3, 4), with an angle at 1 whose cosine is exactly
// 0.999: both directions from 1 normalise without rounding.
TestMesh AngleAtTheNeedleLimit() {
    const double c = 0.999, s = 0.04471017781221601;  // c * c + s * s == 1
    TestMesh m;
    m.positions = {{-1, 0, 0}, {0, 0, 0}, {-1, 1, 0}, {-2, 0, 0}, {-c, -s, 0}};
    m.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
    return m;
}

// An open fan of five faces (0, k, k + 1) around vertex 0 at the origin,
// with ring vertices 1 to 6 on the unit circle at 0, 72, ..., 288 degrees and
// vertex 6 at `last` degrees. At 360 it lies exactly on vertex 1, like a copy
// of a split vertex: collapsing 0 into 1 turns the face (0, 5, 6) into
// (1, 5, 6), which then has zero area. `lift` raises vertex 6 off the plane:
// by 4e-7 it is a copy of 1 within the weld tolerance, whose corner shares
// 1's wedge, and the face keeps a small area that passes the geometric step.
TestMesh SlitDisk(double last, double lift = 0) {
    const double kPi = 3.14159265358979323846;
    TestMesh m;
    m.positions.push_back({0, 0, 0});
    for (int k = 0; k < 5; ++k) m.positions.push_back({std::cos(k * 0.4 * kPi), std::sin(k * 0.4 * kPi), 0});
    m.positions.push_back(last == 360 ? m.positions[1] : Vec3{std::cos(last * kPi / 180), std::sin(last * kPi / 180), 0});
    m.positions[6].z = lift;
    for (uint32_t k = 1; k <= 5; ++k) m.indices.insert(m.indices.end(), {0u, k, k + 1});
    return m;
}

// SlitDisk with vertex 6 lifted 1.5e-6 off vertex 1, beyond the weld
// tolerance, after a lone triangle whose corner halfway between them comes
// first into the wedge table: the corners of 1 and 6 both join its wedge, as
// corners up to twice the tolerance apart can.
TestMesh SlitDiskSharingAWedge() {
    TestMesh m = SlitDisk(360, 1.5e-6);
    const uint32_t e = m.VertexCount();
    m.positions.insert(m.positions.end(), {{1, 0, 0.75e-6}, {5, 5, 0}, {6, 5, 0}});
    m.indices.insert(m.indices.begin(), {e, e + 1, e + 2});
    return m;
}

struct AdmissibilityCase {
    const char* what;
    std::function<TestMesh()> mesh;
    int32_t a, b;
    bool admissible;
};

TEST(CanCollapse, RefusesEachRuleAndAdmitsTheNeighbouringCase) {
    const AdmissibilityCase cases[] = {
        {"convex fan", [] { return Fan(1, 1); }, 0, 1, true},
        {"flip: a face beside the edge would turn over", [] { return Fan(0.2, 1); }, 0, 1, false},
        {"needle: an angle at V below 2.56 degrees", [] { return Fan(1, 100); }, 0, 1, false},
        {"normals exactly perpendicular are no flip", RightAngleTurn, 1, 3, true},
        {"an angle whose cosine is exactly the limit is no needle", AngleAtTheNeedleLimit, 0, 1, true},
        {"face whose other two edges are seams", [] { return IslandFaceGrid(true); }, G(2, 2), G(3, 2), false},
        {"same edge without the island tag", [] { return IslandFaceGrid(false); }, G(2, 2), G(3, 2), true},
        {"a: end point into a vertex on another seam", SlitAndTagBorderGrid, G(2, 2), G(2, 3), false},
        {"end point into a vertex without seams", SlitAndTagBorderGrid, G(2, 2), G(1, 1), true},
        {"face with a slit edge and a border edge", [] { return SlitGrid(3); }, G(3, 2), G(4, 3), false},
        {"b: seam edge between two seam corners", [] { return TagBandGrid(); }, G(4, 2), G(4, 1), false},
        {"seam corner into a seam line", [] { return TagBandGrid(); }, G(4, 2), G(4, 3), true},
        {"c: seam corner along its seam into an end point", [] { return SlitGrid(3); }, G(4, 2), G(3, 2), false},
        {"seam line vertex along its seam into an end point", [] { return SlitGrid(2); }, G(3, 2), G(2, 2), true},
        {"d: end point along its seam", [] { return SlitGrid(2); }, G(2, 2), G(3, 2), false},
        {"end point across a non-seam edge", [] { return SlitGrid(2); }, G(2, 2), G(3, 3), true},
        {"e: seam line vertex across a non-seam edge", [] { return SlitGrid(2); }, G(3, 2), G(3, 3), false},
        {"e: tag border vertex across a non-seam edge", [] { return TagHalvesGrid(); }, G(2, 2), G(2, 3), false},
        {"tag border vertex along the border", [] { return TagHalvesGrid(); }, G(2, 2), G(3, 2), true},
        {"zero area: U beside a copy of V", [] { return SlitDisk(360); }, 0, 1, false},
        {"the copy moved off V leaves a sound face", [] { return SlitDisk(350); }, 0, 1, true},
        {"U beside a copy of V within the weld tolerance", [] { return SlitDisk(360, 4e-7); }, 0, 1, false},
        {"the copy just beyond the weld tolerance", [] { return SlitDisk(360, 2e-6); }, 0, 1, true},
        {"U beside a vertex that shares V's wedge from farther off", SlitDiskSharingAWedge, 0, 1, false},
        {"U with two edges: the removed face is not checked", [] { return GridMesh(kGrid); }, G(4, 0), G(3, 0),
         true},
    };
    for (const AdmissibilityCase& c : cases) {
        PmFixture f(c.mesh());
        InitSeamState(f.state);
        EXPECT_EQ(CanCollapse(f.state, f.Edge(c.a, c.b)), c.admissible) << c.what;
    }
}

// The face that a copy of V beside U would make has zero length normals and
// sides, so every comparison made with them is false: a check that refused
// only when "flipped" or "needle" came out true let it through.
TEST(CanCollapse, ComparisonsOnTheZeroAreaFaceAreAllFalse) {
    PmFixture f(SlitDisk(360));
    InitSeamState(f.state);
    const Vec3 pu = f.map->positions[0], pv = f.map->positions[1];
    const Vec3 pa = f.map->positions[6], pb = f.map->positions[5];
    const Vec3 n1 = Normalised(Cross(pa - pu, pb - pu)), n2 = Normalised(Cross(pa - pv, pb - pv));
    const Vec3 d1 = Normalised(pb - pv), d2 = Normalised(pa - pv);
    EXPECT_FALSE(Dot(n1, n2) < 0.0);
    EXPECT_FALSE(Dot(n1, n2) >= 0.0);
    EXPECT_FALSE(std::fabs(Dot(d1, d2)) > 0.999);
    EXPECT_FALSE(CanCollapse(f.state, f.Edge(0, 1)));
}

TEST(CanCollapse, SeamCountsOfTheFixturesAreAsDescribed) {
    // Guards the table above: the rules it exercises depend on these counts.
    PmFixture slit(SlitGrid(2));
    InitSeamState(slit.state);
    EXPECT_EQ(slit.state.seamCounts.storage[G(2, 2)], 1u);
    EXPECT_EQ(slit.state.seamCounts.storage[G(3, 2)], 2u);
    EXPECT_EQ(slit.state.seamCounts.storage[G(4, 2)], 3u);
    EXPECT_EQ(slit.state.seamCounts.storage[G(3, 3)], 0u);
    PmFixture both(SlitAndTagBorderGrid());
    InitSeamState(both.state);
    EXPECT_EQ(both.state.seamCounts.storage[G(2, 2)], 1u);
    EXPECT_EQ(both.state.seamCounts.storage[G(2, 3)], 2u);
    EXPECT_EQ(both.state.seamCounts.storage[G(1, 1)], 0u);
    PmFixture band(TagBandGrid());
    InitSeamState(band.state);
    EXPECT_EQ(band.state.seamCounts.storage[G(4, 1)], 3u);
    EXPECT_EQ(band.state.seamCounts.storage[G(4, 2)], 3u);
    EXPECT_EQ(band.state.seamCounts.storage[G(2, 2)], 2u);
}

TEST(CanCollapse, LoneTriangleAndTetrahedronRefuseEveryHalfEdge) {
    TestMesh triangle;
    triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.indices = {0, 1, 2};
    PmFixture lone(triangle);
    InitSeamState(lone.state);
    for (int32_t e = 0; e < lone.map->halfEdgeCount; ++e) EXPECT_FALSE(CanCollapse(lone.state, e)) << e;

    PmFixture tetra(TetrahedronMesh());
    InitSeamState(tetra.state);
    ASSERT_EQ(tetra.map->halfEdgeCount, 12);
    for (int32_t e = 0; e < 12; ++e) {
        EXPECT_TRUE(IsTetrahedronEdge(*tetra.map, e)) << e;
        EXPECT_FALSE(CanCollapse(tetra.state, e)) << e;
    }
}

TEST(IsTetrahedronEdge, FalseOnLargerClosedSurfaces) {
    TestMesh octahedron;
    octahedron.positions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    octahedron.indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    PmFixture f(octahedron);
    for (int32_t e = 0; e < f.map->halfEdgeCount; ++e) EXPECT_FALSE(IsTetrahedronEdge(*f.map, e)) << e;
}

TEST(CanCollapse, EdgesOfAFacelessTriangleAreRefusedByTheLinkCondition) {
    // The second case of the self-check: vertices 1, 3, 5 are pairwise joined
    // around the valence-3 vertex 4, with no face among them.
    TestMesh m;
    m.positions = {{-2, -2, 0}, {-1, 0, 0}, {-2, 2, 0}, {0, 2, 0}, {0, 1, 0},
                   {1, 0, 0},   {0, -2, 0}, {2, -2, 0}, {2, 2, 0}};
    m.indices = {0, 1, 2, 1, 3, 2, 1, 4, 3, 4, 5, 3, 1, 5, 4, 3, 5, 8, 0, 6, 1, 1, 6, 5, 6, 7, 5, 5, 7, 8};
    PmFixture f(m);
    InitSeamState(f.state);
    const int32_t ring[3] = {1, 3, 5};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i != j) {
                EXPECT_FALSE(CanCollapse(f.state, f.Edge(ring[i], ring[j]))) << ring[i] << "->" << ring[j];
            }
    // The spoke 4 -> 3 has faces on both sides whose third vertices (1 and 5)
    // are exactly the common neighbours: admissible.
    EXPECT_TRUE(CanCollapse(f.state, f.Edge(4, 3)));
}

// The link condition as first written: for every neighbour N of U, walk N's
// fan looking for an edge to V. The library stamps U's neighbours instead.
bool LiteralLinkCondition(const TriMap& m, int32_t h) {
    const int32_t g = Twin(m, h);
    const int32_t startA = m.vertexSlots[HeadOf(m, g)];
    int32_t a = startA;
    do {
        const int32_t n = HeadOf(m, Twin(m, a));
        const int32_t startB = m.vertexSlots[n];
        int32_t b = startB;
        do {
            if (HeadOf(m, Twin(m, b)) == HeadOf(m, h)) {
                bool accept = HasFace(m, h) && n == HeadOf(m, Next(m, h));
                if (!accept && !(HasFace(m, g) && n == HeadOf(m, Next(m, g)))) return false;
            }
            b = NextInFan(m, b);
        } while (b != startB);
        a = NextInFan(m, a);
    } while (a != startA);
    return true;
}

// Runs the simplification of each mesh and, every stride steps, asks check
// about every live half-edge; check returns whether the step in question
// refused it. Returns the refusals and the questions asked.
std::pair<int32_t, int32_t> AskAtLevels(const std::vector<TestMesh>& meshes, int32_t stride,
                                        const std::function<bool(PmFixture&, int32_t)>& check) {
    int32_t refused = 0, checked = 0;
    for (const TestMesh& mesh : meshes) {
        PmFixture f(mesh);
        StartSimplify(f.pm, f.state);
        int32_t step = 0;
        do {
            if (step++ % stride != 0) continue;
            for (int32_t e : LiveHalfEdges(*f.map)) {
                refused += check(f, e) ? 1 : 0;
                ++checked;
                if (::testing::Test::HasFatalFailure()) return {refused, checked};
            }
        } while (CollapseStep(f.pm, f.state));
    }
    return {refused, checked};
}

std::vector<TestMesh> LevelMeshes(TestMesh last) {
    TestMesh cow, holes;
    EXPECT_TRUE(ReadOff(MeshPath("cow.off"), cow));
    EXPECT_TRUE(ReadOff(MeshPath("holes.off"), holes));
    TorusOptions seams;
    seams.uv = seams.tags = true;
    return {Clean(cow).mesh, Clean(holes).mesh, MakeTorus(16, 9, seams), std::move(last)};
}

TEST(PassesLinkCondition, AgreesWithTheLiteralWalkAtEveryLevel) {
    TestMesh slit = GridMesh(8);
    AddSlitUv(slit, 1.0, 3, 4);
    const auto [refused, checked] = AskAtLevels(LevelMeshes(slit), 97, [](PmFixture& f, int32_t e) {
        const bool literal = LiteralLinkCondition(*f.map, e);
        EXPECT_EQ(PassesLinkCondition(f.state, e), literal) << "half-edge " << e;
        return !literal;
    });
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(refused, 100);
    EXPECT_GT(checked, 10 * refused);
}

// The ring form of the geometric step (gathered side normals, directions
// shared between neighbouring faces, two lanes at a time) against the
// face-by-face walk, for every live half-edge at levels of noisy and seamed
// meshes, where faces do flip and needles do occur.
TEST(PassesGeometry, RingAgreesWithTheWalkAtEveryLevel) {
    const auto [refused, checked] = AskAtLevels(LevelMeshes(SlitDisk(40)), 397, [](PmFixture& f, int32_t e) {
        const TriMap& m = *f.map;
        const bool walk = PassesGeometry(m, e);
        PrepareChecks(f.state, HeadOf(m, Twin(m, e)));
        EXPECT_EQ(PassesPreparedGeometry(f.state, e), walk) << "half-edge " << e;
        return !walk;
    });
    EXPECT_GT(refused, 1000);
    EXPECT_GT(checked - refused, 1000);
}

TEST(CollapseEdge, SeamStateAroundTheKeptVertexMatchesTheNewMesh) {
    // Collapses chosen by the simplification itself on a torus with uv seams
    // and a tag border; after every one the refreshed state must equal a
    // fresh count, and the TriMap must stay sound.
    TorusOptions options;
    options.uv = true;
    options.tags = true;
    PmFixture f(MakeTorus(12, 8, options));
    StartSimplify(f.pm, f.state);
    ExpectSeamStateCurrent(f.state);
    int steps = 0;
    while (CollapseStep(f.pm, f.state)) {
        ++steps;
        ASSERT_EQ(CheckTriMap(*f.map, f.wedges), nullptr) << "after collapse " << steps;
        ExpectSeamStateCurrent(f.state);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(steps, 40);
}

// One collapse of each kind the seam rules admit; afterwards every flag,
// valence and seam count equals a fresh count. The end point's collapse
// gives V its first seam edge, so V's own count must be refreshed.
TEST(CollapseEdge, SeamStateCurrentAfterEachAdmittedKind) {
    const struct {
        const char* what;
        TestMesh (*mesh)();
        int32_t a, b;
    } cases[] = {
        {"a seam's end point into a vertex without seams", [] { return SlitGrid(2); }, G(2, 2), G(3, 3)},
        {"a seam line vertex along its seam", [] { return SlitGrid(2); }, G(3, 2), G(2, 2)},
        {"a seam corner into a seam line", TagBandGrid, G(4, 2), G(4, 3)},
        {"a vertex without seams into a seam line", TagHalvesGrid, G(2, 3), G(2, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PmFixture f(c.mesh());
        InitSeamState(f.state);
        const int32_t h = f.Edge(c.a, c.b);
        ASSERT_TRUE(CanCollapse(f.state, h));
        CollapseRecord r;
        ASSERT_TRUE(CollapseEdge(f.pm, f.state, h, r));
        EXPECT_EQ(CheckTriMap(*f.map, f.wedges), nullptr);
        ExpectSeamStateCurrent(f.state);
    }
}

TEST(CollapseEdge, RecordsAppliesAndSavesWedges) {
    PmFixture f(FanMesh(HexagonRing()));
    InitSeamState(f.state);
    const int32_t liveVertices = f.map->liveVertexCount;
    const int32_t liveFaces = f.map->liveFaceCount;
    const int32_t h = f.Edge(0, 1);
    CollapseRecord r;
    ASSERT_TRUE(CollapseEdge(f.pm, f.state, h, r));
    EXPECT_EQ(r.edge, h);
    EXPECT_EQ(f.map->liveVertexCount, liveVertices - 1);
    EXPECT_EQ(f.map->liveFaceCount, liveFaces - 2);
    EXPECT_EQ(r.savedWedgeFirst, 0u);
    EXPECT_EQ(static_cast<uint32_t>(f.pm.savedWedges.count), r.savedWedgeCount);
    EXPECT_EQ(CheckTriMap(*f.map, f.wedges), nullptr);
    ExpectSeamStateCurrent(f.state);
    UndoCollapse(*f.map, *f.wedges, r, f.pm.savedWedges);
    EXPECT_EQ(f.map->liveVertexCount, liveVertices);
    EXPECT_EQ(f.map->liveFaceCount, liveFaces);
    EXPECT_EQ(CheckTriMap(*f.map, f.wedges), nullptr);
}

} // namespace

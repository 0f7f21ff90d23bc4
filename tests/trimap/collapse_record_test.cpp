// Collapse records: apply and undo on small fixtures, the seam test, the two
// wedge repairs, and apply/undo as exact inverses over runs and levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "brevane.h"
#include "collapse_fixtures.h"
#include "trimap/check_trimap.h"
#include "trimap/collapse_record.h"

namespace {

TestMesh M8() {
    TestMesh f;
    f.positions = {{-1, 2, 0}, {1, 2, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {-1, -2, 0}, {1, -2, 0}};
    f.indices = {0, 1, 2, 0, 2, 3, 2, 1, 4, 3, 2, 5, 2, 4, 5, 3, 5, 6, 5, 4, 7, 6, 5, 7};
    return f;
}

// Six triangles round vertex 0 at the origin, ring vertices 1..6.
TestMesh Hexagon() {
    TestMesh f;
    f.positions.push_back({0, 0, 0});
    for (int k = 0; k < 6; ++k) f.positions.push_back({std::cos(k * 1.0471975511965976), std::sin(k * 1.0471975511965976), 0});
    for (uint32_t k = 1; k <= 6; ++k) f.indices.insert(f.indices.end(), {0, k, k % 6 + 1});
    return f;
}

bool TouchesVertex(const TriMap& m, int32_t v) {
    for (int32_t h : LiveHalfEdges(m))
        if (HeadOf(m, h) == v) return true;
    return false;
}

int32_t BoundaryLoopLength(const TriMap& m, int32_t start) {
    int32_t n = 0;
    int32_t b = start;
    do {
        ++n;
        b = Next(m, b);
    } while (b != start && n < 1000);
    return n;
}

TEST(CollapseRecord, SelfCheck) { EXPECT_EQ(Brevane_TestCollapseEdgeBasic(), 1); }

TEST(CollapseRecord, InteriorCollapseMovesTheFanAndUndoPutsEverythingBack) {
    Session s(M8());
    const TriMap& m = s.m();
    const int32_t h = s.Edge(5, 2);
    ASSERT_GE(h, 0);
    const int32_t g = Twin(m, h);
    std::vector<int32_t> fan;  // the half-edges ending at 5 but g
    for (int32_t e = NextInFan(m, g); e != g; e = NextInFan(m, e)) fan.push_back(e);
    const TriMapSnapshot before = Snapshot(m);
    const CollapseRecord r = s.Collapse(h);
    EXPECT_EQ(s.Check(), nullptr);
    EXPECT_FALSE(TouchesVertex(m, 5));
    EXPECT_FALSE(IsLiveVertex(m, 5));
    EXPECT_FALSE(IsLiveFace(m, FaceOf(m, h)));
    EXPECT_FALSE(IsLiveFace(m, FaceOf(m, g)));
    EXPECT_EQ(m.liveHalfEdgeCount, static_cast<int32_t>(before.liveHalfEdges.size()) - 6);
    for (int32_t v = 0; v < 8; ++v) EXPECT_EQ(FindHalfEdge(m, 5, v), -1);
    for (int32_t e : fan) EXPECT_EQ(HeadOf(m, e), HeadOf(m, h));

    s.Undo(r);
    EXPECT_EQ(s.Check(), nullptr);
    for (int32_t e : fan) EXPECT_EQ(HeadOf(m, e), 5);
    const TriMapSnapshot after = Snapshot(m);
    EXPECT_EQ(after.edges, before.edges);
    EXPECT_EQ(after.liveHalfEdges, before.liveHalfEdges);
    EXPECT_EQ(after.liveFaces, before.liveFaces);
    EXPECT_EQ(after.liveVertices, before.liveVertices);
    EXPECT_EQ(m.vertexSlots[2], h);
    EXPECT_EQ(m.vertexSlots[5], g);
}

// Slots decide where later fan walks start. After an apply, W and X hold the
// outer half-edges that became twins, and V's slot is replaced only when it
// held a removed half-edge; an undo gives V h and U g and leaves W and X.
TEST(CollapseRecord, SlotsAfterApplyAndUndo) {
    enum VSlot { kKept, kEdgeOuter, kTwinOuter };
    struct Case {
        const char* what;
        TestMesh (*mesh)();
        int32_t a, b;
        VSlot v;
    };
    const Case cases[] = {
        {"V's slot is h", M8, 5, 2, kEdgeOuter},
        {"h on the border, V's slot is g.prev", M8, 6, 7, kTwinOuter},
        {"V's slot elsewhere", Hexagon, 3, 0, kKept},
    };
    for (const Case& c : cases) {
        Session s(c.mesh());
        const TriMap& m = s.m();
        const int32_t h = s.Edge(c.a, c.b);
        ASSERT_GE(h, 0) << c.what;
        const int32_t g = Twin(m, h);
        const int32_t v = HeadOf(m, h), u = HeadOf(m, g);
        const int32_t w = HasFace(m, h) ? HeadOf(m, Next(m, h)) : -1;
        const int32_t x = HasFace(m, g) ? HeadOf(m, Next(m, g)) : -1;
        const int32_t slotV = m.vertexSlots[v];
        const int32_t outerW = HasFace(m, h) ? Twin(m, Prev(m, h)) : -1;
        const int32_t outerX = HasFace(m, g) ? Twin(m, Prev(m, g)) : -1;
        const CollapseRecord r = s.Collapse(h);
        ASSERT_EQ(s.Check(), nullptr) << c.what;
        const int32_t expectedV = c.v == kKept ? slotV : c.v == kEdgeOuter ? r.edgeOuter : r.twinOuter;
        ASSERT_GE(expectedV, 0) << c.what;
        EXPECT_EQ(m.vertexSlots[v], expectedV) << c.what;
        if (outerW >= 0) {
            EXPECT_EQ(m.vertexSlots[w], outerW) << c.what;
        }
        if (outerX >= 0) {
            EXPECT_EQ(m.vertexSlots[x], outerX) << c.what;
        }
        s.Undo(r);
        EXPECT_EQ(m.vertexSlots[v], h) << c.what;
        EXPECT_EQ(m.vertexSlots[u], g) << c.what;
        if (outerW >= 0) {
            EXPECT_EQ(m.vertexSlots[w], outerW) << c.what;
        }
        if (outerX >= 0) {
            EXPECT_EQ(m.vertexSlots[x], outerX) << c.what;
        }
    }
}

TEST(CollapseRecord, BoundaryEdgeLeavesAndRejoinsTheBoundaryLoop) {
    Session s(M8());
    const TriMap& m = s.m();
    const int32_t h = s.Edge(3, 0);  // on the border, with its face inside
    ASSERT_GE(h, 0);
    const int32_t g = Twin(m, h);
    ASSERT_TRUE(HasFace(m, h));
    ASSERT_FALSE(HasFace(m, g));
    const int32_t after = Next(m, g);
    EXPECT_EQ(BoundaryLoopLength(m, g), 6);
    const CollapseRecord r = s.Collapse(h);
    EXPECT_GE(r.edgeOuter, 0);
    EXPECT_EQ(r.twinOuter, -1);
    EXPECT_EQ(s.Check(), nullptr);
    EXPECT_EQ(BoundaryLoopLength(m, after), 5);
    EXPECT_EQ(Next(m, Prev(m, g)), after);
    s.Undo(r);
    EXPECT_EQ(s.Check(), nullptr);
    EXPECT_EQ(BoundaryLoopLength(m, g), 6);
    EXPECT_EQ(Next(m, Prev(m, g)), g);
    EXPECT_EQ(Next(m, g), after);
}

TEST(CollapseRecord, SeamEdges) {
    // The square's diagonal: half-edge 0 runs 2 -> 0 in face 0, its twin 4
    // runs 0 -> 2 in face 1; half-edge 1 runs 0 -> 1 on the border.
    struct Case {
        const char* what;
        void (*change)(TestMesh&);
        bool seam;
    };
    auto square = [] {
        TestMesh f;
        f.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        f.indices = {0, 1, 2, 0, 2, 3};
        f.uv = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
        f.colors.assign(24, 0.5);
        return f;
    };
    const Case cases[] = {
        {"continuous", [](TestMesh&) {}, false},
        // Colours split the corners at vertex 0 into two wedges whose uv are
        // 2e-10 apart: a seam, though the merge tolerance is far larger.
        {"uv apart at one end", [](TestMesh& f) { f.colors[12] = 0; f.uv[6] = 2e-10; }, true},
        {"uv within 1e-10", [](TestMesh& f) { f.colors[12] = 0; f.uv[6] = 5e-11; }, false},
        {"uv2 apart at the other end", [](TestMesh& f) { f.uv2.assign(12, 0); f.colors[16] = 0; f.uv2[9] = 1e-9; }, true},
        {"tags differ", [](TestMesh& f) { f.tags = {1, 2}; }, true},
        {"only colours differ", [](TestMesh& f) { f.colors[12] = 0; f.colors[16] = 0; }, false},
        {"only normals differ", [](TestMesh& f) { f.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0, 0, -1}; }, false},
    };
    for (const Case& c : cases) {
        TestMesh f = square();
        c.change(f);
        Session s(f);
        EXPECT_EQ(IsSeamEdge(*s.wedges, 0), c.seam) << c.what;
        EXPECT_EQ(IsSeamEdge(*s.wedges, 4), c.seam) << c.what;
        EXPECT_TRUE(IsSeamEdge(*s.wedges, 1)) << c.what;
        EXPECT_TRUE(IsSeamEdge(*s.wedges, Twin(s.m(), 1))) << c.what;
    }
}

// A uv seam through the centre of the hexagon along its edges to vertices 1
// and 4; the centre is collapsed along the seam into vertex 1.
TEST(CollapseRecord, SeamStartSplitsTheFanBetweenTheTwoWedges) {
    TestMesh f = Hexagon();
    for (uint32_t k = 0; k < 6; ++k) {
        double centreU = k < 3 ? 0.0 : 5.0;  // faces 0-2 on one side, 3-5 on the other
        f.uv.insert(f.uv.end(), {centreU, 0.0});
        for (uint32_t v : {k + 1, k % 6 + 2 > 6 ? 1 : k % 6 + 2}) {
            bool onSeam = v == 1 || v == 4;
            f.uv.insert(f.uv.end(), {static_cast<double>(v) + (onSeam ? centreU : 0.0), 1.0});
        }
    }
    Session s(f);
    const TriMap& m = s.m();
    const int32_t h = s.Edge(0, 1);
    ASSERT_GE(h, 0);
    const int32_t g = Twin(m, h);
    ASSERT_TRUE(IsSeamEdge(*s.wedges, h));
    std::vector<int32_t> walk;  // 6 -> 0, 5 -> 0, 4 -> 0, 3 -> 0, then h.prev (2 -> 0)
    for (int32_t e = NextInFan(m, g); e != Prev(m, h); e = NextInFan(m, e)) walk.push_back(e);
    ASSERT_EQ(walk.size(), 4u);
    const int32_t first = s.W(Prev(m, g)), second = s.W(h);
    ASSERT_NE(first, second);
    const std::vector<int32_t> before = s.Wedges();
    const CollapseRecord r = s.Collapse(h);
    EXPECT_EQ(r.seamStart, walk[2]);  // 4 -> 0 is the first seam edge of the walk
    EXPECT_EQ(r.savedWedgeCount, 4u);
    EXPECT_EQ(s.W(walk[0]), first);
    EXPECT_EQ(s.W(walk[1]), first);
    EXPECT_EQ(s.W(walk[2]), second);
    EXPECT_EQ(s.W(walk[3]), second);
    EXPECT_EQ(s.Check(), nullptr);
    s.Undo(r);
    EXPECT_EQ(s.Wedges(), before);
    EXPECT_EQ(s.Check(), nullptr);
}

// Colour borders and hard normals at a vertex are no seam: the apply hands its
// whole fan one wedge, and the undo must still bring every corner back.
TEST(CollapseRecord, UndoBringsBackCornersThatAreNoSeam) {
    TestMesh f = Hexagon();
    for (uint32_t k = 0; k < 6; ++k)
        for (int c = 0; c < 3; ++c) {
            bool warm = c == 0 && k % 3 == 0;  // the centre's colour changes at faces 0 and 3
            f.colors.insert(f.colors.end(), {warm ? 1.0 : 0.0, 0, 0, 1});
            f.normals.insert(f.normals.end(), {0, c == 0 && k == 4 ? 0.2 : 0.0, c == 0 && k == 4 ? -1.0 : 1.0});
        }
    Session s(f);
    std::set<int32_t> centre;
    for (int32_t i = 0; i < 18; i += 3) centre.insert(s.wedges->wedgeOf[i]);
    ASSERT_EQ(centre.size(), 3u);  // warm, cold, and the corner of face 4 facing away
    const int32_t h = s.Edge(0, 2);
    ASSERT_FALSE(IsSeamEdge(*s.wedges, h));
    const std::vector<int32_t> before = s.Wedges();
    const CollapseRecord r = s.Collapse(h);
    EXPECT_EQ(r.seamStart, -1);
    EXPECT_EQ(s.Check(), nullptr);
    s.Undo(r);
    EXPECT_EQ(s.Wedges(), before);
    EXPECT_EQ(s.Check(), nullptr);
}

// Collapsing a boundary edge moves the boundary half-edge entering U to V, and
// re-twins boundary half-edges at V and W: each must then carry the wedge of
// the interior half-edge across it, a corner at its own head.
TEST(CollapseRecord, BoundaryHalfEdgesTakeTheWedgeAcrossThem) {
    Session s(FeatureGrid(6));
    const TriMap& m = s.m();
    int tried = 0;
    for (int32_t h = 0; h < m.halfEdgeCount && tried < 12; ++h) {
        if (HasFace(m, h) || !KeepsManifold(m, h)) continue;
        ++tried;
        const int32_t i = h;
        const int32_t entering = Prev(m, h);
        const std::vector<int32_t> before = s.Wedges();
        const CollapseRecord r = s.Collapse(h);
        ASSERT_EQ(s.Check(), nullptr) << i;
        EXPECT_EQ(HeadOf(m, entering), HeadOf(m, h));
        EXPECT_EQ(s.W(entering), s.W(Prev(m, Twin(m, entering))));
        s.Undo(r);
        ASSERT_EQ(s.Check(), nullptr) << i;
        EXPECT_EQ(s.Wedges(), before) << i;
    }
    EXPECT_EQ(tried, 12);
}

// The boundary bit marks every vertex that has had a boundary half-edge:
// the build sets it on the border, a collapse hands it from U to V with U's
// fan, and an undo leaves it, so that no state reached later lacks it.
TEST(CollapseRecord, BoundaryBitFollowsTheFanToTheKeptVertex) {
    Session s(MakeGrid(4));
    const TriMap& m = s.m();
    for (int32_t v = 0; v < m.vertexCount; ++v) {
        const int32_t x = v % 5, y = v / 5;
        EXPECT_EQ(MayHaveBoundary(m, v), x == 0 || y == 0 || x == 4 || y == 4) << v;
    }
    const int32_t h = s.Edge(GridVertex(4, 2, 0), GridVertex(4, 2, 1));  // from the border inwards
    ASSERT_GE(h, 0);
    ASSERT_TRUE(KeepsManifold(m, h));
    const CollapseRecord r = s.Collapse(h);
    EXPECT_TRUE(MayHaveBoundary(m, GridVertex(4, 2, 1)));
    EXPECT_FALSE(MayHaveBoundary(m, GridVertex(4, 2, 2)));
    EXPECT_EQ(s.Check(), nullptr);
    s.Undo(r);
    EXPECT_TRUE(MayHaveBoundary(m, GridVertex(4, 2, 1)));
    EXPECT_EQ(s.Check(), nullptr);
}

std::vector<std::pair<const char*, TestMesh>> PropertyMeshes() {
    return {
        {"plain torus", MakeTorus(9, 7)},
        {"torus with seam, tags, normals, colours", MakeTorus(10, 8, {true, true, true, true, false})},
        {"plain grid", MakeGrid(7)},
        {"grid with seam, tags, hard normals, colour border", FeatureGrid(8)},
    };
}

TEST(CollapseRuns, UndoingARunRestoresEverythingAndRedoingRepeatsIt) {
    uint32_t seed = 11;
    for (auto& [what, fixture] : PropertyMeshes()) {
        Session s(fixture);
        ASSERT_TRUE(s.t.built) << what;
        std::mt19937 rng(seed++);
        const LiveState start = Live(s, false);
        const int32_t steps = s.m().liveVertexCount * 2 / 3;
        for (int32_t k = 0; k < steps; ++k) {
            const int32_t h = PickCollapse(s.m(), rng);
            if (h < 0) break;
            s.Collapse(h);
            ASSERT_EQ(s.Check(), nullptr) << what << " after collapse " << k;
        }
        ASSERT_GT(s.records.size(), 10u) << what;
        const LiveState collapsed = Live(s, true);
        for (size_t k = s.records.size(); k-- > 0;) {
            s.Undo(s.records[k]);
            ASSERT_EQ(s.Check(), nullptr) << what << " after undo " << k;
        }
        EXPECT_TRUE(Live(s, false) == start) << what;
        for (const CollapseRecord& r : s.records) ApplyCollapse(s.m(), *s.wedges, r);
        EXPECT_EQ(s.Check(), nullptr) << what;
        EXPECT_TRUE(Live(s, true) == collapsed) << what;
    }
}

// The triangles of a level as wedge triples, each rotated to start at its
// smallest wedge, sorted.
std::vector<std::array<int32_t, 4>> LevelTriangles(Session& s) {
    std::vector<std::array<int32_t, 4>> out;
    TriMap& m = s.m();
    for (int32_t f = 0; f < m.faceCount; ++f) {
        if (!IsLiveFace(m, f)) continue;
        const int32_t h = FaceSlot(m, f);
        std::array<int32_t, 3> w = {s.W(h), s.W(Next(m, h)), s.W(Prev(m, h))};
        std::rotate(w.begin(), std::min_element(w.begin(), w.end()), w.end());
        out.push_back({f, w[0], w[1], w[2]});
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CollapseRuns, EveryLevelIsTheSameWhicheverWayItIsReached) {
    uint32_t seed = 5;
    for (auto& [what, fixture] : PropertyMeshes()) {
        Session s(fixture);
        std::mt19937 rng(seed++);
        std::vector<std::vector<std::array<int32_t, 4>>> levels = {LevelTriangles(s)};
        std::vector<LiveState> states = {Live(s, false)};
        for (int32_t h = PickCollapse(s.m(), rng); h >= 0; h = PickCollapse(s.m(), rng)) {
            s.Collapse(h);
            levels.push_back(LevelTriangles(s));
            states.push_back(Live(s, false));
        }
        const size_t deepest = s.records.size();
        ASSERT_GT(deepest, 20u) << what;
        size_t level = deepest;
        for (int visit = 0; visit < 40; ++visit) {
            size_t target = rng() % (deepest + 1);
            while (level < target) ApplyCollapse(s.m(), *s.wedges, s.records[level++]);
            while (level > target) s.Undo(s.records[--level]);
            ASSERT_EQ(s.Check(), nullptr) << what << " at level " << level;
            EXPECT_EQ(LevelTriangles(s), levels[level]) << what << " at level " << level;
            EXPECT_TRUE(Live(s, false) == states[level]) << what << " at level " << level;
        }
        while (level > 0) s.Undo(s.records[--level]);
        EXPECT_TRUE(Live(s, false) == states[0]) << what;
    }
}

// Debug and sanitizer builds stop where an edit is handed a state it was not
// made for, or where an accessor is handed an index outside its array,
// instead of corrupting the mesh or reading outside it.
TEST(CollapseRecordDeathTest, EditsAndAccessorsAssertTheirInvariants) {
    if (!BREVANE_ASSERTIONS_ON) GTEST_SKIP() << "assertions are compiled out of this build";
    Session s(M8());
    const int32_t h = s.Edge(5, 2);
    const CollapseRecord r = s.Collapse(h);
    EXPECT_DEATH(ApplyCollapse(s.m(), *s.wedges, r), "assertion failed: RecordFitsCurrentMesh");
    s.Undo(r);
    EXPECT_DEATH(s.Undo(r), "assertion failed: .*!IsLiveVertex");
    EXPECT_DEATH(Twin(s.m(), s.m().halfEdgeCount), "assertion failed: InHalfEdges");
    EXPECT_DEATH(HeadOf(s.m(), -1), "assertion failed: InHalfEdges");
    EXPECT_DEATH(FaceSlot(s.m(), s.m().faceCount), "assertion failed: f >= 0 && f < m.faceCount");
    // The periodic check of the simplification names what it found.
    EXPECT_EQ(s.Check(), nullptr);
    s.m().vertexSlots[0] = s.m().vertexSlots[1];
    EXPECT_DEATH(AssertTriMapAtIntervals(s.m(), s.wedges, 0),
                 "assertion failed: vertex slot names a half-edge ending elsewhere");
}

}  // namespace

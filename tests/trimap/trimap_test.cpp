// TriMap records: live lists, queries, and growth that keeps every reference.
#include <gtest/gtest.h>

#include "trimap/check_trimap.h"
#include "trimap_fixtures.h"

namespace {

LiveList MakeList(int32_t n) {
    LiveList list;
    InitArray(list.links, n);
    list.links.count = n;
    list.head = list.tail = -1;
    list.count = 0;
    list.target = nullptr;
    return list;
}

TEST(LiveList, LinkAndUnlinkKeepBothDirectionsConsistent) {
    LiveList list = MakeList(4);
    LinkTail(list, 2);
    EXPECT_EQ(list.head, 2);
    EXPECT_EQ(list.tail, 2);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.links[2].next, -1);
    EXPECT_EQ(list.links[2].prev, -1);
    for (int32_t i : {0, 1, 3}) LinkTail(list, i);
    EXPECT_EQ(ListOrder(list), (std::vector<int32_t>{2, 0, 1, 3}));

    Unlink(list, 2);  // the head
    EXPECT_EQ(list.head, 0);
    EXPECT_EQ(list.links[0].prev, -1);
    Unlink(list, 3);  // the tail
    EXPECT_EQ(list.tail, 1);
    EXPECT_EQ(list.links[1].next, -1);
    EXPECT_EQ(list.links[3].next, -1);
    EXPECT_EQ(list.links[3].prev, -1);
    LinkTail(list, 2);  // relinking goes to the tail, whatever the former place
    EXPECT_EQ(ListOrder(list), (std::vector<int32_t>{0, 1, 2}));
    Unlink(list, 1);  // the middle
    EXPECT_EQ(ListOrder(list), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(list.links[2].prev, 0);
    Unlink(list, 0);
    Unlink(list, 2);
    EXPECT_EQ(list.head, -1);
    EXPECT_EQ(list.tail, -1);
    EXPECT_EQ(list.count, 0);
    FreeArray(list.links);
}

TEST(TriMapQueries, FindHalfEdgeAndBoundaryFaces) {
    // A closed octahedron: no face touches a boundary.
    TestMesh octa;
    octa.positions = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    octa.indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    BuiltTriMap closed(octa);
    ASSERT_TRUE(closed.built);
    for (int32_t f = 0; f < 8; ++f) EXPECT_FALSE(IsBoundaryFace(closed.m, &closed.m.faceSlots[f]));

    HalfEdge* h = FindHalfEdge(closed.m, 0, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(HalfEdgeIndex(closed.m, h), 1);  // triangle 0 runs 0 -> 2 with its half-edge 3t + 1
    EXPECT_EQ(FindHalfEdge(closed.m, 2, 0), h->twin);
    EXPECT_EQ(FindHalfEdge(closed.m, 0, 1), nullptr);  // opposite vertices share no edge
    Unlink(closed.m.halfEdgeList, HalfEdgeIndex(closed.m, h));
    EXPECT_EQ(FindHalfEdge(closed.m, 0, 2), nullptr);  // never an unlinked half-edge
    LinkTail(closed.m.halfEdgeList, HalfEdgeIndex(closed.m, h));

    TestMesh grid = MakeGrid(3);
    BuiltTriMap open(grid);
    ASSERT_TRUE(open.built);
    // Triangle (a, b, d) of quad (i, j) touches the border when i = 0 or
    // j = 2, triangle (a, d, c) when i = 2 or j = 0.
    for (int32_t q = 0; q < 9; ++q) {
        int32_t i = q / 3, j = q % 3;
        EXPECT_EQ(IsBoundaryFace(open.m, &open.m.faceSlots[2 * q]), i == 0 || j == 2) << q;
        EXPECT_EQ(IsBoundaryFace(open.m, &open.m.faceSlots[2 * q + 1]), i == 2 || j == 0) << q;
    }
    EXPECT_FALSE(IsBoundaryFace(open.m, &open.m.faceSlots[8]));
    EXPECT_FALSE(IsBoundaryFace(open.m, &open.m.faceSlots[9]));
}

// Built into capacities of one element, every array grows many times over;
// the result must name exactly the same elements as a build that never grows.
TEST(TriMapGrowth, EveryReferenceSurvivesGrowth) {
    for (uint32_t capacity : {0u, 1u, 3u}) {
        for (const TestMesh& f : {MakeGrid(6), MakeTorus(5, 7)}) {
            BuiltTriMap reference(f);
            BuiltTriMap grown(f, capacity, capacity);
            ASSERT_TRUE(reference.built);
            ASSERT_TRUE(grown.built);
            EXPECT_GT(grown.m.halfEdges.capacity, static_cast<int32_t>(6 * capacity));
            EXPECT_TRUE(SameTriMap(Snapshot(reference.m), Snapshot(grown.m)));
            EXPECT_EQ(CheckTriMap(grown.m, nullptr), nullptr);
        }
    }
}

// Trimming moves every array but the references inside the TriMap must name
// the same elements, those of unlinked records included (an undo needs them).
TEST(TriMapTrim, EveryReferenceSurvivesTrimming) {
    std::vector<std::pair<const char*, TestMesh>> meshes = {{"grid", MakeGrid(6)},
                                                               {"torus", MakeTorus(5, 7)}};
    for (auto& [what, f] : meshes) {
        BuiltTriMap reference(f);
        BuiltTriMap trimmed(f);
        // Take out one face and its half-edges, so that unlinked records hold references too.
        for (BuiltTriMap* t : {&reference, &trimmed}) {
            Unlink(t->m.faceList, 3);
            for (int32_t k = 9; k < 12; ++k) Unlink(t->m.halfEdgeList, k);
        }
        TrimTriMap(trimmed.m);
        const TriMap& m = trimmed.m;
        EXPECT_EQ(m.positions.capacity, m.positions.count) << what;
        EXPECT_EQ(m.vertexSlots.capacity, m.vertexSlots.count) << what;
        EXPECT_EQ(m.halfEdges.capacity, m.halfEdges.count) << what;
        EXPECT_EQ(m.faceSlots.capacity, m.faceSlots.count) << what;
        EXPECT_EQ(m.vertexList.links.capacity, m.vertexList.links.count) << what;
        EXPECT_EQ(m.halfEdgeList.links.capacity, m.halfEdgeList.links.count) << what;
        EXPECT_EQ(m.faceList.links.capacity, m.faceList.links.count) << what;
        EXPECT_LT(m.halfEdges.capacity, reference.m.halfEdges.capacity) << what;
        EXPECT_TRUE(SameTriMap(Snapshot(reference.m), Snapshot(trimmed.m))) << what;
        for (int32_t k = 9; k < 12; ++k) LinkTail(trimmed.m.halfEdgeList, k);
        LinkTail(trimmed.m.faceList, 3);
        EXPECT_EQ(CheckTriMap(trimmed.m, nullptr), nullptr) << what;
        // A trimmed TriMap still grows.
        AddHalfEdge(trimmed.m, &trimmed.m.vertexSlots[0], nullptr);
        AddVertex(trimmed.m, {0, 0, 0});
        AddFace(trimmed.m);
        EXPECT_GT(m.halfEdges.capacity, m.halfEdges.count) << what;
        EXPECT_EQ(m.faceList.links.count, m.faceSlots.count) << what;
    }
    // An empty TriMap trims to nothing and can be filled afterwards.
    TriMap empty;
    InitTriMap(empty, 4, 2);
    TrimTriMap(empty);
    EXPECT_EQ(empty.halfEdges.capacity, 0);
    TestMesh square = MakeGrid(1);
    EXPECT_TRUE(BuildTriMap(empty, square.VertexCount(), square.positions.data(), square.TriangleCount(),
                            square.indices.data()));
    EXPECT_EQ(CheckTriMap(empty, nullptr), nullptr);
    DestroyTriMap(empty);
}

// Adding elements one by one to a TriMap with full arrays: each growth step
// rebases the references already made.
TEST(TriMapGrowth, AddOperationsRebaseOnEachGrowth) {
    TriMap m;
    InitTriMap(m, 1, 0);
    HalfEdge** a = AddVertex(m, {0, 0, 0});
    HalfEdge** b = AddVertex(m, {1, 0, 0});  // vertexSlots grows
    HalfEdge* ab = AddHalfEdge(m, b, nullptr);
    *b = ab;
    HalfEdge** f = AddFace(m);
    HalfEdge* ba = AddHalfEdge(m, &m.vertexSlots[0], f);  // halfEdges grows: ab moves
    ab = &m.halfEdges[0];
    ab->twin = ba;
    ba->twin = ab;
    m.vertexSlots[0] = ba;
    *f = ba;
    (void)a;
    for (int i = 0; i < 5; ++i) AddVertex(m, {2.0 + i, 0, 0});  // vertexSlots grows again
    for (int i = 0; i < 3; ++i) AddFace(m);                    // faceSlots grows
    for (int i = 0; i < 9; ++i) AddHalfEdge(m, &m.vertexSlots[2], nullptr);
    const HalfEdge& e0 = m.halfEdges[0];
    const HalfEdge& e1 = m.halfEdges[1];
    EXPECT_EQ(e0.twin, &e1);
    EXPECT_EQ(e1.twin, &e0);
    EXPECT_EQ(e0.vertex, &m.vertexSlots[1]);
    EXPECT_EQ(e1.vertex, &m.vertexSlots[0]);
    EXPECT_EQ(e0.face, nullptr);
    EXPECT_EQ(e1.face, &m.faceSlots[0]);
    EXPECT_EQ(m.vertexSlots[0], &e1);
    EXPECT_EQ(m.vertexSlots[1], &e0);
    EXPECT_EQ(m.faceSlots[0], &e1);
    EXPECT_EQ(m.halfEdges[10].vertex, &m.vertexSlots[2]);
    EXPECT_EQ(m.positions[6].x, 6.0);
    EXPECT_EQ(m.vertexList.count, 7);
    EXPECT_EQ(m.halfEdgeList.count, 11);
    EXPECT_EQ(m.faceList.count, 4);
    EXPECT_EQ(ListOrder(m.faceList), (std::vector<int32_t>{0, 1, 2, 3}));
    DestroyTriMap(m);
}

}  // namespace

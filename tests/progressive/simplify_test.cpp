// The simplification loop, driven step by step over small meshes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "creation_fixture.h"
#include "progressive/collapse_cost.h"
#include "progressive/edge_collapse.h"
#include "progressive/simplify.h"
#include "trimap/check_trimap.h"

namespace {

std::set<int32_t> NeighboursAndSelf(const TriMap& m, HalfEdge** v) {
    std::set<int32_t> ring = {VertexIndexOf(m, v)};
    const HalfEdge* start = *v;
    const HalfEdge* s = start;
    do {
        ring.insert(VertexIndexOf(m, s->twin->vertex));
        s = s->next->twin;
    } while (s != start);
    return ring;
}

double KeyOf(const ProgressiveMesh& pm, int32_t x) { return pm.heap.keys[pm.heap.indexOf[x]]; }

// Runs the loop one step at a time and checks, after every step, what the
// step must leave behind: a sound TriMap, current seam state, face records
// equal to fresh ones, and V and its neighbours keyed by their fresh cost.
void DriveAndCheck(TestMesh mesh, int32_t minimumCollapses) {
    PmFixture f(std::move(mesh));
    StartSimplify(f.pm);
    const TriMap& m = *f.map;
    const size_t recordDoubles = static_cast<size_t>(f.pm.faceQuadrics.recordSize / 8);
    std::vector<double> records;
    int32_t steps = 0;
    for (;;) {
        const int32_t liveBefore = m.vertexList.count;
        if (f.pm.heap.size > 0) {
            int32_t u = f.pm.heap.elements[0];
            HalfEdge* h = f.pm.bestCollapse.storage[u];
            // The top's stored collapse is still admissible when it is taken.
            if (h != nullptr) {
                ASSERT_TRUE(CanCollapse(f.pm, h)) << "step " << steps;
            }
        }
        HalfEdge* taken = f.pm.heap.size > 0 ? f.pm.bestCollapse.storage[f.pm.heap.elements[0]] : nullptr;
        if (!CollapseStep(f.pm)) {
            ASSERT_EQ(taken, nullptr);
            break;
        }
        ++steps;
        ASSERT_EQ(f.pm.collapses.count, steps);
        ASSERT_EQ(f.pm.collapses.storage[steps - 1].edge, taken);
        ASSERT_EQ(m.vertexList.count, liveBefore - 1);
        ASSERT_EQ(CheckTriMap(m, f.vi), nullptr) << "step " << steps;
        ExpectSeamStateCurrent(f.pm);

        records.assign(f.pm.faceQuadrics.storage, f.pm.faceQuadrics.storage + recordDoubles * m.faceSlots.count);
        for (int32_t face = m.faceList.head; face != -1; face = m.faceList.links.storage[face].next) {
            FaceQuadric(f.pm, face);
            ASSERT_EQ(std::memcmp(&records[recordDoubles * face], f.pm.faceQuadrics.storage + recordDoubles * face,
                                  recordDoubles * sizeof(double)),
                      0)
                << "stale record of face " << face << " after step " << steps;
        }

        HalfEdge** v = taken->vertex;
        for (int32_t x : NeighboursAndSelf(m, v)) {
            HalfEdge* stored = f.pm.bestCollapse.storage[x];
            double key = KeyOf(f.pm, x);
            ASSERT_EQ(VertexCost(f.pm, &m.vertexSlots.storage[x]), key) << "vertex " << x;
            ASSERT_EQ(f.pm.bestCollapse.storage[x], stored) << "vertex " << x;
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GE(steps, minimumCollapses);
    // Every vertex left has the mark when the run stops on a null collapse.
    for (uint32_t i = 0; i < f.pm.heap.size; ++i)
        if (f.pm.bestCollapse.storage[f.pm.heap.elements[i]] == nullptr) {
            EXPECT_EQ(f.pm.heap.keys[i], 1e32);
        }
}

TEST(Simplify, EveryStepLeavesCurrentState) {
    TorusOptions seams;
    seams.uv = true;
    seams.tags = true;
    TorusOptions colours;
    colours.colors = true;
    DriveAndCheck(FromHost(MakeTorus(10, 8)), 60);
    DriveAndCheck(FromHost(MakeTorus(10, 8, seams)), 40);
    DriveAndCheck(FromHost(MakeTorus(9, 7, colours)), 40);
    TestMesh slit = GridMesh(6);
    AddSlitUv(slit, 1.0, 2, 3);
    DriveAndCheck(slit, 10);
}

TEST(Simplify, CountsAfterTheRunAndAfterUndoingIt) {
    TorusOptions seams;
    seams.uv = true;
    seams.tags = true;
    PmFixture f(FromHost(MakeTorus(16, 10, seams)));
    const TriMap& m = *f.map;
    const int32_t vertices = m.vertexList.count, faces = m.faceList.count, halfEdges = m.halfEdgeList.count;
    Simplify(f.pm);
    ASSERT_GT(f.pm.collapses.count, 0);
    EXPECT_EQ(f.pm.collapsesApplied, f.pm.collapses.count);
    EXPECT_EQ(m.vertexList.count, vertices - f.pm.collapses.count);
    EXPECT_EQ(CheckTriMap(m, f.vi), nullptr);
    // What only the simplification reads is gone; the levels keep the rest.
    EXPECT_EQ(f.pm.heap.keys, nullptr);
    EXPECT_EQ(f.pm.bestCollapse.storage, nullptr);
    EXPECT_EQ(f.pm.faceQuadrics.storage, nullptr);
    EXPECT_EQ(f.pm.seamFlags.storage, nullptr);
    EXPECT_EQ(f.pm.scratch.storage, nullptr);
    EXPECT_EQ(f.pm.collapses.capacity, f.pm.collapses.count);
    for (int32_t i = f.pm.collapses.count - 1; i >= 0; --i)
        UndoCollapse(*f.map, *f.vi, f.pm.collapses.storage[i], f.pm.savedWedges);
    EXPECT_EQ(m.vertexList.count, vertices);
    EXPECT_EQ(m.faceList.count, faces);
    EXPECT_EQ(m.halfEdgeList.count, halfEdges);
    EXPECT_EQ(CheckTriMap(m, f.vi), nullptr);
}

TEST(Simplify, NothingToCollapse) {
    TestMesh triangle;
    triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.indices = {0, 1, 2};
    const TestMesh meshes[] = {TestMesh(), triangle, TetrahedronMesh()};
    for (const TestMesh& mesh : meshes) {
        PmFixture f(mesh);
        if (f.map->vertexList.count > 0) {
            StartSimplify(f.pm);
            for (uint32_t i = 0; i < f.pm.heap.size; ++i) EXPECT_EQ(f.pm.heap.keys[i], 1e32);
        }
        PmFixture g(mesh);
        Simplify(g.pm);
        EXPECT_EQ(g.pm.collapses.count, 0);
        EXPECT_EQ(g.pm.collapsesApplied, 0);
        EXPECT_EQ(g.map->vertexList.count, static_cast<int32_t>(mesh.positions.size()));
    }
}

TEST(Simplify, HeapStartsInLiveListOrderAndTiesKeepIt) {
    // On a flat grid many vertices cost exactly 0; among them the one pushed
    // first (live-list order) is at the top, as equal keys never pass.
    TestMesh grid = GridMesh(3);
    PmFixture f(grid);
    StartSimplify(f.pm);
    int32_t first = -1;
    for (int32_t x = f.map->vertexList.head; x != -1; x = f.map->vertexList.links.storage[x].next)
        if (f.pm.heap.keys[f.pm.heap.indexOf[x]] == 0.0) {
            first = x;
            break;
        }
    ASSERT_NE(first, -1);
    EXPECT_EQ(f.pm.heap.elements[0], first);
}

} // namespace

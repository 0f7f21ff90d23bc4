// Meshes with features for the collapse tests, a test-side admissibility
// check that keeps a run of collapses manifold, and a session that records,
// applies and undoes collapses and compares the live state.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include <random>
#include <set>

#include "trimap/check_trimap.h"
#include "trimap/collapse_record.h"
#include "trimap_fixtures.h"

// An n x n grid over [0, 1]^2 with a gentle bump, carrying per-corner uv with
// a seam down the middle column, tags split by rows, per-corner normals that
// are faceted (a hard edge) in the left half and smooth in the right, with
// some pointing backwards, and colours with a border along a diagonal.
inline TestMesh FeatureGrid(uint32_t n) {
    TestMesh f = MakeGrid(n);
    // Positions in double precision, off the single-precision grid.
    auto height = [](double x, double y) { return 0.1 * std::sin(3 * x) * std::cos(2 * y); };
    for (uint32_t i = 0; i <= n; ++i)
        for (uint32_t j = 0; j <= n; ++j) {
            double x = static_cast<double>(j) / n, y = static_cast<double>(i) / n;
            f.positions[GridVertex(n, j, i)] = {x, y, height(x, y)};
        }
    for (uint32_t face = 0; face < f.TriangleCount(); ++face) {
        // Triangle t of the quad at column j, row i.
        const uint32_t quad = face / 2, i = quad / n, j = quad % n, t = face % 2;
        for (int k = 0; k < 3; ++k) {
            uint32_t v = f.indices[3 * face + k];
            uint32_t col = v % (n + 1);
            double u = static_cast<double>(col) / n;
            // Corners right of the seam column see it at u + 1.
            if (col == n / 2 && j >= n / 2) u += 1.0;
            f.uv.insert(f.uv.end(), {u, static_cast<double>(v / (n + 1)) / n});
            if (j < n / 2) {
                // Faceted: each face its own normal, flipped on every
                // third face so that neighbouring corners stay apart.
                double s = face % 3 == 0 ? -1.0 : 1.0;
                f.normals.insert(f.normals.end(), {0.0, 0.3 * s * (t ? 1 : -1), s});
            } else {
                f.normals.insert(f.normals.end(), {0.0, 0.0, 1.0});
            }
            bool warm = i + j < n;
            f.colors.insert(f.colors.end(), {warm ? 1.0 : 0.0, 0.5, warm ? 0.0 : 1.0, 1.0});
        }
        f.tags.push_back(i < n / 3 ? 1 : 2);
    }
    return f;
}

// The neighbours of a vertex, from its fan walk.
inline std::vector<int32_t> Neighbours(const TriMap& m, int32_t v) {
    std::vector<int32_t> out;
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        out.push_back(HeadOf(m, Twin(m, s)));
        s = NextInFan(m, s);
    } while (s != start);
    std::sort(out.begin(), out.end());
    return out;
}

inline bool IsBoundaryVertex(const TriMap& m, int32_t v) {
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        if (!HasFace(m, s)) return true;
        s = NextInFan(m, s);
    } while (s != start);
    return false;
}

// Whether collapsing h keeps the mesh a manifold: every common neighbour of
// its ends is the third vertex of a face on the edge, two boundary vertices
// are not joined across the interior, no face whose other two edges are on
// the boundary is collapsed away, and closed meshes stay well above a
// tetrahedron.
inline bool KeepsManifold(const TriMap& m, int32_t h) {
    const int32_t g = Twin(m, h);
    if (m.liveFaceCount <= 12) return false;
    std::vector<int32_t> nu = Neighbours(m, HeadOf(m, g)), nv = Neighbours(m, HeadOf(m, h)), common;
    std::set_intersection(nu.begin(), nu.end(), nv.begin(), nv.end(), std::back_inserter(common));
    int32_t w = HasFace(m, h) ? HeadOf(m, Next(m, h)) : -1;
    int32_t x = HasFace(m, g) ? HeadOf(m, Next(m, g)) : -1;
    for (int32_t n : common)
        if (n != w && n != x) return false;
    if (HasFace(m, h) && HasFace(m, g) && IsBoundaryVertex(m, HeadOf(m, g)) && IsBoundaryVertex(m, HeadOf(m, h)))
        return false;
    if (HasFace(m, h) && !HasFace(m, NextInFan(m, h)) && !HasFace(m, Twin(m, Prev(m, h)))) return false;
    if (HasFace(m, g) && !HasFace(m, NextInFan(m, g)) && !HasFace(m, Twin(m, Prev(m, g)))) return false;
    return true;
}

// A TriMap with its wedges and record pool.
struct Session {
    TestMesh f;
    BuiltTriMap t;
    WedgeTable* wedges;
    Array<int32_t> pool;
    std::vector<CollapseRecord> records;

    explicit Session(TestMesh fixture, const uint32_t* sources = nullptr) : f(std::move(fixture)), t(f) {
        MeshData d = f.Data();
        wedges = BuildWedgeTable(d, t.m, sources);
        InitArray(pool, 4);
    }
    ~Session() {
        DestroyWedgeTable(wedges);
        FreeArray(pool);
    }
    TriMap& m() { return t.m; }
    int32_t Edge(int32_t a, int32_t b) { return FindHalfEdge(t.m, a, b); }
    int32_t W(int32_t h) const { return wedges->wedgeOf[h]; }
    std::vector<int32_t> Wedges() const { return std::vector<int32_t>(wedges->wedgeOf, wedges->wedgeOf + t.m.halfEdgeCount); }
    const CollapseRecord& Collapse(int32_t h) {
        records.emplace_back();
        EXPECT_TRUE(MakeCollapseRecord(*wedges, h, pool, records.back()));
        ApplyCollapse(t.m, *wedges, records.back());
        return records.back();
    }
    void Undo(const CollapseRecord& r) { UndoCollapse(t.m, *wedges, r, pool); }
    const char* Check() const { return CheckTriMap(t.m, wedges); }
};

// The state a run of collapses must give back: everything but slots.
struct LiveState {
    std::set<int32_t> vertices, halfEdges, faces;
    std::vector<TriMapSnapshot::Edge> edges;  // of live half-edges, by index
    std::vector<int32_t> wedges;              // of live half-edges, by index
    std::vector<int32_t> faceSlots;           // of live faces
    bool operator==(const LiveState& o) const {
        return vertices == o.vertices && halfEdges == o.halfEdges && faces == o.faces && edges == o.edges &&
               wedges == o.wedges && faceSlots == o.faceSlots;
    }
};

inline LiveState Live(Session& s, bool withFaceSlots) {
    TriMapSnapshot snap = Snapshot(s.m());
    LiveState st;
    st.vertices.insert(snap.liveVertices.begin(), snap.liveVertices.end());
    st.halfEdges.insert(snap.liveHalfEdges.begin(), snap.liveHalfEdges.end());
    st.faces.insert(snap.liveFaces.begin(), snap.liveFaces.end());
    for (int32_t i : st.halfEdges) {
        st.edges.push_back(snap.edges[i]);
        st.wedges.push_back(s.wedges->wedgeOf[i]);
    }
    if (withFaceSlots)
        for (int32_t f : st.faces) st.faceSlots.push_back(snap.faceSlots[f]);
    return st;
}

// Picks an admissible half-edge at random among the live ones, or -1.
inline int32_t PickCollapse(TriMap& m, std::mt19937& rng) {
    std::vector<int32_t> live = LiveHalfEdges(m);
    std::shuffle(live.begin(), live.end(), rng);
    for (int32_t i : live)
        if (KeepsManifold(m, i)) return i;
    return -1;
}

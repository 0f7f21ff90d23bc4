// Flat regions and faceted meshes in the quality mode: collapses that move
// nothing come first, even where they leave needle angles, so the levels a
// flat region allows are exact; a mesh split per face normal keeps every face
// facing the way its normals say.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "brevane.h"
#include "creation_fixture.h"
#include "level_support.h"
#include "progressive/edge_collapse.h"
#include "progressive/flat_collapse.h"

namespace {

const BrevaneOptions kQuality = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, 0.0f};

ProgressiveMeshPtr CreateQuality(TestMesh& mesh) {
    const MeshDesc desc = mesh.Desc();
    return ProgressiveMeshPtr(Brevane_CreateProgressiveMeshWithOptions(&desc, &kQuality));
}

// A closed box tessellated the way CAD exports it: each side a grid over the
// given coordinates of its two axes, spaced unevenly so that the narrow
// columns are slivers. Sides share their edge vertices; with `faceted` every
// corner carries its side's outward normal (one normal per face, so every
// box edge is a crease).
struct Box {
    std::vector<double> axes[3];
};

TestMesh Tessellated(const Box& box, bool faceted) {
    TestMesh m;
    std::map<std::tuple<double, double, double>, uint32_t> index;
    auto vertex = [&](double c[3]) {
        const auto key = std::make_tuple(c[0], c[1], c[2]);
        auto it = index.find(key);
        if (it != index.end()) return it->second;
        m.positions.push_back({c[0], c[1], c[2]});
        return index[key] = m.VertexCount() - 1;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            // The side's two other axes, ordered so that its faces face out.
            const int a = side == 1 ? (axis + 1) % 3 : (axis + 2) % 3;
            const int b = side == 1 ? (axis + 2) % 3 : (axis + 1) % 3;
            const std::vector<double>& as = box.axes[a];
            const std::vector<double>& bs = box.axes[b];
            const double level = side == 1 ? box.axes[axis].back() : box.axes[axis].front();
            for (size_t i = 0; i + 1 < as.size(); ++i)
                for (size_t j = 0; j + 1 < bs.size(); ++j) {
                    uint32_t q[4];
                    const size_t di[4] = {0, 1, 1, 0}, dj[4] = {0, 0, 1, 1};
                    for (int k = 0; k < 4; ++k) {
                        double c[3];
                        c[axis] = level;
                        c[a] = as[i + di[k]];
                        c[b] = bs[j + dj[k]];
                        q[k] = vertex(c);
                    }
                    m.indices.insert(m.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
                    if (!faceted) continue;
                    double n[3] = {0, 0, 0};
                    n[axis] = side == 1 ? 1.0 : -1.0;
                    for (int k = 0; k < 6; ++k) m.normals.insert(m.normals.end(), {n[0], n[1], n[2]});
                }
        }
    return m;
}

struct LevelShape {
    bool exact;     // every face within one side and facing out, the area whole
    bool faceOut;   // every face within 90 degrees of the host normal at each corner (true without normals)
};

// The level for `target` against the box. The boxes' coordinates are exact
// in single precision, so a face lies in a side when its three corners have
// the side's coordinate exactly.
LevelShape ShapeOf(ProgressiveMesh* pm, const Box& box, uint32_t target, const MeshDesc& full) {
    MeshDesc level = {};
    Brevane_PMUpdateTriangles(pm, target, &level);
    double area = 0.0, whole = 0.0;
    const double lo[3] = {box.axes[0].front(), box.axes[1].front(), box.axes[2].front()};
    const double hi[3] = {box.axes[0].back(), box.axes[1].back(), box.axes[2].back()};
    for (int axis = 0; axis < 3; ++axis)
        whole += 2 * (hi[(axis + 1) % 3] - lo[(axis + 1) % 3]) * (hi[(axis + 2) % 3] - lo[(axis + 2) % 3]);
    LevelShape shape = {true, true};
    for (uint32_t t = 0; t < level.triangleCount; ++t) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const float* q = &full.positions[3 * level.indices[3 * t + k]];
            p[k] = {q[0], q[1], q[2]};
        }
        const Vec3 n = Cross(p[1] - p[0], p[2] - p[0]);
        area += 0.5 * std::sqrt(Dot(n, n));
        bool onSide = false;
        for (int axis = 0; axis < 3; ++axis)
            for (int side = 0; side < 2; ++side) {
                const double at = side == 1 ? hi[axis] : lo[axis];
                const double c[3] = {p[0].x, p[0].y, p[0].z};
                const double d[3] = {p[1].x, p[1].y, p[1].z};
                const double e[3] = {p[2].x, p[2].y, p[2].z};
                const double out[3] = {n.x, n.y, n.z};
                if (c[axis] == at && d[axis] == at && e[axis] == at && (side == 1 ? out[axis] > 0 : out[axis] < 0))
                    onSide = true;
            }
        shape.exact = shape.exact && onSide;
        if (full.normals != nullptr)
            for (int k = 0; k < 3; ++k) {
                const float* w = &full.normals[3 * level.indices[3 * t + k]];
                if (!(Dot(n, Vec3{w[0], w[1], w[2]}) > 0)) shape.faceOut = false;
            }
    }
    shape.exact = shape.exact && std::fabs(area - whole) <= 1e-9 * whole;
    std::free(level.indices);
    std::free(level.triangleTags);
    return shape;
}

// Boxes whose sides come with slivers (coordinates in 128ths): the needle
// limit refused the collapses that move nothing on them while ones that cut
// a box edge went first, so levels from 12 triangles up were not the box.
Box In128ths(std::vector<double> x, std::vector<double> y, std::vector<double> z) {
    Box box{{x, y, z}};
    for (std::vector<double>& axis : box.axes)
        for (double& c : axis) c /= 128.0;
    return box;
}

TEST(FlatCollapse, EveryLevelDownToTheBoxIsExact) {
    const struct {
        const char* what;
        Box box;
    } kBoxes[] = {
        {"a slab with a sliver column", In128ths({0, 32, 35}, {0, 384, 768, 800}, {0, 32, 288})},
        {"a block with sliver columns on two axes",
         In128ths({0, 32, 64, 448, 451}, {0, 256, 384, 387, 771, 803}, {0, 3, 4})},
    };
    for (const auto& c : kBoxes)
        for (bool faceted : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (faceted ? ", one normal per face" : ", positions only"));
            TestMesh mesh = Tessellated(c.box, faceted);
            ProgressiveMeshPtr pm = CreateQuality(mesh);
            ASSERT_NE(pm, nullptr);
            MeshDesc full = {};
            Brevane_PMGenerateGeometry(pm.get(), &full);
            ASSERT_EQ(full.normals != nullptr, faceted);
            for (uint32_t target = full.triangleCount; target >= 12; --target) {
                const LevelShape shape = ShapeOf(pm.get(), c.box, target, full);
                EXPECT_TRUE(shape.exact) << "level for " << target << " triangles";
                EXPECT_TRUE(shape.faceOut) << "level for " << target << " triangles";
            }
            std::free(full.positions);
            std::free(full.normals);
            std::free(full.indices);
            std::free(full.triangleTags);
        }
}

// A 4 x 4 grid of unit quads (vertex 12 in the middle, 0 a corner, 2 on the
// border's middle), flat, with its middle lifted, or folded up along x = 2.
TEST(FlatCollapse, MovesNothingOnlyWithinPlanesAndAlongLines) {
    enum Shape { kFlat, kLifted, kFolded };
    const struct {
        const char* what;
        Shape shape;
        int32_t u, v;
        bool movesNothing;
    } kCases[] = {
        {"inside a flat region", kFlat, 12, 7, true},
        {"off a lifted middle", kLifted, 12, 7, false},
        {"along a straight border", kFlat, 2, 1, true},
        {"from a border inwards", kFlat, 2, 7, false},
        {"round a border's corner", kFlat, 0, 1, false},
        {"along a straight crease", kFolded, 12, 7, true},
        {"off a crease", kFolded, 12, 11, false},
        {"onto a crease from the flat side", kFolded, 11, 12, true},
        {"onto a crease from the folded side", kFolded, 13, 12, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TestMesh grid = MakeGrid(4, 4.0);
        if (c.shape == kLifted) grid.positions[12].z = 0.25;
        if (c.shape == kFolded)
            for (Vec3& p : grid.positions)
                if (p.x > 2.0) p.z = p.x - 2.0;
        PmFixture f(grid, SimplifyOptions{true, true, 1.0, 1.0});
        InitSeamState(f.state);
        EXPECT_EQ(MovesNothing(f.state, f.Edge(c.u, c.v)), c.movesNothing);
    }
}

}  // namespace

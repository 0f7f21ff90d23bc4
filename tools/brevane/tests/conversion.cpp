// The per-vertex to per-corner conversion for the library's input, the way
// back from per-corner (cleanup) and per-wedge (progressive mesh) output, and
// the topology counts of `info`.
#include "brevane.h"
#include "desc_conversion.h"
#include "mesh_stats.h"
#include "test_meshes.h"

namespace {

const Carried kAll = {true, true, true, true, true, true};

TEST(Conversion, CornerDescRoundTripSplitsOnlyWhereCornersDiffer) {
    const Mesh mesh = MakeSeamStrip();
    OwnedDesc desc;
    MakeCornerDesc(mesh, desc.desc);
    // Corner k of triangle t carries the attributes of vertex indices[3t+k].
    const uint32_t t = 2, k = 1, v = mesh.indices[3 * t + k];
    EXPECT_EQ(desc.desc.uv[6 * t + 2 * k], mesh.uv[2 * v]);
    EXPECT_EQ(desc.desc.colors[12 * t + 4 * k + 3], mesh.colors[4 * v + 3]);
    EXPECT_EQ(desc.desc.triangleTags[3], 9);

    // Welding the seam copies by hand into one vertex per position (8 -> 6):
    // the way back must split them again by their corner values, and only them.
    const uint32_t weld[8] = {0, 1, 1, 2, 3, 4, 4, 5};
    std::vector<float> weldedPositions;
    for (uint32_t v : {0u, 1u, 3u, 4u, 5u, 7u})
        weldedPositions.insert(weldedPositions.end(), &mesh.positions[3 * v], &mesh.positions[3 * v] + 3);
    std::vector<uint32_t> weldedIndices;
    for (uint32_t i : mesh.indices) weldedIndices.push_back(weld[i]);
    MeshDesc welded = desc.desc;
    welded.vertexCount = 6;
    welded.positions = weldedPositions.data();
    welded.indices = weldedIndices.data();
    Mesh back = MeshFromCornerDesc(welded, true);
    EXPECT_EQ(back.VertexCount(), 8u);
    ExpectSameCorners(mesh, back, kAll, 0.0f);
    // The copies follow their vertex, so vertex order is kept.
    EXPECT_EQ(back.indices[0], 0u);
    EXPECT_EQ(back.positions[3 * 2], 1.0f) << "the seam copy comes right after vertex 1";

    Mesh noTags = MeshFromCornerDesc(desc.desc, false);
    EXPECT_FALSE(noTags.hasTags);
}

TEST(Conversion, CleanupResultKeepsEveryCornerAttribute) {
    // Cleanup welds the seam copies into single vertices (uv stays per
    // corner); converting back must give every corner its input values.
    const Mesh mesh = MakeSeamStrip();
    OwnedDesc desc;
    MakeCornerDesc(mesh, desc.desc);
    int32_t* ours = desc.desc.triangleTags;
    TriangleSourceMap map{nullptr, nullptr};
    Brevane_CleanupGeometry(&desc.desc, &map);
    Brevane_Deallocate(ours);
    ASSERT_EQ(desc.desc.triangleCount, 4u);
    EXPECT_EQ(desc.desc.vertexCount, 6u);
    Mesh back = MeshFromCornerDesc(desc.desc, true);
    EXPECT_EQ(back.VertexCount(), 8u);
    // Triangles come back in the order of sources; compare each with its source.
    Mesh expected = mesh;
    for (uint32_t i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) expected.indices[3 * i + k] = mesh.indices[3 * map.sources[i] + k];
    for (uint32_t i = 0; i < 4; ++i) expected.tags[i] = mesh.tags[map.sources[i]];
    Brevane_Deallocate(map.sources);
    ExpectSameCorners(expected, back, kAll, 0.0f);
}

TEST(Conversion, WedgeOutputIsPerVertex) {
    const Mesh mesh = MakeSeamStrip();
    OwnedDesc input;
    MakeCornerDesc(mesh, input.desc);
    ProgressiveMesh* pm = Brevane_CreateProgressiveMesh(&input.desc);
    OwnedDesc full;
    Brevane_PMGenerateGeometry(pm, &full.desc);
    Brevane_DestroyProgressiveMesh(pm);
    Mesh back = MeshFromWedgeDesc(full.desc);
    EXPECT_EQ(back.VertexCount(), 8u) << "one wedge per distinct corner";
    ASSERT_EQ(back.TriangleCount(), 4u);
    // Full detail keeps the input triangles, in order, with their values;
    // undoing collapses may start a triangle at another corner.
    AlignRotations(mesh, back);
    ExpectSameCorners(mesh, back, kAll, 0.0f);
}

TEST(Stats, TopologyIsCountedOverPositions) {
    // The strip: its seam copies are not a boundary, its outline is.
    MeshStats strip = ComputeStats(MakeSeamStrip());
    EXPECT_EQ(strip.vertices, 8u);
    EXPECT_EQ(strip.distinctPositions, 6u);
    EXPECT_EQ(strip.boundaryEdges, 6u);
    EXPECT_EQ(strip.nonManifoldEdges, 0u);
    EXPECT_EQ(strip.components, 1u);
    EXPECT_EQ(strip.distinctTags, 2u);
    EXPECT_EQ(strip.hi[0], 2.0f);

    // Three triangles on one edge, a separate triangle, and a degenerate one
    // that touches it at a corner only (its own component: no shared edge).
    Mesh fin;
    fin.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 5, 5, 5, 6, 5, 5, 5, 6, 5, 9, 9, 9};
    fin.indices = {0, 1, 2, 1, 0, 3, 0, 1, 4, 5, 6, 7, 8, 8, 5};
    fin.tags.assign(5, 0);
    MeshStats s = ComputeStats(fin);
    EXPECT_EQ(s.nonManifoldEdges, 1u);
    EXPECT_EQ(s.boundaryEdges, 6u + 3u);
    EXPECT_EQ(s.components, 3u);
    EXPECT_EQ(s.degenerateTriangles, 1u);
}

} // namespace

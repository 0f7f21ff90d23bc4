// CGAL's edge-collapse simplification (Surface_mesh_simplification on a
// Surface_mesh of Simple_cartesian<double> points) as the second peer of
// bench_quality_comparison. Only cgal_peer.cpp includes CGAL, so only that
// file pays its compile time and takes its compile options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class CgalPolicy {
    GarlandHeckbert, // GarlandHeckbert_plane_policies: cost and placement from plane quadrics
    LindstromTurk,   // edge_collapse's default cost and placement
    // The same costs, but each collapse keeps the edge's endpoint of lower
    // cost at its position: every level is a subset of the input's vertices,
    // as in a progressive mesh over one vertex buffer.
    GarlandHeckbertEndpoint,
    LindstromTurkEndpoint,
};

// How the input became a Surface_mesh.
struct CgalPreparation {
    bool direct = false;       // every triangle went in as given
    std::string how;           // one line, for the report
    uint32_t vertices = 0, faces = 0, boundaryEdges = 0; // of the mesh CGAL simplifies
    double ms = 0;             // input arrays to Surface_mesh
};

// A simplified indexed triangle mesh and the time its simplification took.
struct CgalLevel {
    std::vector<float> positions; // 3 per vertex
    std::vector<uint32_t> indices; // 3 per triangle
    double ms = 0; // the policy's setup and edge_collapse, not the copy of the input
};

struct CgalPeerMesh; // the prepared Surface_mesh

// Builds the Surface_mesh from an indexed triangle mesh: directly when every
// triangle can be added (consistently oriented, manifold, no degenerate
// index triple), otherwise as a polygon soup through repair_polygon_soup,
// orient_polygon_soup and polygon_soup_to_polygon_mesh.
CgalPeerMesh* CgalPrepare(const float* positions, uint32_t vertexCount, const uint32_t* indices,
                          uint32_t triangleCount, CgalPreparation& preparation);

// Simplifies a copy of the prepared mesh until it has at most
// `targetTriangles` faces or no edge may collapse any more.
CgalLevel CgalSimplify(const CgalPeerMesh& mesh, CgalPolicy policy, uint32_t targetTriangles);

void CgalDestroy(CgalPeerMesh* mesh);

// CGAL's version, "5.5.1" for instance.
const char* CgalVersion();

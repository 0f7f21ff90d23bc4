/*
 * Turns indexed triangle arrays into a CGAL Surface_mesh once, then simplifies copies of it under
 * one of four cost and placement policies, timing each part. CgalPrepare tries the triangles as
 * given and falls back to polygon soup repair when one is refused; the heap object it returns
 * belongs to the caller until CgalDestroy. CgalSimplify leaves that object unchanged, so one
 * prepared mesh serves any number of policies and targets, each run starting at full detail.
 */
#include "cgal_peer.h"

#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_plane_policies.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_cost.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <CGAL/version_macros.h>

#include <chrono>
#include <cstdio>

namespace SMS = CGAL::Surface_mesh_simplification;
namespace PMP = CGAL::Polygon_mesh_processing;

using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;

struct CgalPeerMesh {
    Mesh mesh;
};

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Stops once the mesh has at most `target` faces. Surface_mesh's face count
// leaves out the faces the collapses removed.
struct FaceCountStop {
    // Must point at the mesh being collapsed: the prepared mesh's face count never changes, so it
    // could not signal the stop.
    const Mesh* mesh;
    std::size_t target;
    template <typename Cost, typename Profile>
    bool operator()(const Cost&, const Profile&, std::size_t, std::size_t) const {
        // The two counts CGAL passes are of edges, so they go unused. An interior collapse
        // normally removes two faces, so a run can end below the target: from 102 faces with
        // target 101 it reaches 100.
        return mesh->number_of_faces() <= target;
    }
};

// Places the collapsed vertex at whichever of the edge's two endpoints the
// cost functor rates lower (the first on a tie), so positions are never new.
// GH's cost reads the summed quadrics the policy keeps; LT's rates any point.
template <typename Cost>
struct EndpointPlacement {
    const Cost* cost;
    template <typename Profile>
    boost::optional<typename Profile::Point> operator()(const Profile& profile) const {
        const boost::optional<typename Profile::Point> p0 = profile.p0(), p1 = profile.p1();
        const boost::optional<typename Profile::FT> c0 = (*cost)(profile, p0), c1 = (*cost)(profile, p1);
        // A missing cost loses to a present one: costs 0.2 and 0.5 give p0, an empty c0 gives p1,
        // and two empty costs give no placement.
        if (c0 && (!c1 || *c0 <= *c1)) return p0;
        if (c1) return p1;
        return boost::none;
    }
};

Point PointAt(const float* positions, uint32_t v) {
    // Widening before the multiplication keeps 3 * v from wrapping at 32 bits where size_t is 64
    // bits wide.
    const float* p = positions + 3 * size_t(v);
    return Point(p[0], p[1], p[2]);
}

bool AddDirectly(const float* positions, uint32_t vertexCount, const uint32_t* indices, uint32_t triangleCount,
                 Mesh& mesh) {
    // The mesh must start empty: only then does vertex v get Vertex_index v, which lets the faces
    // below use the input indices directly.
    for (uint32_t v = 0; v < vertexCount; ++v)
        mesh.add_vertex(PointAt(positions, v));
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = indices + 3 * size_t(t);
        // add_face refuses a triangle that would break the manifold or its orientation. Returning
        // here leaves the mesh half filled, so the caller has to clear it.
        if (mesh.add_face(Mesh::Vertex_index(c[0]), Mesh::Vertex_index(c[1]), Mesh::Vertex_index(c[2])) ==
            Mesh::null_face())
            return false;
    }
    return true;
}

std::string SoupReport(std::size_t pointsIn, std::size_t trianglesIn, std::size_t pointsRepaired,
                       std::size_t polygonsRepaired, bool orientedWithoutSplits, const Mesh& mesh) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "as a polygon soup: repair %zu -> %zu points, %zu -> %zu triangles; orient %s; mesh %zu vertices",
                  pointsIn, pointsRepaired, trianglesIn, polygonsRepaired,
                  orientedWithoutSplits ? "without splits" : "split non-manifold vertices",
                  size_t(mesh.number_of_vertices()));
    return line;
}

} // namespace

CgalPeerMesh* CgalPrepare(const float* positions, uint32_t vertexCount, const uint32_t* indices,
                          uint32_t triangleCount, CgalPreparation& preparation) {
    const auto t0 = std::chrono::steady_clock::now();
    CgalPeerMesh* peer = new CgalPeerMesh;
    preparation.direct = AddDirectly(positions, vertexCount, indices, triangleCount, peer->mesh);
    if (preparation.direct) {
        preparation.how = "directly";
    } else {
        // Drops what the failed attempt added; polygon_soup_to_polygon_mesh appends to the mesh it
        // is given.
        peer->mesh.clear();
        std::vector<Point> points;
        points.reserve(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            points.push_back(PointAt(positions, v));
        std::vector<std::vector<std::size_t>> polygons(triangleCount);
        for (uint32_t t = 0; t < triangleCount; ++t)
            polygons[t].assign(indices + 3 * size_t(t), indices + 3 * size_t(t) + 3);
        // Merges points at equal positions and drops unused ones, which the direct path does not
        // do, so vertex counts from the two paths are not comparable.
        PMP::repair_polygon_soup(points, polygons);
        // Taken before orientation, which may duplicate points and so raise the count again.
        const std::size_t pointsRepaired = points.size(), polygonsRepaired = polygons.size();
        const bool orientedWithoutSplits = PMP::orient_polygon_soup(points, polygons);
        PMP::polygon_soup_to_polygon_mesh(points, polygons, peer->mesh);
        preparation.how = SoupReport(vertexCount, triangleCount, pointsRepaired, polygonsRepaired,
                                     orientedWithoutSplits, peer->mesh);
    }
    // On the soup path this includes the failed direct attempt; the counting below is left out.
    preparation.ms = MillisecondsSince(t0);
    preparation.vertices = uint32_t(peer->mesh.number_of_vertices());
    preparation.faces = uint32_t(peer->mesh.number_of_faces());
    preparation.boundaryEdges = 0;
    // A boundary edge has exactly one border halfedge, so this counts edges: a lone triangle has
    // six halfedges, three of them border, and gives 3.
    for (Mesh::Halfedge_index h : peer->mesh.halfedges()) preparation.boundaryEdges += peer->mesh.is_border(h);
    return peer;
}

CgalLevel CgalSimplify(const CgalPeerMesh& peer, CgalPolicy policy, uint32_t targetTriangles) {
    Mesh mesh = peer.mesh;
    const FaceCountStop stop{&mesh, targetTriangles};
    CgalLevel level;
    const auto t0 = std::chrono::steady_clock::now();
    using GhPolicies = SMS::GarlandHeckbert_plane_policies<Mesh, Kernel>;
    using LtCost = SMS::LindstromTurk_cost<Mesh>;
    if (policy == CgalPolicy::GarlandHeckbert) {
        GhPolicies policies(mesh);
        SMS::edge_collapse(mesh, stop,
                           CGAL::parameters::get_cost(policies.get_cost()).get_placement(policies.get_placement()));
    } else if (policy == CgalPolicy::GarlandHeckbertEndpoint) {
        // The policy object is also the cost: edge_collapse has it build the
        // quadrics and sum them after each collapse; the placement reads them.
        GhPolicies policies(mesh);
        // Holds a pointer into policies, which therefore has to outlive the edge_collapse call.
        const EndpointPlacement<GhPolicies> placement{&policies.get_cost()};
        SMS::edge_collapse(mesh, stop, CGAL::parameters::get_cost(policies.get_cost()).get_placement(placement));
    } else if (policy == CgalPolicy::LindstromTurkEndpoint) {
        const LtCost cost;
        const EndpointPlacement<LtCost> placement{&cost};
        SMS::edge_collapse(mesh, stop, CGAL::parameters::get_cost(cost).get_placement(placement));
    } else {
        SMS::edge_collapse(mesh, stop);
    }
    level.ms = MillisecondsSince(t0);
    // Collapsed elements are only marked as removed until now. Without this step the loop would
    // pack the positions while faces kept the old numbers: with vertex 1 of 0..3 removed, vertex 3
    // would sit in slot 2 but still be indexed as 3.
    mesh.collect_garbage();
    level.positions.reserve(3 * mesh.number_of_vertices());
    for (Mesh::Vertex_index v : mesh.vertices()) {
        const Point& p = mesh.point(v);
        // Endpoint policies give back the exact input floats here, since float to double and back
        // loses nothing; computed placements are rounded.
        level.positions.insert(level.positions.end(), {float(p.x()), float(p.y()), float(p.z())});
    }
    level.indices.reserve(3 * mesh.number_of_faces());
    for (Mesh::Face_index f : mesh.faces())
        for (Mesh::Vertex_index v : mesh.vertices_around_face(mesh.halfedge(f))) level.indices.push_back(uint32_t(v));
    return level;
}

void CgalDestroy(CgalPeerMesh* peer) { delete peer; }

const char* CgalVersion() { return CGAL_VERSION_STR; }

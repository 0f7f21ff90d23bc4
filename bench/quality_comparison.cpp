// How close Brevane's levels stay to full detail, faithful
// (Brevane_CreateProgressiveMesh) and in the quality mode
// (Brevane_CreateProgressiveMeshWithOptions, BREVANE_QUALITY unless --flags
// says otherwise), beside meshoptimizer's meshopt_simplify, in one run on the
// same meshes: the twelve shared meshes (cow, fandisk, holes, bunny00 and the
// eight figures and animals with legs, arms, horns and ears), generated ones
// with thin parts (thin-tube, thin-washer), knife-edge folds (fold-ring),
// holes (hills-holes) and uv seams (uv-torus), and textured ones: generated
// hard-surface meshes whose corners carry their face's normal (bevel-box,
// gear), a uv sphere with its seam, a noisy torus with a uv atlas, and, when
// Debian's assimp-testmodels is installed, its models with uv and at least
// 500 triangles (WusonOBJ, regr01, spider, ClearCoatTest) read with assimp
// (assimp_models.cpp). For each mesh and each budget (50%, 10% and 1% of
// the input triangles unless --ratios says otherwise) it prints the
// triangles reached and the RMS and Hausdorff distances between the level
// and full detail, in % of the diagonal of the full-detail bounding box, the
// creation times, and for meshes with uv or normals the uv and normal error
// and the share of the area facing against full detail.
//
// Brevane is used as a host uses it: one creation per mode,
// Brevane_PMGenerateGeometry for the vertices, Brevane_PMUpdateTriangles for
// each budget (the coarsest level with at least that many triangles; a budget
// below the coarsest level is marked, as the two are then compared at
// different counts). meshopt_simplify gets the input as an indexed mesh
// (where the input has per-corner uv or normals, one vertex per distinct
// position, uv and normal, so that seams and creases split vertices as in a
// render buffer), each budget from the full mesh, with target_error = FLT_MAX
// (the triangle count stops it, not the error) and options = 0 (borders may
// move along themselves). A second meshoptimizer column uses target_error =
// 1e-2 (1% of the mesh extent), a usual bound, to show where such a bound
// stops it first. Debian's meshoptimizer 0.18 has no
// meshopt_simplifyWithAttributes; for the meshes with uv or normals the
// attribute-aware peer is that call from meshoptimizer's npm package
// (release 1.2, JS/WASM, run by node: attribute_peer.cpp), on the same
// indexed input with normals weighted 0.5 and uv 1, target_error unbounded,
// no flags, each budget from the full mesh, measured like every other level.
//
// CGAL, where the build found it (cgal_peer.cpp), is the second peer: its
// edge_collapse on a Surface_mesh of the input's positions (it carries no
// uv), with GarlandHeckbert_plane_policies (GH) and with its default
// Lindstrom-Turk cost and placement (LT), each budget from the full mesh,
// stopped once the face count is at most the budget; and both costs again
// with endpoint placement (GH-e, LT-e): each collapse keeps the edge's
// endpoint of lower cost where it is, so that, as in Brevane's and
// meshoptimizer's levels, every vertex is an input vertex (the output counts
// any position that no input vertex has). The input goes in as it
// is where every triangle can be added, otherwise through CGAL's polygon-soup
// repair and orientation; the output says which. The comparison with CGAL
// has its own table and counts, and creation is set beside each peer's time
// for the smallest budget.
//
// Distances are measured as an independent harness does
// (tools/surface_distance): each side (the level, full detail) gets its
// triangles' centroids plus `--samples` points (default 300,000) spread by
// area along a low-discrepancy sequence, so the figures are the same on every
// run, plus the vertices its triangles use; every point's nearest distance to
// the other side is taken. Hausdorff is the larger of the two one-sided
// maxima, RMS the larger of the two one-sided RMS, each over the spread
// points (the centroids and vertices are not spread by area). The level's
// spread points also give, at their nearest full-detail point, the uv error
// (distance of the interpolated uv, % of the unit square) and the normal
// error (angle of the interpolated normals, degrees), each an RMS, and the
// share of the level's area whose face is more than 90 degrees from the
// nearest full-detail face. The measuring runs on --threads threads (default
// 6) once a mesh's levels are made; each measurement is computed alone, so
// the figures do not depend on the threads.
//
// Creation: each mode's creation (cleanup and the whole collapse sequence, so
// every level), the two run alternately --repeat times (default 5) and each
// the fastest of its runs, since the machine may be shared and noisy; each
// meshopt_simplify call, and each CGAL simplification (the policy's setup and
// edge_collapse, not the copy of its input), the median of --repeat runs; on
// one thread, before the measuring starts.
//
// Usage: bench_quality_comparison [--mesh NAME[,NAME...]] [--ratios r,r,...] [--repeat N]
//                                 [--samples N] [--threads N] [--tsv FILE] [--mesh-dir DIR]
//                                 [--assimp-dir DIR] [--flags N] [--memory-weight W]
//                                 [--held-apart]
// --tsv also writes one tab-separated row per mesh and budget; --flags and
// --memory-weight set the quality mode's BrevaneOptions (flags in decimal or
// 0x hexadecimal). --held-apart measures, instead of the meshes above, the
// real meshes of bench/held_apart_meshes.tsv (from Debian packages, tuned on
// by nobody), in groups of their own: held-apart (positions only) and
// held-apart-textured (with uv or normals); --mesh picks among them.
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "assimp_models.h"
#include "attribute_peer.h"
#include "brevane.h"
#include "cgal_peer.h"
#include "held_apart_list.h"
#include "support/meshes.h"
#include "support/textured_meshes.h"
#include "support/working_copies.h"
#include "surface_distance.h"

#ifndef BREVANE_BENCH_CGAL
#define BREVANE_BENCH_CGAL 0
#endif
#ifndef BREVANE_BENCH_ASSIMP
#define BREVANE_BENCH_ASSIMP 0
#endif

namespace {

constexpr bool kHaveCgal = BREVANE_BENCH_CGAL;
// Two pairs: the policies' own placements, which move the kept vertex, and
// endpoint placement, which keeps it at one of its edge's endpoints.
constexpr int kCgalPolicyCount = 4, kCgalEndpoint = 2; // the endpoint pair's first
constexpr CgalPolicy kCgalPolicies[kCgalPolicyCount] = {CgalPolicy::GarlandHeckbert, CgalPolicy::LindstromTurk,
                                                        CgalPolicy::GarlandHeckbertEndpoint,
                                                        CgalPolicy::LindstromTurkEndpoint};
const char* const kCgalPolicyNames[kCgalPolicyCount] = {"GH", "LT", "GH-e", "LT-e"};
const char* const kCgalTsvNames[kCgalPolicyCount] = {"gh", "lt", "gh_endpoint", "lt_endpoint"};

constexpr float kPeerTargetError = FLT_MAX;
constexpr float kPeerBoundedError = 1e-2f;
constexpr unsigned kPeerOptions = 0;
// The attribute-aware peer's weights, per float of each attribute.
constexpr float kNormalWeight = 0.5f, kUvWeight = 1.0f;

double Milliseconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[(v.size() - 1) / 2];
}

// Which table a mesh's rows count in: the real meshes (the shared ones), the
// generated ones with thin parts, folds, holes and a seam, the textured
// ones (generated hard-surface and uv meshes, assimp's test models), and
// the meshes held apart (--held-apart), without and with uv or normals.
enum class Group { Real, Generated, Textured, HeldApart, HeldApartTextured };
constexpr int kGroupCount = 5;
const char* const kGroupNames[kGroupCount] = {"real", "generated", "textured", "held-apart", "held-apart-textured"};

struct BenchMesh {
    std::string name, what;
    TestMesh mesh;
    Group group;
};

std::vector<BenchMesh> GeneratedMeshes() {
    std::vector<BenchMesh> meshes;
    const Group g = Group::Generated;
    meshes.push_back({"thin-tube", "torus, tube radius 0.02 around radius 1 (16 x 192)",
                      MakeSweptProfile(CircleProfile(0.02, 16), 192, 1.0), g});
    meshes.push_back({"thin-washer", "wavy washer 0.8 wide, 0.02 thick, around radius 1.5",
                      MakeSweptProfile(SubdividedPolygon({{0, -0.01}, {0.8, -0.01}, {0.8, 0.01}, {0, 0.01}}, 0.05),
                                       128, 1.5, 0.15, 5),
                      g});
    meshes.push_back({"fold-ring", "ring of a 20-degree V, arms 1, 0.05 thick: knife edges",
                      MakeSweptProfile(FoldProfile(20.0, 1.0, 0.05, 0.08), 96, 2.5), g});
    meshes.push_back({"hills-holes", "96 x 96 hills with 7 round holes",
                      MakeHillsWithHoles(96, {{0.25, 0.25, 0.08},
                                              {0.7, 0.3, 0.12},
                                              {0.5, 0.55, 0.05},
                                              {0.2, 0.75, 0.1},
                                              {0.8, 0.8, 0.07},
                                              {0.45, 0.1, 0.03},
                                              {0.95, 0.5, 0.04}}),
                      g});
    TorusOptions uv;
    uv.uv = true;
    meshes.push_back({"uv-torus", "torus 96 x 48 with uv, seams where u and v wrap", MakeTorus(96, 48, uv), g});
    return meshes;
}

// Generated meshes with normals and uv: hard edges, a seam, an atlas.
std::vector<BenchMesh> TexturedMeshes() {
    std::vector<BenchMesh> meshes;
    const Group g = Group::Textured;
    meshes.push_back({"bevel-box", "bevelled cube, 26 flat faces 12 x 12, split normals, continuous uv",
                      MakeBevelledBox(12, 0.15), g});
    meshes.push_back({"gear", "gear of 24 teeth, flat caps and flanks 4 x 4, split normals, continuous uv",
                      MakeGear(24, 4), g});
    meshes.push_back({"uv-sphere", "sphere 96 x 48, smooth normals, uv seam on one meridian", MakeUvSphere(96, 48), g});
    meshes.push_back({"atlas-torus", "noisy torus 128 x 64, smooth normals, uv atlas of 4 x 2 charts",
                      MakeAtlasTorus(128, 64, 0.15, 4, 2), g});
    return meshes;
}

// Debian's assimp-testmodels that carry uv and have at least 500 triangles.
const char* const kAssimpModels[][2] = {
    {"WusonOBJ", "OBJ/WusonOBJ.obj"},
    {"regr01", "OBJ/regr01.obj"},
    {"spider", "OBJ/spider.obj"},
    {"ClearCoatTest", "glTF2/ClearCoat-glTF/ClearCoatTest.gltf"},
};

// The meshes held apart that --mesh names (all of them for "all"), each read
// as the list says; its group is held-apart-textured when it has uv or
// normals. A package whose meshes cannot be read is left out with one line
// on stderr; false when the list itself is unreadable.
bool AddHeldApartMeshes(const std::string& listPath, const std::string& extractedDir,
                        const std::function<bool(const std::string&)>& wanted, std::vector<BenchMesh>& meshes) {
    std::vector<HeldApartMesh> list;
    std::string error;
    if (!ReadHeldApartList(listPath, extractedDir, list, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::map<std::string, std::string> leftOut; // package: the meshes not read
    for (const HeldApartMesh& h : list) {
        if (!wanted(h.name)) continue;
        BenchMesh m{h.name, h.what + " (" + h.package + ", " + h.licence + ")", {}, Group::HeldApart};
        bool read = false;
        if (h.reader == HeldApartReader::Off) read = ReadOff(h.path, m.mesh);
#if BREVANE_BENCH_ASSIMP
        if (h.reader == HeldApartReader::Assimp) read = ReadAssimpModel(h.path, m.mesh);
        if (h.reader == HeldApartReader::AssimpPositions) read = ReadAssimpPositions(h.path, m.mesh);
#endif
        if (!read) {
            std::string& names = leftOut[h.package];
            names += (names.empty() ? "" : ", ") + h.name;
            continue;
        }
        if (!m.mesh.uv.empty() || !m.mesh.normals.empty()) m.group = Group::HeldApartTextured;
        meshes.push_back(std::move(m));
    }
    for (const auto& p : leftOut)
        std::fprintf(stderr, "held-apart: %s left out (not read: is Debian's %s installed%s?)\n", p.second.c_str(),
                     p.first.c_str(), BREVANE_BENCH_ASSIMP ? "" : ", and assimp found by the build");
    return true;
}

// Undirected edges that only one triangle uses.
uint32_t BoundaryEdges(const uint32_t* indices, uint32_t triangles) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> uses;
    for (uint32_t t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            uint32_t a = indices[3 * t + k], b = indices[3 * t + (k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    uint32_t count = 0;
    for (const auto& e : uses) count += e.second == 1;
    return count;
}

// The boundary edges the cleanup leaves, with or without the weld rule of
// BREVANE_KEEP_HOST_CONNECTIVITY and the degenerate rule of
// BREVANE_KEEP_THIN_TRIANGLES (the library's own cleanup on a copy).
uint32_t BoundaryEdgesAfterCleanup(const TestMesh& mesh, bool keepHostVertices, bool keepThinTriangles) {
    const CleanedMesh c = Clean(mesh, keepHostVertices, keepThinTriangles);
    return BoundaryEdges(c.mesh.indices.data(), c.mesh.TriangleCount());
}

// The input as meshoptimizer takes it: one vertex per distinct position,
// per-corner uv and per-corner normal (just the input's vertices when it has
// neither), so that seams and creases split vertices as in a render buffer.
struct PeerMesh {
    std::vector<float> positions, uv, normals; // uv 2, normals 3 per vertex, or empty
    std::vector<uint32_t> indices;
};

PeerMesh PeerInput(TestMesh& mesh) {
    const MeshDesc d = mesh.Desc();
    PeerMesh p;
    if (!d.uv && !d.normals) {
        p.positions.assign(d.positions, d.positions + 3 * size_t(d.vertexCount));
        p.indices = mesh.indices;
        return p;
    }
    std::map<std::tuple<uint32_t, std::array<float, 5>>, uint32_t> vertexOf;
    for (size_t c = 0; c < mesh.indices.size(); ++c) {
        const uint32_t v = mesh.indices[c];
        std::array<float, 5> attributes = {};
        if (d.uv) attributes[0] = d.uv[2 * c], attributes[1] = d.uv[2 * c + 1];
        if (d.normals) std::copy(d.normals + 3 * c, d.normals + 3 * c + 3, attributes.begin() + 2);
        auto found = vertexOf.find({v, attributes});
        if (found == vertexOf.end()) {
            found = vertexOf.emplace(std::make_tuple(v, attributes), uint32_t(p.positions.size() / 3)).first;
            p.positions.insert(p.positions.end(), d.positions + 3 * size_t(v), d.positions + 3 * size_t(v) + 3);
            if (d.uv) p.uv.insert(p.uv.end(), attributes.begin(), attributes.begin() + 2);
            if (d.normals) p.normals.insert(p.normals.end(), attributes.begin() + 2, attributes.end());
        }
        p.indices.push_back(found->second);
    }
    return p;
}

// A flipped point this close to full detail (a share of the diagonal) lies on it.
constexpr double kOnSurface = 1e-4;

struct Distances {
    double rms = 0, hausdorff = 0; // % of the full-detail diagonal
    double uvRms = -1;             // % of the unit uv square; -1 when not measured
    double normalDegrees = -1;     // RMS angle; -1 when not measured
    double flippedShare = 0;       // % of the level's area facing against full detail
    // The part of it lying on full detail's surface (within kOnSurface of
    // the diagonal): a sheet laid on its back, not a coarse face passing
    // near a part it no longer follows.
    double onSurfaceShare = 0;
};

// Full detail, the one side every level is measured against: its tree, its
// samples (centroids and spread points, then its vertices) and its
// per-corner attributes.
struct FullSurface {
    std::vector<float> positions;
    const uint32_t* indices = nullptr;
    uint32_t triangles = 0;
    SurfaceTree tree;
    std::vector<SurfaceSample> samples;
    std::vector<std::array<double, 3>> vertices; // the positions its triangles use
    const double* uv = nullptr;                  // 6 per triangle, or null
    const double* normals = nullptr;             // 9 per triangle, or null
};

// A level's vertex arrays (positions, and per vertex uv and normals or empty);
// shared by the jobs that measure its budgets.
struct LevelVertices {
    std::vector<float> positions, uv, normals;
};

std::vector<std::array<double, 3>> UsedVertices(const float* positions, const uint32_t* indices, size_t triangles) {
    std::set<uint32_t> used(indices, indices + 3 * triangles);
    std::vector<std::array<double, 3>> points;
    for (uint32_t v : used) points.push_back({positions[3 * size_t(v)], positions[3 * size_t(v) + 1], positions[3 * size_t(v) + 2]});
    return points;
}

FullSurface MakeFullSurface(TestMesh& mesh, uint32_t spread) {
    FullSurface f;
    const MeshDesc d = mesh.Desc();
    f.positions.assign(d.positions, d.positions + 3 * size_t(d.vertexCount));
    f.indices = mesh.indices.data();
    f.triangles = d.triangleCount;
    f.tree = BuildSurfaceTree(f.positions.data(), f.indices, f.triangles);
    f.samples = SampleSurface(f.positions.data(), f.indices, f.triangles, spread);
    f.vertices = UsedVertices(f.positions.data(), f.indices, f.triangles);
    f.uv = mesh.uv.empty() ? nullptr : mesh.uv.data();
    f.normals = mesh.normals.empty() ? nullptr : mesh.normals.data();
    return f;
}

// An attribute of `width` values interpolated at (u, v) of triangle t, from
// per-vertex values (indices given) or per-corner ones (indices null).
template <typename Value>
void Interpolate(const Value* values, const uint32_t* indices, uint32_t t, double u, double v, int width, double* out) {
    const size_t c0 = indices ? indices[3 * size_t(t)] : 3 * size_t(t);
    const size_t c1 = indices ? indices[3 * size_t(t) + 1] : 3 * size_t(t) + 1;
    const size_t c2 = indices ? indices[3 * size_t(t) + 2] : 3 * size_t(t) + 2;
    for (int k = 0; k < width; ++k) {
        const double a = values[width * c0 + k], b = values[width * c1 + k], c = values[width * c2 + k];
        out[k] = a + (b - a) * u + (c - a) * v;
    }
}

double AngleDegrees(const double a[3], const double b[3]) {
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (!(la > 0 && lb > 0)) return 90.0;
    const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
    return std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / 3.14159265358979323846;
}

// The unit normal of triangle t from its corners' positions (zero for none).
void FaceNormal(const float* positions, const uint32_t* indices, uint32_t t, double n[3]) {
    double p[3][3];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) p[k][i] = positions[3 * size_t(indices[3 * size_t(t) + k]) + i];
    const double e[2][3] = {{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
                            {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]}};
    n[0] = e[0][1] * e[1][2] - e[0][2] * e[1][1];
    n[1] = e[0][2] * e[1][0] - e[0][0] * e[1][2];
    n[2] = e[0][0] * e[1][1] - e[0][1] * e[1][0];
}

// Both directions between full detail and a level, as an independent
// harness measures them: on each side its spread points and its vertices
// (and centroids), each point's distance to the other side; Hausdorff the
// larger one-sided maximum, RMS the larger one-sided RMS (over the spread
// points, which are spread by area). From the level's spread points, also its
// uv and normal against full detail's at the nearest point (when both
// sides have them), and the share whose face opposes the nearest full-detail
// face (more than 90 degrees).
Distances Measure(const FullSurface& full, const LevelVertices& level, const std::vector<uint32_t>& indices,
                  uint32_t spread) {
    Distances d;
    if (indices.empty() || !(full.tree.diagonal > 0)) return d;
    const uint32_t triangles = uint32_t(indices.size() / 3);
    const float* positions = level.positions.data();
    const SurfaceTree tree = BuildSurfaceTree(positions, indices.data(), triangles);
    const std::vector<SurfaceSample> samples = SampleSurface(positions, indices.data(), triangles, spread);
    const bool uv = full.uv && !level.uv.empty(), normals = full.normals && !level.normals.empty();
    double squares[2] = {0, 0}, worst[2] = {0, 0}, uvSquares = 0, normalSquares = 0;
    uint32_t counts[2] = {0, 0}, flipped = 0, flippedOnSurface = 0;
    for (const SurfaceSample& s : samples) {
        const NearestPoint n = NearestSurfacePoint(full.tree, s.point);
        worst[0] = std::max(worst[0], n.distance);
        if (s.centroid) continue;
        squares[0] += n.distance * n.distance;
        counts[0] += 1;
        double a[3], b[3];
        FaceNormal(positions, indices.data(), s.triangle, a);
        FaceNormal(full.positions.data(), full.indices, n.triangle, b);
        const bool against = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] < 0;
        flipped += against;
        flippedOnSurface += against && n.distance <= kOnSurface * full.tree.diagonal;
        if (uv) {
            Interpolate(level.uv.data(), indices.data(), s.triangle, s.u, s.v, 2, a);
            Interpolate(full.uv, nullptr, n.triangle, n.u, n.v, 2, b);
            uvSquares += (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]);
        }
        if (normals) {
            Interpolate(level.normals.data(), indices.data(), s.triangle, s.u, s.v, 3, a);
            Interpolate(full.normals, nullptr, n.triangle, n.u, n.v, 3, b);
            const double angle = AngleDegrees(a, b);
            normalSquares += angle * angle;
        }
    }
    for (const auto& p : UsedVertices(positions, indices.data(), triangles))
        worst[0] = std::max(worst[0], NearestSurfaceDistance(full.tree, p.data()));
    for (const SurfaceSample& s : full.samples) {
        const double distance = NearestSurfaceDistance(tree, s.point);
        worst[1] = std::max(worst[1], distance);
        if (s.centroid) continue;
        squares[1] += distance * distance;
        counts[1] += 1;
    }
    for (const auto& p : full.vertices) worst[1] = std::max(worst[1], NearestSurfaceDistance(tree, p.data()));
    double rms = 0;
    for (int side = 0; side < 2; ++side) rms = std::max(rms, counts[side] ? std::sqrt(squares[side] / counts[side]) : 0.0);
    d.rms = 100.0 * rms / full.tree.diagonal;
    d.hausdorff = 100.0 * std::max(worst[0], worst[1]) / full.tree.diagonal;
    if (counts[0]) {
        d.flippedShare = 100.0 * flipped / counts[0];
        d.onSurfaceShare = 100.0 * flippedOnSurface / counts[0];
        if (uv) d.uvRms = 100.0 * std::sqrt(uvSquares / counts[0]);
        if (normals) d.normalDegrees = std::sqrt(normalSquares / counts[0]);
    }
    return d;
}

// Measurements wait in a list and run on several threads once a mesh's
// levels are made (and timed, on one thread): each job writes only its own
// Distances, so the figures do not depend on the threads.
using Jobs = std::vector<std::function<void()>>;

void RunJobs(Jobs& jobs, unsigned threads) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t j; (j = next.fetch_add(1)) < jobs.size();) jobs[j]();
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    jobs.clear();
}

// One mode of Brevane on one mesh.
struct BrevaneRun {
    uint32_t fullCount = 0, coarsest = 0, boundaryCleaned = 0;
    double createMs = 0; // the fastest run
    std::vector<uint32_t> reached; // per budget
    std::vector<Distances> distances;
};

// One CGAL policy's level for one budget.
struct CgalRun {
    uint32_t reached = 0, vertices = 0;
    uint32_t newPositions = 0; // the level's vertices whose position no input vertex has
    Distances distances;
    double ms = 0; // the median of --repeat runs
};

struct Budget {
    uint32_t asked = 0;
    uint32_t peerReached = 0, boundedReached = 0;
    Distances peer, bounded;
    double peerMs = 0;
    CgalRun cgal[kCgalPolicyCount]; // per kCgalPolicies
    // The attribute-aware peer, when it ran on this mesh.
    bool attributePeerRan = false;
    uint32_t attributeReached = 0;
    Distances attributePeer;
    double attributeMs = 0;
};

struct MeshFigures {
    uint32_t vertices = 0, triangles = 0, boundaryIn = 0;
    BrevaneRun faithful, quality;
    std::vector<double> ratios;
    std::vector<Budget> budgets; // one per ratio
    CgalPreparation cgalPreparation;
};

ProgressiveMesh* CreateMode(const MeshDesc& desc, const BrevaneOptions* options) {
    return options ? Brevane_CreateProgressiveMeshWithOptions(&desc, options) : Brevane_CreateProgressiveMesh(&desc);
}

// Both modes' creations, alternately, `repeat` times; each mode's fastest.
void TimeCreations(BenchMesh& bench, const BrevaneOptions& options, int repeat, MeshFigures& f) {
    const MeshDesc desc = bench.mesh.Desc();
    f.faithful.createMs = f.quality.createMs = INFINITY;
    for (int r = 0; r < repeat; ++r) {
        for (BrevaneRun* run : {&f.faithful, &f.quality}) {
            const auto t0 = std::chrono::steady_clock::now();
            ProgressiveMesh* pm = CreateMode(desc, run == &f.quality ? &options : nullptr);
            run->createMs = std::min(run->createMs, Milliseconds(t0, std::chrono::steady_clock::now()));
            Brevane_DestroyProgressiveMesh(pm);
        }
    }
}

// One mode's levels: made now, measured by the jobs it adds.
void MeasureBrevane(BenchMesh& bench, const FullSurface& full, uint32_t spread, const BrevaneOptions* options,
                    const MeshFigures& f, BrevaneRun& run, Jobs& jobs) {
    const MeshDesc desc = bench.mesh.Desc();
    ProgressiveMesh* pm = CreateMode(desc, options);
    if (!pm) {
        std::fprintf(stderr, "%s: creation returned null\n", bench.name.c_str());
        std::exit(1);
    }
    MeshDesc geometry = {};
    Brevane_PMGenerateGeometry(pm, &geometry);
    run.fullCount = geometry.triangleCount;
    auto vertices = std::make_shared<LevelVertices>();
    const size_t w = geometry.vertexCount;
    vertices->positions.assign(geometry.positions, geometry.positions + 3 * w);
    if (geometry.uv) vertices->uv.assign(geometry.uv, geometry.uv + 2 * w);
    if (geometry.normals) vertices->normals.assign(geometry.normals, geometry.normals + 3 * w);
    const size_t budgets = f.budgets.size();
    run.reached.assign(budgets, 0);
    run.distances.assign(budgets, Distances());
    for (size_t b = 0; b < budgets + 1; ++b) {
        MeshDesc level = {};
        Brevane_PMUpdateTriangles(pm, b < budgets ? f.budgets[b].asked : 0, &level);
        if (b < budgets) {
            std::vector<uint32_t> indices(level.indices, level.indices + 3 * size_t(level.triangleCount));
            run.reached[b] = level.triangleCount;
            Distances* out = &run.distances[b];
            jobs.push_back([&full, vertices, indices = std::move(indices), spread, out] {
                *out = Measure(full, *vertices, indices, spread);
            });
        } else {
            run.coarsest = level.triangleCount;
        }
        Brevane_Deallocate(level.indices);
        Brevane_Deallocate(level.triangleTags);
    }
    Brevane_DestroyMeshDesc(&geometry);
    Brevane_DestroyProgressiveMesh(pm);
}

void MeasurePeer(BenchMesh& bench, const FullSurface& full, int repeat, uint32_t spread, MeshFigures& f, Jobs& jobs) {
    const PeerMesh p = PeerInput(bench.mesh);
    auto vertices = std::make_shared<LevelVertices>(LevelVertices{p.positions, p.uv, p.normals});
    const size_t vertexCount = p.positions.size() / 3;
    std::vector<uint32_t> out(p.indices.size());
    for (Budget& b : f.budgets) {
        std::vector<double> times;
        size_t count = 0;
        for (int r = 0; r < repeat; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            count = meshopt_simplify(out.data(), p.indices.data(), p.indices.size(), p.positions.data(), vertexCount,
                                     3 * sizeof(float), 3 * size_t(b.asked), kPeerTargetError, kPeerOptions, nullptr);
            times.push_back(Milliseconds(t0, std::chrono::steady_clock::now()));
        }
        b.peerMs = Median(times);
        b.peerReached = uint32_t(count / 3);
        jobs.push_back([&full, vertices, indices = std::vector<uint32_t>(out.begin(), out.begin() + count), spread,
                        to = &b.peer] { *to = Measure(full, *vertices, indices, spread); });
        count = meshopt_simplify(out.data(), p.indices.data(), p.indices.size(), p.positions.data(), vertexCount,
                                 3 * sizeof(float), 3 * size_t(b.asked), kPeerBoundedError, kPeerOptions, nullptr);
        b.boundedReached = uint32_t(count / 3);
        jobs.push_back([&full, vertices, indices = std::vector<uint32_t>(out.begin(), out.begin() + count), spread,
                        to = &b.bounded] { *to = Measure(full, *vertices, indices, spread); });
    }
}

// The attribute-aware peer on the same indexed input as meshopt_simplify,
// for a mesh with uv or normals; nothing when the peer is unavailable or
// fails (said on stderr).
void MeasureAttributePeer(BenchMesh& bench, const FullSurface& full, int repeat, uint32_t spread, MeshFigures& f,
                          Jobs& jobs) {
    if (bench.mesh.uv.empty() && bench.mesh.normals.empty()) return;
    const PeerMesh p = PeerInput(bench.mesh);
    AttributePeerInput in;
    in.positions = p.positions;
    in.indices = p.indices;
    const bool normals = !p.normals.empty(), uv = !p.uv.empty();
    in.width = (normals ? 3 : 0) + (uv ? 2 : 0);
    const size_t vertexCount = p.positions.size() / 3;
    for (size_t v = 0; v < vertexCount; ++v) {
        if (normals) in.attributes.insert(in.attributes.end(), &p.normals[3 * v], &p.normals[3 * v] + 3);
        if (uv) in.attributes.insert(in.attributes.end(), &p.uv[2 * v], &p.uv[2 * v] + 2);
    }
    if (normals) in.weights.insert(in.weights.end(), 3, kNormalWeight);
    if (uv) in.weights.insert(in.weights.end(), 2, kUvWeight);
    std::vector<uint32_t> budgets;
    for (const Budget& b : f.budgets) budgets.push_back(b.asked);
    std::vector<AttributePeerLevel> levels;
    std::string why;
    if (!RunAttributePeer(in, budgets, repeat, levels, why)) {
        std::fprintf(stderr, "%s: attribute peer left out: %s\n", bench.name.c_str(), why.c_str());
        return;
    }
    auto vertices = std::make_shared<LevelVertices>(LevelVertices{p.positions, p.uv, p.normals});
    for (size_t b = 0; b < f.budgets.size(); ++b) {
        Budget& g = f.budgets[b];
        g.attributePeerRan = true;
        g.attributeReached = uint32_t(levels[b].indices.size() / 3);
        g.attributeMs = levels[b].ms;
        jobs.push_back([&full, vertices, indices = std::move(levels[b].indices), spread, to = &g.attributePeer] {
            *to = Measure(full, *vertices, indices, spread);
        });
    }
}

// A position's three floats, bit for bit.
using PositionBits = std::array<uint32_t, 3>;

PositionBits BitsOf(const float* p) {
    PositionBits bits;
    std::memcpy(bits.data(), p, sizeof bits);
    return bits;
}

// The level's vertices whose position is not, bit for bit, an input vertex's.
uint32_t NewPositions(const std::set<PositionBits>& input, const std::vector<float>& positions) {
    uint32_t count = 0;
    for (size_t v = 0; v < positions.size() / 3; ++v) count += !input.count(BitsOf(&positions[3 * v]));
    return count;
}

// Each CGAL policy at each budget, from the prepared full mesh; timed
// --repeat times (the simplification only, each the median).
void MeasureCgal(BenchMesh& bench, const FullSurface& full, int repeat, uint32_t spread, MeshFigures& f, Jobs& jobs) {
#if BREVANE_BENCH_CGAL
    const MeshDesc d = bench.mesh.Desc();
    CgalPeerMesh* mesh = CgalPrepare(d.positions, d.vertexCount, bench.mesh.indices.data(), d.triangleCount,
                                     f.cgalPreparation);
    std::set<PositionBits> input;
    for (uint32_t v = 0; v < d.vertexCount; ++v) input.insert(BitsOf(d.positions + 3 * size_t(v)));
    for (Budget& b : f.budgets)
        for (int policy = 0; policy < kCgalPolicyCount; ++policy) {
            std::vector<double> times;
            CgalLevel level;
            for (int r = 0; r < repeat; ++r) {
                level = CgalSimplify(*mesh, kCgalPolicies[policy], b.asked);
                times.push_back(level.ms);
            }
            CgalRun& run = b.cgal[policy];
            run.ms = Median(times);
            run.reached = uint32_t(level.indices.size() / 3);
            run.vertices = uint32_t(level.positions.size() / 3);
            run.newPositions = NewPositions(input, level.positions);
            auto vertices = std::make_shared<LevelVertices>();
            vertices->positions = std::move(level.positions);
            jobs.push_back([&full, vertices, indices = std::move(level.indices), spread, to = &run.distances] {
                *to = Measure(full, *vertices, indices, spread);
            });
        }
    CgalDestroy(mesh);
#else
    (void)bench, (void)full, (void)repeat, (void)spread, (void)f, (void)jobs;
#endif
}

double Ratio(double a, double b) { return b > 0 ? a / b : (a > 0 ? INFINITY : 1.0); }

// Distances (and attribute errors) below this are the rounding of single
// precision coordinates, not error: two levels that are both exact at a
// budget (the flat faces of bevel-box and gear) tie instead of dividing
// noise by noise.
constexpr double kMeasureFloor = 1e-5;

double MeasureRatio(double a, double b) { return Ratio(std::max(a, kMeasureFloor), std::max(b, kMeasureFloor)); }

double Percent(double now, double before) { return before > 0 ? 100.0 * (now / before - 1.0) : 0.0; }

void PrintMesh(const std::string& name, const MeshFigures& f) {
    std::printf("%-12s %8u %9u %6u/%-6u %5u %5u %6u -> %4u / %-4u %9.1f %9.1f %+6.1f%%\n", name.c_str(), f.vertices,
                f.triangles, f.faithful.fullCount, f.quality.fullCount, f.faithful.coarsest, f.quality.coarsest,
                f.boundaryIn,
                f.faithful.boundaryCleaned, f.quality.boundaryCleaned, f.faithful.createMs, f.quality.createMs,
                Percent(f.quality.createMs, f.faithful.createMs));
}

// Rows at or below the peer, and the sum of the logarithms of the ratios
// (for a geometric mean), for one mode and one measure.
struct Tally {
    int wins = 0, rows = 0;
    double logSum = 0;
    void Add(double ratio) {
        wins += ratio <= 1.0;
        rows += 1;
        if (ratio > 0 && std::isfinite(ratio)) logSum += std::log(ratio);
    }
};

struct Tallies {
    Tally faithfulRms, faithfulHausdorff, qualityRms, qualityHausdorff; // against meshoptimizer
    Tally cgalFaithfulRms[kCgalPolicyCount], cgalFaithfulHausdorff[kCgalPolicyCount]; // per policy
    Tally cgalQualityRms[kCgalPolicyCount], cgalQualityHausdorff[kCgalPolicyCount];
};

void AddTally(Tally& to, const Tally& from) {
    to.wins += from.wins;
    to.rows += from.rows;
    to.logSum += from.logSum;
}

// The tallies of several groups together.
Tallies SumOf(const Tallies* groups, int count) {
    Tallies all;
    for (int g = 0; g < count; ++g) {
        const Tallies& t = groups[g];
        AddTally(all.faithfulRms, t.faithfulRms);
        AddTally(all.faithfulHausdorff, t.faithfulHausdorff);
        AddTally(all.qualityRms, t.qualityRms);
        AddTally(all.qualityHausdorff, t.qualityHausdorff);
        for (int p = 0; p < kCgalPolicyCount; ++p) {
            AddTally(all.cgalFaithfulRms[p], t.cgalFaithfulRms[p]);
            AddTally(all.cgalFaithfulHausdorff[p], t.cgalFaithfulHausdorff[p]);
            AddTally(all.cgalQualityRms[p], t.cgalQualityRms[p]);
            AddTally(all.cgalQualityHausdorff[p], t.cgalQualityHausdorff[p]);
        }
    }
    return all;
}

// Below a mode's coarsest level it is compared at a different count: '*'.
char Below(const BrevaneRun& run, uint32_t asked) { return asked < run.coarsest ? '*' : ' '; }

void PrintBudgets(const std::string& name, const MeshFigures& f, Tallies& t) {
    for (size_t b = 0; b < f.budgets.size(); ++b) {
        const Budget& g = f.budgets[b];
        const Distances& d = f.faithful.distances[b];
        const Distances& q = f.quality.distances[b];
        const double fr = MeasureRatio(d.rms, g.peer.rms), qr = MeasureRatio(q.rms, g.peer.rms);
        const double fh = MeasureRatio(d.hausdorff, g.peer.hausdorff), qh = MeasureRatio(q.hausdorff, g.peer.hausdorff);
        t.faithfulRms.Add(fr);
        t.qualityRms.Add(qr);
        t.faithfulHausdorff.Add(fh);
        t.qualityHausdorff.Add(qh);
        std::printf("%-12s %4g%% %6u %6u%c %6u%c %6u  %8.4f %8.4f %8.4f %5.2f %5.2f  %7.3f %7.3f %7.3f %5.2f %5.2f\n",
                    name.c_str(), 100 * f.ratios[b], g.asked, f.faithful.reached[b], Below(f.faithful, g.asked),
                    f.quality.reached[b], Below(f.quality, g.asked), g.peerReached, d.rms, q.rms, g.peer.rms, fr, qr,
                    d.hausdorff, q.hausdorff, g.peer.hausdorff, fh, qh);
    }
}

// '+' marks a CGAL level above the budget: no edge could collapse any more.
char Above(const CgalRun& run, uint32_t asked) { return run.reached > asked ? '+' : ' '; }

// The quality mode beside one pair of CGAL policies (GH and LT, from
// kCgalPolicies[first]); both modes' ratios go into the tallies.
void PrintCgalBudgets(const std::string& name, const MeshFigures& f, int first, Tallies& t) {
    for (size_t b = 0; b < f.budgets.size(); ++b) {
        const Budget& g = f.budgets[b];
        const Distances& d = f.faithful.distances[b];
        const Distances& q = f.quality.distances[b];
        const CgalRun& gh = g.cgal[first];
        const CgalRun& lt = g.cgal[first + 1];
        for (int policy = first; policy < first + 2; ++policy) {
            const Distances& c = g.cgal[policy].distances;
            t.cgalFaithfulRms[policy].Add(MeasureRatio(d.rms, c.rms));
            t.cgalFaithfulHausdorff[policy].Add(MeasureRatio(d.hausdorff, c.hausdorff));
            t.cgalQualityRms[policy].Add(MeasureRatio(q.rms, c.rms));
            t.cgalQualityHausdorff[policy].Add(MeasureRatio(q.hausdorff, c.hausdorff));
        }
        std::printf("%-12s %4g%% %6u %6u%c %6u%c %6u%c  %8.4f %8.4f %8.4f %5.2f %5.2f  %7.3f %7.3f %7.3f %5.2f %5.2f\n",
                    name.c_str(), 100 * f.ratios[b], g.asked, f.quality.reached[b], Below(f.quality, g.asked),
                    gh.reached, Above(gh, g.asked), lt.reached, Above(lt, g.asked), q.rms, gh.distances.rms,
                    lt.distances.rms, MeasureRatio(q.rms, gh.distances.rms), MeasureRatio(q.rms, lt.distances.rms), q.hausdorff,
                    gh.distances.hausdorff, lt.distances.hausdorff, MeasureRatio(q.hausdorff, gh.distances.hausdorff),
                    MeasureRatio(q.hausdorff, lt.distances.hausdorff));
    }
}

void PrintBounded(const std::string& name, const MeshFigures& f) {
    for (size_t b = 0; b < f.budgets.size(); ++b) {
        const Budget& g = f.budgets[b];
        std::printf("%-12s %4g%% %6u %8.2f   %7u %8.4f %8.3f", name.c_str(), 100 * f.ratios[b], g.asked, g.peerMs,
                    g.boundedReached, g.bounded.rms, g.bounded.hausdorff);
        if (kHaveCgal)
            for (const CgalRun& c : g.cgal) std::printf(" %7.1f", c.ms);
        std::printf("\n");
    }
}

double GeometricMean(const Tally& t) { return t.rows ? std::exp(t.logSum / t.rows) : 0; }

void PrintTally(const char* mode, const Tally& rms, const Tally& hausdorff) {
    std::printf("  %-13s RMS %2d of %d, Hausdorff %2d of %d; geometric mean of the ratios: RMS %.3f, Hausdorff %.3f\n",
                mode, rms.wins, rms.rows, hausdorff.wins, hausdorff.rows, GeometricMean(rms), GeometricMean(hausdorff));
}

void WriteTsv(FILE* tsv, const std::string& name, const MeshFigures& f) {
    for (size_t b = 0; b < f.budgets.size(); ++b) {
        const Budget& g = f.budgets[b];
        const Distances& d = f.faithful.distances[b];
        const Distances& q = f.quality.distances[b];
        std::fprintf(tsv,
                     "%s\t%g\t%u\t%u\t%u\t%u\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%.3f\t%.3f\t%.3f\t%u\t%u\t%u\t"
                     "%.6f\t%.6f\t%.6f",
                     name.c_str(), f.ratios[b], g.asked, f.faithful.reached[b], f.quality.reached[b], g.peerReached,
                     d.rms, q.rms, g.peer.rms, d.hausdorff, q.hausdorff, g.peer.hausdorff, f.faithful.createMs,
                     f.quality.createMs, g.peerMs, f.boundaryIn, f.faithful.boundaryCleaned, f.quality.boundaryCleaned,
                     d.uvRms, q.uvRms, g.peer.uvRms);
        std::fprintf(tsv, "\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%u\t%u", d.normalDegrees, q.normalDegrees,
                     g.peer.normalDegrees, d.flippedShare, q.flippedShare, g.peer.flippedShare, f.faithful.fullCount,
                     f.quality.fullCount);
        if (kHaveCgal)
            for (const CgalRun& c : g.cgal)
                std::fprintf(tsv, "\t%u\t%.6f\t%.6f\t%.3f", c.reached, c.distances.rms, c.distances.hausdorff, c.ms);
        const Distances& a = g.attributePeer;
        if (g.attributePeerRan)
            std::fprintf(tsv, "\t%u\t%.6f\t%.6f\t%.6f\t%.4f\t%.4f\t%.3f", g.attributeReached, a.rms, a.hausdorff,
                         a.uvRms, a.normalDegrees, a.flippedShare, g.attributeMs);
        else
            std::fprintf(tsv, "\t\t\t\t\t\t\t");
        std::fprintf(tsv, "\n");
    }
}

// Creation beside the peers' time to the smallest budget (each peer makes one
// level per call; Brevane's creation makes every level at once).
void PrintTimes(const std::string& name, const MeshFigures& f, Tally& qualityToGh, Tally& qualityToGhEndpoint) {
    size_t smallest = 0;
    for (size_t b = 1; b < f.budgets.size(); ++b)
        if (f.budgets[b].asked < f.budgets[smallest].asked) smallest = b;
    const Budget& g = f.budgets[smallest];
    const double ratio = Ratio(f.quality.createMs, g.cgal[0].ms);
    const double ratioEndpoint = Ratio(f.quality.createMs, g.cgal[kCgalEndpoint].ms);
    qualityToGh.Add(ratio);
    qualityToGhEndpoint.Add(ratioEndpoint);
    std::printf("%-12s %4g%% %8.1f %8.1f %8.2f", name.c_str(), 100 * f.ratios[smallest], f.faithful.createMs,
                f.quality.createMs, g.peerMs);
    for (const CgalRun& c : g.cgal) std::printf(" %7.1f", c.ms);
    std::printf(" %7.3f %7.3f\n", ratio, ratioEndpoint);
}

// The endpoint levels' vertices whose position is not an input position:
// the total, and each level that has any.
void PrintNewPositions(const std::vector<BenchMesh>& meshes, const std::vector<MeshFigures>& figures) {
    uint32_t total[kCgalPolicyCount] = {}, vertices[kCgalPolicyCount] = {};
    for (size_t i = 0; i < meshes.size(); ++i)
        for (size_t b = 0; b < figures[i].budgets.size(); ++b)
            for (int policy = kCgalEndpoint; policy < kCgalPolicyCount; ++policy) {
                const CgalRun& c = figures[i].budgets[b].cgal[policy];
                total[policy] += c.newPositions;
                vertices[policy] += c.vertices;
                if (c.newPositions)
                    std::printf("  %s %g%% %s: %u of %u positions are not input positions\n", meshes[i].name.c_str(),
                                100 * figures[i].ratios[b], kCgalPolicyNames[policy], c.newPositions, c.vertices);
            }
    std::printf("Endpoint levels' positions that no input vertex has:");
    for (int policy = kCgalEndpoint; policy < kCgalPolicyCount; ++policy)
        std::printf(" %s %u of %u;", kCgalPolicyNames[policy], total[policy], vertices[policy]);
    std::printf(" (0 = every level a subset of the input's vertices)\n");
}

// A measure that is -1 (not measured) prints as "-".
std::string Figure(double value, const char* format) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The attribute measures of the meshes with uv or normals, and how often the
// quality mode is at or below the peer in each (the triangles reached
// included: at or below the peer's count).
void PrintAttributes(const std::vector<BenchMesh>& meshes, const std::vector<MeshFigures>& figures) {
    std::printf("\nAttributes, meshes with uv or normals: from the level's spread points, the level's interpolated uv\n"
                "(%% of the unit uv square) and normal (degrees) against full detail's at the nearest point, RMS;\n"
                "the share of the level's area (%%) whose face is more than 90 degrees from the nearest full-detail\n"
                "face. The peer is meshopt_simplify of meshoptimizer %d.%d, which keeps seams and creases as split\n"
                "vertices but does not weigh attributes (Debian's release has no meshopt_simplifyWithAttributes).\n"
                "%-13s %5s %20s  %-23s  %-23s  %-20s\n%-13s %5s %6s %6s %6s  %7s %7s %7s  %7s %7s %7s  %6s %6s %6s\n",
                MESHOPTIMIZER_VERSION / 1000, MESHOPTIMIZER_VERSION % 1000 / 10, "", "", "triangles", "uv error",
                "normal error", "flipped area %", "mesh", "level", "faith", "qual", "peer", "faith", "qual", "peer",
                "faith", "qual", "peer", "faith", "qual", "peer");
    Tally uv, normal, rms, hausdorff, reached;
    for (size_t i = 0; i < meshes.size(); ++i) {
        const TestMesh& m = meshes[i].mesh;
        if (m.uv.empty() && m.normals.empty()) continue;
        const MeshFigures& f = figures[i];
        for (size_t b = 0; b < f.budgets.size(); ++b) {
            const Distances &d = f.faithful.distances[b], &q = f.quality.distances[b], &p = f.budgets[b].peer;
            if (q.uvRms >= 0 && p.uvRms >= 0) uv.Add(MeasureRatio(q.uvRms, p.uvRms));
            if (q.normalDegrees >= 0 && p.normalDegrees >= 0) normal.Add(MeasureRatio(q.normalDegrees, p.normalDegrees));
            rms.Add(MeasureRatio(q.rms, p.rms));
            hausdorff.Add(MeasureRatio(q.hausdorff, p.hausdorff));
            reached.Add(Ratio(f.quality.reached[b], f.budgets[b].peerReached));
            std::printf("%-13s %4g%% %6u %6u %6u  %7s %7s %7s  %7s %7s %7s  %6.2f %6.2f %6.2f\n",
                        meshes[i].name.c_str(), 100 * f.ratios[b], f.faithful.reached[b], f.quality.reached[b],
                        f.budgets[b].peerReached, Figure(d.uvRms, "%.3f").c_str(), Figure(q.uvRms, "%.3f").c_str(),
                        Figure(p.uvRms, "%.3f").c_str(), Figure(d.normalDegrees, "%.2f").c_str(),
                        Figure(q.normalDegrees, "%.2f").c_str(), Figure(p.normalDegrees, "%.2f").c_str(),
                        d.flippedShare, q.flippedShare, p.flippedShare);
        }
    }
    if (!rms.rows) return;
    std::printf("Quality mode at or below the peer on these rows (geometric mean of the ratios):\n"
                "  RMS %d of %d (%.3f), Hausdorff %d of %d (%.3f), uv %d of %d (%.3f), normal %d of %d (%.3f),\n"
                "  triangles reached %d of %d (%.3f)\n",
                rms.wins, rms.rows, GeometricMean(rms), hausdorff.wins, hausdorff.rows, GeometricMean(hausdorff),
                uv.wins, uv.rows, GeometricMean(uv), normal.wins, normal.rows, GeometricMean(normal), reached.wins,
                reached.rows, GeometricMean(reached));
}

// The quality mode beside the attribute-aware peer, on every mesh it ran on,
// with the rows at or below it per group (triangles: at or below its count).
void PrintAttributePeer(const std::vector<BenchMesh>& meshes, const std::vector<MeshFigures>& figures) {
    bool any = false;
    for (const MeshFigures& f : figures)
        for (const Budget& b : f.budgets) any = any || b.attributePeerRan;
    if (!any) return;
    std::printf("\nBeside meshoptimizer 1.2's simplifyWithAttributes (npm, JS/WASM; normals weighted %g, uv %g;\n"
                "target_error unbounded, no flags): the quality mode (qual) and that peer (attr), same measures.\n"
                "%-13s %5s %13s  %-15s  %-17s  %-15s  %-15s  %-13s %8s\n"
                "%-13s %5s %6s %6s  %7s %7s  %8s %8s  %7s %7s  %7s %7s  %6s %6s %8s\n",
                double(kNormalWeight), double(kUvWeight), "", "", "triangles", "RMS %", "Hausdorff %", "uv error",
                "normal error", "flipped %", "attr", "mesh", "level", "qual", "attr", "qual", "attr", "qual", "attr",
                "qual", "attr", "qual", "attr", "qual", "attr", "ms");
    struct Counts {
        Tally rms, hausdorff, uv, normal, triangles;
    } groups[kGroupCount];
    for (size_t i = 0; i < meshes.size(); ++i) {
        const MeshFigures& f = figures[i];
        Counts& c = groups[static_cast<int>(meshes[i].group)];
        for (size_t b = 0; b < f.budgets.size(); ++b) {
            const Budget& g = f.budgets[b];
            if (!g.attributePeerRan) continue;
            const Distances &q = f.quality.distances[b], &a = g.attributePeer;
            c.rms.Add(MeasureRatio(q.rms, a.rms));
            c.hausdorff.Add(MeasureRatio(q.hausdorff, a.hausdorff));
            if (q.uvRms >= 0 && a.uvRms >= 0) c.uv.Add(MeasureRatio(q.uvRms, a.uvRms));
            if (q.normalDegrees >= 0 && a.normalDegrees >= 0) c.normal.Add(MeasureRatio(q.normalDegrees, a.normalDegrees));
            c.triangles.Add(Ratio(f.quality.reached[b], g.attributeReached));
            std::printf("%-13s %4g%% %6u %6u  %7.4f %7.4f  %8.3f %8.3f  %7s %7s  %7s %7s  %6.2f %6.2f %8.2f\n",
                        meshes[i].name.c_str(), 100 * f.ratios[b], f.quality.reached[b], g.attributeReached, q.rms,
                        a.rms, q.hausdorff, a.hausdorff, Figure(q.uvRms, "%.3f").c_str(),
                        Figure(a.uvRms, "%.3f").c_str(), Figure(q.normalDegrees, "%.2f").c_str(),
                        Figure(a.normalDegrees, "%.2f").c_str(), q.flippedShare, a.flippedShare, g.attributeMs);
        }
    }
    std::printf("Quality mode at or below simplifyWithAttributes (geometric mean of the ratios), by group:\n");
    for (int k = 0; k < kGroupCount; ++k) {
        const Counts& c = groups[k];
        if (!c.rms.rows) continue;
        std::printf("  %-9s RMS %d of %d (%.3f), Hausdorff %d of %d (%.3f), uv %d of %d (%.3f), normal %d of %d "
                    "(%.3f),\n            triangles %d of %d (%.3f)\n",
                    kGroupNames[k], c.rms.wins, c.rms.rows, GeometricMean(c.rms), c.hausdorff.wins, c.hausdorff.rows,
                    GeometricMean(c.hausdorff), c.uv.wins, c.uv.rows, GeometricMean(c.uv), c.normal.wins,
                    c.normal.rows, GeometricMean(c.normal), c.triangles.wins, c.triangles.rows,
                    GeometricMean(c.triangles));
    }
}

// Levels whose area faces against full detail, over every mesh.
void PrintFlipped(const std::vector<BenchMesh>& meshes, const std::vector<MeshFigures>& figures) {
    struct Worst {
        double share = 0;
        std::string where;
        int over = 0, levels = 0;
    } worst[3];
    for (size_t i = 0; i < meshes.size(); ++i)
        for (size_t b = 0; b < figures[i].budgets.size(); ++b) {
            const double shares[3] = {figures[i].faithful.distances[b].flippedShare,
                                      figures[i].quality.distances[b].flippedShare,
                                      figures[i].budgets[b].peer.flippedShare};
            for (int k = 0; k < 3; ++k) {
                worst[k].levels += 1;
                worst[k].over += shares[k] > 1.0;
                if (shares[k] > worst[k].share) {
                    worst[k].share = shares[k];
                    worst[k].where = meshes[i].name + " " + Figure(100 * figures[i].ratios[b], "%g") + "%";
                }
            }
        }
    std::printf("\nArea facing against full detail (more than 90 degrees from the nearest face), every mesh:\n");
    const char* names[3] = {"faithful", "quality", "peer"};
    for (int k = 0; k < 3; ++k)
        std::printf("  %-8s %d of %d levels above 1%%; the largest share %.2f%% (%s)\n", names[k], worst[k].over,
                    worst[k].levels, worst[k].share, worst[k].where.empty() ? "-" : worst[k].where.c_str());
    std::printf("\nLevels of the quality mode or the peer with more than 1%% of their area facing against full\n"
                "detail; 'on' is the part of it within %g%% of the diagonal from full detail (a sheet lying on\n"
                "its back), the rest is farther off (a coarse face passing a part it no longer follows):\n"
                "%-16s %5s  %6s %7s %7s  %6s %7s %7s\n",
                100 * kOnSurface, "mesh", "level", "qual", "flipped", "on", "peer", "flipped", "on");
    for (size_t i = 0; i < meshes.size(); ++i)
        for (size_t b = 0; b < figures[i].budgets.size(); ++b) {
            const Distances& q = figures[i].quality.distances[b];
            const Budget& g = figures[i].budgets[b];
            if (!(q.flippedShare > 1.0 || g.peer.flippedShare > 1.0)) continue;
            std::printf("%-16s %4s%%  %6u %7.2f %7.2f  %6u %7.2f %7.2f\n", meshes[i].name.c_str(),
                        Figure(100 * figures[i].ratios[b], "%g").c_str(), figures[i].quality.reached[b],
                        q.flippedShare, q.onSurfaceShare, g.peerReached, g.peer.flippedShare, g.peer.onSurfaceShare);
        }
}

} // namespace

int main(int argc, char** argv) {
    std::string which = "all", meshDir = BREVANE_MESH_DIR, tsvPath;
    int repeat = 5;
    uint32_t spread = 300000;
    unsigned threads = 6;
    std::string assimpDir = "/usr/share/assimp/models";
    BrevaneOptions options = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr, 0, 0.0f};
    std::vector<double> ratios = {0.5, 0.1, 0.01};
    bool heldApart = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mesh" && i + 1 < argc) {
            which = "," + std::string(argv[++i]) + ",";
        } else if (a == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--samples" && i + 1 < argc) {
            spread = uint32_t(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--ratios" && i + 1 < argc) {
            ratios.clear();
            for (char* r = argv[++i]; *r;) {
                char* end = nullptr;
                const double x = std::strtod(r, &end);
                if (end == r || !(x > 0 && x <= 1)) {
                    std::fprintf(stderr, "--ratios takes numbers in (0, 1], comma-separated\n");
                    return 2;
                }
                ratios.push_back(x);
                r = *end == ',' ? end + 1 : end;
            }
        } else if (a == "--tsv" && i + 1 < argc) {
            tsvPath = argv[++i];
        } else if (a == "--mesh-dir" && i + 1 < argc) {
            meshDir = argv[++i];
        } else if (a == "--assimp-dir" && i + 1 < argc) {
            assimpDir = argv[++i];
        } else if (a == "--threads" && i + 1 < argc) {
            threads = unsigned(std::max(1, std::atoi(argv[++i])));
        } else if (a == "--flags" && i + 1 < argc) {
            options.flags = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        } else if (a == "--memory-weight" && i + 1 < argc) {
            options.memoryWeight = std::strtof(argv[++i], nullptr);
        } else if (a == "--held-apart") {
            heldApart = true;
        } else {
            std::fprintf(stderr, "usage: bench_quality_comparison [--mesh NAME[,NAME...]] [--ratios r,r,...] "
                                 "[--repeat N] [--samples N] [--threads N] [--tsv FILE] [--mesh-dir DIR] "
                                 "[--assimp-dir DIR] [--flags N] [--memory-weight W] [--held-apart]\n");
            return 2;
        }
    }
    auto named = [&](const std::string& name) { return which == "all" || which.find("," + name + ",") != std::string::npos; };
    // The usual meshes, unless --held-apart measures the held-apart ones instead.
    auto wanted = [&](const std::string& name) { return !heldApart && named(name); };

    std::vector<BenchMesh> meshes;
    if (heldApart && !AddHeldApartMeshes(BREVANE_HELD_APART_LIST, BREVANE_HELD_APART_DIR, named, meshes)) return 1;
    for (const char* name : {"cow", "fandisk", "holes", "bunny00", "bear", "bull", "elk", "hand", "lion", "man",
                             "mannequin-devil", "triceratops"}) {
        if (!wanted(name)) continue;
        BenchMesh m{name, "shared mesh", {}, Group::Real};
        if (!ReadOff(meshDir + "/" + name + ".off", m.mesh)) {
            std::fprintf(stderr, "cannot read %s/%s.off\n", meshDir.c_str(), name);
            return 1;
        }
        meshes.push_back(std::move(m));
    }
    for (BenchMesh& m : GeneratedMeshes())
        if (wanted(m.name)) meshes.push_back(std::move(m));
    for (BenchMesh& m : TexturedMeshes())
        if (wanted(m.name)) meshes.push_back(std::move(m));
    for (const auto& model : kAssimpModels) {
        if (!BREVANE_BENCH_ASSIMP || !wanted(model[0])) continue;
        BenchMesh m{model[0], std::string("assimp-testmodels ") + model[1], {}, Group::Textured};
        if (ReadAssimpModel(assimpDir + "/" + model[1], m.mesh))
            meshes.push_back(std::move(m));
        else
            std::fprintf(stderr, "%s/%s not read (Debian's assimp-testmodels): left out\n", assimpDir.c_str(),
                         model[1]);
    }
    if (meshes.empty()) {
        std::fprintf(stderr, "no mesh named %s\n", which.c_str());
        return 2;
    }
    FILE* tsv = nullptr;
    if (!tsvPath.empty() && !(tsv = std::fopen(tsvPath.c_str(), "w"))) {
        std::fprintf(stderr, "cannot write %s\n", tsvPath.c_str());
        return 1;
    }
    if (tsv)
        std::fprintf(tsv, "mesh\tratio\tasked\tfaithful_tris\tquality_tris\tpeer_tris\tfaithful_rms\tquality_rms\t"
                          "peer_rms\tfaithful_hausdorff\tquality_hausdorff\tpeer_hausdorff\tfaithful_create_ms\t"
                          "quality_create_ms\tpeer_ms\tboundary_in\tfaithful_boundary_cleaned\t"
                          "quality_boundary_cleaned\tfaithful_uv_rms\tquality_uv_rms\tpeer_uv_rms\tfaithful_normal_deg\t"
                          "quality_normal_deg\tpeer_normal_deg\tfaithful_flipped\tquality_flipped\tpeer_flipped\t"
                          "faithful_full_tris\tquality_full_tris");
    if (tsv && kHaveCgal)
        for (const char* policy : kCgalTsvNames)
            std::fprintf(tsv, "\tcgal_%s_tris\tcgal_%s_rms\tcgal_%s_hausdorff\tcgal_%s_ms", policy, policy, policy,
                         policy);
    if (tsv)
        std::fprintf(tsv, "\tattr_peer_tris\tattr_peer_rms\tattr_peer_hausdorff\tattr_peer_uv_rms\t"
                          "attr_peer_normal_deg\tattr_peer_flipped\tattr_peer_ms");
    if (tsv) std::fprintf(tsv, "\n");

    std::printf("Brevane's levels, faithful and in the quality mode (flags 0x%x, memory weight %g), beside\n"
                "meshoptimizer %d.%d's meshopt_simplify (target_error = FLT_MAX, options = 0; each budget from the\n"
                "full mesh). Distances in %% of the full-detail diagonal, sampled both ways as an independent harness\n"
                "does: on each side %u area-spread points plus its vertices and centroids; Hausdorff the larger\n"
                "one-sided maximum, RMS the larger one-sided RMS (over the spread points). Creation: the fastest of\n"
                "%d alternating runs of each mode; peer: medians of %d runs; measured on %u threads.\n",
                unsigned(options.flags), double(options.memoryWeight), MESHOPTIMIZER_VERSION / 1000,
                MESHOPTIMIZER_VERSION % 1000 / 10, spread, repeat, repeat, threads);
    for (const BenchMesh& m : meshes) std::printf("  %-12s %s\n", m.name.c_str(), m.what.c_str());

    std::string noAttributePeer;
    const bool attributePeer = AttributePeerAvailable(noAttributePeer);
    if (!attributePeer) std::fprintf(stderr, "attribute peer left out: %s\n", noAttributePeer.c_str());

    std::vector<MeshFigures> figures(meshes.size());
    for (size_t i = 0; i < meshes.size(); ++i) {
        TestMesh& mesh = meshes[i].mesh;
        MeshFigures& f = figures[i];
        f.vertices = mesh.VertexCount();
        f.triangles = mesh.TriangleCount();
        f.ratios = ratios;
        f.budgets.resize(ratios.size());
        for (size_t b = 0; b < ratios.size(); ++b)
            f.budgets[b].asked = std::max<uint32_t>(1, uint32_t(std::lround(ratios[b] * f.triangles)));
        f.boundaryIn = BoundaryEdges(mesh.indices.data(), f.triangles);
        f.faithful.boundaryCleaned = BoundaryEdgesAfterCleanup(mesh, false, false);
        f.quality.boundaryCleaned =
            BoundaryEdgesAfterCleanup(mesh, (options.flags & BREVANE_KEEP_HOST_CONNECTIVITY) != 0,
                                      (options.flags & BREVANE_KEEP_THIN_TRIANGLES) != 0);
        // Full detail is the input itself, for every simplifier.
        const FullSurface full = MakeFullSurface(mesh, spread);
        Jobs jobs;
        TimeCreations(meshes[i], options, repeat, f);
        MeasureBrevane(meshes[i], full, spread, nullptr, f, f.faithful, jobs);
        MeasureBrevane(meshes[i], full, spread, &options, f, f.quality, jobs);
        MeasurePeer(meshes[i], full, repeat, spread, f, jobs);
        MeasureCgal(meshes[i], full, repeat, spread, f, jobs);
        if (attributePeer) MeasureAttributePeer(meshes[i], full, repeat, spread, f, jobs);
        RunJobs(jobs, threads);
        if (tsv) WriteTsv(tsv, meshes[i].name, f);
        std::fprintf(stderr, "measured %s\n", meshes[i].name.c_str());
    }

    std::printf("\n%-12s %8s %9s %13s %11s %20s %9s %9s %7s\n", "mesh", "vertices", "triangles", "full",
                "coarsest", "boundary edges", "create ms", "create ms", "");
    std::printf("%-12s %8s %9s %13s %11s %20s %9s %9s %7s\n", "", "", "(input)", "faith/qual", "faith/qual",
                "input -> faith/qual", "faithful", "quality", "cost");
    for (size_t i = 0; i < meshes.size(); ++i) PrintMesh(meshes[i].name, figures[i]);

    std::printf("\n%-12s %5s %6s %14s %6s  %-38s  %-37s\n", "", "", "", "triangles", "", "RMS % (ratio to peer)",
                "Hausdorff % (ratio to peer)");
    std::printf("%-12s %5s %6s %7s %7s %6s  %8s %8s %8s %5s %5s  %7s %7s %7s %5s %5s\n", "mesh", "level", "asked",
                "faith", "qual", "peer", "faith", "qual", "peer", "faith", "qual", "faith", "qual", "peer", "faith",
                "qual");
    Tallies groups[kGroupCount];
    auto groupOf = [&](size_t i) -> Tallies& { return groups[static_cast<int>(meshes[i].group)]; };
    for (size_t i = 0; i < meshes.size(); ++i) PrintBudgets(meshes[i].name, figures[i], groupOf(i));
    std::printf("\nAt or below the peer (ratio = Brevane / peer; * = the budget is below that mode's coarsest\n"
                "level, which it reports instead), by group of meshes and all together:\n");
    auto printGroups = [&](const char* what, const std::function<void(const std::string&, const Tallies&)>& print) {
        for (int g = 0; g < kGroupCount; ++g)
            if (groups[g].qualityRms.rows) print(std::string(what) + " " + kGroupNames[g], groups[g]);
        const Tallies all = SumOf(groups, kGroupCount);
        print(std::string(what) + " all", all);
    };
    printGroups("", [](const std::string& group, const Tallies& t) {
        std::printf("%s\n", group.c_str());
        PrintTally("faithful", t.faithfulRms, t.faithfulHausdorff);
        PrintTally("quality", t.qualityRms, t.qualityHausdorff);
    });

    if (kHaveCgal) {
        std::printf("\nCGAL %s's edge_collapse on a Surface_mesh<Simple_cartesian<double>::Point_3>, each budget from\n"
                    "the full mesh, stopped at the face count; GH: GarlandHeckbert_plane_policies, LT: the default\n"
                    "Lindstrom-Turk cost and placement. CGAL's input:\n%-12s %8s %9s %8s %9s  %s\n",
                    CgalVersion(), "mesh", "vertices", "triangles", "boundary", "prepare ms", "prepared");
        for (size_t i = 0; i < meshes.size(); ++i) {
            const CgalPreparation& p = figures[i].cgalPreparation;
            std::printf("%-12s %8u %9u %8u %9.1f   %s\n", meshes[i].name.c_str(), p.vertices, p.faces,
                        p.boundaryEdges, p.ms, p.how.c_str());
        }
        for (int first = 0; first < kCgalPolicyCount; first += 2) {
            const std::string gh = kCgalPolicyNames[first], lt = kCgalPolicyNames[first + 1];
            auto ratioLabel = [](std::string name) { // "q/GHe" for GH-e: five columns wide
                name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                return "q/" + name;
            };
            const std::string qgh = ratioLabel(gh), qlt = ratioLabel(lt);
            if (first == kCgalEndpoint)
                std::printf("\nEndpoint placement (GH-e, LT-e): the same costs, but each collapse keeps the edge's\n"
                            "endpoint of lower cost where it is, so every level uses input vertices only, as\n"
                            "Brevane's and meshoptimizer's do.\n");
            std::printf("\n%-12s %5s %6s %21s  %-38s  %-37s\n", "", "", "", "triangles", "RMS % (ratio to CGAL)",
                        "Hausdorff % (ratio to CGAL)");
            std::printf("%-12s %5s %6s %7s %7s %7s  %8s %8s %8s %5s %5s  %7s %7s %7s %5s %5s\n", "mesh", "level",
                        "asked", "qual", gh.c_str(), lt.c_str(), "qual", gh.c_str(), lt.c_str(), qgh.c_str(),
                        qlt.c_str(), "qual", gh.c_str(), lt.c_str(), qgh.c_str(), qlt.c_str());
            for (size_t i = 0; i < meshes.size(); ++i) PrintCgalBudgets(meshes[i].name, figures[i], first, groupOf(i));
        }
        PrintNewPositions(meshes, figures);
        std::printf("\nAt or below CGAL (+ = CGAL stopped above the budget, no edge could collapse any more), by\n"
                    "group of meshes and all together:\n");
        printGroups("", [](const std::string& group, const Tallies& t) {
            std::printf("%s\n", group.c_str());
            for (int policy = 0; policy < kCgalPolicyCount; ++policy) {
                const std::string faithful = std::string("faithful/") + kCgalPolicyNames[policy];
                const std::string quality = std::string("quality/") + kCgalPolicyNames[policy];
                PrintTally(faithful.c_str(), t.cgalFaithfulRms[policy], t.cgalFaithfulHausdorff[policy]);
                PrintTally(quality.c_str(), t.cgalQualityRms[policy], t.cgalQualityHausdorff[policy]);
            }
        });
        std::printf("\nCreation (every level at once) beside each peer's time for the smallest budget alone (ms):\n"
                    "%-12s %5s %8s %8s %8s %7s %7s %7s %7s %7s %7s\n",
                    "mesh", "level", "faithful", "quality", "meshopt", "GH", "LT", "GH-e", "LT-e", "q/GH", "q/GH-e");
        Tally qualityToGh, qualityToGhEndpoint;
        for (size_t i = 0; i < meshes.size(); ++i)
            PrintTimes(meshes[i].name, figures[i], qualityToGh, qualityToGhEndpoint);
        std::printf("  geometric mean of quality creation / CGAL GH: %.3f, / CGAL GH-e: %.3f\n",
                    GeometricMean(qualityToGh), GeometricMean(qualityToGhEndpoint));
    }

    std::printf("\nThe peer's time per call%s, and the peer with target_error 1e-2 (1%% of the mesh extent), a usual\n"
                "bound, which stops it first where the error would pass it:\n%-12s %5s %6s %8s   %7s %8s %8s",
                kHaveCgal ? " (and CGAL's)" : "", "mesh", "level", "asked", "peer ms", "tris", "RMS %", "Haus %");
    if (kHaveCgal)
        for (const char* policy : kCgalPolicyNames) std::printf(" %7s", policy);
    std::printf("\n");
    for (size_t i = 0; i < meshes.size(); ++i) PrintBounded(meshes[i].name, figures[i]);

    PrintAttributes(meshes, figures);
    PrintAttributePeer(meshes, figures);
    PrintFlipped(meshes, figures);
    if (tsv) std::fclose(tsv);
    return 0;
}

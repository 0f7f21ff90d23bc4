// How close Brevane's levels stay to full detail, faithful
// (Brevane_CreateProgressiveMesh) and in the quality mode
// (Brevane_CreateProgressiveMeshWithOptions, BREVANE_QUALITY unless --flags
// says otherwise), beside meshoptimizer's meshopt_simplify, in one run on the
// same meshes: the shared meshes (cow,
// fandisk, holes, bunny00) and generated ones with thin parts (thin-tube,
// thin-washer), knife-edge folds (fold-ring), holes (hills-holes) and uv
// seams (uv-torus). For each mesh and each budget (50%, 10% and 1% of the
// input triangles unless --ratios says otherwise) it prints the triangles
// reached and the RMS and Hausdorff distances between the level and full
// detail, in % of the diagonal of the full-detail bounding box, and the
// creation times; for the mesh whose uv comes from a known parametrisation,
// the uv error too.
//
// Brevane is used as a host uses it: one creation per mode,
// Brevane_PMGenerateGeometry for the vertices, Brevane_PMUpdateTriangles for
// each budget (the coarsest level with at least that many triangles; a budget
// below the coarsest level is marked, as the two are then compared at
// different counts). meshopt_simplify gets the input as an indexed mesh
// (where the input has per-corner uv, one vertex per distinct position and
// uv, so that the seam splits vertices as in a render buffer), each budget
// from the full mesh, with target_error = FLT_MAX (the triangle count stops
// it, not the error) and options = 0 (borders may move along themselves). A
// second meshoptimizer column uses target_error = 1e-2 (1% of the mesh
// extent), a usual bound, to show where such a bound stops it first.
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
// Distances are sampled in both directions (tools/surface_distance): points
// on the level, each one's nearest distance to the full-detail triangles, and
// points on full detail, each one's nearest distance to the level's
// triangles. Each side gets its triangles' centroids plus `--samples` points
// (default 65536) spread by area along a low-discrepancy sequence, so the
// figures are the same on every run. Hausdorff is the largest distance of
// either direction, centroids included. RMS is the root of the mean squared
// distance over the spread points of both directions together (as many on
// each side, so each direction weighs half); the centroids are left out of
// it because they are not spread by area.
//
// Creation: each mode's creation (cleanup and the whole collapse sequence, so
// every level), the two run alternately --repeat times (default 5) and each
// the fastest of its runs, since the machine may be shared and noisy; each
// meshopt_simplify call, and each CGAL simplification (the policy's setup and
// edge_collapse, not the copy of its input), the median of --repeat runs; one
// thread.
//
// Usage: bench_quality_comparison [--mesh NAME[,NAME...]] [--ratios r,r,...] [--repeat N]
//                                 [--samples N] [--tsv FILE] [--mesh-dir DIR]
//                                 [--flags N] [--memory-weight W]
// --tsv also writes one tab-separated row per mesh and budget; --flags and
// --memory-weight set the quality mode's BrevaneOptions (flags in decimal or
// 0x hexadecimal).
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "brevane.h"
#include "cgal_peer.h"
#include "support/meshes.h"
#include "support/working_copies.h"
#include "surface_distance.h"

#ifndef BREVANE_BENCH_CGAL
#define BREVANE_BENCH_CGAL 0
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

double Milliseconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[(v.size() - 1) / 2];
}

// The uv a mesh's parametrisation gives the surface point nearest to p.
using UvOfPoint = std::function<void(const double p[3], double uv[2])>;

struct BenchMesh {
    std::string name, what;
    TestMesh mesh;
    UvOfPoint uvOf; // for a mesh with uv from a known parametrisation, else empty
};

// MakeTorus's uv: the two angles over a full turn, for the ring radius R.
void TorusUv(const double p[3], double uv[2]) {
    const double kPi = 3.14159265358979323846, R = 1.0;
    const double a = std::atan2(p[1], p[0]), b = std::atan2(p[2], std::sqrt(p[0] * p[0] + p[1] * p[1]) - R);
    uv[0] = a / (2 * kPi);
    uv[1] = b / (2 * kPi);
}

std::vector<BenchMesh> GeneratedMeshes() {
    std::vector<BenchMesh> meshes;
    meshes.push_back({"thin-tube", "torus, tube radius 0.02 around radius 1 (16 x 192)",
                      MakeSweptProfile(CircleProfile(0.02, 16), 192, 1.0), {}});
    meshes.push_back({"thin-washer", "wavy washer 0.8 wide, 0.02 thick, around radius 1.5",
                      MakeSweptProfile(SubdividedPolygon({{0, -0.01}, {0.8, -0.01}, {0.8, 0.01}, {0, 0.01}}, 0.05),
                                       128, 1.5, 0.15, 5),
                      {}});
    meshes.push_back({"fold-ring", "ring of a 20-degree V, arms 1, 0.05 thick: knife edges",
                      MakeSweptProfile(FoldProfile(20.0, 1.0, 0.05, 0.08), 96, 2.5), {}});
    meshes.push_back({"hills-holes", "96 x 96 hills with 7 round holes",
                      MakeHillsWithHoles(96, {{0.25, 0.25, 0.08},
                                              {0.7, 0.3, 0.12},
                                              {0.5, 0.55, 0.05},
                                              {0.2, 0.75, 0.1},
                                              {0.8, 0.8, 0.07},
                                              {0.45, 0.1, 0.03},
                                              {0.95, 0.5, 0.04}}),
                      {}});
    TorusOptions uv;
    uv.uv = true;
    meshes.push_back({"uv-torus", "torus 96 x 48 with uv, seams where u and v wrap", MakeTorus(96, 48, uv), TorusUv});
    return meshes;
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
// BREVANE_KEEP_HOST_CONNECTIVITY (the library's own cleanup on a copy).
uint32_t BoundaryEdgesAfterCleanup(const TestMesh& mesh, bool keepHostVertices) {
    const CleanedMesh c = Clean(mesh, keepHostVertices);
    return BoundaryEdges(c.mesh.indices.data(), c.mesh.TriangleCount());
}

// The input as meshoptimizer takes it: one vertex per distinct position and
// per-corner uv (just the input's vertices when it has no uv).
struct PeerMesh {
    std::vector<float> positions, uv; // uv: 2 per vertex, or empty
    std::vector<uint32_t> indices;
};

PeerMesh PeerInput(TestMesh& mesh) {
    const MeshDesc d = mesh.Desc();
    PeerMesh p;
    if (!d.uv) {
        p.positions.assign(d.positions, d.positions + 3 * size_t(d.vertexCount));
        p.indices = mesh.indices;
        return p;
    }
    std::map<std::tuple<uint32_t, float, float>, uint32_t> vertexOf;
    for (size_t c = 0; c < mesh.indices.size(); ++c) {
        const uint32_t v = mesh.indices[c];
        const auto key = std::make_tuple(v, d.uv[2 * c], d.uv[2 * c + 1]);
        auto found = vertexOf.find(key);
        if (found == vertexOf.end()) {
            found = vertexOf.emplace(key, uint32_t(p.positions.size() / 3)).first;
            p.positions.insert(p.positions.end(), d.positions + 3 * size_t(v), d.positions + 3 * size_t(v) + 3);
            p.uv.insert(p.uv.end(), {d.uv[2 * c], d.uv[2 * c + 1]});
        }
        p.indices.push_back(found->second);
    }
    return p;
}

struct Distances {
    double rms = 0, hausdorff = 0; // % of the full-detail diagonal
    double uvRms = -1;             // % of the uv range; -1 when not measured
};

// The level's uv against the parametrisation's, over the level's spread
// samples: the root mean square of the uv distance, each coordinate's
// difference taken modulo 1 (the wrap of a seam is no error).
double UvRmsPercent(const std::vector<SurfaceSample>& samples, const uint32_t* indices, const float* uv,
                    const UvOfPoint& uvOf) {
    double sum = 0;
    uint32_t count = 0;
    for (const SurfaceSample& s : samples) {
        if (s.centroid) continue;
        const uint32_t* tri = indices + 3 * size_t(s.triangle);
        double truth[2], squared = 0;
        uvOf(s.point, truth);
        for (int k = 0; k < 2; ++k) {
            const double a = uv[2 * size_t(tri[0]) + k], b = uv[2 * size_t(tri[1]) + k], c = uv[2 * size_t(tri[2]) + k];
            const double e = a + (b - a) * s.u + (c - a) * s.v - truth[k];
            const double wrapped = e - std::floor(e + 0.5);
            squared += wrapped * wrapped;
        }
        sum += squared;
        count += 1;
    }
    return count ? 100.0 * std::sqrt(sum / count) : 0.0;
}

// Both directions between full detail (its tree and samples) and a level;
// the uv error too when uv and uvOf are given.
Distances Measure(const SurfaceTree& full, const std::vector<SurfaceSample>& fullSamples, const float* positions,
                  const std::vector<uint32_t>& indices, uint32_t spread, const float* uv = nullptr,
                  const UvOfPoint& uvOf = UvOfPoint()) {
    Distances d;
    if (indices.empty() || !(full.diagonal > 0)) return d;
    const SurfaceTree level = BuildSurfaceTree(positions, indices.data(), uint32_t(indices.size() / 3));
    double squares[2] = {0, 0}, worst = 0;
    uint32_t spreadCount[2] = {0, 0};
    auto add = [&](int side, const SurfaceSample& s, double distance) {
        worst = std::max(worst, distance);
        if (s.centroid) return;
        squares[side] += distance * distance;
        spreadCount[side] += 1;
    };
    const std::vector<SurfaceSample> samples = SampleSurface(positions, indices.data(), indices.size() / 3, spread);
    for (const SurfaceSample& s : samples) add(0, s, NearestSurfaceDistance(full, s.point));
    if (uv && uvOf) d.uvRms = UvRmsPercent(samples, indices.data(), uv, uvOf);
    for (const SurfaceSample& s : fullSamples) add(1, s, NearestSurfaceDistance(level, s.point));
    double meanSquare = 0;
    for (int side = 0; side < 2; ++side) meanSquare += spreadCount[side] ? 0.5 * squares[side] / spreadCount[side] : 0;
    d.rms = 100.0 * std::sqrt(meanSquare) / full.diagonal;
    d.hausdorff = 100.0 * worst / full.diagonal;
    return d;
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

void MeasureBrevane(BenchMesh& bench, const SurfaceTree& full, const std::vector<SurfaceSample>& fullSamples,
                    uint32_t spread, const BrevaneOptions* options, const MeshFigures& f, BrevaneRun& run) {
    const MeshDesc desc = bench.mesh.Desc();
    ProgressiveMesh* pm = CreateMode(desc, options);
    if (!pm) {
        std::fprintf(stderr, "%s: creation returned null\n", bench.name.c_str());
        std::exit(1);
    }
    MeshDesc geometry = {};
    Brevane_PMGenerateGeometry(pm, &geometry);
    run.fullCount = geometry.triangleCount;
    const size_t budgets = f.budgets.size();
    run.reached.assign(budgets, 0);
    run.distances.assign(budgets, Distances());
    for (size_t b = 0; b < budgets + 1; ++b) {
        MeshDesc level = {};
        Brevane_PMUpdateTriangles(pm, b < budgets ? f.budgets[b].asked : 0, &level);
        if (b < budgets) {
            const std::vector<uint32_t> indices(level.indices, level.indices + 3 * size_t(level.triangleCount));
            run.reached[b] = level.triangleCount;
            run.distances[b] = Measure(full, fullSamples, geometry.positions, indices, spread, geometry.uv, bench.uvOf);
        } else {
            run.coarsest = level.triangleCount;
        }
        Brevane_Deallocate(level.indices);
        Brevane_Deallocate(level.triangleTags);
    }
    Brevane_DestroyMeshDesc(&geometry);
    Brevane_DestroyProgressiveMesh(pm);
}

void MeasurePeer(BenchMesh& bench, const SurfaceTree& full, const std::vector<SurfaceSample>& fullSamples, int repeat,
                 uint32_t spread, MeshFigures& f) {
    const PeerMesh p = PeerInput(bench.mesh);
    const float* uv = p.uv.empty() ? nullptr : p.uv.data();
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
        b.peer = Measure(full, fullSamples, p.positions.data(), std::vector<uint32_t>(out.begin(), out.begin() + count),
                         spread, uv, bench.uvOf);
        count = meshopt_simplify(out.data(), p.indices.data(), p.indices.size(), p.positions.data(), vertexCount,
                                 3 * sizeof(float), 3 * size_t(b.asked), kPeerBoundedError, kPeerOptions, nullptr);
        b.boundedReached = uint32_t(count / 3);
        b.bounded = Measure(full, fullSamples, p.positions.data(),
                            std::vector<uint32_t>(out.begin(), out.begin() + count), spread);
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
void MeasureCgal(BenchMesh& bench, const SurfaceTree& full, const std::vector<SurfaceSample>& fullSamples,
                 int repeat, uint32_t spread, MeshFigures& f) {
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
            run.distances = Measure(full, fullSamples, level.positions.data(), level.indices, spread);
        }
    CgalDestroy(mesh);
#else
    (void)bench, (void)full, (void)fullSamples, (void)repeat, (void)spread, (void)f;
#endif
}

double Ratio(double a, double b) { return b > 0 ? a / b : (a > 0 ? INFINITY : 1.0); }

double Percent(double now, double before) { return before > 0 ? 100.0 * (now / before - 1.0) : 0.0; }

void PrintMesh(const std::string& name, const MeshFigures& f) {
    std::printf("%-12s %8u %9u %9u %5u %5u %6u -> %4u / %-4u %9.1f %9.1f %+6.1f%%\n", name.c_str(), f.vertices,
                f.triangles, f.faithful.fullCount, f.faithful.coarsest, f.quality.coarsest, f.boundaryIn,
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

// Below a mode's coarsest level it is compared at a different count: '*'.
char Below(const BrevaneRun& run, uint32_t asked) { return asked < run.coarsest ? '*' : ' '; }

void PrintBudgets(const std::string& name, const MeshFigures& f, Tallies& t) {
    for (size_t b = 0; b < f.budgets.size(); ++b) {
        const Budget& g = f.budgets[b];
        const Distances& d = f.faithful.distances[b];
        const Distances& q = f.quality.distances[b];
        const double fr = Ratio(d.rms, g.peer.rms), qr = Ratio(q.rms, g.peer.rms);
        const double fh = Ratio(d.hausdorff, g.peer.hausdorff), qh = Ratio(q.hausdorff, g.peer.hausdorff);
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
            t.cgalFaithfulRms[policy].Add(Ratio(d.rms, c.rms));
            t.cgalFaithfulHausdorff[policy].Add(Ratio(d.hausdorff, c.hausdorff));
            t.cgalQualityRms[policy].Add(Ratio(q.rms, c.rms));
            t.cgalQualityHausdorff[policy].Add(Ratio(q.hausdorff, c.hausdorff));
        }
        std::printf("%-12s %4g%% %6u %6u%c %6u%c %6u%c  %8.4f %8.4f %8.4f %5.2f %5.2f  %7.3f %7.3f %7.3f %5.2f %5.2f\n",
                    name.c_str(), 100 * f.ratios[b], g.asked, f.quality.reached[b], Below(f.quality, g.asked),
                    gh.reached, Above(gh, g.asked), lt.reached, Above(lt, g.asked), q.rms, gh.distances.rms,
                    lt.distances.rms, Ratio(q.rms, gh.distances.rms), Ratio(q.rms, lt.distances.rms), q.hausdorff,
                    gh.distances.hausdorff, lt.distances.hausdorff, Ratio(q.hausdorff, gh.distances.hausdorff),
                    Ratio(q.hausdorff, lt.distances.hausdorff));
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
        if (kHaveCgal)
            for (const CgalRun& c : g.cgal)
                std::fprintf(tsv, "\t%u\t%.6f\t%.6f\t%.3f", c.reached, c.distances.rms, c.distances.hausdorff, c.ms);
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

} // namespace

int main(int argc, char** argv) {
    std::string which = "all", meshDir = BREVANE_MESH_DIR, tsvPath;
    int repeat = 5;
    uint32_t spread = 65536;
    BrevaneOptions options = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr};
    std::vector<double> ratios = {0.5, 0.1, 0.01};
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
        } else if (a == "--flags" && i + 1 < argc) {
            options.flags = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        } else if (a == "--memory-weight" && i + 1 < argc) {
            options.memoryWeight = std::strtof(argv[++i], nullptr);
        } else {
            std::fprintf(stderr, "usage: bench_quality_comparison [--mesh NAME[,NAME...]] [--ratios r,r,...] "
                                 "[--repeat N] [--samples N] [--tsv FILE] [--mesh-dir DIR] [--flags N] "
                                 "[--memory-weight W]\n");
            return 2;
        }
    }
    auto wanted = [&](const std::string& name) { return which == "all" || which.find("," + name + ",") != std::string::npos; };

    std::vector<BenchMesh> meshes;
    for (const char* name : {"cow", "fandisk", "holes", "bunny00"}) {
        if (!wanted(name)) continue;
        BenchMesh m{name, "shared mesh", {}, {}};
        if (!ReadOff(meshDir + "/" + name + ".off", m.mesh)) {
            std::fprintf(stderr, "cannot read %s/%s.off\n", meshDir.c_str(), name);
            return 1;
        }
        meshes.push_back(std::move(m));
    }
    for (BenchMesh& m : GeneratedMeshes())
        if (wanted(m.name)) meshes.push_back(std::move(m));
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
                          "quality_boundary_cleaned\tfaithful_uv_rms\tquality_uv_rms\tpeer_uv_rms");
    if (tsv && kHaveCgal)
        for (const char* policy : kCgalTsvNames)
            std::fprintf(tsv, "\tcgal_%s_tris\tcgal_%s_rms\tcgal_%s_hausdorff\tcgal_%s_ms", policy, policy, policy,
                         policy);
    if (tsv) std::fprintf(tsv, "\n");

    std::printf("Brevane's levels, faithful and in the quality mode (flags 0x%x, memory weight %g), beside\n"
                "meshoptimizer %d.%d's meshopt_simplify (target_error = FLT_MAX, options = 0; each budget from the\n"
                "full mesh). Distances in %% of the full-detail diagonal, sampled both ways (centroids + %u\n"
                "area-spread points a side): RMS over the spread points of both directions, Hausdorff the largest\n"
                "of either. Creation: the fastest of %d alternating runs of each mode; peer: medians of %d runs.\n",
                unsigned(options.flags), double(options.memoryWeight), MESHOPTIMIZER_VERSION / 1000,
                MESHOPTIMIZER_VERSION % 1000 / 10, spread, repeat, repeat);
    for (const BenchMesh& m : meshes) std::printf("  %-12s %s\n", m.name.c_str(), m.what.c_str());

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
        f.faithful.boundaryCleaned = BoundaryEdgesAfterCleanup(mesh, false);
        f.quality.boundaryCleaned =
            BoundaryEdgesAfterCleanup(mesh, (options.flags & BREVANE_KEEP_HOST_CONNECTIVITY) != 0);
        // Full detail is the input itself, for every simplifier.
        const MeshDesc desc = mesh.Desc();
        const std::vector<float> positions(desc.positions, desc.positions + 3 * size_t(desc.vertexCount));
        const SurfaceTree full = BuildSurfaceTree(positions.data(), mesh.indices.data(), f.triangles);
        const std::vector<SurfaceSample> fullSamples =
            SampleSurface(positions.data(), mesh.indices.data(), f.triangles, spread);
        TimeCreations(meshes[i], options, repeat, f);
        MeasureBrevane(meshes[i], full, fullSamples, spread, nullptr, f, f.faithful);
        MeasureBrevane(meshes[i], full, fullSamples, spread, &options, f, f.quality);
        MeasurePeer(meshes[i], full, fullSamples, repeat, spread, f);
        MeasureCgal(meshes[i], full, fullSamples, repeat, spread, f);
        if (tsv) WriteTsv(tsv, meshes[i].name, f);
        std::fprintf(stderr, "measured %s\n", meshes[i].name.c_str());
    }

    std::printf("\n%-12s %8s %9s %9s %11s %20s %9s %9s %7s\n", "mesh", "vertices", "triangles", "full", "coarsest",
                "boundary edges", "create ms", "create ms", "");
    std::printf("%-12s %8s %9s %9s %11s %20s %9s %9s %7s\n", "", "", "(input)", "(Brevane)", "faith/qual",
                "input -> faith/qual", "faithful", "quality", "cost");
    for (size_t i = 0; i < meshes.size(); ++i) PrintMesh(meshes[i].name, figures[i]);

    std::printf("\n%-12s %5s %6s %14s %6s  %-38s  %-37s\n", "", "", "", "triangles", "", "RMS % (ratio to peer)",
                "Hausdorff % (ratio to peer)");
    std::printf("%-12s %5s %6s %7s %7s %6s  %8s %8s %8s %5s %5s  %7s %7s %7s %5s %5s\n", "mesh", "level", "asked",
                "faith", "qual", "peer", "faith", "qual", "peer", "faith", "qual", "faith", "qual", "peer", "faith",
                "qual");
    Tallies tallies;
    for (size_t i = 0; i < meshes.size(); ++i) PrintBudgets(meshes[i].name, figures[i], tallies);
    std::printf("\nAt or below the peer (ratio = Brevane / peer; * = the budget is below that mode's coarsest\n"
                "level, which it reports instead):\n");
    PrintTally("faithful", tallies.faithfulRms, tallies.faithfulHausdorff);
    PrintTally("quality", tallies.qualityRms, tallies.qualityHausdorff);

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
            for (size_t i = 0; i < meshes.size(); ++i) PrintCgalBudgets(meshes[i].name, figures[i], first, tallies);
        }
        PrintNewPositions(meshes, figures);
        std::printf("\nAt or below CGAL (+ = CGAL stopped above the budget, no edge could collapse any more):\n");
        for (int policy = 0; policy < kCgalPolicyCount; ++policy) {
            const std::string faithful = std::string("faithful/") + kCgalPolicyNames[policy];
            const std::string quality = std::string("quality/") + kCgalPolicyNames[policy];
            PrintTally(faithful.c_str(), tallies.cgalFaithfulRms[policy], tallies.cgalFaithfulHausdorff[policy]);
            PrintTally(quality.c_str(), tallies.cgalQualityRms[policy], tallies.cgalQualityHausdorff[policy]);
        }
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

    bool uvHeader = false;
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (!meshes[i].uvOf) continue;
        if (!uvHeader)
            std::printf("\nuv error: RMS over the level's spread points of the distance from the level's interpolated uv\n"
                        "to the parametrisation's uv at that point, in %% of the uv range (the peer carries uv along\n"
                        "with its vertices but does not weigh it)\n%-12s %5s %10s %10s %10s\n",
                        "mesh", "level", "faithful", "quality", "peer");
        uvHeader = true;
        for (size_t b = 0; b < ratios.size(); ++b)
            std::printf("%-12s %4g%% %10.4f %10.4f %10.4f\n", meshes[i].name.c_str(), 100 * ratios[b],
                        figures[i].faithful.distances[b].uvRms, figures[i].quality.distances[b].uvRms,
                        figures[i].budgets[b].peer.uvRms);
    }
    if (tsv) std::fclose(tsv);
    return 0;
}

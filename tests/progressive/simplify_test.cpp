// The simplification loop, driven step by step over small meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "creation_fixture.h"
#include "progressive/collapse_cost.h"
#include "progressive/edge_collapse.h"
#include "progressive/knife_edges.h"
#include "progressive/quality_terms.h"
#include "progressive/seam_channels.h"
#include "progressive/sharp_tip.h"
#include "progressive/simplify.h"
#include "progressive/tip_distance.h"
#include "trimap/check_trimap.h"

namespace {

std::set<int32_t> NeighboursAndSelf(const TriMap& m, int32_t v) {
    std::set<int32_t> ring = {v};
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        ring.insert(HeadOf(m, Twin(m, s)));
        s = NextInFan(m, s);
    } while (s != start);
    return ring;
}

double KeyOf(const SimplifyState& state, int32_t x) { return state.heap.keys[state.heap.indexOf[x]]; }

// The faithful terms, then each of the quality mode's.
std::vector<std::pair<const char*, SimplifyOptions>> EveryTermSet() {
    std::vector<std::pair<const char*, SimplifyOptions>> sets = {{"faithful", SimplifyOptions{}}};
    for (const auto& terms : QualityTerms()) sets.push_back(terms);
    return sets;
}

// Every live vertex not marked as changed keeps the costs its candidates
// have now, bit for bit, made afresh by the terms.
void ExpectKeptCostsCurrent(SimplifyState& state, int32_t step) {
    const TriMap& m = *state.triMap;
    for (int32_t u = 0; u < m.vertexCount; ++u) {
        if (!IsLiveVertex(m, u) || state.recordsChanged.storage[u] != 0) continue;
        const uint32_t n = state.valences.storage[u];
        std::vector<int32_t> candidates;
        int32_t c = Twin(m, m.vertexSlots[u]);
        for (uint32_t k = 0; k < n; ++k, c = Twin(m, Prev(m, c))) candidates.push_back(c);
        std::vector<double> room(state.terms->roomDoubles(state, u, n)), costs(n + 1);
        state.terms->costs(state, u, room.data(), candidates.data(), n, costs.data());
        for (uint32_t k = 0; k < n; ++k)
            ASSERT_EQ(std::memcmp(&costs[k], &state.candidateCosts.storage[candidates[k]], sizeof(double)), 0)
                << "kept cost of candidate " << k << " of vertex " << u << " after step " << step << ": "
                << state.candidateCosts.storage[candidates[k]] << " vs " << costs[k];
    }
}

// Runs the loop one step at a time and checks, after every step, what the
// step must leave behind: a sound TriMap, current seam state, attribute
// blocks equal to fresh ones, and V and its neighbours keyed by their fresh
// cost (or by a lower bound of it, from before the tip distance's scale grew).
void DriveAndCheck(TestMesh mesh, int32_t minimumCollapses, const SimplifyOptions& options) {
    PmFixture f(std::move(mesh), options);
    StartSimplify(f.pm, f.state);
    const TriMap& m = *f.map;
    const size_t recordDoubles = static_cast<size_t>(f.state.faceGradients.recordDoubles);
    std::vector<double> records;
    int32_t steps = 0;
    for (;;) {
        const int32_t liveBefore = m.liveVertexCount;
        // Before the step: every stored collapse, its tail, and whether it is
        // admissible now.
        std::vector<int32_t> stored(m.vertexCount, -1), tails(m.halfEdgeCount, -1);
        std::vector<bool> admissible(m.vertexCount, false);
        for (uint32_t i = 0; i < f.state.heap.size; ++i) {
            const int32_t x = f.state.heap.elements[i];
            stored[x] = f.state.bestCollapse.storage[x];
            if (stored[x] >= 0) admissible[x] = CanCollapse(f.state, stored[x]);
        }
        for (int32_t h = 0; h < m.halfEdgeCount; ++h)
            if (IsLiveHalfEdge(m, h)) tails[h] = HeadOf(m, Twin(m, h));
        const int32_t top = f.state.heap.size > 0 ? f.state.heap.elements[0] : -1;
        const bool deferred = top >= 0 && f.state.unchecked.storage[top] == 1;
        const bool staleTop = top >= 0 && TipKeyIsStale(f.state, top);
        if (!deferred && top >= 0 && stored[top] >= 0) {
            // A checked collapse is still admissible when it is taken.
            ASSERT_TRUE(admissible[top]) << "step " << steps;
        }
        if (!CollapseStep(f.pm, f.state)) {
            if (!deferred) {
                ASSERT_EQ(top >= 0 ? stored[top] : -1, -1);
            }
            break;
        }
        ++steps;
        ASSERT_EQ(f.pm.collapses.count, steps);
        const int32_t taken = f.pm.collapses.storage[steps - 1].edge;
        const int32_t tail = tails[taken];
        if (!deferred) {
            ASSERT_EQ(taken, stored[top]);
        } else if (taken == stored[tail]) {
            // A deferred collapse is taken only when its check passes...
            ASSERT_TRUE(admissible[tail]) << "step " << steps;
        } else {
            // ...else its vertex is costed anew (with every check, or for a
            // key from before the tip distance's scale grew), and whatever
            // is then taken came from such a cost or passed.
            ASSERT_TRUE(staleTop || !admissible[top]) << "step " << steps;
        }
        ASSERT_EQ(m.liveVertexCount, liveBefore - 1);
        ASSERT_EQ(CheckTriMap(m, f.wedges), nullptr) << "step " << steps;
        ExpectSeamStateCurrent(f.state);

        if (recordDoubles > 0) {
            records.assign(f.state.faceGradients.storage,
                           f.state.faceGradients.storage + recordDoubles * m.faceCount);
            for (int32_t face = 0; face < m.faceCount; ++face) {
                if (!IsLiveFace(m, face)) continue;
                RefreshFace(f.state, face);
                ASSERT_EQ(std::memcmp(&records[recordDoubles * face],
                                      f.state.faceGradients.storage + recordDoubles * face,
                                      recordDoubles * sizeof(double)),
                          0)
                    << "stale attribute blocks of face " << face << " after step " << steps;
            }
        }

        if (f.state.facePlanes.count > 0) {
            // A kept plane makes the record and area a fresh FacePlane makes.
            for (int32_t face = 0; face < m.faceCount; ++face) {
                if (!IsLiveFace(m, face)) continue;
                double kept[10], fresh[10];
                const double keptArea = KeptFacePlane(KeptPlane(f.state, face), kept);
                const double freshArea = FacePlane(m, face, fresh);
                ASSERT_EQ(std::memcmp(kept, fresh, sizeof kept), 0)
                    << "stale plane of face " << face << " after step " << steps;
                ASSERT_EQ(std::memcmp(&keptArea, &freshArea, sizeof keptArea), 0)
                    << "stale area of face " << face << " after step " << steps;
            }
        }

        if (f.state.candidateCosts.storage != nullptr) ExpectKeptCostsCurrent(f.state, steps);

        const int32_t v = HeadOf(m, taken);
        for (int32_t x : NeighboursAndSelf(m, v)) {
            const int32_t stored = f.state.bestCollapse.storage[x];
            double key = KeyOf(f.state, x);
            // A key from before the tip distance's scale grew is a lower
            // bound, costed anew when it reaches the top; here at once.
            const bool stale = TipKeyIsStale(f.state, x);
            const double fresh = VertexCost(f.state, x);
            if (stale) {
                ASSERT_LE(key, fresh) << "vertex " << x;
                Update(f.state.heap, x, fresh);
                continue;
            }
            ASSERT_EQ(fresh, key) << "vertex " << x;
            ASSERT_EQ(f.state.bestCollapse.storage[x], stored) << "vertex " << x;
        }
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GE(steps, minimumCollapses);
    // Every vertex left has the mark when the run stops on a null collapse.
    for (uint32_t i = 0; i < f.state.heap.size; ++i)
        if (f.state.bestCollapse.storage[f.state.heap.elements[i]] < 0) {
            EXPECT_EQ(f.state.heap.keys[i], 1e32);
        }
}

TEST(Simplify, EveryStepLeavesCurrentState) {
    const TorusOptions seams = SeamAndTagTorus();
    TorusOptions colours;
    colours.colors = true;
    TestMesh slit = GridMesh(6);
    AddSlitUv(slit, 1.0, 2, 3);
    for (const auto& [terms, options] : EveryTermSet()) {
        SCOPED_TRACE(terms);
        DriveAndCheck(MakeTorus(10, 8), 60, options);
        DriveAndCheck(MakeTorus(10, 8, seams), 40, options);
        DriveAndCheck(MakeTorus(9, 7, colours), 40, options);
        DriveAndCheck(slit, 10, options);
    }
}

// Only a closed mesh without uv or crease wedges skips the seam refresh; the
// step-by-step check above runs the plain and the coloured torus through that
// path and finds every seam flag and count current after each step.
TEST(Simplify, OnlyClosedMeshesWithoutSeamWedgesSkipTheSeamRefresh) {
    TorusOptions colours;
    colours.colors = true;
    TestMesh slit = GridMesh(6);
    AddSlitUv(slit, 1.0, 2, 3);
    const struct {
        const char* what;
        TestMesh mesh;
        bool seamless;
    } cases[] = {
        {"closed torus", MakeTorus(10, 8), true},
        {"closed torus with colours", MakeTorus(9, 7, colours), true},
        {"torus with a uv seam and tags", MakeTorus(10, 8, SeamAndTagTorus()), false},
        {"open grid", GridMesh(6), false},
        {"grid with a uv slit", slit, false},
    };
    for (const auto& c : cases) {
        PmFixture f(c.mesh);
        StartSimplify(f.pm, f.state);
        EXPECT_EQ(f.state.seamless, c.seamless) << c.what;
    }
}

TEST(Simplify, CountsAfterTheRunAndAfterUndoingIt) {
    const TorusOptions seams = SeamAndTagTorus();
    PmFixture f(MakeTorus(16, 10, seams));
    const TriMap& m = *f.map;
    const int32_t vertices = m.liveVertexCount, faces = m.liveFaceCount, halfEdges = m.liveHalfEdgeCount;
    Simplify(f.pm);
    ASSERT_GT(f.pm.collapses.count, 0);
    EXPECT_EQ(f.pm.collapsesApplied, f.pm.collapses.count);
    EXPECT_EQ(m.liveVertexCount, vertices - f.pm.collapses.count);
    EXPECT_EQ(CheckTriMap(m, f.wedges), nullptr);
    // What only the simplification reads is in a SimplifyState, which
    // Simplify frees at the end (the sanitizer build reports a leak
    // otherwise); freeing one leaves no storage behind. The object keeps what
    // the levels need.
    ReleaseSimplifyState(f.state);
    EXPECT_EQ(f.state.heap.keys, nullptr);
    EXPECT_EQ(f.state.bestCollapse.storage, nullptr);
    EXPECT_EQ(f.state.faceGradients.storage, nullptr);
    EXPECT_EQ(f.state.seamFlags.storage, nullptr);
    EXPECT_EQ(f.state.scratch.storage, nullptr);
    EXPECT_EQ(f.pm.collapses.capacity, f.pm.collapses.count);
    for (int32_t i = f.pm.collapses.count - 1; i >= 0; --i)
        UndoCollapse(*f.map, *f.wedges, f.pm.collapses.storage[i], f.pm.savedWedges);
    EXPECT_EQ(m.liveVertexCount, vertices);
    EXPECT_EQ(m.liveFaceCount, faces);
    EXPECT_EQ(m.liveHalfEdgeCount, halfEdges);
    EXPECT_EQ(CheckTriMap(m, f.wedges), nullptr);
}

TEST(Simplify, NothingToCollapse) {
    TestMesh triangle;
    triangle.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.indices = {0, 1, 2};
    const TestMesh meshes[] = {TestMesh(), triangle, TetrahedronMesh()};
    for (const TestMesh& mesh : meshes) {
        PmFixture f(mesh);
        if (f.map->liveVertexCount > 0) {
            StartSimplify(f.pm, f.state);
            for (uint32_t i = 0; i < f.state.heap.size; ++i) EXPECT_EQ(f.state.heap.keys[i], 1e32);
        }
        PmFixture g(mesh);
        Simplify(g.pm);
        EXPECT_EQ(g.pm.collapses.count, 0);
        EXPECT_EQ(g.pm.collapsesApplied, 0);
        EXPECT_EQ(g.map->liveVertexCount, static_cast<int32_t>(mesh.positions.size()));
    }
}

// The loop as first written, on its own copy of the mesh: every fan walked
// until it closes (no stored valences), seams asked of the wedges directly,
// the gathered records summed in fan order, the candidates taken in the
// opposite turn, the neighbours re-costed before the kept vertex, and a whole
// record kept for every face, refreshed round the kept vertex after each
// collapse and copied into the gather. It shares with the library only the
// computation of face and seam records, the admissibility check, the collapse
// itself and the heap operations. The quality mode's terms as written: with
// soft seams a seam record also brings its face's, with a memory every
// vertex keeps its own sums, and the records that add no channel terms (the
// memory, and the seam records with exact attributes) are summed after the
// others, and the tip distance, the sharp tips' reach and the knife edges
// come last.
// The sum of the magnitudes of PlaneError's products at p.
double PlaneMagnitude(const double* q, Vec3 p) {
    const double x = std::fabs(p.x), y = std::fabs(p.y), z = std::fabs(p.z);
    return std::fabs(q[0]) * x * x + 2 * std::fabs(q[1]) * x * y + 2 * std::fabs(q[2]) * x * z +
           std::fabs(q[3]) * y * y + 2 * std::fabs(q[4]) * y * z + std::fabs(q[5]) * z * z +
           2 * std::fabs(q[6]) * x + 2 * std::fabs(q[7]) * y + 2 * std::fabs(q[8]) * z + std::fabs(q[9]);
}
// The same for the channel terms QuadricError adds: the square of the sum
// of the magnitudes in each channel's linear error.
double ChannelMagnitude(const double* record, Vec3 p, int32_t used, const AttributeChannels& channels,
                        int32_t wedge) {
    double sum = 0;
    for (int32_t k = 0; k < used; ++k) {
        const double* g = record + 10 + 4 * k;
        const double value = channels.channelValues[k][static_cast<size_t>(wedge) * channels.channelStride[k]];
        const double e = std::fabs(g[0] * p.x) + std::fabs(g[1] * p.y) + std::fabs(g[2] * p.z) + std::fabs(g[3]) +
                         std::fabs(value);
        sum += e * e;
    }
    return sum;
}

struct LiteralLoop {
    PmFixture f;
    size_t r;                   // doubles per record: plane terms, then the attribute blocks
    std::vector<double> faces;  // a record per face
    std::vector<double> areas;  // per face
    std::vector<double> memory; // per vertex: ten plane terms and the area they hold
    // The last Cost's admissible candidates: each one's cost, and the sum of
    // the magnitudes of every product in it (the scale its rounding is on).
    std::map<int32_t, std::pair<double, double>> candidateCosts;
    LiteralLoop(TestMesh mesh, const SimplifyOptions& options)
        : f(std::move(mesh), options),
          r(10 + static_cast<size_t>(f.state.faceGradients.recordDoubles)),
          faces(r * f.map->faceCount),
          areas(f.map->faceCount),
          memory(11 * static_cast<size_t>(f.map->vertexCount), 0.0) {}

    void Refresh(int32_t face) {
        areas[face] = FacePlane(*f.map, face, &faces[r * face]);
        if (r == 10) return;
        RefreshFace(f.state, face);
        const double* blocks = f.state.faceGradients.storage + (r - 10) * face;
        std::copy(blocks, blocks + (r - 10), &faces[r * face + 10]);
    }

    struct Gathered {
        std::vector<double> record;
        double weight;
        bool channels;  // adds the channel terms
    };

    double Cost(int32_t u) {
        SimplifyState& state = f.state;
        const SimplifyOptions& options = state.options;
        const TriMap& m = *f.map;
        const int32_t start = m.vertexSlots[u];
        const bool channels = state.channels.channelCount > 0;
        std::vector<Gathered> gathered;
        auto addFace = [&](int32_t face) {
            gathered.push_back({std::vector<double>(&faces[r * face], &faces[r * face] + r), areas[face], channels});
        };
        int32_t s = start;
        do {
            if (IsSeamEdge(*f.wedges, s)) {
                Gathered seam = {std::vector<double>(r, 0.0), 0.0, channels && !options.exactAttributes};
                const bool boundary = !HasFace(m, s) || !HasFace(m, Twin(m, s));
                const double perSquaredLength =
                    !options.softSeams ? kSeamWeight : boundary ? kSoftBoundaryWeight : kSoftSeamWeight;
                SeamQuadric(m, s, seam.record.data(), &seam.weight, perSquaredLength);
                gathered.push_back(seam);
                if (options.softSeams && HasFace(m, s)) addFace(FaceOf(m, s));
            } else {
                addFace(FaceOf(m, s));
            }
            s = NextInFan(m, s);
        } while (s != start);
        const double* held = &memory[11 * static_cast<size_t>(u)];
        if (options.memoryWeight > 0 && held[10] > 0) {
            Gathered remembered = {std::vector<double>(r, 0.0), options.memoryWeight, false};
            std::copy(held, held + 10, remembered.record.begin());
            // Its error at V less the share of its error at U already held:
            // the constant goes into the record's last term.
            remembered.record[9] = held[9] - kMemoryHeldShare * PlaneError(held, m.positions[u]);
            gathered.push_back(remembered);
        }
        std::stable_partition(gathered.begin(), gathered.end(), [](const Gathered& g) { return g.channels; });

        double best = 1e32;
        state.bestCollapse.storage[u] = -1;
        candidateCosts.clear();
        int32_t c = Twin(m, start);
        do {
            if (CanCollapse(state, c)) {
                const int32_t used = IsSeamEdge(*f.wedges, c) ? 0 : state.channels.channelCount;
                const int32_t wedge = f.wedges->wedgeOf[c];
                double cost = 0, scale = 0;
                for (const Gathered& g : gathered) {
                    cost = g.weight * QuadricError(g.record.data(), HeadPosition(m, c), g.channels ? used : 0,
                                                   state.channels, wedge) +
                           cost;
                    scale += std::fabs(g.weight) * PlaneMagnitude(g.record.data(), HeadPosition(m, c));
                    if (g.channels)
                        scale += std::fabs(g.weight) *
                                 ChannelMagnitude(g.record.data(), HeadPosition(m, c), used, state.channels, wedge);
                }
                if (channels && options.exactAttributes && IsSeamEdge(*f.wedges, c)) {
                    const double seam = kSeamChannelShare * SeamChannelCost(c);
                    cost = cost + seam;
                    scale += seam;
                }
                if (options.tipWeight > 0) {
                    const double tip = state.tipScale * TipSquaredDistance(m, u, HeadOf(m, c));
                    cost = cost + tip;
                    scale += tip;
                    if (SharpFan(u)) {
                        const double reach = state.tipScale * SquaredReach(m, u, HeadOf(m, c));
                        cost = cost + reach;
                        scale += reach;
                    }
                    const double knife = KnifeCost(u, HeadPosition(m, c));
                    cost = cost + knife;
                    scale += knife;
                }
                candidateCosts[c] = {cost, scale};
                if (best > cost) {
                    best = cost;
                    state.bestCollapse.storage[u] = c;
                }
            }
            c = Twin(m, Prev(m, c));
        } while (c != Twin(m, start));
        return best;
    }

    // A collapse along a seam (of which the cost takes kSeamChannelShare):
    // U's faces from the twin of c round U up to
    // the next seam edge take the wedge of V in the twin's face, the others
    // V's wedge in c's face; each pays its area times its squared attribute
    // error at V against the wedge it takes.
    double SeamChannelCost(int32_t c) const {
        const TriMap& m = *f.map;
        const int32_t g = Twin(m, c);
        std::vector<int32_t> fan;
        for (int32_t s = g; fan.empty() || s != g; s = NextInFan(m, s)) fan.push_back(s);
        size_t seamAt = fan.size();
        for (size_t i = 1; i < fan.size() && seamAt == fan.size(); ++i)
            if (IsSeamEdge(*f.wedges, fan[i])) seamAt = i;
        const Vec3 p = HeadPosition(m, c);
        const AttributeChannels& channels = f.state.channels;
        double cost = 0;
        for (size_t i = 0; i < fan.size(); ++i) {
            if (!HasFace(m, fan[i])) continue;
            const int32_t face = FaceOf(m, fan[i]);
            const int32_t wedge = i < seamAt ? f.wedges->wedgeOf[Prev(m, g)] : f.wedges->wedgeOf[c];
            double error = 0;
            for (int32_t k = 0; k < channels.channelCount; ++k) {
                const double* b = &faces[r * face + 10 + 4 * k];
                const double value = channels.channelValues[k][static_cast<size_t>(wedge) * channels.channelStride[k]];
                const double e = b[0] * p.x + b[1] * p.y + b[2] * p.z + b[3] - value;
                error += e * e;
            }
            cost += areas[face] * error;
        }
        return cost;
    }

    // Whether U's faces' area-weighted normals sum to less than the sharp
    // share of their area.
    bool SharpFan(int32_t u) const {
        const TriMap& m = *f.map;
        Vec3 normal = {0, 0, 0};
        double area = 0;
        const int32_t start = m.vertexSlots[u];
        int32_t s = start;
        do {
            if (HasFace(m, s)) {
                const Vec3 c = Cross(m.positions[HeadOf(m, Prev(m, s))] - m.positions[u],
                                     m.positions[HeadOf(m, Next(m, s))] - m.positions[u]);
                normal = normal + c * 0.5;
                area += 0.5 * std::sqrt(Dot(c, c));
            }
            s = NextInFan(m, s);
        } while (s != start);
        return area > 0 && std::sqrt(Dot(normal, normal)) < kSharpFanShare * area;
    }

    // For a vertex marked as on a knife edge: each edge at U whose two faces
    // face within the knife cosine of opposite ways charges the squared
    // distance of `to` from the plane through the edge across the first
    // face, times the edge's squared length.
    double KnifeCost(int32_t u, Vec3 to) const {
        const TriMap& m = *f.map;
        if (f.state.knifeVertices == nullptr || f.state.knifeVertices[u] == 0) return 0.0;
        auto normal = [&](int32_t face) {
            const int32_t h = FaceSlot(m, face);
            const Vec3 a = HeadPosition(m, h);
            return Cross(HeadPosition(m, Next(m, h)) - a, HeadPosition(m, Prev(m, h)) - a);
        };
        double cost = 0.0;
        const int32_t start = m.vertexSlots[u];
        int32_t s = start;
        do {
            const int32_t t = NextInFan(m, s);
            if (HasFace(m, s) && HasFace(m, t)) {
                const Vec3 a = normal(FaceOf(m, s)), b = normal(FaceOf(m, t));
                if (Dot(a, b) < -kKnifeEdgeCosine * std::sqrt(Dot(a, a) * Dot(b, b))) {
                    const Vec3 edge = HeadPosition(m, Next(m, s)) - m.positions[u];
                    const Vec3 across = Cross(a, edge);
                    const double d = Dot(to - m.positions[u], across);
                    cost += kKnifeEdgeWeight * Dot(edge, edge) * d * d / Dot(across, across);
                }
            }
            s = t;
        } while (s != start);
        return cost;
    }

    // V's sums take U's and the removed faces' planes times their areas.
    void Remember(int32_t h) {
        const TriMap& m = *f.map;
        double* into = &memory[11 * static_cast<size_t>(HeadOf(m, h))];
        const double* from = &memory[11 * static_cast<size_t>(HeadOf(m, Twin(m, h)))];
        for (int k = 0; k < 11; ++k) into[k] += from[k];
        for (int32_t e : {h, Twin(m, h)}) {
            if (!HasFace(m, e)) continue;
            const int32_t face = FaceOf(m, e);
            bool finite = true;
            for (int k = 0; k < 10; ++k) finite = finite && std::isfinite(areas[face] * faces[r * face + k]);
            if (!finite) continue;
            for (int k = 0; k < 10; ++k) into[k] += areas[face] * faces[r * face + k];
            into[10] += areas[face];
        }
    }

    void Start() {
        SimplifyState& state = f.state;
        InitSeamState(state);
        for (int32_t face = 0; face < f.map->faceCount; ++face) Refresh(face);
        state.heap.size = 0;
        for (int32_t i = 0; i < state.heap.capacity; ++i) state.heap.indexOf[i] = -1;
        state.bestCollapse.count = state.bestCollapse.capacity;
        for (int32_t x = 0; x < f.map->vertexCount; ++x) Push(state.heap, x, Cost(x));
    }

    bool Step() {
        SimplifyState& state = f.state;
        const TriMap& m = *f.map;
        if (state.heap.size == 0 || state.bestCollapse.storage[state.heap.elements[0]] < 0) return false;
        const int32_t h = state.bestCollapse.storage[state.heap.elements[0]];
        const int32_t v = HeadOf(m, h);
        if (state.options.memoryWeight > 0) Remember(h);
        CollapseRecord r;
        EXPECT_TRUE(CollapseEdge(f.pm, state, h, r));
        Pop(state.heap);
        int32_t s = m.vertexSlots[v];
        do {
            if (HasFace(m, s)) Refresh(FaceOf(m, s));
            s = NextInFan(m, s);
        } while (s != m.vertexSlots[v]);
        int32_t c = Twin(m, m.vertexSlots[v]);
        do {
            const int32_t n = HeadOf(m, c);
            Update(state.heap, n, Cost(n));
            c = Twin(m, Prev(m, c));
        } while (c != Twin(m, m.vertexSlots[v]));
        Update(state.heap, v, Cost(v));
        return true;
    }
};

// The heap (positions, ids and the bits of every key) and the stored
// collapse of every queued vertex, compared by index across the two copies.
void ExpectSameQueue(const SimplifyState& a, const SimplifyState& b, int32_t step) {
    ASSERT_EQ(a.heap.size, b.heap.size) << "step " << step;
    for (uint32_t i = 0; i < a.heap.size; ++i) {
        const int32_t x = a.heap.elements[i];
        ASSERT_EQ(x, b.heap.elements[i]) << "heap position " << i << " at step " << step;
        ASSERT_EQ(std::memcmp(&a.heap.keys[i], &b.heap.keys[i], sizeof(double)), 0)
            << "key of vertex " << x << " at step " << step << ": " << a.heap.keys[i] << " vs " << b.heap.keys[i];
        ASSERT_EQ(a.bestCollapse.storage[x], b.bestCollapse.storage[x]) << "collapse of vertex " << x << " at step " << step;
    }
}

// Two sheets back to back sharing their border, whose border edges are knife
// edges: a 4 x 4 grid of unit squares in z = 0, its vertices moved a little, each split into four
// triangles round a point at its centre, so that every triangle has a corner
// inside; the back sheet has its own copy of every inner vertex and faces the
// other way.
TestMesh DoubleSidedGrid() {
    const uint32_t n = 4;
    TestMesh m;
    for (uint32_t y = 0; y <= n; ++y)
        for (uint32_t x = 0; x <= n; ++x) m.positions.push_back({double(x), double(y), 0.0});
    const uint32_t centres = static_cast<uint32_t>(m.positions.size());
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) m.positions.push_back({x + 0.5, y + 0.5, 0.0});
    const uint32_t front = static_cast<uint32_t>(m.positions.size());
    std::vector<uint32_t> back(front);
    uint32_t seed = 777;
    for (uint32_t v = 0; v < front; ++v) {
        Vec3& p = m.positions[v];
        const bool border = p.x == 0 || p.y == 0 || p.x == n || p.y == n;
        // Moved a little within the plane, so that no two costs tie and the
        // border is no straight line to slide along.
        for (double* c : {&p.x, &p.y}) {
            seed = seed * 1664525u + 1013904223u;
            *c += 0.2 * (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
        }
        back[v] = border ? v : static_cast<uint32_t>(m.positions.size());
        if (!border) m.positions.push_back(p);
    }
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 2, d = a + n + 1;
            const uint32_t o = centres + y * n + x;
            const uint32_t ring[] = {a, b, c, d, a};
            for (int k = 0; k < 4; ++k) {
                m.indices.insert(m.indices.end(), {o, ring[k], ring[k + 1]});
                m.indices.insert(m.indices.end(), {back[o], back[ring[k + 1]], back[ring[k]]});
            }
        }
    return m;
}

std::vector<TestMesh> LiteralLoopMeshes() {
    const TorusOptions seams = SeamAndTagTorus();
    TorusOptions colours;
    colours.colors = true;
    TestMesh cow;
    EXPECT_TRUE(ReadOff(MeshPath("cow.off"), cow));
    TestMesh slit = GridMesh(8);
    AddSlitUv(slit, 1.0, 3, 4);
    return {MakeTorus(14, 10, seams), MakeTorus(12, 9, colours), Clean(cow).mesh, slit, DoubleSidedGrid()};
}

// The faithful loop, bit for bit.
TEST(Simplify, MatchesTheLiteralLoopBitForBit) {
    const SimplifyOptions options = {};
    for (const TestMesh& mesh : LiteralLoopMeshes()) {
        PmFixture library(mesh, options);
        LiteralLoop literal(mesh, options);
        StartSimplify(library.pm, library.state);
        literal.Start();
        int32_t step = 0;
        ExpectSameQueue(library.state, literal.f.state, step);
        for (;;) {
            const bool more = CollapseStep(library.pm, library.state);
            ASSERT_EQ(literal.Step(), more) << "step " << step;
            if (!more) break;
            ++step;
            ExpectSameQueue(library.state, literal.f.state, step);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(step, 10);
    }
}

// The quality mode leaves the admissibility check to the top of the heap, so
// its keys are not the literal loop's; a cost with every check is the
// literal one, vertex by vertex. U's fan (and its attribute blocks) is
// summed about U first and near-equal costs are ties: the cost of the
// candidate it picks agrees with the literal one up to rounding on the scale
// of the products summed and the tie rounding, and no admissible candidate
// is cheaper by more than that. A vertex without an admissible collapse
// has none either way.
TEST(Simplify, QualityCheckedCostsMatchTheLiteralLoop) {
    for (const auto& [terms, options] : QualityTerms())
    for (const TestMesh& mesh : LiteralLoopMeshes()) {
        SCOPED_TRACE(terms);
        PmFixture library(mesh, options);
        LiteralLoop literal(mesh, options);
        StartSimplify(library.pm, library.state);
        literal.Start();
        int32_t costed = 0;
        for (int32_t x = 0; x < library.map->vertexCount; ++x) {
            const double expected = literal.Cost(x);
            const double cost = CheckedVertexCost(library.state, x);
            const int32_t expectedCollapse = literal.f.state.bestCollapse.storage[x];
            const int32_t collapse = library.state.bestCollapse.storage[x];
            costed += expected < 1e32 ? 1 : 0;
            if (expectedCollapse < 0) {
                ASSERT_EQ(std::memcmp(&cost, &expected, sizeof cost), 0)
                    << "vertex " << x << ": " << cost << " vs " << expected;
                ASSERT_EQ(collapse, expectedCollapse) << "vertex " << x;
                continue;
            }
            ASSERT_EQ(literal.candidateCosts.count(collapse), 1u) << "vertex " << x << " picks no admissible candidate";
            const auto [literalCost, scale] = literal.candidateCosts[collapse];
            // Rounding, and near-equal costs made ties (tie_rounding.h).
            const double bound = 1e-12 * scale + std::ldexp(std::fabs(literalCost), -20);
            EXPECT_NEAR(cost, literalCost, bound) << "vertex " << x;
            EXPECT_LE(literalCost, expected + bound) << "vertex " << x;
        }
        EXPECT_GT(costed, library.map->vertexCount / 2);
    }
}

TEST(Simplify, HeapStartsInIndexOrderAndTiesKeepIt) {
    // On a flat grid many vertices cost exactly 0; among them the one pushed
    // first (the lowest index) is at the top, as equal keys never pass.
    TestMesh grid = GridMesh(3);
    PmFixture f(grid);
    StartSimplify(f.pm, f.state);
    int32_t first = -1;
    for (int32_t x = 0; x < f.map->vertexCount; ++x)
        if (f.state.heap.keys[f.state.heap.indexOf[x]] == 0.0) {
            first = x;
            break;
        }
    ASSERT_NE(first, -1);
    EXPECT_EQ(f.state.heap.elements[0], first);
}

} // namespace

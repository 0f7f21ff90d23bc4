// The quality mode's terms: U's faces, seam planes and memory summed into
// one quadric about U (fan_quadric.h) from the per-face planes
// (face_plane_cache.h), and the faces' attribute blocks into channel sums
// about U (channel_sums.h). The faithful gather widened by the options and
// its exact attribute blocks stays as the reference they are held to. The
// admissibility check waits for the top of the heap (CostTerms::deferChecks),
// which takes the same vertices for a fraction of the checks.
#include "progressive/quality_terms.h"

#include <cmath>
#include <cstring>

#include "foundation/lanes.h"
#include "progressive/channel_sums.h"
#include "progressive/face_plane_cache.h"
#include "progressive/fan_quadric.h"
#include "progressive/knife_edges.h"
#include "progressive/quadric_memory.h"
#include "progressive/seam_channels.h"
#include "progressive/sharp_tip.h"
#include "progressive/tie_rounding.h"
#include "progressive/tip_distance.h"

namespace {

// The weight per squared unit of length of the seam record of s, a seam
// half-edge ending at U whose face is f (-1 when it has none).
double SeamWeightOf(const TriMap& m, int32_t s, int32_t f, const SimplifyOptions& options) {
    if (!options.softSeams) return kSeamWeight;
    return f < 0 || !HasFace(m, Twin(m, s)) ? kSoftBoundaryWeight : kSoftSeamWeight;
}

// U's memory when it holds any.
const double* HeldMemory(const SimplifyState& state, int32_t u) {
    return state.memory != nullptr && MemoryOf(state, u)[10] > 0 ? MemoryOf(state, u) : nullptr;
}

// Room for one record per fan half-edge (with soft seams one more each, for
// the face beside a seam; one for U's memory when it holds any).
uint32_t Slots(const SimplifyState& state, int32_t u, uint32_t n) {
    return (state.options.softSeams ? 2 * n : n) + (HeldMemory(state, u) != nullptr ? 1 : 0);
}

// The summed costs' room: an offset from U per neighbour.
size_t OffsetRoom(const SimplifyState&, int32_t, uint32_t n) { return 3 * static_cast<size_t>(n); }

// Without channels U's fan is one relative quadric and needs room only for
// the neighbours' offsets.
size_t QualityRoom(const SimplifyState& state, int32_t u, uint32_t n) {
    const uint32_t r = 10 + 4 * static_cast<uint32_t>(state.channels.channelCount);
    return state.channels.channelCount > 0 ? (r + 1) * Slots(state, u, n) : OffsetRoom(state, u, n);
}

// The running sums of U's fan walk two at a time: the quadric's terms
// (xx, yy), (2xy, 2xz), (2yz, zz), the fan shape's normal (x, y) and
// (z, area), and the tip fan's normal (x, y) and z. Each lane makes the
// operations AddOuterProduct, AddToFanShape and AddFaceToTipFan make for its
// term, in the same order, so every sum has their bits.
struct FanLanes {
    DoublePair a03, a12, a45;
    DoublePair shapeXY, shapeZA;
    DoublePair tipXY;
    double tipZ;
};

FanLanes EmptyFanLanes() {
    const DoublePair zero = PairSplat(0.0);
    return {zero, zero, zero, zero, zero, zero, 0.0};
}

void AddOuterProductLanes(FanLanes& sums, Vec3 m) {
    const DoublePair xy = PairOf(m.x, m.y), yz = PairOf(m.y, m.z);
    sums.a03 = sums.a03 + xy * xy;
    sums.a12 = sums.a12 + PairSplat(2.0) * (PairSplat(m.x) * yz);
    sums.a45 = sums.a45 + PairOf(2.0, 1.0) * (yz * PairSplat(m.z));
}

void AddShapeAndTipLanes(FanLanes& sums, Vec3 m, Vec3 a, Vec3 b) {
    const double area = Dot(m, m);
    const double root = std::sqrt(area);
    sums.shapeXY = sums.shapeXY + PairOf(m.x, m.y) * PairSplat(root);
    sums.shapeZA = sums.shapeZA + PairOf(m.z * root, area);
    // Cross(a, b)'s x and y, then its z.
    sums.tipXY = sums.tipXY + (PairOf(a.y, a.z) * PairOf(b.z, b.x) - PairOf(a.z, a.x) * PairOf(b.y, b.z));
    sums.tipZ = sums.tipZ + (a.x * b.y - a.y * b.x);
}

// U's seam planes and faces (with soft seams the face of each seam
// half-edge as well) and its memory summed into one quadric about U, the
// faces' attribute blocks (and the seam records' zero blocks without exact
// attributes) into channel sums about U, then one error per candidate,
// near-equal ones made ties where there are no channels. The one walk round
// U also lists U's candidates, sums the tip terms' fan and keeps each
// neighbour's offset from U in `offsets` (room for n), in the candidates'
// turn, for every candidate term.
void SummedCosts(SimplifyState& state, int32_t u, Vec3* offsets, int32_t* candidates, uint32_t n, double* costs) {
    const TriMap& m = *state.triMap;
    const SimplifyOptions& options = state.options;
    const bool tip = options.tipWeight > 0;
    const bool channelsOn = state.channels.channelCount > 0;
    const Vec3 pu = m.positions[u];
    RelativeQuadric q = {};
    FanLanes sums = EmptyFanLanes();
    TipFan fan = EmptyTipFan();
    ChannelSums channels;
    StartChannelSums(channels, state, u);
    int32_t s = m.vertexSlots[u];
    // The fan walk's i-th half-edge s runs from the neighbour at `behind` to
    // U, its next from U to the one at `ahead`, which is where the next s
    // starts and where the candidate n - 1 - i ends.
    Vec3 behind = HeadPosition(m, Twin(m, s)) - pu;
    for (uint32_t i = 0; i < n; ++i) {
        const bool seam = state.seamFlags.storage[s] == 1;
        const int32_t f = FaceOf(m, s);
        const int32_t next = Next(m, s);
        const Vec3 ahead = HeadPosition(m, next) - pu;
        candidates[n - 1 - i] = next;
        // Stored one component at a time: the compiler takes a whole Vec3
        // through the stack.
        Vec3& offset = offsets[n - 1 - i];
        offset.x = ahead.x;
        offset.y = ahead.y;
        offset.z = ahead.z;
        const Vec3 scaled =
            f < 0 ? Vec3{0.0, 0.0, 0.0} : state.faceNormals != nullptr ? state.faceNormals[f] : ScaledFaceNormal(m, f);
        if (tip && f >= 0) {
            AddShapeAndTipLanes(sums, scaled, behind, ahead);
        } else if (tip) {
            AddBorderToTipFan(fan, HeadOf(m, Twin(m, s)), HeadOf(m, next), behind, ahead);
        }
        const int32_t at = s;
        behind = ahead;
        s = Twin(m, next);
        if (seam) {
            double weight;
            const Vec3 normal = SeamPlaneDirection(m, at, &weight, SeamWeightOf(m, at, f, options));
            AddOuterProductLanes(sums, PlaneThroughU(normal, weight));
            if (!options.exactAttributes && channelsOn) AddZeroBlocksToChannelSums(channels, weight);
            if (!options.softSeams || f < 0) continue;
        }
        AddOuterProductLanes(sums, scaled);
        if (channelsOn) AddFaceToChannelSums(channels, state, f, Dot(scaled, scaled));
    }
    q.a[0] = PairLow(sums.a03);
    q.a[1] = PairLow(sums.a12);
    q.a[2] = PairHigh(sums.a12);
    q.a[3] = PairHigh(sums.a03);
    q.a[4] = PairLow(sums.a45);
    q.a[5] = PairHigh(sums.a45);
    const FanShape shape = {{PairLow(sums.shapeXY), PairHigh(sums.shapeXY), PairLow(sums.shapeZA)},
                            PairHigh(sums.shapeZA)};
    fan.normal = {PairLow(sums.tipXY), PairHigh(sums.tipXY), sums.tipZ};
    // U already pays its memory's error at its own position, and the
    // collapse hands the memory on to V: charging all of it again at V makes
    // a vertex that holds much memory ever dearer to move, while charging
    // only the increase (kMemoryHeldShare 1) lets it move too easily; half of
    // it measured best.
    const double* memory = HeldMemory(state, u);
    if (memory != nullptr) AddGeneralQuadric(q, memory, pu, options.memoryWeight, kMemoryHeldShare);
    if (tip) FinishTipFan(state, u, fan);
    // Most costs have only the quadric and the tip fan's plane: the terms
    // whose gates cannot open (no channels, a fan neither on a border nor
    // sharp, U on no knife edge) are skipped, and each pair of candidates is
    // summed and made ties in one go, in the order the terms add.
    if (!channelsOn && tip && IsPlainTipFan(fan) && !IsSharp(shape) && !IsKnifeVertex(state, u)) {
        const DoublePair scale = PairSplat(state.tipScale);
        for (uint32_t k = 0; k < n; k += 2) {
            const Vec3& d = offsets[k];
            const Vec3& e = offsets[k + 1 < n ? k + 1 : k];
            const DoublePair cost = RelativeErrorsAt(q, d, e) + scale * PlainTipDistances(fan, d, e);
            // costs has room for one spare.
            costs[k] = TieRounded(PairLow(cost));
            costs[k + 1] = TieRounded(PairHigh(cost));
        }
        return;
    }
    // Two candidates at a time (costs has room for one spare).
    for (uint32_t k = 0; k < n; k += 2)
        RelativeErrorPairAt(q, offsets[k], offsets[k + 1 < n ? k + 1 : k], costs + k);
    AddChannelCosts(channels, state, candidates, n, costs);
    AddSeamChannelCosts(state, candidates, n, costs);
    if (tip) AddTipFanCosts(state, fan, candidates, offsets, n, costs);
    if (tip) AddSharpTipCosts(state, u, shape, candidates, n, costs);
    AddKnifeEdgeCosts(state, u, candidates, n, costs);
    // With channels the costs are left as summed: clearing their low bits
    // too moved textured levels further from the gathered records' (the
    // uv sphere's and ClearCoatTest's 1% levels, docs/speed.md).
    if (channelsOn) return;
    for (uint32_t k = 0; k < n; ++k) costs[k] = TieRounded(costs[k]);
}

// With channels: U's records gathered one by one, each candidate summing
// them with its attribute values (the reference the summed terms are held
// to in the tests).
void QualityCosts(SimplifyState& state, int32_t u, double* records, int32_t* candidates, uint32_t n,
                  double* costs) {
    if (state.channels.channelCount == 0) {
        SummedCosts(state, u, reinterpret_cast<Vec3*>(records), candidates, n, costs);
        return;
    }
    const TriMap& m = *state.triMap;
    ListCandidates(m, u, n, candidates);
    const SimplifyOptions& options = state.options;
    const double* memory = HeldMemory(state, u);
    const uint32_t slots = Slots(state, u, n);
    const int32_t channelCount = state.channels.channelCount;
    const uint32_t r = 10 + 4 * static_cast<uint32_t>(channelCount);
    double* weights = records + static_cast<size_t>(r) * slots;

    // The records that add no channel terms (U's memory, and seam records
    // with exact attributes) fill the room from the back.
    uint32_t front = 0, back = slots;
    int32_t s = m.vertexSlots[u];
    for (uint32_t i = 0; i < n; ++i, s = NextInFan(m, s)) {
        const bool seam = state.seamFlags.storage[s] == 1;
        const int32_t f = FaceOf(m, s);
        // The admissibility checks will walk from this neighbour's slot.
        if (!seam) BREVANE_PREFETCH(&m.vertexSlots[HeadOf(m, Prev(m, s))]);
        if (seam) {
            const uint32_t at = options.exactAttributes ? --back : front++;
            double* record = records + static_cast<size_t>(r) * at;
            SeamQuadric(m, s, record, &weights[at], SeamWeightOf(m, s, f, options));
            std::memset(record + 10, 0, sizeof(double) * (r - 10));
            DoubleCrossTerms(record);
            if (!options.softSeams || f < 0) continue;
        }
        double* record = records + static_cast<size_t>(r) * front;
        weights[front++] = FacePlane(m, f, record);
        std::memcpy(record + 10, GradientBlocks(state, f), sizeof(double) * (r - 10));
        DoubleCrossTerms(record);
    }
    if (memory != nullptr) {
        // U's memory, less the share it already pays (SummedCosts).
        double* record = records + static_cast<size_t>(r) * --back;
        std::memcpy(record, memory, sizeof(double) * 10);
        record[9] = record[9] - kMemoryHeldShare * PlaneError(memory, m.positions[u]);
        DoubleCrossTerms(record);
        weights[back] = options.memoryWeight;
    }

    GatheredCosts(state, records, weights, front, back, slots, r, candidates, n, costs);
    AddSeamChannelCosts(state, candidates, n, costs);
    if (options.tipWeight > 0) AddTipDistanceCosts(state, u, candidates, n, costs);
    if (options.tipWeight > 0) AddSharpTipCosts(state, u, FanShapeOf(state, u), candidates, n, costs);
    AddKnifeEdgeCosts(state, u, candidates, n, costs);
}

// The face's scaled normal when U's fan is summed; the faithful blocks
// divided by the doubled area with exact attributes: the interpolating
// coefficients themselves, so an exactly linear attribute costs nothing.
void QualityRefresh(SimplifyState& state, int32_t f) {
    RefreshFacePlane(state, f);
    if (state.channels.channelCount == 0) return;
    const double length = ScaledFaceGradients(state, f);
    if (!state.options.exactAttributes) return;
    double* blocks = GradientBlocks(state, f);
    for (int32_t i = 0; i < state.faceGradients.recordDoubles; ++i) blocks[i] = blocks[i] / length;
}

// Every fan summed about U, channels or not.
void SummedQualityCosts(SimplifyState& state, int32_t u, double* room, int32_t* candidates, uint32_t n,
                        double* costs) {
    SummedCosts(state, u, reinterpret_cast<Vec3*>(room), candidates, n, costs);
}

}  // namespace

const CostTerms kQualityTerms = {OffsetRoom, SummedQualityCosts, QualityRefresh, true};
const CostTerms kGatheredQualityTerms = {QualityRoom, QualityCosts, QualityRefresh, true};

// The quality mode's terms: the faithful gather widened by the options, its
// exact attribute blocks, and the admissibility check left to the top of the
// heap (CostTerms::deferChecks), which takes the same vertices for a fraction
// of the checks.
#include "progressive/quality_terms.h"

#include <cstring>

#include "foundation/lanes.h"
#include "progressive/quadric_memory.h"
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
// the face beside a seam; one for U's memory when it holds any), in the
// faithful layouts.
uint32_t Slots(const SimplifyState& state, int32_t u, uint32_t n) {
    return (state.options.softSeams ? 2 * n : n) + (HeldMemory(state, u) != nullptr ? 1 : 0);
}

size_t QualityRoom(const SimplifyState& state, int32_t u, uint32_t n) {
    const uint32_t r = 10 + 4 * static_cast<uint32_t>(state.channels.channelCount);
    const size_t slots = Slots(state, u, n);
    return state.channels.channelCount > 0 ? (r + 1) * slots : kPairedRecordDoubles * slots;
}

void QualityCosts(SimplifyState& state, int32_t u, double* records, const int32_t* candidates, uint32_t n,
                  double* costs) {
    const TriMap& m = *state.triMap;
    const SimplifyOptions& options = state.options;
    const double* memory = HeldMemory(state, u);
    const uint32_t slots = Slots(state, u, n);
    const int32_t channelCount = state.channels.channelCount;
    const uint32_t r = 10 + 4 * static_cast<uint32_t>(channelCount);
    double* weights = channelCount > 0 ? records + static_cast<size_t>(r) * slots : nullptr;

    // As the faithful gather; with channels, the records that add no channel
    // terms (U's memory, and seam records with exact attributes) fill the
    // room from the back.
    uint32_t front = 0, back = slots;
    int32_t s = m.vertexSlots[u];
    uint32_t waiting = slots;  // a face record waiting for the next one to be made with
    int32_t waitingFace = -1;
    for (uint32_t i = 0; i < n; ++i, s = NextInFan(m, s)) {
        const bool seam = state.seamFlags.storage[s] == 1;
        const int32_t f = FaceOf(m, s);
        // The admissibility checks will walk from this neighbour's slot.
        if (!seam) BREVANE_PREFETCH(&m.vertexSlots[HeadOf(m, Prev(m, s))]);
        if (channelCount > 0) {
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
            continue;
        }
        if (seam) {
            double record[10], weight;
            SeamQuadric(m, s, record, &weight, SeamWeightOf(m, s, f, options));
            DoubleCrossTerms(record);
            WritePair(records + kPairedRecordDoubles * static_cast<size_t>(front++), record, weight);
            if (!options.softSeams || f < 0) continue;
        }
        if (waiting == slots) {
            waiting = front++;
            waitingFace = f;
        } else {
            FacePlanePair(m, waitingFace, f, records + kPairedRecordDoubles * static_cast<size_t>(waiting),
                          records + kPairedRecordDoubles * static_cast<size_t>(front++));
            waiting = slots;
        }
    }
    if (waiting < slots) {
        double* record = records + kPairedRecordDoubles * static_cast<size_t>(waiting);
        FacePlanePair(m, waitingFace, waitingFace, record, record);
    }
    if (memory != nullptr) {
        // U already pays its memory's error at its own position, and the
        // collapse hands the memory on to V: charging all of it again at V
        // makes a vertex that holds much memory ever dearer to move, while
        // charging only the increase (kMemoryHeldShare 1) lets it move too
        // easily; half of it measured best.
        double record[10];
        std::memcpy(record, memory, sizeof record);
        record[9] = record[9] - kMemoryHeldShare * PlaneError(memory, m.positions[u]);
        DoubleCrossTerms(record);
        if (channelCount > 0) {
            --back;
            std::memcpy(records + static_cast<size_t>(r) * back, record, sizeof record);
            weights[back] = options.memoryWeight;
        } else {
            WritePair(records + kPairedRecordDoubles * static_cast<size_t>(front++), record, options.memoryWeight);
        }
    }

    GatheredCosts(state, records, weights, front, back, slots, r, candidates, n, costs);
    if (options.tipWeight > 0) AddTipDistanceCosts(state, u, candidates, n, costs);
}

// The faithful blocks divided by the doubled area with exact attributes: the
// interpolating coefficients themselves, so an exactly linear attribute
// costs nothing.
void QualityRefresh(SimplifyState& state, int32_t f) {
    if (state.channels.channelCount == 0) return;
    const double length = ScaledFaceGradients(state, f);
    if (!state.options.exactAttributes) return;
    double* blocks = GradientBlocks(state, f);
    for (int32_t i = 0; i < state.faceGradients.recordDoubles; ++i) blocks[i] = blocks[i] / length;
}

}  // namespace

const CostTerms kQualityTerms = {QualityRoom, QualityCosts, QualityRefresh, true};

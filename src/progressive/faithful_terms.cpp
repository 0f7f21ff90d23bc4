// The faithful terms: U's records gathered in fan order, then summed for
// each candidate in that order.
#include "progressive/faithful_terms.h"

#include <cstring>

#include "foundation/lanes.h"

namespace {

// With channels n records of r doubles and n weights; without, n paired
// records (cost_records.h).
size_t FaithfulRoom(const SimplifyState& state, int32_t, uint32_t n) {
    const uint32_t r = 10 + 4 * static_cast<uint32_t>(state.channels.channelCount);
    return state.channels.channelCount > 0 ? static_cast<size_t>(r + 1) * n : kPairedRecordDoubles * size_t{n};
}

// One record per half-edge ending at U, walking its fan. A seam record's
// attribute blocks are zero: they are read only when the candidate itself is
// no seam edge, and then add the channel values. Without channels the face
// records are made two at a time. Returns the number of records.
uint32_t GatherFaithful(SimplifyState& state, int32_t u, uint32_t n, double* records, double* weights) {
    const TriMap& m = *state.triMap;
    const int32_t channelCount = state.channels.channelCount;
    const uint32_t r = 10 + 4 * static_cast<uint32_t>(channelCount);
    uint32_t front = 0;
    int32_t s = m.vertexSlots[u];
    uint32_t waiting = n;  // a face record waiting for the next one to be made with
    int32_t waitingFace = -1;
    for (uint32_t i = 0; i < n; ++i, s = NextInFan(m, s)) {
        const bool seam = state.seamFlags.storage[s] == 1;
        // The admissibility checks will walk from this neighbour's slot.
        if (!seam) BREVANE_PREFETCH(&m.vertexSlots[HeadOf(m, Prev(m, s))]);
        if (channelCount > 0) {
            double* record = records + static_cast<size_t>(r) * front;
            if (seam) {
                SeamQuadric(m, s, record, &weights[front]);
                std::memset(record + 10, 0, sizeof(double) * (r - 10));
            } else {
                const int32_t f = FaceOf(m, s);
                weights[front] = FacePlane(m, f, record);
                std::memcpy(record + 10, GradientBlocks(state, f), sizeof(double) * (r - 10));
            }
            DoubleCrossTerms(record);
            ++front;
            continue;
        }
        if (seam) {
            double record[10], weight;
            SeamQuadric(m, s, record, &weight);
            DoubleCrossTerms(record);
            WritePair(records + kPairedRecordDoubles * size_t{front++}, record, weight);
        } else if (waiting == n) {
            waiting = front++;
            waitingFace = FaceOf(m, s);
        } else {
            KeptPlanePair(KeptPlane(state, waitingFace), KeptPlane(state, FaceOf(m, s)),
                          records + kPairedRecordDoubles * size_t{waiting},
                          records + kPairedRecordDoubles * size_t{front++});
            waiting = n;
        }
    }
    if (waiting < n) {
        double* record = records + kPairedRecordDoubles * size_t{waiting};
        KeptPlanePair(KeptPlane(state, waitingFace), KeptPlane(state, waitingFace), record, record);
    }
    return front;
}

void FaithfulCosts(SimplifyState& state, int32_t u, double* room, int32_t* candidates, uint32_t n, double* costs) {
    ListCandidates(*state.triMap, u, n, candidates);
    const int32_t channelCount = state.channels.channelCount;
    const uint32_t r = 10 + 4 * static_cast<uint32_t>(channelCount);
    double* weights = channelCount > 0 ? room + static_cast<size_t>(r) * n : nullptr;
    const uint32_t gathered = GatherFaithful(state, u, n, room, weights);
    GatheredCosts(state, room, weights, gathered, n, n, r, candidates, n, costs);
}

// The faithful terms keep a face's plane (without channels) or its attribute
// blocks (with them): a face serves every cost of its three corners and
// their neighbours, and changes only when a collapse gives it a new corner.
void FaithfulRefresh(SimplifyState& state, int32_t f) {
    if (state.channels.channelCount > 0)
        ScaledFaceGradients(state, f);
    else
        KeepFacePlane(*state.triMap, f, state.facePlanes.storage + static_cast<size_t>(f) * kKeptPlaneDoubles);
}

}  // namespace

const CostTerms kFaithfulTerms = {FaithfulRoom, FaithfulCosts, FaithfulRefresh, false};

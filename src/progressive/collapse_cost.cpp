// The candidate evaluator: U's candidates, their costs from the state's
// terms, and the cheapest admissible one.
#include "progressive/collapse_cost.h"

#include "foundation/allocation.h"
#include "progressive/edge_collapse.h"
#include "progressive/faithful_terms.h"
#include "progressive/quality_terms.h"

void UseSimplifyOptions(SimplifyState& state, const SimplifyOptions& options) {
    state.options = options;
    const bool quality =
        options.exactAttributes || options.softSeams || options.memoryWeight > 0 || options.tipWeight > 0;
    state.terms = quality ? &kQualityTerms : &kFaithfulTerms;
    // A user who asks for a size needs a level near it: when the collapses
    // run out above it, the quality mode first lets faces get needle angles,
    // then lets seams and creases move. Each phase's collapses all come after
    // the last phase's, so every level of the earlier rules is kept as it was.
    static const CollapseRules kQualityLateRules[] = {CanCollapseWithNeedles, CanCollapseAcrossSeams};
    state.lateRules = quality ? kQualityLateRules : nullptr;
    state.lateRuleCount = quality ? 2 : 0;
}

void RefreshFace(SimplifyState& state, int32_t f) { state.terms->refreshFace(state, f); }

void RefreshEveryFace(SimplifyState& state) {
    const TriMap& m = *state.triMap;
    for (int32_t f = 0; f < m.faceCount; ++f)
        if (IsLiveFace(m, f)) RefreshFace(state, f);
}

namespace {

double CostVertex(SimplifyState& state, int32_t u, bool deferChecks) {
    const TriMap& m = *state.triMap;
    state.bestCollapse.storage[u] = -1;

    // The scratch: the terms' room, then a cost per candidate (one spare,
    // for the terms that cost two at a time) and the candidates.
    const uint32_t n = state.valences.storage[u];
    const size_t room = state.terms->roomDoubles(state, u, n);
    const size_t need = sizeof(double) * (room + n + 1) + sizeof(int32_t) * n;
    if (state.scratch.size < need) {
        // Without room there is no cost: the run stops (outOfMemory).
        if (!ResizeArray(&state.scratch.storage, need)) {
            state.outOfMemory = true;
            return kNoCollapseCost;
        }
        state.scratch.size = need;
    }
    double* records = reinterpret_cast<double*>(state.scratch.storage);
    double* costs = records + room;
    int32_t* candidates = reinterpret_cast<int32_t*>(costs + n + 1);

    // Candidates turn the other way round U from its slot's fan walk.
    const int32_t start = Twin(m, m.vertexSlots[u]);
    int32_t c = start;
    for (uint32_t k = 0; k < n; ++k, c = Twin(m, Prev(m, c))) candidates[k] = c;
    state.terms->costs(state, u, records, candidates, n, costs);

    double best = kNoCollapseCost;
    state.unchecked.storage[u] = deferChecks ? 1 : 0;
    if (deferChecks) {
        for (uint32_t k = 0; k < n; ++k) {
            if (!(best > costs[k])) continue;
            state.bestCollapse.storage[u] = candidates[k];
            best = costs[k];
        }
        return best;
    }
    // The admissibility check is pure, so asking it only of a candidate that
    // would become the best picks the same one as asking it of all.
    bool prepared = false;
    for (uint32_t k = 0; k < n; ++k) {
        if (!(best > costs[k])) continue;
        if (!prepared) PrepareChecks(state, u);
        prepared = true;
        if (state.admissible(state, candidates[k])) {
            state.bestCollapse.storage[u] = candidates[k];
            best = costs[k];
        }
    }
    return best;
}

}  // namespace

double VertexCost(SimplifyState& state, int32_t u) { return CostVertex(state, u, state.terms->deferChecks); }

double CheckedVertexCost(SimplifyState& state, int32_t u) { return CostVertex(state, u, false); }

// The candidate evaluator: U's candidates, their costs from the state's
// terms, and the cheapest admissible one.
#include "progressive/collapse_cost.h"

#include <cstring>

#include "foundation/allocation.h"
#include "progressive/boundary_collapse.h"
#include "progressive/edge_collapse.h"
#include "progressive/faithful_terms.h"
#include "progressive/flat_collapse.h"
#include "progressive/inherited_needles.h"
#include "progressive/quality_terms.h"

void UseSimplifyOptions(SimplifyState& state, const SimplifyOptions& options) {
    state.options = options;
    const bool quality = UsesQualityTerms(options);
    state.terms = quality ? &kQualityTerms : &kFaithfulTerms;
    // A user who asks for a size needs a level near it: when the collapses
    // run out above it, the quality mode first lets faces get needle angles,
    // then lets seams and creases move, and last lets boundaries move. Each
    // phase's collapses all come after the last phase's, so every level of the
    // earlier rules is kept as it was.
    static const CollapseRules kQualityLateRules[] = {CanCollapseWithNeedles, CanCollapseAcrossSeams,
                                                      CanCollapseAlongBoundaries};
    state.lateRules = quality ? kQualityLateRules : nullptr;
    state.lateRuleCount = quality ? 3 : 0;
    // The quality mode's first rules let a face keep a needle it has, and a
    // collapse that moves nothing make one.
    state.admissible = quality ? CanCollapseKeepingNeedlesOrFlat : CanCollapsePrepared;
    // Only the faithful loop keeps face planes and candidate costs.
    if (quality) {
        FreeRecords(state.facePlanes);
        FreeArray(state.candidateCosts);
    } else if (state.facePlanes.storage == nullptr || state.candidateCosts.storage == nullptr) {
        // Made here, or again after the quality terms: every vertex's costs anew.
        const TriMap& m = *state.triMap;
        bool ok = state.facePlanes.storage != nullptr || KeepFacePlanes(state);
        if (state.candidateCosts.storage == nullptr) {
            ok = InitArray(state.candidateCosts, m.halfEdgeCount) && ok;
            state.candidateCosts.count = state.candidateCosts.capacity;
        }
        ok = ok && state.recordsChanged.storage != nullptr;
        if (ok) std::memset(state.recordsChanged.storage, 1, static_cast<size_t>(state.recordsChanged.capacity));
        if (!ok) state.outOfMemory = true;
    }
}

void RefreshFace(SimplifyState& state, int32_t f) { state.terms->refreshFace(state, f); }

void RefreshEveryFace(SimplifyState& state) {
    const TriMap& m = *state.triMap;
    for (int32_t f = 0; f < m.faceCount; ++f)
        if (IsLiveFace(m, f)) RefreshFace(state, f);
}

namespace {

// The first k of the smallest costs[k] below limit; n when none is below it.
uint32_t CheapestBelow(const double* costs, uint32_t n, double limit) {
    uint32_t cheapest = n;
    double least = limit;
    for (uint32_t k = 0; k < n; ++k)
        if (costs[k] < least) {
            least = costs[k];
            cheapest = k;
        }
    return cheapest;
}

// Whether U's last choice, `previous`, is still the one its costs (the kept
// ones, unchanged since) call for: the choice asked the candidates up to
// it in the cheapest-first turn (all below kNoCollapseCost when it found
// none), and each of those answers is unchanged while neither U's
// neighbourhood nor the one of the vertex it leads into has changed since
// U's last cost. The admissibility check reads no more than those two fans,
// the seam flags and counts at their vertices and the wedges round U, which
// change only with them, except for the lone tetrahedron's rule, which looks
// one ring further and is left out by asking it of no U of three edges.
bool ChoiceStands(const SimplifyState& state, int32_t u, int32_t previous, const double* costs,
                  const int32_t* candidates, uint32_t n) {
    const uint32_t seen = state.costedAt.storage[u];
    if (n <= 3 || state.changedAt.storage[u] > seen) return false;
    uint32_t chosen = 0;
    while (chosen < n && candidates[chosen] != previous) ++chosen;
    if (previous >= 0 && chosen == n) return false;
    const double chosenCost = chosen < n ? costs[chosen] : kNoCollapseCost;
    const TriMap& m = *state.triMap;
    for (uint32_t k = 0; k < n; ++k) {
        const bool asked = costs[k] < chosenCost || (k <= chosen && costs[k] == chosenCost && chosen < n);
        if (asked && state.changedAt.storage[HeadOf(m, candidates[k])] > seen) return false;
    }
    return true;
}

double CostVertex(SimplifyState& state, int32_t u, bool deferChecks, bool reuse) {
    const TriMap& m = *state.triMap;
    const int32_t previous = state.bestCollapse.storage[u];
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

    double* kept = state.candidateCosts.storage;
    if (reuse) {
        ListCandidates(m, u, n, candidates);
        for (uint32_t k = 0; k < n; ++k) costs[k] = kept[candidates[k]];
        const bool stands = !deferChecks && ChoiceStands(state, u, previous, costs, candidates, n);
        state.costedAt.storage[u] = state.step;
        if (stands) {
            state.bestCollapse.storage[u] = previous;
            state.unchecked.storage[u] = 0;
            for (uint32_t k = 0; k < n; ++k)
                if (candidates[k] == previous) return costs[k];
            return kNoCollapseCost;
        }
    } else {
        state.terms->costs(state, u, records, candidates, n, costs);
        if (kept != nullptr) {
            for (uint32_t k = 0; k < n; ++k) kept[candidates[k]] = costs[k];
            state.recordsChanged.storage[u] = 0;
        }
        state.costedAt.storage[u] = state.step;
    }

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
    // The one taken is the cheapest admissible candidate below
    // kNoCollapseCost, the first of equal costs in the candidates' turn (a
    // NaN is never below anything). The admissibility check is pure, so the
    // candidates are asked cheapest first and the first one that passes is
    // the answer: most costs ask one candidate only.
    bool prepared = false;
    for (;;) {
        const uint32_t k = CheapestBelow(costs, n, kNoCollapseCost);
        if (k == n) return kNoCollapseCost;
        if (!prepared) PrepareChecks(state, u);
        prepared = true;
        if (state.admissible(state, candidates[k])) {
            state.bestCollapse.storage[u] = candidates[k];
            return costs[k];
        }
        costs[k] = kNoCollapseCost;  // refused: never asked again
    }
}

}  // namespace

double VertexCost(SimplifyState& state, int32_t u) { return CostVertex(state, u, state.terms->deferChecks, false); }

double CheckedVertexCost(SimplifyState& state, int32_t u) { return CostVertex(state, u, false, false); }

double RecostVertex(SimplifyState& state, int32_t u) {
    const bool reuse = state.candidateCosts.storage != nullptr && state.recordsChanged.storage[u] == 0;
    return CostVertex(state, u, state.terms->deferChecks, reuse);
}

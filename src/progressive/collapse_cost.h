// What collapsing a vertex U into a neighbour V costs, and which neighbour is
// the cheapest admissible one. One evaluator serves every set of terms: it
// lists U's candidates, lets the terms cost them, and asks the admissibility
// check only of a candidate that would become the best. The faithful terms
// (faithful_terms.h) read no option; the quality mode's (quality_terms.h)
// are their own unit, so no change to them can move a faithful result.
#pragma once

#include <cstddef>

#include "progressive/cost_records.h"

// The cost that marks a vertex without an admissible collapse.
constexpr double kNoCollapseCost = 1e32;

// A set of cost terms.
struct CostTerms {
    // Doubles of working room that costs needs for U, of valence n.
    size_t (*roomDoubles)(const SimplifyState& state, int32_t u, uint32_t n);
    // U's candidates into candidates[k], as ListCandidates lists them, and
    // the cost of collapsing U along each into costs[k], with room of
    // roomDoubles doubles. Terms that walk U's fan list them on the way.
    void (*costs)(SimplifyState& state, int32_t u, double* room, int32_t* candidates, uint32_t n, double* costs);
    // What the terms keep of face f (its attribute blocks in
    // state.faceGradients, and whatever else they keep), made anew after
    // its corners changed.
    void (*refreshFace)(SimplifyState& state, int32_t f);
    // When set, a cost picks U's cheapest candidate without the
    // admissibility check, and the simplification checks it only when U
    // reaches the top of the heap (CollapseStep): the key is then a lower
    // bound of U's cheapest admissible cost, so the vertex taken is the same.
    bool deferChecks;
};

// U's n candidates, the half-edges leaving U, in the turn opposite to the
// fan walk from U's slot: the first is the twin of the slot.
inline void ListCandidates(const TriMap& m, int32_t u, uint32_t n, int32_t* candidates) {
    int32_t c = Twin(m, m.vertexSlots[u]);
    for (uint32_t k = 0; k < n; ++k, c = Twin(m, Prev(m, c))) candidates[k] = c;
}
// Sets state.options and the terms they call for: the faithful ones when
// every quality term is off, else the quality mode's.
void UseSimplifyOptions(SimplifyState& state, const SimplifyOptions& options);
// What the state's terms keep of face f, made anew.
void RefreshFace(SimplifyState& state, int32_t f);
// The same for every live face.
void RefreshEveryFace(SimplifyState& state);
// Sets bestCollapse of U to its cheapest admissible collapse and returns its
// cost; kNoCollapseCost and -1 when there is none, and also, with
// state.outOfMemory set, when its working memory cannot grow. The strict
// comparison keeps the first of equal costs in the candidates' turn, refuses
// kNoCollapseCost and never lets a NaN win. With terms that defer the checks
// it is U's cheapest candidate, and state.unchecked marks U.
double VertexCost(SimplifyState& state, int32_t u);
// VertexCost with every check, whatever the terms defer.
double CheckedVertexCost(SimplifyState& state, int32_t u);
// VertexCost again after a collapse near U. A cost made afresh keeps its
// candidates' costs (state.candidateCosts); while nothing U's records or
// candidates are made of has changed since (state.recordsChanged), they are
// the costs a fresh one makes, bit for bit, and only the choice among them
// is made again, since the admissibility of a candidate may have changed.
double RecostVertex(SimplifyState& state, int32_t u);

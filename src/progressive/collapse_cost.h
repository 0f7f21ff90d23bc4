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
    // The cost of collapsing U along each of the n half-edges candidates[k]
    // (leaving U) into costs[k], with room of roomDoubles doubles.
    void (*costs)(SimplifyState& state, int32_t u, double* room, const int32_t* candidates, uint32_t n,
                  double* costs);
    // Face f's attribute blocks into state.faceGradients (only with channels).
    void (*faceGradients)(SimplifyState& state, int32_t f);
};

// Sets state.options and the terms they call for: the faithful ones when
// every quality term is off, else the quality mode's.
void UseSimplifyOptions(SimplifyState& state, const SimplifyOptions& options);
// Face f's attribute blocks, as the state's terms make them.
void FaceGradients(SimplifyState& state, int32_t f);
// The attribute blocks of every live face, when there are channels.
void InitFaceGradients(SimplifyState& state);
// Sets bestCollapse of U to its cheapest admissible collapse and returns its
// cost; kNoCollapseCost and -1 when there is none, and also, with
// state.outOfMemory set, when its working memory cannot grow. The strict
// comparison keeps the first of equal costs in the candidates' turn, refuses
// kNoCollapseCost and never lets a NaN win.
double VertexCost(SimplifyState& state, int32_t u);

// The simplification loop: collapse the vertex whose cheapest admissible
// collapse costs least, record it, re-cost around the kept vertex, repeat.
#pragma once

#include "progressive/progress_report.h"
#include "progressive/progressive_mesh.h"
#include "progressive/simplify_state.h"

// The whole run over a freshly set-up object, with a SimplifyState of its own
// for the length of the loop and the given terms (the faithful ones by
// default). With stopTriangles above 0 the run ends as soon as the mesh has
// that many faces or fewer; the collapses before are those of the run
// without a stop. Leaves the TriMap at its coarsest level with
// collapsesApplied = collapses.count, and trims the collapse list and the
// saved-wedge pool to their counts. False when a block the run needs (the quadric memory among
// them) cannot be had, or when `progress` is cancelled: the object is then
// only fit for DestroyProgressiveMesh.
bool Simplify(ProgressiveMesh& pm, const SimplifyOptions& options = SimplifyOptions{},
              ProgressReport* progress = nullptr, uint32_t stopTriangles = 0);
// Everything before the loop, on a state set up over pm (InitSimplifyState):
// seam state, the faces' attribute blocks, then StartCosts; no collapse
// recorded yet. False when a cost found no working memory (outOfMemory).
bool StartSimplify(ProgressiveMesh& pm, SimplifyState& state);
// The last step of StartSimplify: every vertex costed and pushed in index
// order.
void StartCosts(ProgressiveMesh& pm, SimplifyState& state);
// Makes `rules` the admissibility of every later collapse and re-costs each
// vertex still to collapse under them.
void UseRules(SimplifyState& state, CollapseRules rules);
// After the last collapse or part removal, with the state released: the
// coarsest level is the current one, and the collapse list and saved-wedge
// pool give back their unused room.
void FinishSimplify(ProgressiveMesh& pm);
// One collapse, recorded into pm.collapses (and into the quadric memory, when
// there is one); false when the heap is empty, its top has no admissible
// collapse, or the run is out of memory (state.outOfMemory, set here when the
// saved wedges cannot grow).
bool CollapseStep(ProgressiveMesh& pm, SimplifyState& state);
// Before a collapse of U with terms that check at once: marks U's
// neighbours (V, W and X among them) as having changed records, so that
// RecostAround costs them afresh.
void MarkNeighboursChanged(SimplifyState& state, int32_t u);
// Before a collapse of U, in either loop: lists U's faces (false when the
// list cannot grow). After it, RefreshFormerFaces makes anew what the terms
// keep of those that stay: only they have new corners (V in U's place); a
// face V had before keeps its corners, and what the terms keep of it.
bool GatherFormerFaces(SimplifyState& state, int32_t u);
void RefreshFormerFaces(SimplifyState& state);
// After a collapse into V (its faces refreshed): the keys of V's
// neighbours, then V's own key (RecostVertex).
void RecostAround(SimplifyState& state, int32_t v);
// With terms that defer the checks, only what the collapse of U into V can
// have changed: before it, GatherNeighbours lists U's neighbours (false when
// the list cannot grow); after it, RecostFormerNeighbours re-costs those
// neighbours and V.
// Every other neighbour of V keeps its
// faces, seam records, memory and candidates, so its cheapest candidate is
// as it was (and checked when it reaches the top); only one whose key came
// from a cost with every check is costed anew, since V's fan changed.
bool GatherNeighbours(SimplifyState& state, int32_t u);
void RecostFormerNeighbours(SimplifyState& state, int32_t v);

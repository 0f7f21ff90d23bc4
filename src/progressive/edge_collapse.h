// Which half-edge collapses are admissible, carrying one out for the
// simplification, and the seam state (seam flags, seam counts, valences) that
// the admissibility check and the collapse cost read.
#pragma once

#include "progressive/progressive_mesh.h"
#include "progressive/simplify_state.h"

// Whether collapsing h (U, its tail, into V, its head) is admissible now
// under the state's rules (state.admissible; CanCollapsePrepared unless a
// late phase of the quality mode chose looser ones).
// The seam state is read only once the topological and geometric steps have
// passed.
bool CanCollapse(SimplifyState& state, int32_t h);
// Its first step: every vertex adjacent to both U and V is the third vertex
// of a face on the edge (else the collapse would make a non-manifold edge).
bool PassesLinkCondition(SimplifyState& state, int32_t h);
// The same two checks split for the cost, which asks them of many candidates
// from one U: PrepareChecks stamps U's neighbours and gathers U's fan with
// the normals of its faces, and the prepared forms answer for any
// half-edge leaving U until the mesh changes or U's neighbourhood is
// prepared again.
void PrepareChecks(SimplifyState& state, int32_t u);
bool PassesPreparedLinkCondition(const SimplifyState& state, int32_t h);
// The geometric step: no face kept round U flips or gets a needle angle at V.
// PassesGeometry walks U's fan face by face; the prepared form reads the
// gathered ring and gives the same answer.
bool PassesGeometry(const TriMap& m, int32_t h);
bool PassesPreparedGeometry(SimplifyState& state, int32_t h);
bool CanCollapsePrepared(SimplifyState& state, int32_t h);
// The quality mode's late rules, for when no collapse passes the ones
// before (Simplify's phases): the same steps without the needle limit, and
// then also without the seam rules. The flip test, the link condition, the
// boundary and tetrahedron rules and KeepsCornersApart hold in every phase.
bool CanCollapseWithNeedles(SimplifyState& state, int32_t h);
bool CanCollapseAcrossSeams(SimplifyState& state, int32_t h);
// Their shared first steps: topology, the geometric step without the needle
// limit, the link condition (for the rule sets kept in files of their own).
bool PassesLateShapeAndLink(SimplifyState& state, int32_t h);
// Every face of U but the two on the edge takes V in U's place, its corner
// there one of V's wedges. The other two corners of such a face may be at a
// copy of V's position (a split vertex, a back-to-back sheet) whose corners
// share a wedge of V, and the level would hold a triangle that repeats an
// index. False when a face kept has one of V's wedges at its other corners.
bool KeepsCornersApart(const WedgeTable& wedges, int32_t h);
// True for every half-edge of a tetrahedron standing alone.
bool IsTetrahedronEdge(const TriMap& m, int32_t h);
// Records an admissible collapse (its saved wedges into pm.savedWedges),
// applies it, then refreshes the seam state around the kept vertex. False,
// with nothing changed, when the saved-wedge pool cannot grow.
bool CollapseEdge(ProgressiveMesh& pm, SimplifyState& state, int32_t h, CollapseRecord& record);
// Seam flags, seam counts and valences of the whole mesh.
void InitSeamState(SimplifyState& state);
// The same after a collapse into V whose removed faces had the third
// vertices W and X (-1 for none): the flags of V's edges, and the valences
// and seam counts of every vertex whose own changed. U's former neighbours
// carry the link stamp formerNeighbours (stamped before the collapse).
void RefreshSeamState(SimplifyState& state, int32_t v, int32_t w, int32_t x, uint32_t formerNeighbours);

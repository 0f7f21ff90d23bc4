// Knife edges, a term of the quality mode. Where a thin part is modelled as
// two sheets back to back (a fin, a panel with both sides), the faces on
// either side of its rim lie in one plane with opposed normals, so every
// plane round a rim vertex is that plane: the quadric charges nothing for
// moving the vertex within it, off the rim, and the sheet's outline can be
// cut or stretched at no cost. This term treats such an edge as a border is
// treated: a plane through the edge, perpendicular to the face beside it,
// weighed by the edge's squared length.
#pragma once

#include <cstdint>

#include "progressive/simplify_state.h"

// An edge is a knife edge when the unit normals of its two faces have a dot
// product below minus this: faces within about 14 degrees of lying back to
// back. (At 0.9 the crest of a sharp V, which the faces' planes already
// hold, counts too, and coarse levels of such rings lose.)
constexpr double kKnifeEdgeCosine = 0.97;
// The weight of a knife edge's plane per squared unit of its length: three
// quarters of a border's (kSoftBoundaryWeight). At a border's weight the
// elk's 1% level measured an RMS of 5.6% and a maximum of 20.5% of the
// diagonal, at three quarters 4.4% and 13.6%; a half and a quarter measured
// alike there but gave larger maxima at the cow's and the man's 50% levels.
constexpr double kKnifeEdgeWeight = 0.75;

// With the tip distance on (tipWeight above 0), marks each vertex on a knife
// edge of the mesh as it is at the start (state.knifeVertices); edges that
// become knives as the mesh coarsens (a tube flattened into a ribbon) are
// left to the other terms. False when the heap refuses.
bool InitKnifeEdges(SimplifyState& state);

// Whether U is marked (AddKnifeEdgeCosts adds nothing elsewhere).
inline bool IsKnifeVertex(const SimplifyState& state, int32_t u) {
    return state.knifeVertices != nullptr && state.knifeVertices[u] != 0;
}

// At a marked U, adds to costs[k], for each candidate half-edge candidates[k] leaving U,
// kKnifeEdgeWeight times the squared length of each knife edge at U times
// the squared distance of the candidate's V from that edge's plane.
void AddKnifeEdgeCosts(const SimplifyState& state, int32_t u, const int32_t* candidates, uint32_t n,
                       double* costs);

// The last late rule set: collapses that move boundaries and the seams on them.
#include "progressive/boundary_collapse.h"

#include "progressive/edge_collapse.h"

bool FaceWouldLeaveBareEdge(const TriMap& m, int32_t e) {
    return HasFace(m, e) && !HasFace(m, Twin(m, Next(m, e))) && !HasFace(m, Twin(m, Prev(m, e)));
}

bool CanCollapseAlongBoundaries(SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    if (FaceWouldLeaveBareEdge(m, h) || FaceWouldLeaveBareEdge(m, Twin(m, h))) return false;
    return PassesLateShapeAndLink(state, h) && KeepsCornersApart(*state.wedges, h);
}

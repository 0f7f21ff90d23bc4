// The quality mode's last rule set, for when no collapse passes the late
// rules before it: boundary vertices lose their seam rules too, so that open
// panels, strips and uv islands shrink along their boundaries.
#pragma once

#include "progressive/simplify_state.h"

// The late shape and link steps and KeepsCornersApart, with no seam rule for
// any vertex; refused only when a face the collapse removes has no face
// beyond either of its two other edges (a lone triangle), since those two
// edges would merge into an edge with no face.
bool CanCollapseAlongBoundaries(SimplifyState& state, int32_t h);
// Whether the face of half-edge e (if any) is one whose two edges other than
// e both lie on the boundary.
bool FaceWouldLeaveBareEdge(const TriMap& m, int32_t e);

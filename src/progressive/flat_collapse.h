// A collapse that moves nothing: U slides within every plane of its faces
// and along every border and seam line through it. On flat regions of CAD
// tessellations and within the facets of a faceted mesh such collapses are
// exact, yet they often leave needle angles (the tessellation's slivers
// stay slivers), and the needle limit refused them while collapses that
// move the surface went first. The quality mode's first rules let a
// collapse that moves nothing make needles.
#pragma once

#include "progressive/simplify_state.h"

// Whether collapsing h (U, its tail, into V, its head) leaves every face of
// U's fan in its own plane (V within kFlatTolerance of the longest side
// there of each plane) and every border or seam edge at U on the line
// through U and V.
bool MovesNothing(const SimplifyState& state, int32_t h);
// The first rules of the quality mode (CanCollapseKeepingNeedles), with the
// needle limit lifted, down to a much sharper one, for a collapse that moves
// nothing.
bool CanCollapseKeepingNeedlesOrFlat(SimplifyState& state, int32_t h);

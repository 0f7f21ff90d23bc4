// The attribute error of a collapse along a seam. U's faces on either side
// of a seam take different wedges of V (the side of the collapse edge's twin
// up to the next seam edge round U, the rest the side of the edge itself),
// so one summed set of channel terms about U cannot price it, and such a
// candidate paid no attribute error at all: with attributes weighed, a move
// along a seam was cheaper than any other, and seams went first. Here every
// face of U's fan is priced against the wedge of V its corner takes.
#pragma once

#include <cstdint>

#include "progressive/simplify_state.h"

// The share of that error a seam candidate pays. All of it held seams so
// firmly that the coarsest levels of seamed meshes lost distance (the uv
// torus at 1%: RMS 1.41% -> 1.52%); half kept the uv gains and lost none of
// the distance cells (docs/quality-textured.md).
constexpr double kSeamChannelShare = 0.5;

// Adds to costs[k] kSeamChannelShare times the channel error of each
// candidate of U on a seam (the others are left alone): Σ over U's faces of
// the face's weight times, per channel, the square of its interpolated value
// at V less the value of the wedge of V it takes. Nothing without channels
// or without exact attributes.
void AddSeamChannelCosts(SimplifyState& state, const int32_t* candidates, uint32_t n, double* costs);

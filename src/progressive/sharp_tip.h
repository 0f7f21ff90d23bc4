// Sharp tips, a term of the quality mode beside the tip distance. At the end
// of a horn, a tail or a finger the faces round U close into a narrow cone:
// their normals nearly cancel, so the plane across U's fan normal (the tip
// distance's measure) lies at an arbitrary slant and may pass close to V
// however far the tip sticks out. Where the fan is that sharp this term
// measures what the collapse takes off instead: U's distance to the faces
// that replace its fan (V in U's corner), weighed like the tip distance.
#pragma once

#include <cstdint>

#include "progressive/simplify_state.h"
#include "trimap/trimap.h"

// A fan is sharp when the length of its area-weighted normal is below this
// share of its area (1 for a flat fan, 0 for a closed needle; 0.5 and 0.9
// measured worse on the shared meshes).
constexpr double kSharpFanShare = 0.8;

// Whether U's fan is sharp (kSharpFanShare); a fan without area is not.
bool IsSharpFan(const TriMap& m, int32_t u);

// The squared distance from U to the nearest of the triangles its faces
// become when U moves to V (the faces on UV dropped); 0 when none is left.
double SquaredReach(const TriMap& m, int32_t u, int32_t v);

// On a sharp fan, adds state.tipScale times SquaredReach to costs[k] for each
// candidate half-edge candidates[k] leaving U; nothing elsewhere.
void AddSharpTipCosts(const SimplifyState& state, int32_t u, const int32_t* candidates, uint32_t n,
                      double* costs);

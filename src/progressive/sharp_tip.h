// Sharp tips, a term of the quality mode beside the tip distance. At the end
// of a horn, a tail or a finger the faces round U close into a narrow cone:
// their normals nearly cancel, so the plane across U's fan normal (the tip
// distance's measure) lies at an arbitrary slant and may pass close to V
// however far the tip sticks out. Where the fan is that sharp this term
// measures what the collapse takes off instead: U's distance to the faces
// that replace its fan (V in U's corner), weighed like the tip distance.
#pragma once

#include <cmath>
#include <cstdint>

#include "foundation/vec3.h"
#include "progressive/simplify_state.h"
#include "trimap/trimap.h"

// A fan is sharp when the length of its area-weighted normal is below this
// share of its area (1 for a flat fan, 0 for a closed needle; 0.5 and 0.9
// measured worse on the shared meshes).
constexpr double kSharpFanShare = 0.8;

// U's fan as the sharpness test reads it: the sum of its faces'
// area-weighted unit normals and the sum of their areas.
struct FanShape {
    Vec3 normal;
    double area;
};

// Adds a face by its cached normal (face_plane_cache.h: |m|^2 is the face's
// area, m |m| its area-weighted unit normal).
inline void AddToFanShape(FanShape& shape, Vec3 m) {
    const double area = Dot(m, m);
    shape.normal = shape.normal + m * std::sqrt(area);
    shape.area = shape.area + area;
}

// Whether the fan is sharp (kSharpFanShare); a fan without area is not.
inline bool IsSharp(const FanShape& shape) {
    return shape.area > 0.0 &&
           Dot(shape.normal, shape.normal) < kSharpFanShare * kSharpFanShare * shape.area * shape.area;
}

// U's fan shape from the state's cached face normals, or from its faces'
// corners when it keeps none.
FanShape FanShapeOf(const SimplifyState& state, int32_t u);

// The squared distance from U to the nearest of the triangles its faces
// become when U moves to V (the faces on UV dropped); 0 when none is left.
double SquaredReach(const TriMap& m, int32_t u, int32_t v);

// Adds state.tipScale times SquaredReach to costs[k] for each candidate
// half-edge candidates[k] leaving U, when U's fan (its shape) is sharp.
void AddSharpTipCosts(const SimplifyState& state, int32_t u, const FanShape& shape, const int32_t* candidates,
                      uint32_t n, double* costs);

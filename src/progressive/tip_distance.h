// Tip distance, a term of the quality mode. The plane quadric measures how
// far V lies from the faces round U, which stays small when U is the tip of a
// thin part (V sits near every side's plane) however far the tip sticks out,
// and it weighs each face by its area, so the few small faces of a leg, an
// ear or a finger are cheap to cut away. This term measures the other way:
// how far U stands off the surface at V (its distance to the plane through V
// across U's area-weighted fan normal, and on a border to the lines of the
// border edges V takes over), squared and weighed by the mean face area of
// the level, so that the same cut costs the same wherever it is and whatever
// the size of the faces there.
#pragma once

#include <cstdint>

#include "foundation/lanes.h"
#include "foundation/vec3.h"
#include "progressive/simplify_state.h"
#include "trimap/trimap.h"

// The weight the quality mode gives the term whenever it keeps a quadric
// memory (bench_quality_comparison on the shared meshes: 2 and 4 alike).
constexpr double kTipWeight = 2.0;

// Sets the term's scale, tipWeight times the mean area of the live faces
// (state.tipScale; 0 without the term), the face count it was taken at, and
// with the term an epoch per vertex. False when the heap refuses.
bool InitTipDistance(SimplifyState& state);

// When the live faces have halved since the scale was last taken, takes it
// anew and starts a new epoch. The scale only grows, so a key costed in an
// earlier epoch is a lower bound of the vertex's cost now, and re-costing it
// only when it reaches the top of the heap takes the same vertex as
// re-costing the whole heap.
void StepTipScale(SimplifyState& state);

// Whether U's key was costed before the current epoch.
inline bool TipKeyIsStale(const SimplifyState& state, int32_t u) {
    return state.tipEpochs != nullptr && state.tipEpochs[u] != state.tipEpoch;
}

// The squared distance from U to the plane through V (a neighbour) across
// the area-weighted normal of U's fan (none when the fan has no area), or,
// when larger, to the line of a border edge that the collapse of U into V
// makes at V.
double TipSquaredDistance(const TriMap& m, int32_t u, int32_t v);

// U's fan as the term reads it, in coordinates relative to U: the sum of
// a x b over its faces in the fan walk's order (a, b the face's corners after
// U: twice the fan's area-weighted normal) with its squared length, and on a
// border the two neighbours of the first border half-edge the walk meets.
struct TipFan {
    Vec3 normal;
    double squaredLength;
    int32_t p, q;  // -1 off a border
    Vec3 toP, toQ;
};

inline TipFan EmptyTipFan() { return {{0.0, 0.0, 0.0}, 0.0, -1, -1, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}; }
// A face of the walk whose corners after U are at a and b (relative to U).
inline void AddFaceToTipFan(TipFan& fan, Vec3 a, Vec3 b) { fan.normal = fan.normal + Cross(a, b); }
// A border half-edge of the walk from P to U, followed by the one from U to
// Q; only the first one counts.
inline void AddBorderToTipFan(TipFan& fan, int32_t p, int32_t q, Vec3 toP, Vec3 toQ) {
    if (fan.p >= 0) return;
    fan.p = p;
    fan.q = q;
    fan.toP = toP;
    fan.toQ = toQ;
}

// Marks U's costs as of the current epoch and sets the walked fan's squared
// length, which the costs below read.
void FinishTipFan(SimplifyState& state, int32_t u, TipFan& fan);
// Whether a finished fan's distances are to its plane alone: off a border,
// with area.
inline bool IsPlainTipFan(const TipFan& fan) { return fan.p < 0 && fan.squaredLength > 0.0; }
// A plain fan's squared distances at the offsets d and e from U, each lane
// making TipSquaredDistance's operations.
inline DoublePair PlainTipDistances(const TipFan& fan, Vec3 d, Vec3 e) {
    const DoublePair height = PairOf(d.x, e.x) * PairSplat(fan.normal.x) + PairOf(d.y, e.y) * PairSplat(fan.normal.y) +
                              PairOf(d.z, e.z) * PairSplat(fan.normal.z);
    return height * height / PairSplat(fan.squaredLength);
}
// Adds state.tipScale times U's squared distance of TipSquaredDistance to
// costs[k], read from U's finished fan, for each candidate half-edge
// candidates[k] leaving U whose head lies at offsets[k] from U: the same bits
// as AddTipDistanceCosts.
void AddTipFanCosts(const SimplifyState& state, const TipFan& fan, const int32_t* candidates, const Vec3* offsets,
                    uint32_t n, double* costs);

// Adds state.tipScale times TipSquaredDistance to costs[k], for each
// candidate half-edge candidates[k] leaving U, and marks U's costs as of the
// current epoch. The candidates are every half-edge leaving U in the
// evaluator's turn (collapse_cost.cpp): the fan's normal is summed from them.
void AddTipDistanceCosts(SimplifyState& state, int32_t u, const int32_t* candidates, uint32_t n,
                         double* costs);

// The quality mode's first rule set. The needle limit keeps a collapse from
// giving a face a needle angle at V, but a mesh that comes with slivers (kept
// thin triangles, walls cut by T-junctions) has faces that are needles
// already: removing such a sliver leaves its neighbours as thin as it was,
// and the limit refused that however little it cost, so the cheap collapses
// ran out early and dear ones went first. Here a kept face may get an angle
// at V as sharp as the sharpest corner of a face the collapse removes, or of
// its own before the move, and no sharper.
#pragma once

#include "progressive/simplify_state.h"

// The largest |cosine| of the three angles of the triangle (a, b, c); NaN
// when a side has zero length.
double SharpestCorner(const Vec3& a, const Vec3& b, const Vec3& c);
// Whether every face kept round U (the tail of h) gets at V an angle whose
// |cosine| is within the needle limit, or within the sharpest corner of one
// of the two faces on the edge, or within its own sharpest corner before.
bool KeepsNeedlesAsTheyWere(const TriMap& m, int32_t h);
// KeepsNeedlesAsTheyWere's answer, from U's ring when PrepareChecks has
// gathered it (the directions from V made once for two faces each).
bool KeepsNeedlesPrepared(const SimplifyState& state, int32_t h);
// The late rules without the needle limit (CanCollapseWithNeedles) and
// KeepsNeedlesAsTheyWere.
bool CanCollapseKeepingNeedles(SimplifyState& state, int32_t h);

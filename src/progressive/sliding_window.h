// Sliding-window patches: carry out a run of recorded collapses and report
// the faces they remove or reshape.
//
// Serves only the self-check Brevane_TestSlidingWindowSimplePatchGenerate: no
// export uses it.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "trimap/collapse_record.h"
#include "trimap/trimap.h"
#include "trimap/wedge_table.h"

// Applies window[0 .. length) to the TriMap in order. touched receives, in
// ascending order, every face around a removed vertex (the faces removed and
// those given a new corner); reshaped receives those among them that a
// collapse keeps. Both arrays are cleared first and grow as needed; the
// caller owns and frees them. The TriMap is left after the last collapse.
// False when a block cannot be had: both arrays are then empty, and the
// TriMap is either untouched (no room for the flags) or after the collapses.
bool SlidingWindowSimplePatchGenerate(TriMap& m, WedgeTable& wedges, const CollapseRecord* window,
                                      uint32_t length, Array<uint32_t>& touched, Array<uint32_t>& reshaped);

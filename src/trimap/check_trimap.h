// Invariant checker of a TriMap (and optionally its wedges), for tests and
// debug builds.
#pragma once

#include "foundation/assertions.h"
#include "trimap/trimap.h"
#include "trimap/wedge_table.h"

// Null when every invariant holds, else a short static description of the
// first violation found: live counts agreeing with the live bits; twins
// mutual and live; boundary links inverse (so that they close into loops), each
// boundary half-edge ending at a vertex with the boundary bit; every
// live vertex slot naming a live half-edge that ends there; every fan walk
// closing; face slots naming a corner. With wedges: every live interior
// half-edge's wedge is of a vertex within the weld tolerance of its head (as
// close as corners merge), and every live boundary half-edge carries the
// wedge of twin.prev.
const char* CheckTriMap(const TriMap& m, const WedgeTable* wedges);

// The simplification's periodic check in builds with assertions
// (foundation/assertions.h): after a collapse, CheckTriMap at most about
// kTriMapChecksPerRun times over a run (after every collapse on meshes of
// fewer than twice as many vertices), so that the checks cost a bounded multiple of the run; a
// violation aborts with its description. Compiled to nothing in release
// builds.
constexpr int32_t kTriMapChecksPerRun = 64;
#if BREVANE_ASSERTIONS_ON
void AssertTriMapAtIntervals(const TriMap& m, const WedgeTable* wedges, int32_t collapses);
#else
inline void AssertTriMapAtIntervals(const TriMap&, const WedgeTable*, int32_t) {}
#endif


// Invariant checker of a TriMap (and optionally its wedges), for tests and
// debug builds.
#pragma once

#include "trimap/trimap.h"
#include "trimap/wedge_table.h"

// Null when every invariant holds, else a short static description of the
// first violation found: live lists consistent; twins mutual; next/prev
// inverse; every live face a three-cycle of live half-edges; boundary loops
// closed; every live vertex and face slot naming a live half-edge that ends
// there or bounds it; every fan walk closing. With wedges: every live interior
// half-edge's wedge is of a vertex within the weld tolerance of its head (as
// close as corners merge), and every live boundary half-edge carries the
// wedge of twin.prev.
const char* CheckTriMap(const TriMap& m, const WedgeTable* wedges);

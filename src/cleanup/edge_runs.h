// EdgeRuns: the corner-edges of a triangle list ordered by their two ends
// (lower vertex, then upper), so that all uses of one undirected edge lie
// side by side. Two stable counting passes over the vertex numbers make the
// order, with no hashing and no per-edge records.
#pragma once

#include <cstdint>

#include "foundation/scope_allocator.h"

// One corner-edge: slot 3t + j runs from corner (j + 2) mod 3 to corner j of
// triangle t, as in the edge table (cleanup/edge_table.h).
struct EdgeRunEntry {
    uint32_t upper;  // the edge's higher vertex
    uint32_t slot;
};

struct EdgeRuns {
    EdgeRunEntry* entries;  // 3T entries by lower vertex, then upper vertex, then slot
    uint32_t* lowerEnd;     // per vertex v: end of the entries whose lower vertex is v
};

// Orders the corner-edges of T triangles over V vertices (every index below
// V), the blocks owned by scope. False when the heap refuses or 3T does not
// fit an int32_t.
bool BuildEdgeRuns(ScopeAllocator& scope, EdgeRuns& runs, uint32_t V, uint32_t T, const uint32_t* indices);

// The start corner of a slot's edge; its end corner is the slot itself.
inline uint32_t SlotStartCorner(uint32_t slot) { return slot % 3 == 0 ? slot + 2 : slot - 1; }

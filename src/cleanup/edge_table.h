// EdgeTable: the undirected edges of a triangle list with every use of each.
// Shared by the non-manifold fixer and the connected components.
#pragma once

#include <cstdint>

#include "foundation/scope_allocator.h"

// One directed use of an edge: triangle `triangle` runs along it from corner
// startCorner to corner (startCorner + 1) mod 3.
struct EdgeUse {
    uint32_t triangle;
    uint32_t startCorner;
    int32_t nextUse;  // next older use of the same edge, -1 at the end
};

struct EdgeEntry {
    uint32_t minVertex;
    uint32_t maxVertex;
    int32_t firstUse;     // newest use
    uint32_t useCount;
    int32_t nextInBucket; // -1 at the end (used while the table is built)
};

// Entries and uses refer to each other by index into the table's pools.
struct EdgeTable {
    EdgeEntry* entries;    // in order of first appearance
    uint32_t entryCount;
    EdgeUse* uses;         // use of corner-edge j of triangle t at slot 3t + j
    int32_t* entryOfUse;   // per use slot, its entry
};

// Builds the table over T triangles (T may be 0), its blocks owned by scope.
// The corner-edges of each triangle are taken in the order 2->0, 0->1, 1->2:
// slot 3t + j starts at corner (j + 2) mod 3. Edges are found through 3T hash
// buckets that live only during the build. False when the heap refuses or 3T
// does not fit an int32_t.
bool BuildEdgeTable(ScopeAllocator& scope, EdgeTable& table, uint32_t T, const uint32_t* indices);

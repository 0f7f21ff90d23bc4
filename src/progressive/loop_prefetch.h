// Cache hints for the simplification loop. On a large mesh the vertex the
// heap picks next lies anywhere, and each of its records is a miss; asking
// for them while the current collapse is still being worked lets the misses
// overlap that work. A hint changes no result.
#pragma once

#include <cstdint>

#include "foundation/lanes.h"
#include "progressive/cost_records.h"
#include "progressive/quadric_memory.h"
#include "progressive/simplify_state.h"

// What a cost of x or a collapse of x reads first, from x alone: its slot,
// position, valence, cheapest collapse, heap position, flags and memory.
inline void PrefetchVertexRecords(const SimplifyState& state, int32_t x) {
    const TriMap& m = *state.triMap;
    BREVANE_PREFETCH(&m.vertexSlots[x]);
    BREVANE_PREFETCH(&m.positions[x]);
    BREVANE_PREFETCH(&state.valences.storage[x]);
    BREVANE_PREFETCH(&state.bestCollapse.storage[x]);
    BREVANE_PREFETCH(&state.unchecked.storage[x]);
    BREVANE_PREFETCH(&state.heap.indexOf[x]);
    if (state.tipEpochs != nullptr) BREVANE_PREFETCH(&state.tipEpochs[x]);
    if (state.memory != nullptr) {
        // A record of kMemoryDoubles may span two lines.
        const double* memory = MemoryOf(state, x);
        BREVANE_PREFETCH(memory);
        BREVANE_PREFETCH(memory + kMemoryDoubles - 1);
    }
}

// Walks the fans of vertices[0, count) side by side, a step of each in turn
// (each fan from its slot both ways at once), asking on the way for what
// their costs read: each face's kept record, each
// half-edge's seam flag and kept cost, each neighbour's position. Each walk
// waits on its own half-edge loads only, so the walks' misses overlap, and
// the costs that follow walk the same fans from cache. Reads the vertices'
// slots, which should be asked for first (PrefetchVertexRecords).
void PrefetchFans(const SimplifyState& state, const int32_t* vertices, uint32_t count);

// Before the re-costs of a collapse into v, with `next` the heap's new top
// (-1 when it is empty): the records and fans of what they cost (U's former
// neighbours and v, as RecostFormerNeighbours lists them, or v's neighbours
// and v, as RecostAround does), of next, and of the vertex next's cheapest
// collapse leads into. At most a few more than a usual fan are asked for.
void PrefetchFormerNeighbours(const SimplifyState& state, int32_t v, int32_t next);
void PrefetchAround(const SimplifyState& state, int32_t v, int32_t next);

// On a mesh whose loop data stays in the last-level cache (about 250 bytes a
// vertex) the fans the re-costs read are already near, and the fan walk
// costs more instructions than its hints save: it is made only on larger
// meshes, in either mode.
constexpr int32_t kFanWalkVertices = 1 << 17;
inline bool FanWalkPaysOff(const TriMap& m) { return m.vertexCount >= kFanWalkVertices; }

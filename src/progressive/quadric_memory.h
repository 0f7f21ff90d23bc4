// Quadric memory, a term of the quality mode. The faithful cost sees only the
// faces around U as they are now: the planes of faces that earlier collapses
// removed no longer count, so error piles up without being charged. With a
// memory, each collapse of U into V adds to V's memory U's own memory and the
// planes of the two faces it removes, each weighted by its area, and the cost
// of collapsing a vertex adds memoryWeight times its memory's error at the
// candidate position, less kMemoryHeldShare of its error at the vertex
// itself (quality_terms.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "progressive/simplify_state.h"

// Doubles per vertex: the plane part in PlaneError's layout (sums of area
// times each face's terms), then the area it holds.
constexpr int32_t kMemoryDoubles = 11;

// A zeroed memory for every vertex when state.options.memoryWeight is above
// 0 (true, with state.memory null, otherwise). False when the heap refuses.
bool InitQuadricMemory(SimplifyState& state);

// Vertex v's memory; state.memory must not be null.
inline const double* MemoryOf(const SimplifyState& state, int32_t v) {
    return state.memory + static_cast<size_t>(kMemoryDoubles) * static_cast<size_t>(v);
}

// Before h (U into V) is collapsed: V's memory takes U's and the area-weighted
// planes of the faces of h and of its twin. A face whose plane is not finite
// (zero area) adds nothing.
void AddCollapseToMemory(SimplifyState& state, int32_t h);

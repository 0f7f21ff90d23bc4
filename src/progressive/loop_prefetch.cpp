#include "progressive/loop_prefetch.h"

namespace {

// Walks at once; more vertices are walked in turns of this many.
constexpr uint32_t kWalks = 16;
// A walk stops after this many steps even inside a larger fan: a hint that
// ends early only leaves the rest to the cost.
constexpr uint32_t kMostSteps = 32;

// What a walk asks for, read once from the state so that the walk keeps it
// in registers: the map's header and the per-face and per-half-edge arrays
// the terms keep (null when they keep none).
struct FanHints {
    TriMap m;
    const uint8_t* seamFlags;
    const double* candidateCosts;
    const Vec3* faceNormals;
    const double* facePlanes;
};

FanHints HintsOf(const SimplifyState& state) {
    return {*state.triMap, state.seamFlags.storage, state.candidateCosts.storage, state.faceNormals,
            state.facePlanes.count > 0 ? state.facePlanes.storage : nullptr};
}

// The hints for half-edge s, ending at the walked vertex, and for the one
// leaving the vertex in s's face (a candidate, whose head is a neighbour).
inline void PrefetchAt(const FanHints& hints, int32_t s) {
    const TriMap& m = hints.m;
    BREVANE_PREFETCH(&hints.seamFlags[s]);
    const int32_t leaving = Next(m, s);
    if (hints.candidateCosts != nullptr) BREVANE_PREFETCH(&hints.candidateCosts[leaving]);
    BREVANE_PREFETCH(&HeadPosition(m, leaving));
    const int32_t f = FaceOf(m, s);
    if (f < 0) return;
    if (hints.faceNormals != nullptr) BREVANE_PREFETCH(&hints.faceNormals[f]);
    if (hints.facePlanes != nullptr) {
        // A kept plane of kKeptPlaneDoubles may span two lines.
        const double* plane = hints.facePlanes + static_cast<size_t>(f) * kKeptPlaneDoubles;
        BREVANE_PREFETCH(plane);
        BREVANE_PREFETCH(plane + kKeptPlaneDoubles - 1);
    }
}

// The re-cost set's records and fans, with those of the next top (whose
// records were asked for at the pop) and of the vertex its cheapest collapse
// leads into. The set has room for two more.
void PrefetchRecostSet(const SimplifyState& state, int32_t* set, uint32_t count, int32_t next) {
    const TriMap& m = *state.triMap;
    for (uint32_t i = 0; i < count; ++i) PrefetchVertexRecords(state, set[i]);
    if (next >= 0) {
        set[count++] = next;
        const int32_t h = state.bestCollapse.storage[next];
        if (h >= 0) {
            set[count] = HeadOf(m, h);
            PrefetchVertexRecords(state, set[count++]);
        }
    }
    PrefetchFans(state, set, count);
}

}  // namespace

void PrefetchFormerNeighbours(const SimplifyState& state, int32_t v, int32_t next) {
    int32_t set[kWalks];
    uint32_t count = 0;
    for (int32_t i = 0; i < state.formerNeighbours.count && count + 3 < kWalks; ++i)
        if (state.formerNeighbours.storage[i] != v) set[count++] = state.formerNeighbours.storage[i];
    set[count++] = v;
    PrefetchRecostSet(state, set, count, next);
}

void PrefetchAround(const SimplifyState& state, int32_t v, int32_t next) {
    const TriMap& m = *state.triMap;
    int32_t set[kWalks];
    uint32_t count = 0;
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        set[count++] = HeadOf(m, Twin(m, s));
        s = NextInFan(m, s);
    } while (s != start && count + 3 < kWalks);
    set[count++] = v;
    // What a faithful re-cost reads first, beside the records every cost
    // reads: whether its kept costs still hold and when it was last costed.
    for (uint32_t i = 0; i < count; ++i) {
        BREVANE_PREFETCH(&state.recordsChanged.storage[set[i]]);
        BREVANE_PREFETCH(&state.changedAt.storage[set[i]]);
        BREVANE_PREFETCH(&state.costedAt.storage[set[i]]);
    }
    PrefetchRecostSet(state, set, count, next);
}

void PrefetchFans(const SimplifyState& state, const int32_t* vertices, uint32_t count) {
    const FanHints hints = HintsOf(state);
    const TriMap& m = hints.m;
    for (uint32_t first = 0; first < count; first += kWalks) {
        const uint32_t walks = count - first < kWalks ? count - first : kWalks;
        // Each fan is walked from its slot both ways at once, forward
        // (NextInFan) and back (the twin's previous half-edge), which halves
        // the chain of loads; a walk ends where its two ends meet.
        int32_t forward[kWalks], back[kWalks];
        for (uint32_t i = 0; i < walks; ++i) {
            const int32_t slot = m.vertexSlots[vertices[first + i]];
            PrefetchAt(hints, slot);
            forward[i] = NextInFan(m, slot);
            back[i] = Prev(m, Twin(m, slot));
            if (forward[i] == slot) forward[i] = -1;
        }
        uint32_t open = walks;
        for (uint32_t step = 0; step < kMostSteps && open > 0; ++step) {
            for (uint32_t i = 0; i < walks; ++i) {
                const int32_t f = forward[i], b = back[i];
                if (f < 0) continue;
                PrefetchAt(hints, f);
                const int32_t nextForward = f == b ? b : NextInFan(m, f);
                if (f != b) PrefetchAt(hints, b);
                if (f == b || nextForward == b) {
                    forward[i] = -1;
                    open -= 1;
                    continue;
                }
                forward[i] = nextForward;
                back[i] = Prev(m, Twin(m, b));
            }
        }
    }
}

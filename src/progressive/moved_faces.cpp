// The faces a faithful collapse moved to V, made anew.
#include "progressive/moved_faces.h"

#include "progressive/collapse_cost.h"

// Must run after the collapse, when V's fan holds the moved faces, and before the step advances,
// since marks are compared with the current step.
void RefreshMovedFaces(SimplifyState& state, int32_t v) {
    const TriMap& m = *state.triMap;
    const uint32_t* changedAt = state.changedAt.storage;
    const uint32_t step = state.step;
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        // HasFace comes first because a border half-edge has no face to refresh.
        if (HasFace(m, s) && changedAt[HeadOf(m, Next(m, s))] == step && changedAt[HeadOf(m, Prev(m, s))] == step)
            RefreshFace(state, FaceOf(m, s));
        s = NextInFan(m, s);
    } while (s != start);
}

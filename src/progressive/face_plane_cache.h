// The quality mode's per-face planes, kept while the simplification runs:
// each face's normal scaled so that its outer product with itself is the
// face's area times the unit normal's (n·nᵀ·area = m·mᵀ). A cost of U then
// adds each fan face without a cross product or square root; a collapse
// makes anew only the faces round V, the ones whose corners moved.
#pragma once

#include <cstdint>

#include "progressive/simplify_state.h"

// A scaled normal for every face when the quality terms sum U's fan (no
// attribute channels; state.faceNormals stays null otherwise, and then true).
// False when the heap refuses.
bool InitFacePlaneCache(SimplifyState& state);

// The cross product of face f's sides from its slot's corner (the head of
// its slot half-edge) to the next corner and to the one before, as its
// corners are now: twice its area along its normal.
inline Vec3 SlotCross(const TriMap& m, int32_t f) {
    // The slot and the two half-edges after it in the face (its Next and
    // Prev, without asking whether it has a face).
    const int32_t s = FaceSlot(m, f), corner = s - 3 * f;
    const int32_t next = corner == 2 ? s - 2 : s + 1, prev = corner == 0 ? s + 2 : s - 1;
    const Vec3 p0 = HeadPosition(m, s), p1 = HeadPosition(m, next), p2 = HeadPosition(m, prev);
    return Cross(p1 - p0, p2 - p0);
}

// Face f's scaled normal from its corners as they are now: the cross product
// N over sqrt(2·|N|). A face without area gets a NaN one (every cost through
// it is then NaN, which never wins).
Vec3 ScaledFaceNormal(const TriMap& m, int32_t f);

// Makes face f's entry anew; nothing without a cache.
inline void RefreshFacePlane(SimplifyState& state, int32_t f) {
    if (state.faceNormals != nullptr) state.faceNormals[f] = ScaledFaceNormal(*state.triMap, f);
}

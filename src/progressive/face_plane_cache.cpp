/*
 * Allocates the array of scaled face normals and computes single entries; allocation fills none,
 * so each needs RefreshFacePlane before it is read.
 */
#include "progressive/face_plane_cache.h"

#include <cmath>

#include "foundation/allocation.h"
#include "foundation/scalar_math.h"

bool InitFacePlaneCache(SimplifyState& state) {
    state.faceNormals = nullptr;
    if (!UsesQualityTerms(state.options) || state.channels.channelCount > 0) return true;
    state.faceNormals = AllocArray<Vec3>(static_cast<size_t>(state.triMap->faceCount));
    // With no faces, a null array still counts as success.
    return state.faceNormals != nullptr || state.triMap->faceCount == 0;
}

Vec3 ScaledFaceNormal(const TriMap& m, int32_t f) {
    // For |N| = 8 (area 4) the divisor is sqrt(16) = 4, leaving length 2, whose square is the
    // area.
    const Vec3 normal = SlotCross(m, f);
    // 1/sqrt(0) is infinite and 0·∞ NaN: no area, no plane.
    return normal * (1.0 / std::sqrt(2.0 * SafeSqrt(Dot(normal, normal))));
}

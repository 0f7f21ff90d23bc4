#include "progressive/knife_edges.h"

#include "foundation/allocation.h"
#include "foundation/vec3.h"
#include "progressive/face_plane_cache.h"

namespace {

// Face f's normal scaled to the square root of its area (the cache's when
// there is one).
Vec3 NormalOf(const SimplifyState& state, int32_t f) {
    return state.faceNormals != nullptr ? state.faceNormals[f] : ScaledFaceNormal(*state.triMap, f);
}

// The normal of the face of half-edge h from its corners, unscaled.
Vec3 CornerNormal(const TriMap& m, int32_t h) {
    const Vec3 a = HeadPosition(m, h);
    return Cross(HeadPosition(m, Next(m, h)) - a, HeadPosition(m, Prev(m, h)) - a);
}

// Whether two normals, of any lengths, are opposed past kKnifeEdgeCosine.
bool Opposed(Vec3 a, Vec3 b) {
    const double d = Dot(a, b);
    return d < 0.0 && d * d > kKnifeEdgeCosine * kKnifeEdgeCosine * Dot(a, a) * Dot(b, b);
}

}  // namespace

bool InitKnifeEdges(SimplifyState& state) {
    FreeBlock(state.knifeVertices);
    state.knifeVertices = nullptr;
    if (!(state.options.tipWeight > 0)) return true;
    const TriMap& m = *state.triMap;
    state.knifeVertices = AllocZeroedArray<uint8_t>(static_cast<size_t>(m.vertexCount));
    if (state.knifeVertices == nullptr) return false;
    bool anyKnife = false;
    // Each edge between two live faces once, from its lower half-edge, face
    // by face: the corners of h's face are read once for its three edges.
    for (int32_t f = 0; f < m.faceCount; ++f) {
        if (!IsLiveFace(m, f)) continue;
        const Vec3 corners[3] = {HeadPosition(m, 3 * f), HeadPosition(m, 3 * f + 1), HeadPosition(m, 3 * f + 2)};
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t h = 3 * f + c;
            const int32_t t = Twin(m, h);
            if (t < h || !HasFace(m, t) || !IsLiveFace(m, FaceOf(m, t))) continue;
            // CornerNormal(m, h) from the corners read.
            const Vec3& a = corners[c];
            const Vec3 normal = Cross(corners[(c + 1) % 3] - a, corners[(c + 2) % 3] - a);
            if (!Opposed(normal, CornerNormal(m, t))) continue;
            state.knifeVertices[HeadOf(m, h)] = 1;
            state.knifeVertices[HeadOf(m, t)] = 1;
            anyKnife = true;
        }
    }
    // Without a knife edge the marks are all 0: dropping them spares every
    // cost a read of a mark that cannot be set.
    if (!anyKnife) {
        FreeBlock(state.knifeVertices);
        state.knifeVertices = nullptr;
    }
    return true;
}

void AddKnifeEdgeCosts(const SimplifyState& state, int32_t u, const int32_t* candidates, uint32_t n,
                       double* costs) {
    if (!IsKnifeVertex(state, u)) return;
    const TriMap& m = *state.triMap;
    const Vec3 at = m.positions[u];
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        // s ends at U; the next half-edge of the fan shares with it the edge
        // from U to the head of Next(s).
        const int32_t t = NextInFan(m, s);
        if (HasFace(m, s) && HasFace(m, t)) {
            const Vec3 a = NormalOf(state, FaceOf(m, s));
            const Vec3 edge = HeadPosition(m, Next(m, s)) - at;
            const Vec3 across = Cross(a, edge);
            const double length = Dot(across, across);
            if (Opposed(a, NormalOf(state, FaceOf(m, t))) && length > 0.0) {
                const double weight = kKnifeEdgeWeight * Dot(edge, edge) / length;
                for (uint32_t k = 0; k < n; ++k) {
                    const double d = Dot(HeadPosition(m, candidates[k]) - at, across);
                    costs[k] = costs[k] + weight * d * d;
                }
            }
        }
        s = t;
    } while (s != start);
}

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

// Whether two such normals are opposed past kKnifeEdgeCosine.
bool Opposed(Vec3 a, Vec3 b) {
    const double d = Dot(a, b);
    return d < 0.0 && d * d > kKnifeEdgeCosine * kKnifeEdgeCosine * Dot(a, a) * Dot(b, b);
}

// Whether the edge s shares with the next half-edge of its fan is a knife.
bool IsKnifeEdge(const SimplifyState& state, int32_t s, int32_t t) {
    const TriMap& m = *state.triMap;
    return HasFace(m, s) && HasFace(m, t) && Opposed(NormalOf(state, FaceOf(m, s)), NormalOf(state, FaceOf(m, t)));
}

}  // namespace

bool InitKnifeEdges(SimplifyState& state) {
    FreeBlock(state.knifeVertices);
    state.knifeVertices = nullptr;
    if (!(state.options.tipWeight > 0)) return true;
    const TriMap& m = *state.triMap;
    state.knifeVertices = AllocZeroedArray<uint8_t>(static_cast<size_t>(m.vertexCount));
    if (state.knifeVertices == nullptr) return false;
    for (int32_t u = 0; u < m.vertexCount; ++u) {
        if (!IsLiveVertex(m, u)) continue;
        const int32_t start = m.vertexSlots[u];
        int32_t s = start;
        do {
            const int32_t t = NextInFan(m, s);
            if (IsKnifeEdge(state, s, t)) state.knifeVertices[u] = 1;
            s = t;
        } while (s != start && state.knifeVertices[u] == 0);
    }
    return true;
}

void AddKnifeEdgeCosts(const SimplifyState& state, int32_t u, const int32_t* candidates, uint32_t n,
                       double* costs) {
    if (state.knifeVertices == nullptr || state.knifeVertices[u] == 0) return;
    const TriMap& m = *state.triMap;
    const Vec3 at = m.positions[u];
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        // s ends at U and the next half-edge in the fan shares the edge from U
        // to the head of Next(s) with it.
        const int32_t t = NextInFan(m, s);
        if (IsKnifeEdge(state, s, t)) {
            const Vec3 a = NormalOf(state, FaceOf(m, s));
            {
                const Vec3 edge = HeadPosition(m, Next(m, s)) - at;
                const Vec3 across = Cross(a, edge);
                const double length = Dot(across, across);
                if (length > 0.0) {
                    const double weight = kKnifeEdgeWeight * Dot(edge, edge) / length;
                    for (uint32_t k = 0; k < n; ++k) {
                        const double d = Dot(HeadPosition(m, candidates[k]) - at, across);
                        costs[k] = costs[k] + weight * d * d;
                    }
                }
            }
        }
        s = t;
    } while (s != start);
}

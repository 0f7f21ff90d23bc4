// Seam channels: one walk round U's fan per seam candidate.
#include "progressive/seam_channels.h"

#include "progressive/cost_records.h"
#include "progressive/face_plane_cache.h"
#include "trimap/collapse_record.h"

namespace {

// The face's weight times its squared attribute error at p against the
// values of wedge.
double FaceError(SimplifyState& state, int32_t f, Vec3 p, int32_t wedge) {
    const Vec3 scaled = state.faceNormals != nullptr ? state.faceNormals[f] : ScaledFaceNormal(*state.triMap, f);
    const double* blocks = GradientBlocks(state, f);
    double error = 0.0;
    for (int32_t k = 0; k < state.channels.channelCount; ++k) {
        const double* g = blocks + 4 * k;
        const double e = g[0] * p.x + g[1] * p.y + g[2] * p.z + g[3] - ChannelValueAt(state.channels, k, wedge);
        error = error + e * e;
    }
    return Dot(scaled, scaled) * error;
}

// The collapse along h (U to V): from h's twin round U up to the next seam
// edge the faces take V's wedge in the twin's face, from there on V's wedge
// in h's face.
double SeamCandidateError(SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    const WedgeTable& wedges = *state.wedges;
    const int32_t g = Twin(m, h);
    const Vec3 p = HeadPosition(m, h);
    int32_t wedge = wedges.wedgeOf[Prev(m, g)];
    bool pastSeam = false;
    double error = 0.0;
    int32_t s = g;
    do {
        if (s != g && !pastSeam && IsSeamEdge(wedges, s)) {
            pastSeam = true;
            wedge = wedges.wedgeOf[h];
        }
        if (HasFace(m, s)) error = error + FaceError(state, FaceOf(m, s), p, wedge);
        s = NextInFan(m, s);
    } while (s != g);
    return error;
}

}  // namespace

void AddSeamChannelCosts(SimplifyState& state, const int32_t* candidates, uint32_t n, double* costs) {
    if (state.channels.channelCount == 0 || !state.options.exactAttributes) return;
    for (uint32_t i = 0; i < n; ++i)
        if (state.seamFlags.storage[candidates[i]] == 1) costs[i] = costs[i] + kSeamChannelShare * SeamCandidateError(state, candidates[i]);
}

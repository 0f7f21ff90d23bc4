#include "progressive/tip_distance.h"

#include <cmath>

#include "foundation/allocation.h"
#include "foundation/lanes.h"
#include "foundation/vec3.h"
#include "progressive/face_plane_cache.h"

namespace {

// U's fan by the walk round it.
TipFan ViewOf(const TriMap& m, int32_t u) {
    const Vec3 at = m.positions[u];
    TipFan view = EmptyTipFan();
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        if (HasFace(m, s)) {
            const Vec3 pa = m.positions[HeadOf(m, Prev(m, s))] - at;
            const Vec3 pb = m.positions[HeadOf(m, Next(m, s))] - at;
            AddFaceToTipFan(view, pa, pb);
        } else if (view.p < 0) {
            const int32_t p = HeadOf(m, Twin(m, s)), q = HeadOf(m, Next(m, s));
            AddBorderToTipFan(view, p, q, m.positions[p] - at, m.positions[q] - at);
        }
        s = NextInFan(m, s);
    } while (s != start);
    view.squaredLength = Dot(view.normal, view.normal);
    return view;
}

// ViewOf from the n half-edges leaving U in the evaluator's turn, which runs
// the other way round U from the fan walk: taken last to first, the k-th
// is the one after the fan walk's k-th slot in its face, so the faces come
// in the fan walk's order with the same corners, and the sum has the same
// bits without walking the fan again.
TipFan ViewOfCandidates(const TriMap& m, int32_t u, const int32_t* candidates, uint32_t n) {
    const Vec3 at = m.positions[u];
    TipFan view = EmptyTipFan();
    for (uint32_t k = n; k-- > 0;) {
        const int32_t c = candidates[k];
        if (HasFace(m, c)) {
            const Vec3 pa = m.positions[HeadOf(m, Next(m, c))] - at;
            const Vec3 pb = m.positions[HeadOf(m, c)] - at;
            AddFaceToTipFan(view, pa, pb);
        } else if (view.p < 0) {
            const int32_t p = HeadOf(m, Twin(m, Prev(m, c))), q = HeadOf(m, c);
            AddBorderToTipFan(view, p, q, m.positions[p] - at, m.positions[q] - at);
        }
    }
    view.squaredLength = Dot(view.normal, view.normal);
    return view;
}

// The squared distance from the origin to the line through a and b, or 0
// when a and b coincide.
double SquaredLineDistance(Vec3 a, Vec3 b) {
    const Vec3 e = b - a;
    const double length = Dot(e, e);
    if (!(length > 0.0)) return 0.0;
    const Vec3 c = Cross(a, e);
    return Dot(c, c) / length;
}

// The larger of a distance so far and d; a NaN d never wins.
double Larger(double most, double d) { return d > most ? d : most; }

// U's squared distance to the plane through V (at to) across the fan's
// normal, and on a border to the lines of the border edges V takes over.
double ViewSquaredDistance(const TipFan& view, int32_t v, Vec3 to) {
    double most = 0.0;
    if (view.squaredLength > 0.0) {
        const double height = Dot(to, view.normal);
        most = height * height / view.squaredLength;
    }
    if (view.p < 0) return most;
    if (view.p != v) most = Larger(most, SquaredLineDistance(view.toP, to));
    if (view.q != v) most = Larger(most, SquaredLineDistance(to, view.toQ));
    return most;
}

double LiveArea(const TriMap& m) {
    double area = 0.0;
    for (int32_t f = 0; f < m.faceCount; ++f) {
        if (!IsLiveFace(m, f)) continue;
        const Vec3 e = SlotCross(m, f);
        area = area + 0.5 * std::sqrt(Dot(e, e));
    }
    return area;
}

void TakeScale(SimplifyState& state) {
    const int32_t faces = state.triMap->liveFaceCount;
    state.tipFaces = faces;
    state.tipScale = faces > 0 ? state.options.tipWeight * (state.tipArea / faces) : 0.0;
}

}  // namespace

bool InitTipDistance(SimplifyState& state) {
    state.tipArea = 0.0;
    state.tipScale = 0.0;
    state.tipFaces = 0;
    state.tipEpoch = 0;
    FreeBlock(state.tipEpochs);
    state.tipEpochs = nullptr;
    if (!(state.options.tipWeight > 0)) return true;
    state.tipEpochs = AllocZeroedArray<uint8_t>(static_cast<size_t>(state.triMap->vertexCount));
    if (state.tipEpochs == nullptr) return false;
    state.tipArea = LiveArea(*state.triMap);
    TakeScale(state);
    return true;
}

void StepTipScale(SimplifyState& state) {
    if (state.tipEpochs == nullptr || state.tipFaces < 2) return;
    if (static_cast<int64_t>(state.triMap->liveFaceCount) * 2 > state.tipFaces) return;
    TakeScale(state);
    state.tipEpoch = static_cast<uint8_t>(state.tipEpoch + 1);
}

double TipSquaredDistance(const TriMap& m, int32_t u, int32_t v) {
    return ViewSquaredDistance(ViewOf(m, u), v, m.positions[v] - m.positions[u]);
}

void FinishTipFan(SimplifyState& state, int32_t u, TipFan& fan) {
    if (state.tipEpochs != nullptr) state.tipEpochs[u] = state.tipEpoch;
    fan.squaredLength = Dot(fan.normal, fan.normal);
}

void AddTipFanCosts(const SimplifyState& state, const TipFan& fan, const int32_t* candidates, const Vec3* offsets,
                    uint32_t n, double* costs) {
    const TriMap& m = *state.triMap;
    if (!IsPlainTipFan(fan)) {
        for (uint32_t k = 0; k < n; ++k) {
            // The head is read only on a border, which compares it with P and Q.
            const int32_t v = fan.p >= 0 ? HeadOf(m, candidates[k]) : -1;
            costs[k] = costs[k] + state.tipScale * ViewSquaredDistance(fan, v, offsets[k]);
        }
        return;
    }
    // Two candidates at a time.
    const DoublePair scale = PairSplat(state.tipScale);
    uint32_t k = 0;
    for (; k + 1 < n; k += 2) {
        const DoublePair cost = PairOf(costs[k], costs[k + 1]) + scale * PlainTipDistances(fan, offsets[k], offsets[k + 1]);
        costs[k] = PairLow(cost);
        costs[k + 1] = PairHigh(cost);
    }
    if (k < n) costs[k] = costs[k] + PairLow(scale * PlainTipDistances(fan, offsets[k], offsets[k]));
}

void AddTipDistanceCosts(SimplifyState& state, int32_t u, const int32_t* candidates, uint32_t n,
                         double* costs) {
    const TriMap& m = *state.triMap;
    if (state.tipEpochs != nullptr) state.tipEpochs[u] = state.tipEpoch;
    const TipFan view = ViewOfCandidates(m, u, candidates, n);
    const Vec3 at = m.positions[u];
    for (uint32_t k = 0; k < n; ++k) {
        const int32_t v = HeadOf(m, candidates[k]);
        costs[k] = costs[k] + state.tipScale * ViewSquaredDistance(view, v, m.positions[v] - at);
    }
}

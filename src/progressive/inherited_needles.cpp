// A needle limit that lets a collapse leave needles no sharper than those it
// removes or those a face already has.
#include "progressive/inherited_needles.h"

#include <cmath>

#include "progressive/edge_collapse.h"
#include "progressive/normalised.h"

namespace {

// The limit of the first rules: an angle whose sides' |cosine| passes it is a
// needle.
constexpr double kNeedleCosine = 0.999;

// |cosine| of the angle at `at` between the sides to a and b.
double CornerCosine(const Vec3& at, const Vec3& a, const Vec3& b) {
    return std::fabs(Dot(Normalised(a - at), Normalised(b - at)));
}

// The sharpest corner of the face of e, or 0 when e has none.
double SharpestCornerOfFace(const TriMap& m, int32_t e) {
    if (!HasFace(m, e)) return 0.0;
    return SharpestCorner(HeadPosition(m, e), HeadPosition(m, Next(m, e)), HeadPosition(m, Prev(m, e)));
}

// The larger of a limit so far and c; a NaN c never raises it.
double Raised(double limit, double c) { return c > limit ? c : limit; }

}  // namespace

double SharpestCorner(const Vec3& a, const Vec3& b, const Vec3& c) {
    const double ca = CornerCosine(a, b, c), cb = CornerCosine(b, c, a), cc = CornerCosine(c, a, b);
    if (!(ca == ca) || !(cb == cb) || !(cc == cc)) return ca + cb + cc;
    return std::fmax(ca, std::fmax(cb, cc));
}

bool KeepsNeedlesAsTheyWere(const TriMap& m, int32_t h) {
    const int32_t g = Twin(m, h);
    const Vec3& pu = HeadPosition(m, g);
    const Vec3& pv = HeadPosition(m, h);
    const int32_t hFace = FaceOf(m, h), gFace = FaceOf(m, g);
    // The limit the removed faces allow, taken when a kept face first needs it.
    double removed = -1.0;
    // The faces kept are those of U's fan but the two on the edge; each
    // (B, U, A) becomes (B, V, A).
    const int32_t last = Prev(m, h);
    for (int32_t s = NextInFan(m, g); s != last; s = NextInFan(m, s)) {
        const int32_t face = FaceOf(m, s);
        if (face < 0 || face == hFace || face == gFace) continue;
        const Vec3& pb = HeadPosition(m, Twin(m, s));
        const Vec3& pa = HeadPosition(m, Next(m, s));
        const double after = CornerCosine(pv, pa, pb);
        if (after <= kNeedleCosine) continue;
        if (removed < 0.0)
            removed = Raised(Raised(kNeedleCosine, SharpestCornerOfFace(m, h)), SharpestCornerOfFace(m, g));
        // A NaN angle passes neither comparison and refuses.
        if (after <= removed || after <= SharpestCorner(pb, pu, pa)) continue;
        return false;
    }
    return true;
}

namespace {

// The most ring elements whose directions KeepsNeedlesOnRing keeps on the
// stack; a larger fan is walked instead.
constexpr uint32_t kRingDirections = 64;

// Whether a kept face (B, U, A) whose angle at V has the |cosine| `after`
// (no needle) passes; `removed` is the limit the removed faces allow, taken
// the first time a face needs it.
bool KeepsNeedle(const TriMap& m, int32_t h, double after, const Vec3& pb, const Vec3& pu, const Vec3& pa,
                 double& removed) {
    if (after <= kNeedleCosine) return true;
    if (removed < 0.0)
        removed = Raised(Raised(kNeedleCosine, SharpestCornerOfFace(m, h)), SharpestCornerOfFace(m, Twin(m, h)));
    // A NaN angle passes neither comparison and refuses.
    return after <= removed || after <= SharpestCorner(pb, pu, pa);
}

// KeepsNeedlesAsTheyWere over U's gathered ring (PrepareChecks), g being its
// element ig: each kept face j has the corners (tail j + 1, U, tail j), and
// the direction from V to a tail serves the two faces beside it, so each is
// made once, two at a time; every lane makes CornerCosine's operations, so
// every angle has its bits.
bool KeepsNeedlesOnRing(const TriMap& m, const FanRing& ring, uint32_t ig, int32_t h) {
    const uint32_t n = ring.count;
    if (n < 3) return true;
    const Vec3& pu = m.positions[ring.vertex];
    const Vec3& pv = HeadPosition(m, h);
    const int32_t hFace = FaceOf(m, h), gFace = FaceOf(m, Twin(m, h));
    // directions[k]: from V to the tail of the ring element k steps after ig,
    // for k from 1 to n - 1 (the kept faces' corners).
    Vec3 directions[kRingDirections];
    const Vec3Pair v = PairOf(pv, pv);
    // The ring element k steps after ig, for k below n.
    auto element = [&](uint32_t k) { return ig + k < n ? ig + k : ig + k - n; };
    auto tail = [&](uint32_t k) -> const Vec3& { return ring.tails[element(k)]; };
    for (uint32_t k = 1; k < n; k += 2) {
        const Vec3Pair d = Normalised(PairOf(tail(k), tail(k + 1 < n ? k + 1 : k)) - v);
        StorePair(d, directions[k], directions[k + 1 < n ? k + 1 : k]);
    }
    double removed = -1.0;
    for (uint32_t k = 1; k + 1 < n; ++k) {
        const int32_t s = ring.halfEdges[element(k)];
        const int32_t face = FaceOf(m, s);
        if (face < 0 || face == hFace || face == gFace) continue;
        const double after = std::fabs(Dot(directions[k + 1], directions[k]));
        if (!KeepsNeedle(m, h, after, tail(k), pu, tail(k + 1), removed)) return false;
    }
    return true;
}

}  // namespace

bool CanCollapseKeepingNeedles(SimplifyState& state, int32_t h) {
    return CanCollapseWithNeedles(state, h) && KeepsNeedlesPrepared(state, h);
}

bool KeepsNeedlesPrepared(const SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    const int32_t g = Twin(m, h);
    const FanRing& ring = state.ring;
    uint32_t ig = 0;
    while (ring.vertex == HeadOf(m, g) && ig < ring.count && ring.halfEdges[ig] != g) ++ig;
    if (ring.vertex == HeadOf(m, g) && ig < ring.count && ring.count <= kRingDirections)
        return KeepsNeedlesOnRing(m, ring, ig, h);
    return KeepsNeedlesAsTheyWere(m, h);
}

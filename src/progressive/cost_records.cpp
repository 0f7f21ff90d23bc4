// Face and seam records, their errors, and the paired and channel layouts in
// which gathered records are summed.
#include "progressive/cost_records.h"

#include "foundation/matrix4.h"
#include "foundation/scalar_math.h"
#include "progressive/normalised.h"
#include "progressive/plane_cost_quad.h"

namespace {

void WritePlanePart(double* q, Vec3 n, double d) {
    q[0] = n.x * n.x;
    q[1] = n.x * n.y;
    q[2] = n.x * n.z;
    q[3] = n.y * n.y;
    q[4] = n.y * n.z;
    q[5] = n.z * n.z;
    q[6] = n.x * d;
    q[7] = n.y * d;
    q[8] = n.z * d;
    q[9] = d * d;
}

// A face's unit normal and twice its area, from its corners in slot order.
Vec3 FaceUnitNormal(const TriMap& m, int32_t s, double* length) {
    const Vec3 p0 = HeadPosition(m, s), p1 = HeadPosition(m, Next(m, s)), p2 = HeadPosition(m, Prev(m, s));
    const Vec3 normal = Cross(p1 - p0, p2 - p0);
    *length = SafeSqrt(Dot(normal, normal));
    return normal * (1.0 / *length); // Normalised, without a second square root
}

// PlaneError over a record whose cross terms are doubled: the same products
// in the same order, so the same bits.
double PlaneErrorOfDoubled(const double* c, double x, double y, double z, double xx, double yy, double zz) {
    return c[0] * xx + c[1] * x * y + c[2] * x * z + c[3] * yy + c[4] * y * z + c[5] * zz + c[6] * x + c[7] * y +
           c[8] * z + c[9];
}

// One gathered record's error at p (QuadricError's terms over a record whose
// cross terms are doubled), with the first channelsUsed channels.
double RecordError(const SimplifyState& state, const double* record, const Vec3& p, double xx, double yy, double zz,
                    int32_t channelsUsed, int32_t wedge) {
    double error = PlaneErrorOfDoubled(record, p.x, p.y, p.z, xx, yy, zz);
    for (int32_t k = 0; k < channelsUsed; ++k) {
        const double* g = record + 10 + 4 * k;
        double e = g[0] * p.x + g[1] * p.y + g[2] * p.z + g[3] - ChannelValueAt(state.channels, k, wedge);
        error = error + e * e;
    }
    return error;
}

} // namespace

void DoubleCrossTerms(double* q) {
    q[1] = 2.0 * q[1];
    q[2] = 2.0 * q[2];
    q[4] = 2.0 * q[4];
    q[6] = 2.0 * q[6];
    q[7] = 2.0 * q[7];
    q[8] = 2.0 * q[8];
}

double FacePlane(const TriMap& m, int32_t f, double* record) {
    const int32_t s = FaceSlot(m, f);
    double length;
    const Vec3 n = FaceUnitNormal(m, s, &length);
    WritePlanePart(record, n, -Dot(n, HeadPosition(m, s)));
    return length * 0.5;
}

void KeepFacePlane(const TriMap& m, int32_t f, double* kept) {
    const int32_t s = FaceSlot(m, f);
    double length;
    const Vec3 n = FaceUnitNormal(m, s, &length);
    kept[0] = n.x;
    kept[1] = n.y;
    kept[2] = n.z;
    kept[3] = -Dot(n, HeadPosition(m, s));
    kept[4] = length * 0.5;
}

double KeptFacePlane(const double* kept, double* record) {
    WritePlanePart(record, {kept[0], kept[1], kept[2]}, kept[3]);
    return kept[4];
}

double ScaledFaceGradients(SimplifyState& state, int32_t f) {
    const TriMap& m = *state.triMap;
    const int32_t* wedgeOf = state.wedges->wedgeOf;
    const int32_t s = FaceSlot(m, f);
    const Vec3 p0 = HeadPosition(m, s), p1 = HeadPosition(m, Next(m, s)), p2 = HeadPosition(m, Prev(m, s));
    double length;
    const Vec3 n = FaceUnitNormal(m, s, &length);
    // The adjugate of M solves g·Pi + g0 = si, g·n = 0 up to the factor
    // det(M) = -length; the negated product keeps that factor, so each
    // block is length times the interpolating coefficients.
    Matrix4 corners = {{p0.x, p0.y, p0.z, 1.0, p1.x, p1.y, p1.z, 1.0, p2.x, p2.y, p2.z, 1.0, n.x, n.y, n.z, 0.0}};
    Matrix4 a;
    Matrix4Invert(corners, a);
    const int32_t w0 = wedgeOf[s], w1 = wedgeOf[Next(m, s)], w2 = wedgeOf[Prev(m, s)];
    double* blocks = GradientBlocks(state, f);
    for (int32_t k = 0; k < state.channels.channelCount; ++k) {
        double s0 = ChannelValueAt(state.channels, k, w0);
        double s1 = ChannelValueAt(state.channels, k, w1);
        double s2 = ChannelValueAt(state.channels, k, w2);
        double* block = blocks + 4 * k;
        for (int r = 0; r < 4; ++r) block[r] = -(a(r, 0) * s0 + a(r, 1) * s1 + a(r, 2) * s2 + a(r, 3) * 0.0);
    }
    return length;
}

Vec3 SeamPlaneDirection(const TriMap& m, int32_t s, double* weight, double weightPerSquaredLength) {
    const int32_t face = HasFace(m, s) ? FaceOf(m, s) : FaceOf(m, Twin(m, s));
    Vec3 pu = HeadPosition(m, s);
    Vec3 po = HeadPosition(m, Twin(m, s));
    Vec3 e = HasFace(m, s) ? po - pu : pu - po;
    const int32_t t = FaceSlot(m, face);
    Vec3 p0 = HeadPosition(m, t), p1 = HeadPosition(m, Next(m, t)), p2 = HeadPosition(m, Prev(m, t));
    Vec3 normal = Cross(p1 - p0, p2 - p0);
    *weight = (e.x * e.x + e.y * e.y + e.z * e.z) * weightPerSquaredLength;
    return Cross(e, normal);
}

void SeamQuadric(const TriMap& m, int32_t s, double* record, double* weight, double weightPerSquaredLength) {
    Vec3 n = Normalised(SeamPlaneDirection(m, s, weight, weightPerSquaredLength));
    double d = -Dot(n, HeadPosition(m, s));
    WritePlanePart(record, n, d);
}

// The terms are taken as printed, each product left to right with a square
// as one factor (q0·(x·x), ((2·q1)·x)·y), and summed left to right; the order
// is fixed so that every build gives the same bits.
double PlaneError(const double* q, Vec3 p) {
    double x = p.x, y = p.y, z = p.z;
    return q[0] * (x * x) + 2.0 * q[1] * x * y + 2.0 * q[2] * x * z + q[3] * (y * y) + 2.0 * q[4] * y * z +
           q[5] * (z * z) + 2.0 * q[6] * x + 2.0 * q[7] * y + 2.0 * q[8] * z + q[9];
}

// The channel terms are added one by one onto the plane error, left to right.
double QuadricError(const double* record, Vec3 p, int32_t channelsUsed, const AttributeChannels& channels,
                    int32_t wedge) {
    double error = PlaneError(record, p);
    for (int32_t k = 0; k < channelsUsed; ++k) {
        const double* g = record + 10 + 4 * k;
        double r = g[0] * p.x + g[1] * p.y + g[2] * p.z + g[3] - ChannelValueAt(channels, k, wedge);
        error = error + r * r;
    }
    return error;
}

void FacePlanePair(const TriMap& m, int32_t fa, int32_t fb, double* a, double* b) {
    const int32_t sa = FaceSlot(m, fa), sb = FaceSlot(m, fb);
    const Vec3Pair p0 = PairOf(HeadPosition(m, sa), HeadPosition(m, sb));
    const Vec3Pair p1 = PairOf(HeadPosition(m, Next(m, sa)), HeadPosition(m, Next(m, sb)));
    const Vec3Pair p2 = PairOf(HeadPosition(m, Prev(m, sa)), HeadPosition(m, Prev(m, sb)));
    const Vec3Pair normal = Cross(p1 - p0, p2 - p0);
    const DoublePair length = SqrtOrZero(Dot(normal, normal));
    const DoublePair inverse = PairSplat(1.0) / length;
    const Vec3Pair n = {normal.x * inverse, normal.y * inverse, normal.z * inverse};
    const DoublePair d = -Dot(n, p0);
    const DoublePair two = PairSplat(2.0);
    const DoublePair terms[11] = {n.x * n.x,       two * (n.x * n.y), two * (n.x * n.z), n.y * n.y,
                                  two * (n.y * n.z), n.z * n.z,       two * (n.x * d),   two * (n.y * d),
                                  two * (n.z * d),   d * d,           length * PairSplat(0.5)};
    for (int k = 0; k < 11; ++k) {
        a[2 * k] = a[2 * k + 1] = PairLow(terms[k]);
        b[2 * k] = b[2 * k + 1] = PairHigh(terms[k]);
    }
}

// FacePlanePair's products and doublings over the kept unit normals and
// offsets, which are the values it computes before them.
void KeptPlanePair(const double* keptA, const double* keptB, double* a, double* b) {
    const Vec3Pair n = {PairOf(keptA[0], keptB[0]), PairOf(keptA[1], keptB[1]), PairOf(keptA[2], keptB[2])};
    const DoublePair d = PairOf(keptA[3], keptB[3]);
    const DoublePair two = PairSplat(2.0);
    const DoublePair terms[10] = {n.x * n.x,       two * (n.x * n.y), two * (n.x * n.z), n.y * n.y,
                                  two * (n.y * n.z), n.z * n.z,       two * (n.x * d),   two * (n.y * d),
                                  two * (n.z * d),   d * d};
    for (int k = 0; k < 10; ++k) {
        a[2 * k] = a[2 * k + 1] = PairLow(terms[k]);
        b[2 * k] = b[2 * k + 1] = PairHigh(terms[k]);
    }
    a[20] = a[21] = keptA[4];
    b[20] = b[21] = keptB[4];
}

// Each lane makes exactly the operations of PlaneErrorOfDoubled and of the
// sum onto the cost, in the same order (lanes.h), so each rounds as the
// scalar code does.
void PlaneCostPair(const double* pairs, uint32_t n, const Vec3& a, const Vec3& b, double* costs) {
    const DoublePair x = PairOf(a.x, b.x), y = PairOf(a.y, b.y), z = PairOf(a.z, b.z);
    const DoublePair xx = x * x, yy = y * y, zz = z * z;
    DoublePair cost = PairSplat(0.0);
    for (uint32_t i = 0; i < n; ++i) {
        const double* c = pairs + kPairedRecordDoubles * static_cast<size_t>(i);
        DoublePair e = PairLoad(c) * xx;
        e = e + PairLoad(c + 2) * x * y;
        e = e + PairLoad(c + 4) * x * z;
        e = e + PairLoad(c + 6) * yy;
        e = e + PairLoad(c + 8) * y * z;
        e = e + PairLoad(c + 10) * zz;
        e = e + PairLoad(c + 12) * x;
        e = e + PairLoad(c + 14) * y;
        e = e + PairLoad(c + 16) * z;
        e = e + PairLoad(c + 18);
        cost = PairLoad(c + 20) * e + cost;
    }
    costs[0] = PairLow(cost);
    costs[1] = PairHigh(cost);
}

double ChannelCost(const SimplifyState& state, const double* records, const double* weights, uint32_t front,
                   uint32_t back, uint32_t slots, uint32_t r, int32_t c) {
    const Vec3 p = HeadPosition(*state.triMap, c);
    const double xx = p.x * p.x, yy = p.y * p.y, zz = p.z * p.z;
    const int32_t channelsUsed = state.seamFlags.storage[c] == 1 ? 0 : state.channels.channelCount;
    const int32_t wedge = state.wedges->wedgeOf[c];
    double cost = 0.0;
    for (uint32_t i = 0; i < front; ++i)
        cost = weights[i] * RecordError(state, records + static_cast<size_t>(r) * i, p, xx, yy, zz, channelsUsed, wedge) +
               cost;
    for (uint32_t i = slots; i-- > back;)
        cost = weights[i] * RecordError(state, records + static_cast<size_t>(r) * i, p, xx, yy, zz, 0, wedge) + cost;
    return cost;
}

void GatheredCosts(const SimplifyState& state, const double* records, const double* weights, uint32_t front,
                   uint32_t back, uint32_t slots, uint32_t r, const int32_t* candidates, uint32_t n, double* costs) {
    if (state.channels.channelCount > 0) {
        for (uint32_t k = 0; k < n; ++k)
            costs[k] = ChannelCost(state, records, weights, front, back, slots, r, candidates[k]);
        return;
    }
    const TriMap& m = *state.triMap;
    // Four at a time while three or more are left (a fourth lane past the
    // last candidate fills the spare), then two.
    uint32_t k = 0;
    for (; k + 3 <= n; k += 4) {
        const Vec3& c = HeadPosition(m, candidates[k + 2]);
        PlaneCostQuad(records, front, HeadPosition(m, candidates[k]), HeadPosition(m, candidates[k + 1]), c,
                      k + 3 < n ? HeadPosition(m, candidates[k + 3]) : c, costs + k);
    }
    for (; k < n; k += 2) {
        const Vec3& a = HeadPosition(m, candidates[k]);
        PlaneCostPair(records, front, a, k + 1 < n ? HeadPosition(m, candidates[k + 1]) : a, costs + k);
    }
}

void WritePair(double* pair, const double* record, double weight) {
    for (int k = 0; k < 10; ++k) pair[2 * k] = pair[2 * k + 1] = record[k];
    pair[20] = pair[21] = weight;
}


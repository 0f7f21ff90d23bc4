// Four candidates over one pass of the paired records.
#include "progressive/plane_cost_quad.h"

#include "foundation/lanes.h"
#include "progressive/cost_records.h"

namespace {

// A lane pair's coordinates and their squares.
struct PairPoint {
    DoublePair x, y, z, xx, yy, zz;
};

// The squares are made once per point pair and reused for every record.
PairPoint PointPair(const Vec3& a, const Vec3& b) {
    const DoublePair x = PairOf(a.x, b.x), y = PairOf(a.y, b.y), z = PairOf(a.z, b.z);
    return {x, y, z, x * x, y * y, z * z};
}

// PlaneCostPair's error of one record at p, over the record's loaded terms.
DoublePair RecordErrorPair(const DoublePair* t, const PairPoint& p) {
    // The order of the additions and the left-to-right products are part of the result: regrouping
    // them could change the last bits and break the match with PlaneCostPair.
    DoublePair e = t[0] * p.xx;
    e = e + t[1] * p.x * p.y;
    e = e + t[2] * p.x * p.z;
    e = e + t[3] * p.yy;
    e = e + t[4] * p.y * p.z;
    e = e + t[5] * p.zz;
    e = e + t[6] * p.x;
    e = e + t[7] * p.y;
    e = e + t[8] * p.z;
    return e + t[9];
}

}  // namespace

void PlaneCostQuad(const double* pairs, uint32_t n, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
                   double* costs) {
    const PairPoint ab = PointPair(a, b), cd = PointPair(c, d);
    // With no records all four costs stay zero.
    DoublePair costAB = PairSplat(0.0), costCD = PairSplat(0.0);
    for (uint32_t i = 0; i < n; ++i) {
        // A record holds ten terms of two doubles each, at offsets 0 to 19, then the two weights
        // at 20 and 21. The low double of each serves a and c, the high one b and d.
        const double* record = pairs + kPairedRecordDoubles * static_cast<size_t>(i);
        DoublePair t[10];
        for (int k = 0; k < 10; ++k) t[k] = PairLoad(record + 2 * k);
        const DoublePair weight = PairLoad(record + 20);
        costAB = weight * RecordErrorPair(t, ab) + costAB;
        costCD = weight * RecordErrorPair(t, cd) + costCD;
    }
    costs[0] = PairLow(costAB);
    costs[1] = PairHigh(costAB);
    costs[2] = PairLow(costCD);
    costs[3] = PairHigh(costCD);
}

// Channel sums: made once per cost of U from its records, then one error
// per candidate and channel.
#include "progressive/channel_sums.h"

#include "progressive/cost_records.h"

namespace {

// Expands one record's squared error into running sums, so the record itself is not needed again.
// Here g[0..2] is the gradient, g[3] the offset, and h the record's value at U less the reference.
// With g = (2, 0, 0, 5), U = (1, 0, 0), reference 6 and w = 3, h is 1, and a[0] grows by 12,
// slope[0] and g[0] by 6, h and hh by 3.
void AddBlock(ChannelSum& c, const double* g, Vec3 u, double w) {
    const double h = g[0] * u.x + g[1] * u.y + g[2] * u.z + g[3] - c.reference;
    const double wx = w * g[0], wy = w * g[1], wz = w * g[2];
    c.a[0] = c.a[0] + wx * g[0];
    c.a[1] = c.a[1] + 2.0 * (wx * g[1]);
    c.a[2] = c.a[2] + 2.0 * (wx * g[2]);
    c.a[3] = c.a[3] + wy * g[1];
    c.a[4] = c.a[4] + 2.0 * (wy * g[2]);
    c.a[5] = c.a[5] + wz * g[2];
    c.slope[0] = c.slope[0] + wx * h;
    c.slope[1] = c.slope[1] + wy * h;
    c.slope[2] = c.slope[2] + wz * h;
    c.g[0] = c.g[0] + wx;
    c.g[1] = c.g[1] + wy;
    c.g[2] = c.g[2] + wz;
    c.h = c.h + w * h;
    c.hh = c.hh + w * (h * h);
}

} // namespace

void StartChannelSums(ChannelSums& sums, const SimplifyState& state, int32_t u) {
    sums.count = state.channels.channelCount;
    // Position and weight stay unset here, so the other functions test count before reading them.
    if (sums.count == 0) return;
    const TriMap& m = *state.triMap;
    sums.u = m.positions[u];
    sums.weight = 0.0;
    // The reference cancels out of h - t, so where U has several wedges the one at its slot serves
    // for all records.
    const int32_t wedge = state.wedges->wedgeOf[m.vertexSlots[u]];
    for (int32_t k = 0; k < sums.count; ++k) {
        sums.sum[k] = ChannelSum{};
        sums.sum[k].reference = ChannelValueAt(state.channels, k, wedge);
    }
}

void AddFaceToChannelSums(ChannelSums& sums, SimplifyState& state, int32_t f, double weight) {
    if (sums.count == 0) return;
    const double* blocks = GradientBlocks(state, f);
    // Σw is shared by the channels, so it grows once per record, outside AddBlock.
    sums.weight = sums.weight + weight;
    for (int32_t k = 0; k < sums.count; ++k) AddBlock(sums.sum[k], blocks + 4 * k, sums.u, weight);
}

void AddZeroBlocksToChannelSums(ChannelSums& sums, double weight) {
    if (sums.count == 0) return;
    // A zero block gives h = -r, so h - t is -s whatever the reference.
    static const double kZero[4] = {0.0, 0.0, 0.0, 0.0};
    sums.weight = sums.weight + weight;
    for (int32_t k = 0; k < sums.count; ++k) AddBlock(sums.sum[k], kZero, sums.u, weight);
}

void AddChannelCosts(const ChannelSums& sums, const SimplifyState& state, const int32_t* candidates, uint32_t n,
                     double* costs) {
    if (sums.count == 0) return;
    const TriMap& m = *state.triMap;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t c = candidates[i];
        if (state.seamFlags.storage[c] == 1) continue;
        const Vec3 p = HeadPosition(m, c);
        const double x = p.x - sums.u.x, y = p.y - sums.u.y, z = p.z - sums.u.z;
        const int32_t wedge = state.wedges->wedgeOf[c];
        double error = 0.0;
        for (int32_t k = 0; k < sums.count; ++k) {
            const ChannelSum& s = sums.sum[k];
            const double t = ChannelValueAt(state.channels, k, wedge) - s.reference;
            const double quadratic = s.a[0] * (x * x) + s.a[1] * (x * y) + s.a[2] * (x * z) + s.a[3] * (y * y) +
                                     s.a[4] * (y * z) + s.a[5] * (z * z);
            const double slope = (s.slope[0] - t * s.g[0]) * x + (s.slope[1] - t * s.g[1]) * y +
                                 (s.slope[2] - t * s.g[2]) * z;
            // Σw·(h - t)², factored. Continuing AddBlock's example, a candidate at d = (1, 0, 0)
            // with value 8 has t = 2: 12 + 2·(-6) + 3 = 3, which is 3·(2 + 1 - 2)².
            const double constant = s.hh - t * (2.0 * s.h - t * sums.weight);
            const double e = quadratic + 2.0 * slope + constant;
            // Clamped per channel, so one channel's rounding cannot lower another's error.
            error = error + (e < 0.0 ? 0.0 : e); // NaN stays NaN
        }
        costs[i] = costs[i] + error;
    }
}

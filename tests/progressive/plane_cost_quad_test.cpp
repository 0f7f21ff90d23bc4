// Four candidates summed in one pass of the paired records give each the
// bits of the pairwise sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "progressive/cost_records.h"
#include "progressive/plane_cost_quad.h"

namespace {

// n paired records of planes through points of the given spread, their
// unit normals drawn at random, weighted by areas of widely varying size.
std::vector<double> RandomRecords(std::mt19937_64& random, uint32_t n, double spread) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0), exponent(-8.0, 8.0);
    std::vector<double> pairs(kPairedRecordDoubles * size_t{n} + kPairedRecordDoubles);
    for (uint32_t i = 0; i < n; i += 2) {
        double kept[2][kKeptPlaneDoubles];
        for (auto& plane : kept) {
            const double x = unit(random), y = unit(random), z = unit(random);
            const double length = std::sqrt(x * x + y * y + z * z);
            plane[0] = x / length;
            plane[1] = y / length;
            plane[2] = z / length;
            plane[3] = spread * unit(random);
            plane[4] = std::exp2(exponent(random));
        }
        KeptPlanePair(kept[0], kept[1], &pairs[kPairedRecordDoubles * i], &pairs[kPairedRecordDoubles * (i + 1)]);
    }
    return pairs;
}

Vec3 RandomPoint(std::mt19937_64& random, double spread) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    return {spread * unit(random), spread * unit(random), spread * unit(random)};
}

// Bit for bit, but any NaN for a NaN: which NaN an operation on two of them
// returns follows the operand order the compiler picks, and a NaN cost is
// never taken whatever its bits.
void ExpectSameBits(const double (&quad)[4], const double (&pairs)[4]) {
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        if (std::isnan(pairs[k])) {
            EXPECT_TRUE(std::isnan(quad[k]));
            continue;
        }
        EXPECT_EQ(std::memcmp(&quad[k], &pairs[k], sizeof(double)), 0) << quad[k] << " against " << pairs[k];
    }
}

TEST(PlaneCostQuad, GivesEachCandidateThePairwiseBits) {
    // Sizes from a unit cube to points far off the origin, where the
    // expanded error loses most to rounding and any reordering shows.
    const double spreads[] = {1.0, 1e-4, 3e3, 1e7};
    std::mt19937_64 random(7);
    for (const double spread : spreads)
        for (uint32_t n = 0; n <= 13; ++n) {
            SCOPED_TRACE(testing::Message() << "spread " << spread << ", " << n << " records");
            const std::vector<double> records = RandomRecords(random, n, spread);
            for (int trial = 0; trial < 8; ++trial) {
                Vec3 p[4];
                for (Vec3& q : p) q = RandomPoint(random, spread);
                double quad[4], pairs[4];
                PlaneCostQuad(records.data(), n, p[0], p[1], p[2], p[3], quad);
                PlaneCostPair(records.data(), n, p[0], p[1], pairs);
                PlaneCostPair(records.data(), n, p[2], p[3], pairs + 2);
                ExpectSameBits(quad, pairs);
            }
        }
}

TEST(PlaneCostQuad, NonFiniteRecordsStayInTheirLanes) {
    // A face without area has a NaN plane; an infinite coordinate makes an
    // infinite or NaN error. Each must reach only its own candidate's cost,
    // as in the pairwise sum.
    std::mt19937_64 random(11);
    std::vector<double> records = RandomRecords(random, 5, 1.0);
    for (int k = 0; k < 22; ++k) records[kPairedRecordDoubles * 2 + k] = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Vec3 p[4] = {{0.1, 0.2, 0.3}, {inf, 0.0, 0.0}, {-0.4, 0.5, 0.25}, {0.0, 0.0, -inf}};
    double quad[4], pairs[4];
    PlaneCostQuad(records.data(), 2, p[0], p[1], p[2], p[3], quad);
    PlaneCostPair(records.data(), 2, p[0], p[1], pairs);
    PlaneCostPair(records.data(), 2, p[2], p[3], pairs + 2);
    EXPECT_TRUE(std::isfinite(quad[0]) && std::isfinite(quad[2]));
    ExpectSameBits(quad, pairs);
    PlaneCostQuad(records.data(), 5, p[0], p[1], p[2], p[3], quad);
    PlaneCostPair(records.data(), 5, p[0], p[1], pairs);
    PlaneCostPair(records.data(), 5, p[2], p[3], pairs + 2);
    for (const double cost : quad) EXPECT_TRUE(std::isnan(cost));
    ExpectSameBits(quad, pairs);
}

}  // namespace

// The attribute part of U's fan records summed about U. Each record adds,
// per channel, w·(g·p + o - s)² at a candidate p with value s: a linear
// function of position (gradient g, offset o) against the candidate's value.
// With d = p - U, h = g·U + o - r and t = s - r (r U's own value, so that h
// and t stay small) it is w·(g·d + h - t)², whose sum over the fan is
// dᵀ(Σw·ggᵀ)d + 2·d·(Σw·h·g) - 2t·d·(Σw·g) + Σw·h² - 2t·Σw·h + t²·Σw:
// a fixed set of sums per channel, so a candidate costs O(channels) however
// many faces U has.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "progressive/simplify_state.h"

struct ChannelSum {
    double a[6];      // Σw·g·gᵀ: xx, 2xy, 2xz, yy, 2yz, zz (cross terms doubled)
    double slope[3];  // Σw·h·g
    double g[3];      // Σw·g
    double h;         // Σw·h
    double hh;        // Σw·h²
    double reference; // r: U's own value in this channel
};

struct ChannelSums {
    int32_t count;     // channels in use; 0 adds nothing and costs nothing
    Vec3 u;            // U's position
    double weight;     // Σw
    ChannelSum sum[8]; // only the first count are set
};

// Empty sums about U, one per channel of the state (none without channels).
void StartChannelSums(ChannelSums& sums, const SimplifyState& state, int32_t u);
// Adds a record of weight w with the attribute blocks of face f.
void AddFaceToChannelSums(ChannelSums& sums, SimplifyState& state, int32_t f, double weight);
// Adds a record of weight w whose blocks are all zero (a seam record that
// keeps its attribute terms): w·s² per channel.
void AddZeroBlocksToChannelSums(ChannelSums& sums, double weight);
// Adds each candidate's channel error to costs[k]; a candidate on a seam
// adds none. A channel's sum is never below 0, so rounding below it is 0.
void AddChannelCosts(const ChannelSums& sums, const SimplifyState& state, const int32_t* candidates, uint32_t n,
                     double* costs);

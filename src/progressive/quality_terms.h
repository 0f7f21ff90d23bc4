// The quality mode's cost terms (Brevane_CreateProgressiveMeshWithOptions),
// each switched by its option: exact attribute blocks, soft seams, and the
// quadric memory (quadric_memory.h).
#pragma once

#include "progressive/collapse_cost.h"

// With soft seams, seam records weigh kSoftSeamWeight per squared unit of
// edge length, and kSoftBoundaryWeight on a boundary edge (uv and tag
// borders keep kSoftSeamWeight).
constexpr double kSoftSeamWeight = 10.0;
constexpr double kSoftBoundaryWeight = 1.0;
// With a quadric memory, the share of U's memory error at U's own position
// that a collapse of U is not charged again.
constexpr double kMemoryHeldShare = 0.5;

// The records gathered round U as the faithful terms gather them, and:
// with soft seams the face of each seam half-edge as well; with exact
// attributes face blocks of the interpolating coefficients themselves
// (the faithful ones divided by the doubled area) and seam records without
// attribute terms; with a memory, U's memory weighted by memoryWeight, less
// kMemoryHeldShare of its error at U itself (so a cost may be below 0) and
// without attribute terms. The planes and attribute blocks are summed
// about U first, so each candidate costs O(channels) (and rounds otherwise).
extern const CostTerms kQualityTerms;
// The same records gathered one per face and summed per candidate (the
// channel terms included), with their own rounding: what the summed
// channel terms (channel_sums.h) are held to.
extern const CostTerms kGatheredQualityTerms;

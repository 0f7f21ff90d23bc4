// The faithful cost of collapsing U into V, the one of
// Brevane_CreateProgressiveMesh: the error at V of the records gathered
// round U, one per half-edge ending at U (its face's plane weighted by area
// and extended by attribute terms, or on a seam edge a constraint plane of
// weight kSeamWeight per squared unit of length), summed in fan order. It
// reads no option: its results are frozen by the digests.
#pragma once

#include "progressive/collapse_cost.h"

extern const CostTerms kFaithfulTerms;

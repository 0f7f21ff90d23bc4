// The records every cost is made of, shared by the faithful and the quality
// terms: a face's plane and attribute blocks, a seam's constraint plane,
// their errors as written, and the layout in which the faithful terms sum
// them two candidates at a time.
#pragma once

#include "progressive/simplify_state.h"

// Seam records weigh this much per squared unit of edge length.
constexpr double kSeamWeight = 10000.0;

// The plane part of face f's record from its corners in slot order; returns
// the face's area. Nothing moves a vertex and a face changes corners only in
// a collapse, so the cost computes it where it needs it instead of keeping it.
double FacePlane(const TriMap& m, int32_t f, double* record);
// What a face's plane is made of, kept per face (state.facePlanes) by the
// terms that read it often: the unit normal, the offset d and the area, as
// FacePlane computes them, so that a record made from them has its bits.
constexpr int32_t kKeptPlaneDoubles = 5;
void KeepFacePlane(const TriMap& m, int32_t f, double* kept);
// Face f's kept plane in state.facePlanes.
inline const double* KeptPlane(const SimplifyState& state, int32_t f) {
    return state.facePlanes.storage + static_cast<size_t>(f) * kKeptPlaneDoubles;
}
// FacePlane's record and area from a kept plane.
double KeptFacePlane(const double* kept, double* record);
// The attribute blocks of face f's record (one of four per channel), into
// state.faceGradients; only for meshes with channels. Each block is twice the
// face's area times the interpolating coefficients; returns twice the area.
double ScaledFaceGradients(SimplifyState& state, int32_t f);
// Face f's attribute blocks in state.faceGradients.
inline double* GradientBlocks(SimplifyState& state, int32_t f) {
    return state.faceGradients.storage + static_cast<size_t>(f) * static_cast<size_t>(state.faceGradients.recordDoubles);
}
// The direction (not of unit length) of the normal of the constraint plane
// through the seam edge of s (a half-edge ending at U), perpendicular to the
// face beside it, and the plane's weight: the squared edge length times
// weightPerSquaredLength.
Vec3 SeamPlaneDirection(const TriMap& m, int32_t s, double* weight, double weightPerSquaredLength);
// The constraint plane through the seam edge of s (a half-edge ending at U),
// perpendicular to the face beside it, and its weight: the squared edge
// length times weightPerSquaredLength. Writes the plane part of record only.
void SeamQuadric(const TriMap& m, int32_t s, double* record, double* weight,
                 double weightPerSquaredLength = kSeamWeight);
// The plane part's error at p: (a·x + b·y + c·z + d)² in expanded form.
double PlaneError(const double* record, Vec3 p);
// PlaneError plus the squared errors of the first channelsUsed attribute
// channels against the values of the given wedge. These two are the error as
// written; the gathered records below evaluate the same operations in their
// own layout (cross terms doubled beforehand, two candidates at a time), and
// the tests hold them to it bit for bit.
double QuadricError(const double* record, Vec3 p, int32_t channelsUsed, const AttributeChannels& channels,
                    int32_t wedge);

// Gathered records. Without channels a record is 22 doubles: its ten plane
// terms with the cross terms doubled and then its weight, each written twice
// (lane by lane) so that two candidates read them with one load. With
// channels a record is r = 10 + 4 channels doubles (the plane terms with the
// cross terms doubled, then the attribute blocks), its weight kept apart.
constexpr uint32_t kPairedRecordDoubles = 22;

// The plane terms as the error multiplies them: the cross terms doubled,
// which is exact, so that each candidate's error costs no doubling.
void DoubleCrossTerms(double* record);
// A record of ten terms (cross terms doubled) and its weight, paired.
void WritePair(double* pair, const double* record, double weight);
// Paired records for faces fa and fb, computed one per lane: each lane makes
// FacePlane's and DoubleCrossTerms' operations in their order.
void FacePlanePair(const TriMap& m, int32_t fa, int32_t fb, double* a, double* b);
// The same paired records from two kept planes.
void KeptPlanePair(const double* keptA, const double* keptB, double* a, double* b);
// The costs at a and b of n paired records, one candidate per lane: each
// record's error, then weight times error plus the cost so far, in record
// order.
void PlaneCostPair(const double* pairs, uint32_t n, const Vec3& a, const Vec3& b, double* costs);
// The same cost for the candidate c over records of r doubles with channels:
// records [0, front) add the channel terms, records [back, slots) do not
// (gathered from the end, so summed from the end). A seam candidate uses no
// channel at all.
double ChannelCost(const SimplifyState& state, const double* records, const double* weights, uint32_t front,
                   uint32_t back, uint32_t slots, uint32_t r, int32_t c);
// The cost of each of the n candidates into costs: with channels ChannelCost
// over records of r doubles, else PlaneCostQuad and PlaneCostPair over
// `front` paired records, four or two candidates at a time (costs has room
// for one spare).
void GatheredCosts(const SimplifyState& state, const double* records, const double* weights, uint32_t front,
                   uint32_t back, uint32_t slots, uint32_t r, const int32_t* candidates, uint32_t n, double* costs);

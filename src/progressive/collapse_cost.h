// What collapsing a vertex U into a neighbour V costs: the error at V's
// position of the planes gathered around U (face planes weighted by area and
// extended by attribute terms, or heavily weighted constraint planes along
// seam edges), and which neighbour is the cheapest admissible one.
#pragma once

#include "progressive/simplify_state.h"

// The cost that marks a vertex without an admissible collapse.
constexpr double kNoCollapseCost = 1e32;
// Seam records weigh this much per squared unit of edge length; with the
// quality mode's soft seams, kSoftSeamWeight, and kSoftBoundaryWeight on a
// boundary edge (uv and tag borders keep kSoftSeamWeight).
constexpr double kSeamWeight = 10000.0;
constexpr double kSoftSeamWeight = 10.0;
constexpr double kSoftBoundaryWeight = 1.0;
// With a quadric memory, the share of U's memory error at U's own position
// that a collapse of U is not charged again (VertexCost).
constexpr double kMemoryHeldShare = 0.5;

// The plane part of face f's record from its corners in slot order; returns
// the face's area. Nothing moves a vertex and a face changes corners only in
// a collapse, so the cost computes it where it needs it instead of keeping it.
double FacePlane(const TriMap& m, int32_t f, double* record);
// The attribute blocks of face f's record (one of four per channel), into
// faceGradients; only for meshes with channels. They are twice the face's
// area times the interpolating coefficients, or with exactAttributes the
// coefficients themselves.
void FaceGradients(SimplifyState& state, int32_t f);
// The attribute blocks of every live face, when there are channels.
void InitFaceGradients(SimplifyState& state);
// The constraint plane through the seam edge of s (a half-edge ending at U),
// perpendicular to the face beside it, and its weight: the squared edge
// length times weightPerSquaredLength. Writes the plane part of record only.
void SeamQuadric(const TriMap& m, int32_t s, double* record, double* weight,
                 double weightPerSquaredLength = kSeamWeight);
// The plane part's error at p: (a·x + b·y + c·z + d)² in expanded form.
double PlaneError(const double* record, Vec3 p);
// PlaneError plus the squared errors of the first channelsUsed attribute
// channels against the values of the given wedge. These two are the error as
// written; VertexCost evaluates the same operations in its own layout (cross
// terms doubled beforehand, two candidates at a time), and the tests hold it
// to them bit for bit.
double QuadricError(const double* record, Vec3 p, int32_t channelsUsed, const AttributeChannels& channels,
                    int32_t wedge);
// Sets bestCollapse of U to its cheapest admissible collapse and returns its
// cost; kNoCollapseCost and -1 when there is none, and also, with
// state.outOfMemory set, when its working memory cannot grow. The quality
// mode's terms (state.options) add records: with soft seams the face of each
// seam half-edge, with a memory U's memory weighted by memoryWeight, less
// kMemoryHeldShare of its error at U itself (so such a cost may be below 0);
// U's memory and, with exact attributes, the seam records add no attribute
// terms.
double VertexCost(SimplifyState& state, int32_t u);

// Carrying per-face labels from a coarse level back to full detail.
#pragma once

#include <cstdint>

#include "foundation/vec3.h"
#include "progressive/progressive_mesh.h"
#include "trimap/trimap.h"

// Unit normal of a live face; not finite for a face of zero area.
Vec3 FaceNormal(const TriMap& m, int32_t face);
// The label for a face an undo has just restored (its slot holds the
// collapsed half-edge or its twin): the label across one of its two other
// edges, the one whose face is oriented more like it when they disagree.
int32_t PickLabel(const TriMap& m, const int32_t* labels, int32_t face);
// Undoes every applied collapse, giving each face restored on the way its
// PickLabel label; labels has one entry per full-detail face, those of the
// current level filled in (Brevane_LiftSegmentationFromLod).
void LiftSegmentationFromLod(ProgressiveMesh& pm, int32_t* labels);

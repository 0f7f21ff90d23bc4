// The error of a level of detail: a one-sided sampled distance from the
// level's surface to the full-detail surface, in percent of the diagonal of
// the full-detail bounding box. Points are sampled on the level's triangles
// (each centroid, plus a fixed budget spread by area along a low-discrepancy
// sequence, so the result is deterministic), and each point's nearest
// distance to the full-detail triangles is found through a bounding-volume
// hierarchy (tools/surface_distance).
#pragma once

#include <cstdint>
#include <vector>

#include "surface_distance.h"

// The largest sampled distance from the triangles `indices` (over the same
// vertex positions) to the tree's surface, in percent of its diagonal;
// 0 for an empty level or a zero diagonal.
double LevelErrorPercent(const SurfaceTree& full, const std::vector<uint32_t>& indices);

// The error of a level of detail, two-sided: the largest sampled distance
// from the level's surface to the full-detail surface and the largest from
// full detail to the level (which sees area the level lost), in percent of
// the diagonal of the full-detail bounding box. Points are sampled on a
// surface (a fixed budget spread by area along a low-discrepancy sequence,
// so the result is deterministic, plus each centroid on the level and each
// vertex on full detail, where a thin spike that a level cut off ends), and each
// point's nearest distance to the other surface is found through a
// bounding-volume hierarchy (tools/surface_distance). The points are shared
// out among threads; the result is the same for any number of them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "surface_distance.h"

// The full-detail side, built once for every level: its tree and its points.
struct FullDetailSurface {
    SurfaceTree tree;
    std::vector<double> points; // x, y, z per point
};
// The arrays must outlive the result, as for BuildSurfaceTree. With threads
// other than 1 (0: the cores) the points are made beside the tree, which is
// built on that many threads; the result is the same.
FullDetailSurface BuildFullDetailSurface(const float* positions, uint32_t vertexCount, const uint32_t* indices,
                                         uint32_t triangleCount, unsigned threads = 1);

struct LevelError {
    double toFull = 0;   // level -> full detail, %
    double fromFull = 0; // full detail -> level, %
    double Larger() const { return toFull > fromFull ? toFull : fromFull; }
};

// Reports the share of the measuring done (0 to 1) from the calling thread;
// false stops it (the result is then meaningless).
using MeasureProgress = std::function<bool(double)>;

// The error of each level, given as its triangles over the full-detail
// positions; 0 both ways for an empty level or a zero diagonal. threads 0:
// the cores. The levels' own trees and points are built in parallel, one
// level a thread, then every level's points are shared out.
std::vector<LevelError> MeasureLevelErrors(const FullDetailSurface& full,
                                           const std::vector<const std::vector<uint32_t>*>& levels, unsigned threads,
                                           const MeasureProgress& progress = nullptr);
// One level alone.
LevelError MeasureLevelError(const FullDetailSurface& full, const std::vector<uint32_t>& indices, unsigned threads,
                             const MeasureProgress& progress = nullptr);

#include "level_error.h"

#include <algorithm>

namespace {

// Points spread by area over a level, besides its centroids.
const uint32_t kSpreadSamples = 16384;

} // namespace

double LevelErrorPercent(const SurfaceTree& full, const std::vector<uint32_t>& indices) {
    const size_t triangles = indices.size() / 3;
    if (triangles == 0 || !(full.diagonal > 0)) return 0;
    double worst = 0;
    for (const SurfaceSample& s : SampleSurface(full.positions, indices.data(), triangles, kSpreadSamples))
        worst = std::max(worst, NearestSurfaceDistance(full, s.point));
    return 100.0 * worst / full.diagonal;
}

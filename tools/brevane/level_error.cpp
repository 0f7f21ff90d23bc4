#include "level_error.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Points spread by area over a surface, besides its centroids.
const uint32_t kSpreadSamples = 16384;
// Points per piece of work a thread takes.
const size_t kChunk = 4096;

std::vector<double> SamplePoints(const float* positions, const uint32_t* indices, size_t triangles) {
    std::vector<double> points;
    const std::vector<SurfaceSample> samples = SampleSurface(positions, indices, triangles, kSpreadSamples);
    points.reserve(3 * samples.size());
    for (const SurfaceSample& s : samples) points.insert(points.end(), s.point, s.point + 3);
    return points;
}

// The largest distance from the points to the tree's surface. Each thread
// keeps its own largest as the bound of its searches; a point is measured
// exactly whenever it is farther than that, so the maximum is exact and the
// same whatever the threads and the order they take the pieces in.
double LargestDistance(const SurfaceTree& tree, const std::vector<double>& points, unsigned threads,
                       const std::function<bool(size_t)>& report) {
    const size_t count = points.size() / 3, chunks = (count + kChunk - 1) / kChunk;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::vector<double> largest(threads, 0.0);
    auto work = [&](unsigned t) {
        for (size_t c; !stop && (c = next++) < chunks;) {
            for (size_t i = c * kChunk; i < std::min(count, (c + 1) * kChunk); ++i)
                largest[t] = std::max(largest[t], NearestSurfaceDistanceAbove(tree, &points[3 * i], largest[t]));
            if (t == 0 && !report(std::min(next.load(), chunks))) stop = true;
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min<size_t>(threads, chunks); ++t) pool.emplace_back(work, t);
    work(0);
    for (std::thread& t : pool) t.join();
    return *std::max_element(largest.begin(), largest.end());
}

} // namespace

FullDetailSurface BuildFullDetailSurface(const float* positions, uint32_t vertexCount, const uint32_t* indices,
                                         uint32_t triangleCount) {
    FullDetailSurface full;
    full.tree = BuildSurfaceTree(positions, indices, triangleCount);
    full.points = SamplePoints(positions, indices, triangleCount);
    full.points.insert(full.points.end(), positions, positions + 3 * size_t(vertexCount));
    return full;
}

LevelError MeasureLevelError(const FullDetailSurface& full, const std::vector<uint32_t>& indices, unsigned threads,
                             const MeasureProgress& progress) {
    LevelError error;
    const size_t triangles = indices.size() / 3;
    const double diagonal = full.tree.diagonal;
    if (triangles == 0 || !(diagonal > 0)) return error;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const float* positions = full.tree.positions;
    const std::vector<double> points = SamplePoints(positions, indices.data(), triangles);
    const SurfaceTree level = BuildSurfaceTree(positions, indices.data(), uint32_t(triangles));
    // The share of the work by points: the level's, then full detail's.
    const double total = double(points.size() + full.points.size()) / 3;
    auto report = [&](size_t before) {
        return [&, before](size_t chunks) {
            return !progress || progress(std::min(1.0, double(before + chunks * kChunk) / total));
        };
    };
    error.toFull = 100 * LargestDistance(full.tree, points, threads, report(0)) / diagonal;
    error.fromFull = 100 * LargestDistance(level, full.points, threads, report(points.size() / 3)) / diagonal;
    return error;
}

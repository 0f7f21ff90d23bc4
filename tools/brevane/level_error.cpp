#include "level_error.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

namespace {

// Points spread by area over a surface, besides its centroids.
const uint32_t kSpreadSamples = 16384;
// Points per piece of work a thread takes.
const size_t kChunk = 4096;

// The points of SampleSurface, with or without the centroids.
std::vector<double> SamplePoints(const float* positions, const uint32_t* indices, size_t triangles, bool centroids) {
    std::vector<double> points;
    const std::vector<SurfaceSample> samples = SampleSurface(positions, indices, triangles, kSpreadSamples);
    points.reserve(3 * samples.size());
    for (const SurfaceSample& s : samples)
        if (centroids || !s.centroid) points.insert(points.end(), s.point, s.point + 3);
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
            uint32_t hint = UINT32_MAX;
            for (size_t i = c * kChunk; i < std::min(count, (c + 1) * kChunk); ++i)
                largest[t] = std::max(largest[t], NearestSurfaceDistanceAbove(tree, &points[3 * i], largest[t], hint));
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
                                         uint32_t triangleCount, unsigned threads) {
    FullDetailSurface full;
    std::future<SurfaceTree> tree = std::async(threads == 1 ? std::launch::deferred : std::launch::async,
                                               [=] { return BuildSurfaceTree(positions, indices, triangleCount, threads); });
    // Vertices rather than centroids: as many points for half the count, and
    // they reach the tips a level may have cut off.
    full.points = SamplePoints(positions, indices, triangleCount, false);
    full.points.insert(full.points.end(), positions, positions + 3 * size_t(vertexCount));
    full.tree = tree.get();
    return full;
}

std::vector<LevelError> MeasureLevelErrors(const FullDetailSurface& full,
                                           const std::vector<const std::vector<uint32_t>*>& levels, unsigned threads,
                                           const MeasureProgress& progress) {
    std::vector<LevelError> errors(levels.size());
    const double diagonal = full.tree.diagonal;
    if (!(diagonal > 0)) return errors;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const float* positions = full.tree.positions;
    // Each level's points and tree, a level a thread.
    struct Side {
        std::vector<double> points;
        SurfaceTree tree;
    };
    std::vector<Side> sides(levels.size());
    std::atomic<size_t> next{0};
    auto build = [&] {
        for (size_t k; (k = next++) < levels.size();) {
            const std::vector<uint32_t>& indices = *levels[k];
            const size_t triangles = indices.size() / 3;
            if (triangles == 0) continue;
            sides[k].points = SamplePoints(positions, indices.data(), triangles, true);
            sides[k].tree = BuildSurfaceTree(positions, indices.data(), uint32_t(triangles));
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min<size_t>(threads, levels.size()); ++t) pool.emplace_back(build);
    build();
    for (std::thread& t : pool) t.join();

    // The share of the work by points: each level's, then full detail's.
    double total = 0, done = 0;
    for (const Side& side : sides)
        if (!side.points.empty()) total += double(side.points.size() + full.points.size()) / 3;
    auto report = [&](size_t count) {
        return [&, count](size_t chunks) {
            return !progress || progress(std::min(1.0, (done + double(std::min(count, chunks * kChunk))) / total));
        };
    };
    for (size_t k = 0; k < levels.size(); ++k) {
        const Side& side = sides[k];
        if (side.points.empty()) continue;
        const size_t own = side.points.size() / 3, fromFull = full.points.size() / 3;
        errors[k].toFull = 100 * LargestDistance(full.tree, side.points, threads, report(own)) / diagonal;
        done += double(own);
        errors[k].fromFull = 100 * LargestDistance(side.tree, full.points, threads, report(fromFull)) / diagonal;
        done += double(fromFull);
    }
    return errors;
}

LevelError MeasureLevelError(const FullDetailSurface& full, const std::vector<uint32_t>& indices, unsigned threads,
                             const MeasureProgress& progress) {
    return MeasureLevelErrors(full, {&indices}, threads, progress)[0];
}

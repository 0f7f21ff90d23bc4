#include "surface_distance.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

namespace {

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// The index is widened before the multiplication, since 3 * v would wrap in 32 bits for large v.
Vec Corner(const float* positions, uint32_t v) {
    return {positions[3 * size_t(v)], positions[3 * size_t(v) + 1], positions[3 * size_t(v) + 2]};
}

double SegmentDistanceSquared(Vec p, Vec a, Vec b) {
    Vec ab = b - a;
    double length = Dot(ab, ab);
    // Clamping keeps the closest point on the segment: with a = (0,0,0), b = (2,0,0), p = (3,1,0),
    // t is 6 / 4, clamped to 1, and the result is 2. A zero-length segment takes t = 0 and
    // measures to a, avoiding 0 / 0.
    double t = length > 0 ? std::clamp(Dot(p - a, ab) / length, 0.0, 1.0) : 0.0;
    Vec d = p - (a + ab * t);
    return Dot(d, d);
}

// Squared distance from p to triangle abc: the closest point by Voronoi
// regions (vertices, edges, face); a zero-area triangle falls back to its
// edges.
double TriangleDistanceSquared(Vec p, Vec a, Vec b, Vec c) {
    Vec ab = b - a, ac = c - a, ap = p - a;
    Vec n = Cross(ab, ac);
    double area2 = Dot(n, n);
    // Written as a negation so that a NaN area also takes this branch.
    if (!(area2 > 0)) {
        return std::min({SegmentDistanceSquared(p, a, b), SegmentDistanceSquared(p, b, c), SegmentDistanceSquared(p, c, a)});
    }
    double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return Dot(ap, ap);
    Vec bp = p - b;
    double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return Dot(bp, bp);
    // vc, vb and va are the unnormalised barycentric weights of c, b and a; one that is not
    // positive puts p on or beyond the opposite edge. For a = (0,0,0), b = (1,0,0), c = (0,1,0), p
    // = (0.5,-1,0), vc is -1 and edge ab gives 1.
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return SegmentDistanceSquared(p, a, b);
    Vec cp = p - c;
    double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return Dot(cp, cp);
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return SegmentDistanceSquared(p, a, c);
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return SegmentDistanceSquared(p, b, c);
    // Inside the face: the distance to its plane.
    double h = Dot(ap, n);
    return h * h / area2;
}

// The closest point of triangle abc to p as its place (u, v) along ab and
// ac, by the same Voronoi regions; a region whose measure is 0 (a zero-area
// triangle) falls back to its first corner.
void ClosestPlace(Vec p, Vec a, Vec b, Vec c, double& u, double& v) {
    auto share = [](double part, double whole) { return whole > 0 ? part / whole : 0.0; };
    Vec ab = b - a, ac = c - a, ap = p - a;
    double d1 = Dot(ab, ap), d2 = Dot(ac, ap);
    u = v = 0;
    if (d1 <= 0 && d2 <= 0) return;
    Vec bp = p - b;
    double d3 = Dot(ab, bp), d4 = Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        u = 1;
        return;
    }
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        u = share(d1, d1 - d3);
        return;
    }
    Vec cp = p - c;
    double d5 = Dot(ab, cp), d6 = Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        v = 1;
        return;
    }
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        v = share(d2, d2 - d6);
        return;
    }
    double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        v = share(d4 - d3, (d4 - d3) + (d5 - d6));
        u = 1 - v;
        return;
    }
    u = share(vb, va + vb + vc);
    v = share(vc, va + vb + vc);
}

const uint32_t kLeafSize = 4;
// The parallel build splits at most this many levels deep (16 subtrees), and
// only nodes of more triangles than this.
const unsigned kMostParallelSplits = 4;
const uint32_t kParallelTriangles = 50000;

// Squared distance from p to a box (0 inside).
double BoxDistanceSquared(const double p[3], const float lo[3], const float hi[3]) {
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        double e = p[k] < lo[k] ? lo[k] - p[k] : p[k] > hi[k] ? p[k] - hi[k] : 0;
        d += e * e;
    }
    return d;
}


// Per triangle its box and centre.
struct TriangleBox {
    float lo[3], hi[3], centre[3];
};

// Sets node `index`'s box from its triangles; one of more than kLeafSize
// triangles is split at the median centre along the box's longest side into
// the children at `free` and `free + 1`. Whether it split.
bool SplitNode(SurfaceTree& tree, const std::vector<TriangleBox>& boxes, uint32_t index, uint32_t free) {
    SurfaceTree::Node node = tree.nodes[index];
    for (int k = 0; k < 3; ++k) {
        node.lo[k] = boxes[tree.order[node.first]].lo[k];
        node.hi[k] = boxes[tree.order[node.first]].hi[k];
    }
    for (uint32_t i = node.first; i < node.first + node.count; ++i)
        for (int k = 0; k < 3; ++k) {
            node.lo[k] = std::min(node.lo[k], boxes[tree.order[i]].lo[k]);
            node.hi[k] = std::max(node.hi[k], boxes[tree.order[i]].hi[k]);
        }
    const bool split = node.count > kLeafSize;
    if (split) {
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (node.hi[k] - node.lo[k] > node.hi[axis] - node.lo[axis]) axis = k;
        uint32_t* begin = tree.order.data() + node.first;
        uint32_t half = node.count / 2;
        // A total order (ties by triangle index), so each half holds the
        // same triangles whatever nth_element's implementation.
        std::nth_element(begin, begin + half, begin + node.count, [&](uint32_t a, uint32_t b) {
            return boxes[a].centre[axis] < boxes[b].centre[axis] ||
                   (boxes[a].centre[axis] == boxes[b].centre[axis] && a < b);
        });
        tree.nodes[free] = {{0, 0, 0}, {0, 0, 0}, node.first, half};
        tree.nodes[free + 1] = {{0, 0, 0}, {0, 0, 0}, node.first + half, node.count - half};
        node.first = free;
        node.count = 0;
    }
    tree.nodes[index] = node;
    return split;
}

// The nodes of a subtree over `count` triangles.
uint32_t NodesOf(uint32_t count) {
    if (count <= kLeafSize) return 1;
    return 1 + NodesOf(count / 2) + NodesOf(count - count / 2);
}

// The subtree under node `index`, its nodes numbered from `free` on: a node's
// two children next to each other, the second child's subtree before the
// first's. Returns the first number after the subtree's.
uint32_t BuildSubtree(SurfaceTree& tree, const std::vector<TriangleBox>& boxes, uint32_t index, uint32_t free) {
    if (!SplitNode(tree, boxes, index, free)) return free;
    const uint32_t next = BuildSubtree(tree, boxes, free + 1, free + 2);
    return BuildSubtree(tree, boxes, free, next);
}

// BuildSubtree with the second child's subtree on a thread of its own, down
// to `depth` splits: every number is known in advance (NodesOf), and the two
// subtrees touch disjoint nodes and triangles, so the tree is the same.
uint32_t BuildSubtreeInParallel(SurfaceTree& tree, const std::vector<TriangleBox>& boxes, uint32_t index, uint32_t free,
                                unsigned depth) {
    if (depth == 0) return BuildSubtree(tree, boxes, index, free);
    if (!SplitNode(tree, boxes, index, free)) return free;
    const uint32_t firstFree = free + 1 + NodesOf(tree.nodes[free + 1].count);
    std::future<uint32_t> second = std::async(std::launch::async, [&tree, &boxes, free, depth] {
        return BuildSubtreeInParallel(tree, boxes, free + 1, free + 2, depth - 1);
    });
    const uint32_t end = BuildSubtreeInParallel(tree, boxes, free, firstFree, depth - 1);
    second.get();
    return end;
}

} // namespace

SurfaceTree BuildSurfaceTree(const float* positions, const uint32_t* indices, uint32_t triangleCount,
                             unsigned threads) {
    SurfaceTree tree;
    tree.positions = positions;
    tree.indices = indices;
    if (triangleCount == 0) return tree;
    std::vector<TriangleBox> boxes(triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            float a = positions[3 * size_t(indices[3 * t]) + k], b = positions[3 * size_t(indices[3 * t + 1]) + k],
                  c = positions[3 * size_t(indices[3 * t + 2]) + k];
            boxes[t].lo[k] = std::min({a, b, c});
            boxes[t].hi[k] = std::max({a, b, c});
            boxes[t].centre[k] = 0.5f * boxes[t].lo[k] + 0.5f * boxes[t].hi[k];
        }
    tree.order.resize(triangleCount);
    for (uint32_t t = 0; t < triangleCount; ++t) tree.order[t] = t;
    tree.nodes.resize(NodesOf(triangleCount));
    tree.nodes[0] = {{0, 0, 0}, {0, 0, 0}, 0, triangleCount};
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Splits that hand work to a thread: about one subtree a thread, and
    // none on small trees, where starting threads costs more than it saves.
    unsigned depth = 0;
    while (depth < kMostParallelSplits && (1u << depth) < threads && triangleCount >> depth > kParallelTriangles)
        ++depth;
    BuildSubtreeInParallel(tree, boxes, 0, 1, depth);
    const SurfaceTree::Node& root = tree.nodes[0];
    double diag2 = 0;
    for (int k = 0; k < 3; ++k) diag2 += (double(root.hi[k]) - root.lo[k]) * (double(root.hi[k]) - root.lo[k]);
    tree.diagonal = std::sqrt(diag2);
    return tree;
}

namespace {

double TriangleDistanceSquared(const SurfaceTree& tree, Vec p, uint32_t t) {
    return TriangleDistanceSquared(p, Corner(tree.positions, tree.indices[3 * t]),
                                   Corner(tree.positions, tree.indices[3 * t + 1]),
                                   Corner(tree.positions, tree.indices[3 * t + 2]));
}

// The nearest distance, or the first one found at most sqrt(boundSquared)
// (never, for a negative boundSquared). The search starts from triangle
// `hint` when it is one (a smaller best prunes more; the minimum is the same)
// and leaves in it the triangle of the distance returned.
double NearestDistance(const SurfaceTree& tree, const double point[3], double boundSquared, uint32_t& hint) {
    double best = std::numeric_limits<double>::infinity();
    if (tree.nodes.empty()) return best;
    const Vec p{point[0], point[1], point[2]};
    if (hint < tree.order.size()) {
        best = TriangleDistanceSquared(tree, p, hint);
        if (best <= boundSquared) return std::sqrt(best);
    }
    // Depth first, nearer child first, skipping boxes no nearer than the best.
    // Each inner node on the way down leaves at most one entry behind, and
    // median splits keep the depth below 34 for any uint32_t triangle count.
    struct Entry {
        uint32_t node;
        double distance;
    };
    Entry stack[64];
    size_t size = 0;
    stack[size++] = {0, BoxDistanceSquared(point, tree.nodes[0].lo, tree.nodes[0].hi)};
    while (size > 0) {
        const Entry e = stack[--size];
        if (e.distance >= best) continue;
        const SurfaceTree::Node& node = tree.nodes[e.node];
        if (node.count > 0) {
            for (uint32_t i = node.first; i < node.first + node.count; ++i) {
                const uint32_t t = tree.order[i];
                const double d = TriangleDistanceSquared(tree, p, t);
                if (d < best) best = d, hint = t;
                if (best <= boundSquared) return std::sqrt(best);
            }
            continue;
        }
        double a = BoxDistanceSquared(point, tree.nodes[node.first].lo, tree.nodes[node.first].hi);
        double b = BoxDistanceSquared(point, tree.nodes[node.first + 1].lo, tree.nodes[node.first + 1].hi);
        if (a <= b) {
            stack[size++] = {node.first + 1, b};
            stack[size++] = {node.first, a};
        } else {
            stack[size++] = {node.first, a};
            stack[size++] = {node.first + 1, b};
        }
    }
    return std::sqrt(best);
}

} // namespace

double NearestSurfaceDistance(const SurfaceTree& tree, const double point[3]) {
    uint32_t none = UINT32_MAX;
    return NearestDistance(tree, point, -1, none);
}

double NearestSurfaceDistanceAbove(const SurfaceTree& tree, const double point[3], double bound, uint32_t& hint) {
    return NearestDistance(tree, point, bound >= 0 ? bound * bound : -1, hint);
}

NearestPoint NearestSurfacePoint(const SurfaceTree& tree, const double point[3]) {
    NearestPoint n = {0, UINT32_MAX, 0, 0};
    n.distance = NearestDistance(tree, point, -1, n.triangle);
    if (n.triangle >= tree.order.size()) return n; // none found (an empty tree): still UINT32_MAX
    const uint32_t* tri = tree.indices + 3 * size_t(n.triangle);
    ClosestPlace({point[0], point[1], point[2]}, Corner(tree.positions, tri[0]), Corner(tree.positions, tri[1]),
                 Corner(tree.positions, tri[2]), n.u, n.v);
    return n;
}

std::vector<SurfaceSample> SampleSurface(const float* positions, const uint32_t* indices, size_t triangleCount,
                                         uint32_t spread) {
    std::vector<double> areas(triangleCount);
    double total = 0;
    for (size_t t = 0; t < triangleCount; ++t) {
        Vec a = Corner(positions, indices[3 * t]), b = Corner(positions, indices[3 * t + 1]),
            c = Corner(positions, indices[3 * t + 2]);
        Vec n = Cross(b - a, c - a);
        areas[t] = 0.5 * std::sqrt(Dot(n, n));
        total += areas[t];
    }
    std::vector<SurfaceSample> samples;
    samples.reserve(triangleCount + spread + 1);
    const double g = 1.32471795724474602596; // plastic number: the R2 sequence
    const double a1 = 1 / g, a2 = 1 / (g * g);
    double carry = 0;
    uint64_t sequence = 0;
    for (size_t t = 0; t < triangleCount; ++t) {
        Vec a = Corner(positions, indices[3 * t]), b = Corner(positions, indices[3 * t + 1]),
            c = Corner(positions, indices[3 * t + 2]);
        // With spread 10 and areas 1, 1 and 2, the shares 2.5, 2.5 and 5 give 2, 3 and 5 extra
        // points, the half left by the first triangle going to the second. A zero total skips the
        // division.
        carry += total > 0 ? double(spread) * areas[t] / total : 0;
        const int extra = int(carry);
        carry -= extra;
        // Pass -1 is the centroid, so even a zero-area triangle gets one sample.
        for (int s = -1; s < extra; ++s) {
            double u = 1.0 / 3, v = 1.0 / 3;
            if (s >= 0) {
                // The counter runs on across triangles and starts at 0 in each call, so equal
                // input gives equal samples.
                ++sequence;
                u = std::fmod(0.5 + a1 * double(sequence), 1.0);
                v = std::fmod(0.5 + a2 * double(sequence), 1.0);
                // Points in the far half of the unit square are mirrored into the triangle, which
                // keeps the density even: the fourth, about (0.520, 0.779), becomes (0.480,
                // 0.221).
                if (u + v > 1) u = 1 - u, v = 1 - v;
            }
            Vec q = a + (b - a) * u + (c - a) * v;
            samples.push_back({{q.x, q.y, q.z}, uint32_t(t), u, v, s < 0});
        }
    }
    return samples;
}

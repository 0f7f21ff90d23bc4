// The weld and the fixer's sets exactly as first described: a weld grid of a
// fixed number of bucket chains that mix the points of all cells hashing to
// them, and the fixer with sorted-array sets and fan search by linear scans.
// The library's faster structures must give identical results.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/cell_grid.h"
#include "cleanup/edge_table.h"
#include "foundation/sorted_table.h"
#include "foundation/vec3.h"

// The weld walks the triangles in order and gives each corner the number of a stored point,
// appending one when no near point with a compatible normal turns up. The grid's next, points and
// pointNormals grow in step, and heads holds the newest point of each chain, -1 when empty. The
// fixer marks the edges that fans may not cross, groups the triangles round each vertex into fans
// and gives every fan but the first its own copy of the vertex. Search order decides both results,
// so reordering a loop can change the numbering.
struct LiteralWeldGrid {
    std::vector<int32_t> heads;
    std::vector<int32_t> next;
    std::vector<Vec3> points;
    std::vector<Vec3> pointNormals;
    uint32_t bucketCount;
};

// Returns the first match from the newest point back, not the nearest one. A NaN in p fails the
// distance test, so such a corner matches nothing. Unit normals with a dot product of -1 stay
// apart, while those at right angles may merge.
inline int32_t LiteralFindInBucket(const LiteralWeldGrid& g, Vec3 p, Vec3 n, uint32_t bucket) {
    for (int32_t i = g.heads[bucket]; i >= 0; i = g.next[i]) {
        Vec3 d = p - g.points[i];
        if (kWeldTolerance * kWeldTolerance > Dot(d, d) && Dot(g.pointNormals[i], n) > -0.9) return i;
    }
    return -1;
}

inline uint32_t LiteralFindOrInsert(LiteralWeldGrid& g, Vec3 p, Vec3 n) {
    const double f = 1.0 / kCellSize, tol = kWeldTolerance;
    // The box round p can reach into neighbouring cells, so a near point may sit in another
    // bucket. Away from cell borders lo equals hi and all eight corners name one bucket.
    const uint32_t lo[3] = {CellIndex((p.x - tol) * f), CellIndex((p.y - tol) * f), CellIndex((p.z - tol) * f)};
    const uint32_t hi[3] = {CellIndex((p.x + tol) * f), CellIndex((p.y + tol) * f), CellIndex((p.z + tol) * f)};
    uint32_t searched[8];
    int searchedCount = 0;
    for (int i = 0; i < 8; ++i) {
        uint32_t b = CellHash((i & 4) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2], g.bucketCount);
        bool seen = false;
        for (int j = 0; j < searchedCount; ++j) seen = seen || searched[j] == b;
        // A hit would have returned already, so searching the bucket again could find nothing new.
        if (seen) continue;
        searched[searchedCount++] = b;
        int32_t found = LiteralFindInBucket(g, p, n, b);
        if (found >= 0) return static_cast<uint32_t>(found);
    }
    uint32_t b = CellHash(CellIndex(p.x * f), CellIndex(p.y * f), CellIndex(p.z * f), g.bucketCount);
    g.points.push_back(p);
    g.pointNormals.push_back(n);
    // The old head must be linked before it is overwritten, or the rest of the chain is lost.
    g.next.push_back(g.heads[b]);
    g.heads[b] = static_cast<int32_t>(g.points.size() - 1);
    return static_cast<uint32_t>(g.points.size() - 1);
}

// The weld of a whole mesh: rewrites indices, returns the stored points.
inline std::vector<Vec3> LiteralWeld(uint32_t V, const Vec3* positions, uint32_t T, uint32_t* indices,
                                     const Vec3* faceNormals, uint32_t bucketCount = kCellBuckets) {
    LiteralWeldGrid g;
    g.heads.assign(bucketCount, -1);
    g.bucketCount = bucketCount;
    for (uint32_t t = 0; t < T; ++t) {
        uint32_t* tri = indices + 3 * t;
        if (tri[0] >= V || tri[1] >= V || tri[2] >= V) {
            tri[0] = tri[1] = tri[2] = 0xFFFFFFFFu;
            continue;
        }
        const Vec3 p[3] = {positions[tri[0]], positions[tri[1]], positions[tri[2]]};
        // Points are numbered in order of first use, so vertices that no triangle uses drop out. A
        // point keeps the normal of the face that stored it.
        for (int k = 0; k < 3; ++k) tri[k] = LiteralFindOrInsert(g, p[k], faceNormals[t]);
    }
    return g.points;
}

// CountFans with the lowest pending position taken each time and the
// neighbour's position found by scanning the list.
inline uint32_t LiteralCountFans(uint32_t v, const std::vector<std::vector<uint32_t>>& lists, const EdgeTable& table,
                                 SortedTable<int32_t, int32_t>& badEdges, std::vector<int32_t>& fan) {
    const std::vector<uint32_t>& list = lists[v];
    const size_t n = list.size();
    fan.assign(n, -1);
    std::vector<char> pending(n, 0);
    int32_t g = 0;
    size_t placed = 0;
    while (placed < n) {
        std::fill(pending.begin(), pending.end(), 0);
        // The lowest unplaced position starts the next fan, so position 0 is in fan 0.
        for (size_t i = 0; i < n; ++i) {
            if (fan[i] == -1) {
                pending[i] = 1;
                break;
            }
        }
        for (;;) {
            size_t p = n;
            for (size_t i = 0; i < n && p == n; ++i)
                if (pending[i]) p = i;
            if (p == n) break;
            pending[p] = 0;
            fan[p] = g;
            placed += 1;
            const uint32_t t = list[p];
            for (uint32_t j = 0; j < 3; ++j) {
                const int32_t e = table.entryOfUse[3 * t + j];
                // What passes has exactly two uses, so the neighbour is whichever use is not t's.
                if (Find(badEdges, e) || table.entries[e].useCount == 1) continue;
                const EdgeUse& first = table.uses[table.entries[e].firstUse];
                uint32_t nb = first.triangle == t ? table.uses[first.nextUse].triangle : first.triangle;
                // Only the first position of a triangle is reached this way. A triangle listed
                // twice, because it repeats v, has its second position start a fan of its own.
                for (size_t q = 0; q < n; ++q) {
                    if (list[q] != nb) continue;
                    if (fan[q] == -1) pending[q] = 1;
                    break;
                }
            }
        }
        g += 1;
    }
    return static_cast<uint32_t>(g);
}

// SplitNonManifold with the sets of vertices and bad edges as sorted arrays.
inline std::vector<uint32_t> LiteralSplitNonManifold(uint32_t V, uint32_t T, uint32_t* indices) {
    ScopeAllocator scope;
    EdgeTable table;
    BuildEdgeTable(scope, table, T, indices);
    std::vector<std::vector<uint32_t>> lists(V);
    // Running backwards puts the highest triangle first in each list, so its fan keeps the
    // original vertex.
    for (uint32_t t = T; t-- > 0;)
        for (int k = 3; k-- > 0;) lists[indices[3 * t + k]].push_back(t);

    SortedTable<uint32_t, int32_t> splitVertices;
    SortedTable<int32_t, int32_t> badEdges;
    InitSortedTable(splitVertices, 64);
    InitSortedTable(badEdges, 64);
    // The order in which bad edges are found does not matter: the sets are
    // sorted.
    for (int32_t e = 0; e < static_cast<int32_t>(table.entryCount); ++e) {
        const EdgeEntry& entry = table.entries[e];
        bool bad = entry.useCount > 2;
        if (entry.useCount == 2) {
            const EdgeUse& u1 = table.uses[entry.firstUse];
            const EdgeUse& u2 = table.uses[u1.nextUse];
            const uint32_t* t1 = indices + 3 * u1.triangle;
            const uint32_t* t2 = indices + 3 * u2.triangle;
            // Equal start corners mean both triangles run the edge the same way. Equal third
            // corners catch coincident triangles of opposite winding, such as 0 1 2 and 0 2 1.
            bad = t1[u1.startCorner] == t2[u2.startCorner] ||
                  t1[(u1.startCorner + 2) % 3] == t2[(u2.startCorner + 2) % 3];
        }
        if (!bad) continue;
        Set(splitVertices, entry.minVertex, 1);
        Set(splitVertices, entry.maxVertex, 1);
        Set(badEdges, e, 1);
    }
    std::vector<std::vector<int32_t>> fans(V);
    std::vector<uint32_t> fanCount(V);
    for (uint32_t v = 0; v < V; ++v) {
        fanCount[v] = LiteralCountFans(v, lists, table, badEdges, fans[v]);
        if (fanCount[v] > 1) Set(splitVertices, v, 1);
    }
    std::vector<uint32_t> copy(indices, indices + 3 * T);
    std::vector<uint32_t> sources;
    for (uint32_t i = 0; i < splitVertices.count; ++i) {
        const uint32_t v = splitVertices.storage[i].key;
        // Taken before the pushes, so fan g becomes base + g - 1 and sources[i] is the origin of
        // vertex V + i. For triangles 0 1 2 and 0 3 2 with V = 4, vertex 0 gets copy 4 and vertex
        // 2 gets copy 5, giving 4 1 5 and 0 3 2.
        const uint32_t base = V + static_cast<uint32_t>(sources.size());
        for (uint32_t g = 1; g < fanCount[v]; ++g) sources.push_back(v);
        for (size_t p = 0; p < lists[v].size(); ++p) {
            if (fans[v][p] == 0) continue;
            for (int k = 0; k < 3; ++k)
                if (copy[3 * lists[v][p] + k] == v) copy[3 * lists[v][p] + k] = base + fans[v][p] - 1;
        }
    }
    // With no triangles the pointers may be null, which memcpy does not allow even for zero bytes.
    if (T > 0) std::memcpy(indices, copy.data(), sizeof(uint32_t) * 3 * T);
    FreeSortedTable(splitVertices);
    FreeSortedTable(badEdges);
    return sources;
}

#include "cleanup/non_manifold_fixer.h"

#include <cstring>

#include "cleanup/edge_runs.h"
#include "foundation/bit_set.h"
#include "foundation/scope_allocator.h"

// Fans are found for all vertices at once, as sets of corners: a good edge
// used by two triangles joins their corners at each of its two ends. A
// corner-based union of this kind equals the fan search of one vertex's
// triangle list through its good edges, because
//   - an edge opposite v that two triangles of v's list share has the same
//     third vertex v in both, so it is bad;
//   - every edge of a triangle that repeats a vertex is bad or used once (its
//     edge between two distinct vertices is used twice by the triangle
//     itself, with the same third vertex), so each of its corners is a fan
//     of its own.
// A fan's root is its highest corner, so a descending walk over the corners
// meets every fan first at its root, in the order of the vertex's list.

namespace {

// Two uses of one edge (slots s1, s2) are still a bad edge when both run
// along it the same way, or when their triangles have the same three
// vertices: the same vertex at the corner off the edge.
bool IsBadPair(const uint32_t* indices, uint32_t s1, uint32_t s2) {
    if (indices[SlotStartCorner(s1)] == indices[SlotStartCorner(s2)]) return true;
    return indices[SlotStartCorner(SlotStartCorner(s1))] == indices[SlotStartCorner(SlotStartCorner(s2))];
}

// The root of a corner's fan: parents always point to higher corners.
int32_t FanRoot(int32_t* parent, int32_t corner) {
    while (parent[corner] != corner) {
        parent[corner] = parent[parent[corner]];
        corner = parent[corner];
    }
    return corner;
}

void JoinCorners(int32_t* parent, int32_t a, int32_t b) {
    const int32_t ra = FanRoot(parent, a), rb = FanRoot(parent, b);
    if (ra < rb) parent[ra] = rb;
    if (rb < ra) parent[rb] = ra;
}

// Joins the corners of every good two-use edge: a good edge runs opposite
// ways in its two triangles, so the start corner of one meets the end corner
// of the other. Which edge is joined first does not change the fans.
void JoinAcrossGoodEdges(const EdgeRuns& runs, uint32_t V, const uint32_t* indices, int32_t* parent) {
    uint32_t begin = 0;
    for (uint32_t v = 0; v < V; ++v) {
        const uint32_t end = runs.lowerEnd[v];
        for (uint32_t i = begin; i < end;) {
            uint32_t j = i + 1;
            while (j < end && runs.entries[j].upper == runs.entries[i].upper) ++j;
            const uint32_t s1 = runs.entries[i].slot, s2 = j - i == 2 ? runs.entries[i + 1].slot : s1;
            if (j - i == 2 && !IsBadPair(indices, s1, s2)) {
                JoinCorners(parent, static_cast<int32_t>(SlotStartCorner(s1)), static_cast<int32_t>(s2));
                JoinCorners(parent, static_cast<int32_t>(s1), static_cast<int32_t>(SlotStartCorner(s2)));
            }
            i = j;
        }
        begin = end;
    }
}

// fanOfCorner[c] for every corner and fanCount[v] for every vertex, fans
// numbered per vertex from its highest corner down. A parent is a higher
// corner of the same fan, so walking down, a corner's parent is numbered
// already and the root's number reaches every corner without a search.
void NumberFans(uint32_t V, uint32_t corners, const uint32_t* indices, const int32_t* parent, int32_t* fanOfCorner,
                uint32_t* fanCount) {
    for (uint32_t v = 0; v < V; ++v) fanCount[v] = 0;
    for (uint32_t c = corners; c-- > 0;) {
        const int32_t up = parent[c];
        if (up == static_cast<int32_t>(c)) {
            fanOfCorner[c] = static_cast<int32_t>(fanCount[indices[c]]++);
        } else {
            fanOfCorner[c] = fanOfCorner[up];
        }
    }
}

// What a corner of vertex v becomes: v for fan 0, else the copy of its fan.
// In a triangle that repeats v, the corners of v are rewritten together, by
// the highest of them that is not in fan 0.
uint32_t SplitCorner(const uint32_t* tri, const int32_t* fanOfTri, int k, const uint32_t* firstCopy) {
    const uint32_t v = tri[k];
    for (int j = 2; j >= 0; --j) {
        if (tri[j] != v || fanOfTri[j] == 0) continue;
        return firstCopy[v] + static_cast<uint32_t>(fanOfTri[j]) - 1;
    }
    return v;
}

}  // namespace

bool SplitNonManifold(uint32_t V, uint32_t T, uint32_t* indices, uint32_t** newVertexSources,
                      uint32_t* newVertexCount) {
    *newVertexSources = nullptr;
    *newVertexCount = 0;
    // Corners are numbered as int32_t.
    if (T > 0x7FFFFFFFu / 3) return false;
    const uint32_t corners = 3 * T;
    ScopeAllocator scope;
    int32_t* parent = ScopeArray<int32_t>(scope, corners);
    if (parent == nullptr) return false;
    for (uint32_t c = 0; c < corners; ++c) parent[c] = static_cast<int32_t>(c);
    {
        // The edge runs are needed only to join the corners.
        ScopeAllocator runScope;
        EdgeRuns runs;
        if (!BuildEdgeRuns(runScope, runs, V, T, indices)) return false;
        JoinAcrossGoodEdges(runs, V, indices, parent);
    }

    int32_t* fanOfCorner = ScopeArray<int32_t>(scope, corners);
    uint32_t* fanCount = ScopeArray<uint32_t>(scope, V);
    if (!fanOfCorner || !fanCount) return false;
    NumberFans(V, corners, indices, parent, fanOfCorner, fanCount);

    // The copies of each vertex, in ascending vertex order; fanCount becomes
    // the first copy's number.
    uint64_t added = 0;
    for (uint32_t v = 0; v < V; ++v) added += fanCount[v] > 1 ? fanCount[v] - 1 : 0;
    if (added > 0xFFFFFFFFu - V) return false;
    uint32_t* sources = nullptr;
    if (added > 0) {
        sources = ScopeArray<uint32_t>(scope, static_cast<size_t>(added));
        if (sources == nullptr) return false;
    }
    uint32_t made = 0;
    for (uint32_t v = 0; v < V; ++v) {
        const uint32_t fans = fanCount[v];
        fanCount[v] = V + made;
        for (uint32_t g = 1; g < fans; ++g) sources[made++] = v;
    }
    if (added == 0) return true;

    for (uint32_t t = 0; t < T; ++t) {
        uint32_t* tri = indices + 3 * t;
        const uint32_t split[3] = {SplitCorner(tri, fanOfCorner + 3 * t, 0, fanCount),
                                   SplitCorner(tri, fanOfCorner + 3 * t, 1, fanCount),
                                   SplitCorner(tri, fanOfCorner + 3 * t, 2, fanCount)};
        tri[0] = split[0];
        tri[1] = split[1];
        tri[2] = split[2];
    }
    KeepBlock(scope, sources);
    *newVertexSources = sources;
    *newVertexCount = made;
    return true;
}

namespace {

// The lone bits of the vertices after the split: the block grows by the
// copies, and no split vertex or copy is lone (a copy lies on its vertex).
void SplitLoneBits(uint64_t** lone, uint32_t vertexCount, const uint32_t* sources, uint32_t added) {
    if (*lone == nullptr || added == 0) return;
    if (!ResizeArray(lone, BitWords(static_cast<size_t>(vertexCount) + added))) {
        FreeBlock(*lone);
        *lone = nullptr;
        return;
    }
    for (uint32_t i = 0; i < added; ++i) {
        ClearBit(*lone, static_cast<int32_t>(sources[i]));
        ClearBit(*lone, static_cast<int32_t>(vertexCount + i));
    }
}

}  // namespace

bool FixNonManifold(MeshData& mesh, uint64_t** loneVertices) {
    uint32_t* newVertexSources = nullptr;
    uint32_t added = 0;
    if (!SplitNonManifold(mesh.vertexCount, mesh.triangleCount, mesh.indices, &newVertexSources, &added))
        return false;
    // A new block: the old one may be larger than vertexCount (the weld
    // reuses it), so resizing it need not be a growth.
    if (added > 0) {
        Vec3* grown = AllocArray<Vec3>(static_cast<size_t>(mesh.vertexCount) + added);
        if (grown == nullptr) {
            FreeBlock(newVertexSources);
            return false;
        }
        std::memcpy(grown, mesh.positions, sizeof(Vec3) * mesh.vertexCount);
        for (uint32_t i = 0; i < added; ++i) grown[mesh.vertexCount + i] = mesh.positions[newVertexSources[i]];
        FreeBlock(mesh.positions);
        mesh.positions = grown;
        if (loneVertices != nullptr) SplitLoneBits(loneVertices, mesh.vertexCount, newVertexSources, added);
    }
    mesh.vertexCount += added;
    FreeBlock(newVertexSources);
    return true;
}

#include "cleanup/non_manifold_fixer.h"

#include <cstring>

#include "foundation/array.h"
#include "foundation/scope_allocator.h"

namespace {

// The lists' blocks come from scope; false when the heap refuses.
bool BuildVertexTriangleLists(ScopeAllocator& scope, VertexTriangleLists& lists, uint32_t V, uint32_t T,
                              const uint32_t* indices) {
    lists.heads = ScopeArray<int32_t>(scope, V);
    lists.next = ScopeArray<int32_t>(scope, 3 * static_cast<size_t>(T));
    if (!lists.heads || !lists.next) return false;
    for (uint32_t v = 0; v < V; ++v) lists.heads[v] = -1;
    for (uint32_t node = 0; node < 3 * T; ++node) {
        const uint32_t v = indices[node];
        lists.next[node] = lists.heads[v];
        lists.heads[v] = static_cast<int32_t>(node);
    }
    return true;
}

// An entry used by exactly two triangles is still bad when both run along it
// the same way, or when they have the same three vertices.
bool IsBadEdge(const EdgeTable& table, const EdgeEntry& entry, const uint32_t* indices) {
    if (entry.useCount > 2) return true;
    if (entry.useCount < 2) return false;
    const EdgeUse& u1 = table.uses[entry.firstUse];
    const EdgeUse& u2 = table.uses[u1.nextUse];
    const uint32_t* t1 = indices + 3 * u1.triangle;
    const uint32_t* t2 = indices + 3 * u2.triangle;
    if (t1[u1.startCorner] == t2[u2.startCorner]) return true;
    return t1[(u1.startCorner + 2) % 3] == t2[(u2.startCorner + 2) % 3];
}

}  // namespace

uint32_t CountFans(uint32_t v, const VertexTriangleLists& lists, const EdgeTable& table,
                   const unsigned char* badEdges, FanScratch& scratch, int32_t* fanOfNode) {
    int32_t n = 0;
    for (int32_t node = lists.heads[v]; node >= 0; node = lists.next[node]) {
        scratch.listNodes[n] = node;
        fanOfNode[node] = -1;
        int32_t& position = scratch.positionOfTriangle[node / 3];
        if (position < 0) position = n;
        ++n;
    }

    // Each fan grows from the first unplaced list position through the good
    // edges to triangles of the list. Which positions a fan reaches does not
    // depend on the order they are expanded in, so a stack serves.
    uint32_t fans = 0;
    for (int32_t seed = 0; seed < n; ++seed) {
        if (fanOfNode[scratch.listNodes[seed]] != -1) continue;
        const int32_t g = static_cast<int32_t>(fans);
        int32_t pendingCount = 0;
        fanOfNode[scratch.listNodes[seed]] = g;
        scratch.pending[pendingCount++] = seed;
        while (pendingCount > 0) {
            const uint32_t t = static_cast<uint32_t>(scratch.listNodes[scratch.pending[--pendingCount]]) / 3;
            for (uint32_t j = 0; j < 3; ++j) {
                const int32_t e = table.entryOfUse[3 * t + j];
                const EdgeEntry& entry = table.entries[e];
                if (badEdges[e] || entry.useCount == 1) continue;
                const EdgeUse& first = table.uses[entry.firstUse];
                uint32_t neighbour = first.triangle;
                if (neighbour == t) neighbour = table.uses[first.nextUse].triangle;
                const int32_t q = scratch.positionOfTriangle[neighbour];
                if (q < 0 || fanOfNode[scratch.listNodes[q]] != -1) continue;
                fanOfNode[scratch.listNodes[q]] = g;
                scratch.pending[pendingCount++] = q;
            }
        }
        fans += 1;
    }

    for (int32_t i = 0; i < n; ++i) scratch.positionOfTriangle[scratch.listNodes[i] / 3] = -1;
    return fans;
}

bool SplitNonManifold(uint32_t V, uint32_t T, uint32_t* indices, uint32_t** newVertexSources,
                      uint32_t* newVertexCount) {
    *newVertexSources = nullptr;
    *newVertexCount = 0;
    ScopeAllocator scope;
    EdgeTable table;
    if (!BuildEdgeTable(table, T, indices)) return false;
    VertexTriangleLists lists;
    const size_t corners = 3 * static_cast<size_t>(T);
    FanScratch scratch;
    scratch.positionOfTriangle = ScopeArray<int32_t>(scope, T);
    scratch.listNodes = ScopeArray<int32_t>(scope, corners);
    scratch.pending = ScopeArray<int32_t>(scope, corners);
    // Bad edges, kept as one flag per entry.
    unsigned char* badEdges = ScopeArray<unsigned char>(scope, table.entryCount);
    int32_t* fanOfNode = ScopeArray<int32_t>(scope, corners);
    uint32_t* fanCount = ScopeArray<uint32_t>(scope, V);
    uint32_t* copy = ScopeArray<uint32_t>(scope, corners);
    Array<uint32_t> sources = {0, 0, nullptr};
    const bool ready = BuildVertexTriangleLists(scope, lists, V, T, indices) && scratch.positionOfTriangle &&
                       scratch.listNodes && scratch.pending && badEdges && fanOfNode && fanCount && copy &&
                       InitArray(sources, 64);
    if (!ready) {
        FreeArray(sources);
        FreeEdgeTable(table);
        return false;
    }

    for (uint32_t e = 0; e < table.entryCount; ++e) badEdges[e] = IsBadEdge(table, table.entries[e], indices);
    for (uint32_t t = 0; t < T; ++t) scratch.positionOfTriangle[t] = -1;
    for (uint32_t v = 0; v < V; ++v) fanCount[v] = CountFans(v, lists, table, badEdges, scratch, fanOfNode);
    FreeEdgeTable(table);

    // Vertices to split, in ascending order. The ends of bad edges are among
    // the candidates too, but one with a single fan gets no copy, so only the
    // fan count decides. The rewritten corners go to copy, and reach indices
    // only once nothing can fail any more.
    if (T > 0) std::memcpy(copy, indices, sizeof(uint32_t) * corners);
    for (uint32_t v = 0; v < V; ++v) {
        if (fanCount[v] <= 1) continue;
        const uint32_t base = V + static_cast<uint32_t>(sources.count);
        for (uint32_t g = 1; g < fanCount[v]; ++g) {
            if (Append(sources, v)) continue;
            FreeArray(sources);
            return false;
        }
        for (int32_t node = lists.heads[v]; node >= 0; node = lists.next[node]) {
            const int32_t g = fanOfNode[node];
            if (g == 0) continue;
            uint32_t* tri = copy + 3 * (node / 3);
            for (int k = 0; k < 3; ++k)
                if (tri[k] == v) tri[k] = base + static_cast<uint32_t>(g) - 1;
        }
    }

    uint32_t* added = nullptr;
    if (sources.count > 0) {
        added = AllocArray<uint32_t>(static_cast<size_t>(sources.count));
        if (added == nullptr) {
            FreeArray(sources);
            return false;
        }
        std::memcpy(added, sources.storage, sizeof(uint32_t) * sources.count);
    }
    if (T > 0) std::memcpy(indices, copy, sizeof(uint32_t) * corners);
    *newVertexSources = added;
    *newVertexCount = static_cast<uint32_t>(sources.count);
    FreeArray(sources);
    return true;
}

bool FixNonManifold(uint32_t& vertexCount, Vec3*& positions, uint32_t T, uint32_t* indices) {
    uint32_t* newVertexSources = nullptr;
    uint32_t added = 0;
    if (!SplitNonManifold(vertexCount, T, indices, &newVertexSources, &added)) return false;
    // A new block: the old one may be larger than vertexCount (the weld
    // reuses it), so resizing it need not be a growth.
    if (added > 0) {
        Vec3* grown = AllocArray<Vec3>(static_cast<size_t>(vertexCount) + added);
        if (grown == nullptr) {
            FreeBlock(newVertexSources);
            return false;
        }
        std::memcpy(grown, positions, sizeof(Vec3) * vertexCount);
        for (uint32_t i = 0; i < added; ++i) grown[vertexCount + i] = positions[newVertexSources[i]];
        FreeBlock(positions);
        positions = grown;
    }
    vertexCount += added;
    FreeBlock(newVertexSources);
    return true;
}

#include "progressive/simplify_state.h"

#include <cstdlib>
#include <cstring>

#include "foundation/allocation.h"

void InitSimplifyState(SimplifyState& state, TriMap& m, WedgeTable& wedges) {
    const int32_t halfEdges = m.halfEdgeCount;
    const int32_t vertices = m.vertexCount;
    const int32_t faces = m.faceCount;
    const size_t n = static_cast<size_t>(vertices);

    state.triMap = &m;
    state.wedges = &wedges;
    FillAttributeChannels(state.channels, wedges);

    InitArray(state.seamFlags, halfEdges);
    InitArray(state.seamCounts, vertices);
    InitArray(state.valences, vertices);

    state.faceGradients.recordDoubles = 4 * state.channels.channelCount;
    state.faceGradients.capacity = state.channels.channelCount > 0 ? faces : 0;
    state.faceGradients.count = state.faceGradients.capacity;
    state.faceGradients.storage =
        state.channels.channelCount > 0
            ? AllocArray<double>(static_cast<size_t>(state.faceGradients.recordDoubles) * static_cast<size_t>(faces))
            : nullptr;
    state.scratch.storage = nullptr;
    state.scratch.size = 0;
    InitArray(state.bestCollapse, vertices);

    state.heap.keys = static_cast<double*>(std::malloc(sizeof(double) * (n > 0 ? n : 1)));
    state.heap.elements = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n > 0 ? n : 1)));
    state.heap.indexOf = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (n > 0 ? n : 1)));
    state.heap.capacity = vertices;
    state.heap.size = 0;

    InitArray(state.linkStamps, vertices);
    for (int32_t i = 0; i < vertices; ++i) state.linkStamps.storage[i] = 0;
    state.linkStamps.count = vertices;
    state.linkStamp = 0;
    std::memset(&state.ring, 0, sizeof state.ring);
    state.ring.vertex = -1;
    state.options = SimplifyOptions{};
    state.memory = nullptr;
}

void ReleaseSimplifyState(SimplifyState& state) {
    FreeBlock(state.memory);
    state.memory = nullptr;
    FreeBlock(state.ring.halfEdges);
    FreeBlock(state.ring.tails);
    FreeBlock(state.ring.sideNormals);
    FreeBlock(state.ring.directions);
    FreeBlock(state.ring.movedNormals);
    std::memset(&state.ring, 0, sizeof state.ring);
    state.ring.vertex = -1;
    FreeArray(state.linkStamps);
    std::free(state.heap.indexOf);
    std::free(state.heap.elements);
    std::free(state.heap.keys);
    state.heap.indexOf = nullptr;
    state.heap.elements = nullptr;
    state.heap.keys = nullptr;
    state.heap.capacity = 0;
    state.heap.size = 0;
    FreeArray(state.bestCollapse);
    std::free(state.scratch.storage);
    state.scratch.storage = nullptr;
    state.scratch.size = 0;
    FreeBlock(state.faceGradients.storage);
    state.faceGradients.storage = nullptr;
    state.faceGradients.capacity = 0;
    state.faceGradients.count = 0;
    FreeArray(state.valences);
    FreeArray(state.seamCounts);
    FreeArray(state.seamFlags);
}

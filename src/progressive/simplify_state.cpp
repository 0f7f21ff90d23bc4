#include "progressive/simplify_state.h"

#include <cstdlib>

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

    state.faceQuadrics.recordDoubles = QuadricRecordDoubles(state.channels.channelCount);
    state.faceQuadrics.capacity = faces;
    state.faceQuadrics.count = 0;
    const size_t recordBytes = sizeof(double) * static_cast<size_t>(state.faceQuadrics.recordDoubles);
    const size_t records = static_cast<size_t>(faces > 0 ? faces : 1);
    state.faceQuadrics.storage = static_cast<double*>(std::malloc(recordBytes * records));

    InitArray(state.faceAreas, faces);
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
}

void ReleaseSimplifyState(SimplifyState& state) {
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
    FreeArray(state.faceAreas);
    std::free(state.faceQuadrics.storage);
    state.faceQuadrics.storage = nullptr;
    state.faceQuadrics.capacity = 0;
    state.faceQuadrics.count = 0;
    FreeArray(state.valences);
    FreeArray(state.seamCounts);
    FreeArray(state.seamFlags);
}

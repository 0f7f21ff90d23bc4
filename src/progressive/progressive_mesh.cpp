// Set-up, release and destruction of the ProgressiveMesh.
#include "progressive/progressive_mesh.h"

#include <cstdlib>
#include <new>

void InitProgressiveMesh(ProgressiveMesh& pm, TriMap* t, VertexIndex* vi) {
    const int32_t halfEdges = t->halfEdges.count;
    const int32_t vertices = t->vertexSlots.count;
    const int32_t faces = t->faceSlots.count;
    const size_t n = static_cast<size_t>(vertices);

    pm.triMap = t;
    pm.vertexIndex = vi;
    FillAttributeChannels(pm.channels, *vi);

    InitArray(pm.seamFlags, halfEdges);
    InitArray(pm.seamCounts, vertices);
    InitArray(pm.valences, vertices);

    pm.faceQuadrics.recordSize = QuadricRecordDoubles(pm.channels.channelCount) * 8;
    pm.faceQuadrics.capacity = faces;
    pm.faceQuadrics.count = 0;
    pm.faceQuadrics.storage = static_cast<double*>(
        std::malloc(static_cast<size_t>(pm.faceQuadrics.recordSize) * static_cast<size_t>(faces > 0 ? faces : 1)));

    InitArray(pm.faceAreas, faces);
    pm.scratch.storage = nullptr;
    pm.scratch.size = 0;
    InitArray(pm.bestCollapse, vertices);

    pm.heap.keys = static_cast<double*>(std::malloc(8 * (n > 0 ? n : 1)));
    pm.heap.elements = static_cast<int32_t*>(std::malloc(4 * (n > 0 ? n : 1)));
    pm.heap.indexOf = static_cast<int32_t*>(std::malloc(4 * (n > 0 ? n : 1)));
    pm.heap.capacity = vertices;
    pm.heap.size = 0;

    InitArray(pm.linkStamps, vertices);
    for (int32_t i = 0; i < vertices; ++i) pm.linkStamps.storage[i] = 0;
    pm.linkStamps.count = vertices;
    pm.linkStamp = 0;

    InitArray(pm.collapses, vertices);
    pm.collapsesApplied = 0;
    // A collapse saves about one wedge per face around its removed vertex;
    // start with one entry per vertex and let the pool double from there.
    InitArray(pm.savedWedges, vertices);
}

void ReleaseSimplificationState(ProgressiveMesh& pm) {
    FreeArray(pm.linkStamps);
    std::free(pm.heap.indexOf);
    std::free(pm.heap.elements);
    std::free(pm.heap.keys);
    pm.heap.indexOf = nullptr;
    pm.heap.elements = nullptr;
    pm.heap.keys = nullptr;
    pm.heap.capacity = 0;
    pm.heap.size = 0;
    FreeArray(pm.bestCollapse);
    std::free(pm.scratch.storage);
    pm.scratch.storage = nullptr;
    pm.scratch.size = 0;
    FreeArray(pm.faceAreas);
    std::free(pm.faceQuadrics.storage);
    pm.faceQuadrics.storage = nullptr;
    pm.faceQuadrics.capacity = 0;
    pm.faceQuadrics.count = 0;
    FreeArray(pm.valences);
    FreeArray(pm.seamCounts);
    FreeArray(pm.seamFlags);
    ShrinkToCount(pm.collapses);
    ShrinkToCount(pm.savedWedges);
}

void ReleaseProgressiveMesh(ProgressiveMesh& pm) {
    FreeArray(pm.savedWedges);
    FreeArray(pm.collapses);
    ReleaseSimplificationState(pm);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_DestroyProgressiveMesh(ProgressiveMesh* pm) {
    if (pm == nullptr) return;
    if (pm->vertexIndex != nullptr) DestroyVertexIndex(pm->vertexIndex);
    if (pm->triMap != nullptr) {
        DestroyTriMap(*pm->triMap);
        delete pm->triMap;
    }
    ReleaseProgressiveMesh(*pm);
    delete pm;
}

// ProgressiveMesh: a cleaned TriMap with its wedges, the recorded collapses of
// its simplification, and the current level of detail.
#pragma once

#include <cstdint>

#include "brevane.h"
#include "foundation/array.h"
#include "foundation/priority_queue.h"
#include "trimap/collapse_record.h"
#include "trimap/trimap.h"
#include "trimap/vertex_index.h"

// Fixed-size records of doubles, one per face.
struct RecordArray {
    int32_t recordSize; // bytes
    int32_t capacity;
    int32_t count;
    double* storage;
};

struct ScratchBuffer {
    unsigned char* storage;
    uint32_t size; // bytes; only grows
};

struct ProgressiveMesh {
    TriMap* triMap;
    VertexIndex* vertexIndex;
    AttributeChannels channels;
    // Simplification state, released when Simplify ends.
    Array<uint8_t> seamFlags;      // per half-edge
    Array<uint32_t> seamCounts;    // per vertex
    Array<uint32_t> valences;      // per vertex
    RecordArray faceQuadrics;      // per face
    Array<double> faceAreas;       // per face
    ScratchBuffer scratch;
    Array<HalfEdge*> bestCollapse; // per vertex
    PriorityQueue<double> heap;
    // Per vertex: the last link-condition query that met it as a neighbour
    // of the kept vertex (so that the check is linear in the valences).
    Array<uint32_t> linkStamps;
    uint32_t linkStamp;
    // What moving between levels needs.
    Array<CollapseRecord> collapses;
    int32_t collapsesApplied;
    Array<int32_t> savedWedges;    // wedge pool named by the records
};

// Doubles in one face record: the plane part (10) and one block of four per
// attribute channel, at least one block.
inline int32_t QuadricRecordDoubles(int32_t channelCount) {
    return 10 + 4 * (channelCount > 1 ? channelCount : 1);
}

// Binds the TriMap and VertexIndex (Brevane_DestroyProgressiveMesh frees them
// with the object; ReleaseProgressiveMesh does not) and allocates every
// per-element array at its final size, count 0.
void InitProgressiveMesh(ProgressiveMesh& pm, TriMap* t, VertexIndex* vi);
// Frees the storages the object owns directly (not the TriMap, the VertexIndex
// or the record). Safe after ReleaseSimplificationState.
void ReleaseProgressiveMesh(ProgressiveMesh& pm);
// Frees the simplification state (seam state, face records, scratch,
// bestCollapse, heap) and trims collapses and savedWedges to their counts:
// what stays is what moving between levels needs.
void ReleaseSimplificationState(ProgressiveMesh& pm);

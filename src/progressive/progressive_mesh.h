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
    // What moving between levels needs.
    Array<CollapseRecord> collapses;
    int32_t collapsesApplied;
    Array<int32_t> savedWedges;    // wedge pool named by the records
};

void InitProgressiveMesh(ProgressiveMesh& pm, TriMap* t, VertexIndex* vi);
void ReleaseProgressiveMesh(ProgressiveMesh& pm);

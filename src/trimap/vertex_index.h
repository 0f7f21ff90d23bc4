// VertexIndex: the per-corner attributes of a TriMap merged into wedges (one
// output vertex: a position with one set of attribute values), the wedge of
// every half-edge, and the per-face tags.
#pragma once

#include <cstdint>

#include "interface/mesh_data.h"
#include "trimap/trimap.h"

struct VertexIndex {
    TriMap* triMap;        // not owned
    int32_t* wedgeOf;      // per half-edge: wedge of the corner at its head
    uint32_t wedgeCount;
    int32_t* wedgeVertex;  // per wedge: TriMap vertex
    double* wedgeNormals;  // 3 per wedge, or null
    double* wedgeUv;       // 2 per wedge, or null
    double* wedgeUv2;      // 2 per wedge, or null
    double* wedgeColors;   // 4 per wedge, or null
    int32_t* faceTags;     // per face, or null
};

// Scalar view of the wedge attributes used by the collapse cost.
struct AttributeChannels {
    const double* channelValues[8]; // value of channel c at wedge w: channelValues[c][w * channelStride[c]]
    int32_t channelStride[8];
    int32_t channelCount;
};

// sources, when not null, names for every face the input triangle whose
// corners and tag it carries.
VertexIndex* BuildVertexIndex(const MeshData& mesh, TriMap& trimap, const uint32_t* sources);
void DestroyVertexIndex(VertexIndex* vi);
void FillAttributeChannels(AttributeChannels& channels, const VertexIndex& vi);

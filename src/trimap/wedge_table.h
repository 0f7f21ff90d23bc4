// The wedge table: the per-corner attributes of a TriMap merged into wedges
// (a wedge is one output vertex: a position with one set of attribute values),
// the wedge of every half-edge, and the per-face tags.
#pragma once

#include <cstdint>

#include "host_records/mesh_data.h"
#include "trimap/trimap.h"

// VertexIndex: the wedge table of one TriMap.
struct WedgeTable {
    TriMap* triMap;        // not owned
    int32_t* wedgeOf;      // per half-edge: wedge of the corner at its head
    uint32_t wedgeCount;
    int32_t* wedgeVertex;  // per wedge: TriMap vertex
    double* wedgeNormals;  // 3 per wedge, or null
    double* wedgeUv;       // 2 per wedge, or null
    double* wedgeUv2;      // 2 per wedge, or null
    double* wedgeColors;   // 4 per wedge, or null
    int32_t* faceTags;     // per face, or null
    // One bit per vertex, set when no other vertex lies within the weld
    // tolerance: its corners' wedges are then its own and stay so, since a
    // collapse gives the corners it moves to V only V's wedges.
    uint64_t* loneVertices;
    // wedgeNormals when they mark creases (WedgeNormalRule::kHostCreases):
    // an edge whose corners differ in normal is then a seam. Else null.
    const double* creaseNormals;
};

// How host normals decide which corners at one position share a wedge.
enum class WedgeNormalRule {
    // A corner joins a wedge whose normalised summed normal is at most 90
    // degrees from its own, and the wedge takes the new normalised sum.
    kSummed,
    // A corner joins a wedge whose normal is within about a degree of its own
    // (SameCreaseSide), and the wedge keeps its first corner's normal as given.
    kHostCreases,
};

// Whether two host normals lie on the same side of a crease: equal, or less
// than about a degree apart (a normal of length 0 matches only another).
bool SameCreaseSide(const double* a, const double* b);

// Scalar view of the wedge attributes used by the collapse cost.
struct AttributeChannels {
    const double* channelValues[8]; // value of channel c at wedge w: channelValues[c][w * channelStride[c]]
    int32_t channelStride[8];
    int32_t channelCount;
};

// The value of channel k at wedge w.
inline double ChannelValueAt(const AttributeChannels& channels, int32_t k, int32_t wedge) {
    return channels.channelValues[k][static_cast<size_t>(wedge) * static_cast<size_t>(channels.channelStride[k])];
}

// Merges corners within the weld tolerance whose uv, uv2 and colours agree
// within 1e-6 and whose normals agree by normalRule (by default a
// non-negative dot product with the wedge's accumulated normal); a corner
// joins the first matching wedge of the candidate cells in probe order, each
// cell newest first.
// sources, when not null, names for every face the input triangle whose
// corners and tag it carries. loneVertices, when not null, holds one bit per
// TriMap vertex, set only where no other vertex lies within the tolerance
// (as the cleanup's weld tells): only the other vertices are searched for
// neighbours, with the same outcome. Null when an allocation fails.
WedgeTable* BuildWedgeTable(const MeshData& mesh, TriMap& trimap, const uint32_t* sources,
                            WedgeNormalRule normalRule = WedgeNormalRule::kSummed,
                            const uint64_t* loneVertices = nullptr);
// Frees the table and its arrays; null does nothing.
void DestroyWedgeTable(WedgeTable* wedges);
void FillAttributeChannels(AttributeChannels& channels, const WedgeTable& wedges);

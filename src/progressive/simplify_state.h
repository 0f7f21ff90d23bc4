// SimplifyState: what the simplification reads and keeps current while it
// runs: the seam state, the faces' attribute blocks, the working memory of
// the cost and of the admissibility check, every vertex's cheapest collapse,
// the heap and the link-condition stamps.
// Simplify owns one for the length of its loop and frees it at the end; the
// ProgressiveMesh keeps none of it.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "foundation/priority_queue.h"
#include "progressive/simplify_options.h"
#include "trimap/trimap.h"
#include "trimap/wedge_table.h"

struct CostTerms;  // collapse_cost.h
struct SimplifyState;
// An admissibility rule set over a half-edge leaving the prepared U
// (edge_collapse.h).
using CollapseRules = bool (*)(SimplifyState& state, int32_t h);

// Fixed-size records of doubles, one per face.
struct RecordArray {
    int32_t recordDoubles;  // doubles per record
    int32_t capacity;
    int32_t count;
    double* storage;
};

// The working memory of VertexCost (its layout: collapse_cost.cpp).
struct ScratchBuffer {
    unsigned char* storage;
    size_t size;  // bytes; only grows
};

// U's fan as the admissibility checks of one cost read it, gathered once by
// PrepareChecks in fan-walk order from U's slot; the arrays start with room
// for kRingStart half-edges and only grow.
constexpr uint32_t kRingStart = 16;
struct FanRing {
    int32_t vertex;      // U; -1 before the first gather
    uint32_t count;
    uint32_t capacity;
    int32_t* halfEdges;  // the half-edges ending at U
    Vec3* tails;         // the position each of them starts at
};

// Per vertex, per face and per half-edge mean: indexed like the TriMap's
// vertices, faces and half-edges.
struct SimplifyState {
    TriMap* triMap;                // the progressive mesh's, not owned
    WedgeTable* wedges;            // the progressive mesh's, not owned
    AttributeChannels channels;    // scalar views of the wedge attributes
    Array<uint8_t> seamFlags;      // per half-edge: 1 on a seam edge (IsSeamEdge)
    Array<uint32_t> seamCounts;    // per vertex: seam edges at the vertex
    // No edge is a seam and none can become one: the mesh is closed, has no
    // tag seam and no uv or crease wedges, so the collapses keep every flag 0.
    bool seamless;
    Array<uint32_t> valences;      // per vertex: edges at the vertex
    // Per face: the attribute blocks of its QuadricRecord, four doubles per
    // channel; empty without channels. The plane part is computed where the
    // cost needs it (FacePlane).
    RecordArray faceGradients;
    // Per face: its plane as the faithful terms keep it (kKeptPlaneDoubles,
    // cost_records.h) on meshes without channels; else, and once the quality
    // terms are chosen, empty (count 0).
    RecordArray facePlanes;
    ScratchBuffer scratch;
    Array<int32_t> bestCollapse;   // per vertex: its cheapest admissible collapse, or -1
    // Per half-edge: the cost of collapsing along it, kept by its tail's last
    // cost made afresh (faithful terms only; empty once the quality terms are
    // chosen). Per vertex: 1 while its records or candidates may differ from
    // those its kept costs were made of (a collapse changed them).
    Array<double> candidateCosts;
    Array<uint8_t> recordsChanged;
    // The faithful loop's collapse count (step), and per vertex the step
    // whose collapse last changed its neighbourhood (changedAt: it was a
    // neighbour of U, or its edge to V changed its seam flag) and the step of
    // its last cost (costedAt). Every change of a step comes before its costs.
    uint32_t step;
    Array<uint32_t> changedAt;
    Array<uint32_t> costedAt;
    PriorityQueue<double> heap;    // live vertices keyed by the cost of that collapse
    // Per vertex: the last PrepareChecks that met it as a neighbour of the
    // removed vertex (so that the link condition is linear in the valences).
    Array<uint32_t> linkStamps;
    uint32_t linkStamp;
    FanRing ring;
    // Set when a block the run cannot do without was refused (the scratch
    // of a cost, a saved-wedge slot): the run stops and fails.
    bool outOfMemory;
    SimplifyOptions options;       // the quality mode's terms; all off unless Simplify is given some
    const CostTerms* terms;        // the cost's terms for these options (UseSimplifyOptions)
    double* memory;                // per vertex: its quadric memory (quadric_memory.h), or null
    Vec3* faceNormals;             // per face: its scaled normal (face_plane_cache.h), or null
    double tipArea;                // the live faces' area at the start (tip_distance.h)
    double tipScale;               // what the tip distance is weighed by, and the
    int32_t tipFaces;              // live face count it was taken at
    uint8_t tipEpoch;              // how many times the scale was taken anew
    uint8_t* tipEpochs;            // per vertex: tipEpoch when its key was costed, or null
    uint8_t* knifeVertices;        // per vertex: 1 on a knife edge at the start (knife_edges.h), or null
    // Per vertex: 1 while its bestCollapse waits for the admissibility check
    // (CostTerms::deferChecks).
    Array<uint8_t> unchecked;
    // U's neighbours and faces before its collapse (GatherNeighbours,
    // GatherFormerFaces).
    Array<int32_t> formerNeighbours;
    Array<int32_t> formerFaces;
    CollapseRules admissible;          // the rules every collapse passes now
    // The looser rule sets Simplify turns to, one after another, once no
    // collapse passes the current ones (the quality mode's; none faithful).
    const CollapseRules* lateRules;
    uint32_t lateRuleCount;
};

// The collapse of the current step changes vertex x's neighbourhood, and
// with it maybe its records.
inline void MarkChanged(SimplifyState& state, int32_t x) {
    state.recordsChanged.storage[x] = 1;
    state.changedAt.storage[x] = state.step;
}

// count records of recordDoubles each, not filled in; false, with the array
// empty, when the heap refuses.
bool InitRecords(RecordArray& records, int32_t recordDoubles, int32_t count);
void FreeRecords(RecordArray& records);
// The face planes the faithful terms keep, for a state bound to its TriMap
// and channels: one per face on meshes without channels, else none.
bool KeepFacePlanes(SimplifyState& state);

// Binds the TriMap and its wedge table and allocates every array at its final
// size from the TriMap's counts (count 0; nothing is filled in). Only the
// scratch, which starts empty, and the ring grow later; the faithful terms'
// kept planes and costs come with UseSimplifyOptions. The options and the
// cost's terms start faithful (all off) and there is no quadric memory. False when the heap
// refuses a block; the state is then still safe to release.
bool InitSimplifyState(SimplifyState& state, TriMap& m, WedgeTable& wedges);
// Frees every array of the state and nulls its storage.
void ReleaseSimplifyState(SimplifyState& state);

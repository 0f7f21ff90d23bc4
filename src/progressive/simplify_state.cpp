/*
 * Sets up and tears down the working state that one simplification run reads and updates.
 * InitSimplifyState zeroes the state, binds it to the caller's TriMap and wedge table, then
 * allocates the arrays sized by vertex, face and half-edge counts, carrying on past a refused
 * block and reporting the failure at the end. KeepFacePlanes needs that binding, because it picks
 * its record count from the channels and the face count. ReleaseSimplifyState works from the
 * storage pointers alone, so it also serves a state whose setup failed halfway, and it leaves the
 * TriMap and wedges untouched.
 */
#include "progressive/simplify_state.h"

#include <cstring>

#include "foundation/allocation.h"
#include "progressive/cost_records.h"
#include "progressive/edge_collapse.h"
#include "progressive/faithful_terms.h"

bool InitRecords(RecordArray& records, int32_t recordDoubles, int32_t count) {
    records.recordDoubles = recordDoubles;
    records.capacity = count;
    records.count = count;
    size_t doubles = 0;
    // A product too large for size_t takes the same path as a refused allocation: storage is null
    // and FreeRecords resets the counts set above to 0.
    const bool fits = BytesFor(static_cast<size_t>(recordDoubles), static_cast<size_t>(count), &doubles);
    records.storage = fits ? AllocArray<double>(doubles) : nullptr;
    if (records.storage != nullptr) return true;
    FreeRecords(records);
    return false;
}

void FreeRecords(RecordArray& records) {
    FreeBlock(records.storage);
    records.storage = nullptr;
    records.capacity = 0;
    records.count = 0;
}

bool KeepFacePlanes(SimplifyState& state) {
    // With channels a face keeps its attribute blocks and the plane is made
    // where a cost needs it: the plane's share of those costs is smaller, and
    // the room is not there under the creation's peak.
    const int32_t faces = state.channels.channelCount > 0 ? 0 : state.triMap->faceCount;
    return InitRecords(state.facePlanes, kKeptPlaneDoubles, faces);
}

bool InitSimplifyState(SimplifyState& state, TriMap& m, WedgeTable& wedges) {
    const int32_t halfEdges = m.halfEdgeCount;
    const int32_t vertices = m.vertexCount;
    const int32_t faces = m.faceCount;

    // Every pointer must be null before the first allocation: Simplify releases the state even
    // when setup fails, and facePlanes and candidateCosts are not allocated here at all.
    std::memset(&state, 0, sizeof state);
    state.triMap = &m;
    state.wedges = &wedges;
    FillAttributeChannels(state.channels, wedges);

    bool ok = InitArray(state.seamFlags, halfEdges);
    // The call stands left of && so that it runs even after an earlier refusal; swapped, the
    // remaining arrays would be skipped.
    ok = InitArray(state.seamCounts, vertices) && ok;
    ok = InitArray(state.valences, vertices) && ok;

    // Four doubles per channel: with 3 channels and 1000 faces a record has 12 doubles and the
    // block 12000.
    state.faceGradients.recordDoubles = 4 * state.channels.channelCount;
    state.faceGradients.capacity = state.channels.channelCount > 0 ? faces : 0;
    state.faceGradients.count = state.faceGradients.capacity;
    size_t gradientDoubles = 0;
    const bool gradientsFit = BytesFor(static_cast<size_t>(state.faceGradients.recordDoubles),
                                       static_cast<size_t>(faces), &gradientDoubles);
    state.faceGradients.storage =
        state.channels.channelCount > 0 && gradientsFit ? AllocArray<double>(gradientDoubles) : nullptr;
    // Null storage counts as a failure only when there are channels; without them nothing was
    // asked for.
    ok = (state.faceGradients.storage || state.channels.channelCount == 0) && ok;
    state.scratch.storage = nullptr;
    state.scratch.size = 0;
    ok = InitArray(state.bestCollapse, vertices) && ok;
    ok = InitArray(state.unchecked, vertices) && ok;
    // The faithful loop's kept face planes and candidate costs are made by
    // UseSimplifyOptions for the faithful terms only, so that the quality
    // mode's peak never holds them.
    ok = InitArray(state.recordsChanged, vertices) && ok;
    state.recordsChanged.count = state.recordsChanged.capacity;
    // No vertex has kept costs yet, so each one starts as changed.
    if (state.recordsChanged.storage != nullptr) std::memset(state.recordsChanged.storage, 1, state.recordsChanged.capacity);
    // CollapseStep raises step before it marks neighbours, so the first such collapse is step 1
    // and a stamp of 0 means before any collapse.
    state.step = 0;
    ok = InitArray(state.changedAt, vertices) && ok;
    ok = InitArray(state.costedAt, vertices) && ok;
    state.changedAt.count = state.changedAt.capacity;
    state.costedAt.count = state.costedAt.capacity;
    for (int32_t x = 0; x < state.changedAt.count; ++x) state.changedAt.storage[x] = 0;
    for (int32_t x = 0; x < state.costedAt.count; ++x) state.costedAt.storage[x] = 0;
    state.unchecked.count = state.unchecked.capacity;
    // Only starting room: the gather functions clear these two lists and append to them, which may
    // grow them for a larger fan.
    ok = InitArray(state.formerNeighbours, static_cast<int32_t>(kRingStart)) && ok;
    ok = InitArray(state.formerFaces, static_cast<int32_t>(kRingStart)) && ok;

    ok = InitPriorityQueue(state.heap, vertices) && ok;

    ok = InitArray(state.linkStamps, vertices) && ok;
    for (int32_t i = 0; i < state.linkStamps.capacity; ++i) state.linkStamps.storage[i] = 0;
    state.linkStamps.count = state.linkStamps.capacity;
    state.linkStamp = 0;
    // Room for a fan of 16 from the start, so that only larger fans grow it.
    FanRing& ring = state.ring;
    ring.vertex = -1;
    ring.halfEdges = AllocArray<int32_t>(kRingStart);
    ring.tails = AllocArray<Vec3>(kRingStart);
    ok = ring.halfEdges && ring.tails && ok;
    // ok also carries earlier failures, so capacity can be 0 while both ring blocks exist; release
    // frees them by pointer, not by capacity.
    ring.capacity = ok ? kRingStart : 0;
    state.options = SimplifyOptions{};
    state.terms = &kFaithfulTerms;
    state.memory = nullptr;
    state.faceNormals = nullptr;
    state.tipArea = 0.0;
    state.tipScale = 0.0;
    state.tipFaces = 0;
    state.tipEpoch = 0;
    state.tipEpochs = nullptr;
    state.knifeVertices = nullptr;
    state.admissible = CanCollapsePrepared;
    state.lateRules = nullptr;
    // With no late rules, Simplify stops after its first phase and skips the removal of small
    // parts.
    state.lateRuleCount = 0;
    return ok;
}

void ReleaseSimplifyState(SimplifyState& state) {
    FreeBlock(state.memory);
    state.memory = nullptr;
    FreeBlock(state.faceNormals);
    state.faceNormals = nullptr;
    FreeBlock(state.tipEpochs);
    state.tipEpochs = nullptr;
    FreeBlock(state.knifeVertices);
    state.knifeVertices = nullptr;
    FreeArray(state.unchecked);
    FreeArray(state.candidateCosts);
    FreeArray(state.recordsChanged);
    FreeArray(state.changedAt);
    FreeArray(state.costedAt);
    FreeArray(state.formerNeighbours);
    FreeArray(state.formerFaces);
    FreeBlock(state.ring.halfEdges);
    FreeBlock(state.ring.tails);
    std::memset(&state.ring, 0, sizeof state.ring);
    // Zeroing alone would leave 0, a valid vertex index, so the mark for no gathered fan is set
    // again.
    state.ring.vertex = -1;
    FreeArray(state.linkStamps);
    FreePriorityQueue(state.heap);
    FreeArray(state.bestCollapse);
    FreeBlock(state.scratch.storage);
    state.scratch.storage = nullptr;
    state.scratch.size = 0;
    FreeRecords(state.facePlanes);
    FreeBlock(state.faceGradients.storage);
    state.faceGradients.storage = nullptr;
    state.faceGradients.capacity = 0;
    state.faceGradients.count = 0;
    FreeArray(state.valences);
    FreeArray(state.seamCounts);
    FreeArray(state.seamFlags);
}

// The simplification loop over a ProgressiveMesh.
#include "progressive/simplify.h"

#include "progressive/collapse_cost.h"
#include "progressive/edge_collapse.h"
#include "progressive/face_plane_cache.h"
#include "progressive/knife_edges.h"
#include "progressive/loop_prefetch.h"
#include "progressive/quadric_memory.h"
#include "progressive/small_parts.h"
#include "progressive/tip_distance.h"
#include "trimap/check_trimap.h"

bool StartSimplify(ProgressiveMesh& pm, SimplifyState& state) {
    InitSeamState(state);
    RefreshEveryFace(state);
    StartCosts(pm, state);
    return !state.outOfMemory;
}

void StartCosts(ProgressiveMesh& pm, SimplifyState& state) {
    TriMap& m = *state.triMap;
    state.heap.size = 0;
    // Both halves of the heap are reset: size alone would leave indexOf naming positions that no
    // longer hold their vertex.
    for (int32_t i = 0; i < state.heap.capacity; ++i) state.heap.indexOf[i] = -1;
    state.bestCollapse.count = state.bestCollapse.capacity;
    for (int32_t x = 0; x < m.vertexCount; ++x) Push(state.heap, x, VertexCost(state, x));
    pm.collapses.count = 0;
}

namespace {

// Whether the run has reached the caller's stop (0: none).
bool ReachedStop(const ProgressiveMesh& pm, uint32_t stopTriangles) {
    return stopTriangles > 0 && uint32_t(pm.triMap->liveFaceCount) <= stopTriangles;
}

}  // namespace

bool Simplify(ProgressiveMesh& pm, const SimplifyOptions& options, ProgressReport* progress, uint32_t stopTriangles) {
    SimplifyState state;
    bool ok = InitSimplifyState(state, *pm.triMap, *pm.wedges);
    UseSimplifyOptions(state, options);
    ok = ok && InitTipDistance(state) && InitQuadricMemory(state) && InitFacePlaneCache(state) &&
         InitKnifeEdges(state) &&
         StartSimplify(pm, state) &&
         ReportStage(progress, CreationStage::kCostsStarted);
    // At most one collapse per vertex.
    const uint32_t most = uint32_t(pm.triMap->vertexCount);
    for (uint32_t phase = 0; ok; ++phase) {
        while (ok && !ReachedStop(pm, stopTriangles) && CollapseStep(pm, state))
            ok = ReportCollapses(progress, uint32_t(pm.collapses.count), most);
        ok = ok && !state.outOfMemory;
        if (!ok || phase == state.lateRuleCount || ReachedStop(pm, stopTriangles)) break;
        UseRules(state, state.lateRules[phase]);
    }
    // With late rules (the quality mode), what is left once none passes
    // loses its small separate parts. The state goes first, so that the
    // search for parts does not add to the run's peak.
    const bool removeParts = ok && state.lateRuleCount > 0;
    ReleaseSimplifyState(state);
    if (removeParts) ok = RemoveSmallParts(pm, stopTriangles);
    FinishSimplify(pm);
    return ok;
}

void UseRules(SimplifyState& state, CollapseRules rules) {
    state.admissible = rules;
    // Every vertex still in the heap is costed under the new rules; the keys
    // are set in place and the heap is then rebuilt from the bottom up.
    PriorityQueue<double>& heap = state.heap;
    for (uint32_t i = 0; i < heap.size; ++i) heap.keys[i] = VertexCost(state, heap.elements[i]);
    for (uint32_t i = heap.size / 2; i-- > 0;) SiftDown(heap, i);
}

void FinishSimplify(ProgressiveMesh& pm) {
    pm.collapsesApplied = pm.collapses.count;
    // Nothing is recorded any more: give back what the lists reserved.
    ShrinkToCount(pm.collapses);
    ShrinkToCount(pm.savedWedges);
}

bool CollapseStep(ProgressiveMesh& pm, SimplifyState& state) {
    int32_t u, h;
    for (;;) {
        if (state.heap.size == 0 || state.outOfMemory) return false;
        u = state.heap.elements[0];
        h = state.bestCollapse.storage[u];
        if (h < 0) return false;
        // A key costed before the tip distance's scale last grew is a lower
        // bound of U's cost now: U is costed anew and goes back.
        if (TipKeyIsStale(state, u)) {
            Update(state.heap, u, VertexCost(state, u));
            continue;
        }
        // The stored collapse was admissible and cheapest when U was last
        // costed; every change around U since has re-costed it, so it is not
        // checked again. One whose check was deferred is checked now; when it
        // is refused, U gets its cost with every check and goes back.
        if (state.unchecked.storage[u] == 0 || CanCollapse(state, h)) break;
        Update(state.heap, u, CheckedVertexCost(state, u));
    }
    const int32_t v = HeadOf(*state.triMap, h);
    const bool deferred = state.terms->deferChecks;
    if (!GatherFormerFaces(state, u) || (deferred && !GatherNeighbours(state, u))) {
        state.outOfMemory = true;
        return false;
    }
    if (!deferred) {
        state.step += 1;
        MarkNeighboursChanged(state, u);
    }
    if (state.memory != nullptr) AddCollapseToMemory(state, h);
    CollapseRecord record;
    if (!CollapseEdge(pm, state, h, record)) {
        state.outOfMemory = true;
        return false;
    }
    pm.collapses.storage[pm.collapses.count] = record;
    pm.collapses.count += 1;
    AssertTriMapAtIntervals(*pm.triMap, pm.wedges, pm.collapses.count);
    Pop(state.heap);
    // The new top is most often the vertex the next step takes: its records
    // are asked for now, its fan with the re-cost set's.
    const int32_t next = state.heap.size > 0 ? state.heap.elements[0] : -1;
    if (next >= 0) PrefetchVertexRecords(state, next);
    StepTipScale(state);
    RefreshFormerFaces(state);
    if (deferred) {
        if (FanWalkPaysOff(*state.triMap)) PrefetchFormerNeighbours(state, v, next);
        RecostFormerNeighbours(state, v);
    } else {
        if (FanWalkPaysOff(*state.triMap)) PrefetchAround(state, v, next);
        RecostAround(state, v);
    }
    return true;
}

// U's neighbours get a face with V in U's place, or lose one (W and X).
// A neighbour of V that was none of U's keeps its faces, its candidates and
// every seam flag but that of its edge to V (RefreshSeamState marks it when
// that one changes).
void MarkNeighboursChanged(SimplifyState& state, int32_t u) {
    const TriMap& m = *state.triMap;
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        MarkChanged(state, HeadOf(m, Twin(m, s)));
        s = NextInFan(m, s);
    } while (s != start);
}

bool GatherFormerFaces(SimplifyState& state, int32_t u) {
    const TriMap& m = *state.triMap;
    Clear(state.formerFaces);
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        if (HasFace(m, s) && !Append(state.formerFaces, FaceOf(m, s))) return false;
        s = NextInFan(m, s);
    } while (s != start);
    return true;
}

void RefreshFormerFaces(SimplifyState& state) {
    const TriMap& m = *state.triMap;
    for (int32_t i = 0; i < state.formerFaces.count; ++i) {
        const int32_t f = state.formerFaces.storage[i];
        if (IsLiveFace(m, f)) RefreshFace(state, f);
    }
}

bool GatherNeighbours(SimplifyState& state, int32_t u) {
    const TriMap& m = *state.triMap;
    Clear(state.formerNeighbours);
    const int32_t start = m.vertexSlots[u];
    int32_t s = start;
    do {
        if (!Append(state.formerNeighbours, HeadOf(m, Twin(m, s)))) return false;
        s = NextInFan(m, s);
    } while (s != start);
    return true;
}

void RecostFormerNeighbours(SimplifyState& state, int32_t v) {
    const TriMap& m = *state.triMap;
    for (int32_t i = 0; i < state.formerNeighbours.count; ++i) {
        const int32_t n = state.formerNeighbours.storage[i];
        if (n != v) Update(state.heap, n, VertexCost(state, n));
    }
    // The other neighbours keep a key that is their cheapest candidate's
    // cost; one keyed by a cost with every check (a candidate refused then
    // may pass now) is costed anew.
    const int32_t start = m.vertexSlots[v];
    int32_t s = start;
    do {
        const int32_t n = HeadOf(m, Twin(m, s));
        if (state.unchecked.storage[n] == 0) Update(state.heap, n, VertexCost(state, n));
        s = NextInFan(m, s);
    } while (s != start);
    Update(state.heap, v, VertexCost(state, v));
}

void RecostAround(SimplifyState& state, int32_t v) {
    const TriMap& m = *state.triMap;
    const int32_t first = Twin(m, m.vertexSlots[v]);
    int32_t c = first;
    do {
        const int32_t n = HeadOf(m, c);
        Update(state.heap, n, RecostVertex(state, n));
        c = Twin(m, Prev(m, c));
    } while (c != first);
    Update(state.heap, v, RecostVertex(state, v));
}

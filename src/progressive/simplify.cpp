// The simplification loop over a ProgressiveMesh.
#include "progressive/simplify.h"

#include "progressive/collapse_cost.h"
#include "progressive/edge_collapse.h"

void StartSimplify(ProgressiveMesh& pm, SimplifyState& state) {
    InitSeamState(state);
    InitFaceQuadrics(state);
    StartCosts(pm, state);
}

void StartCosts(ProgressiveMesh& pm, SimplifyState& state) {
    TriMap& m = *state.triMap;
    state.heap.size = 0;
    for (int32_t i = 0; i < state.heap.capacity; ++i) state.heap.indexOf[i] = -1;
    state.bestCollapse.count = state.bestCollapse.capacity;
    for (int32_t x = m.vertexList.head; x != -1; x = m.vertexList.links.storage[x].next)
        Push(state.heap, x, VertexCost(state, &m.vertexSlots.storage[x]));
    pm.collapses.count = 0;
}

void Simplify(ProgressiveMesh& pm) {
    SimplifyState state;
    InitSimplifyState(state, *pm.triMap, *pm.wedges);
    StartSimplify(pm, state);
    while (CollapseStep(pm, state)) {
    }
    FinishSimplify(pm, state);
}

void FinishSimplify(ProgressiveMesh& pm, SimplifyState& state) {
    pm.collapsesApplied = pm.collapses.count;
    ReleaseSimplifyState(state);
    // Nothing is recorded any more: give back what the lists reserved.
    ShrinkToCount(pm.collapses);
    ShrinkToCount(pm.savedWedges);
}

bool CollapseStep(ProgressiveMesh& pm, SimplifyState& state) {
    if (state.heap.size == 0) return false;
    int32_t u = state.heap.elements[0];
    HalfEdge* h = state.bestCollapse.storage[u];
    if (h == nullptr) return false;
    // The stored collapse was admissible and cheapest when U was last costed;
    // every change around U since has re-costed it, so it is not checked again.
    HalfEdge** v = h->vertex;
    CollapseRecord record = CollapseEdge(pm, state, h);
    pm.collapses.storage[pm.collapses.count] = record;
    pm.collapses.count += 1;
    Pop(state.heap);
    RecostAround(state, v);
    return true;
}

void RecostAround(SimplifyState& state, HalfEdge** v) {
    TriMap& m = *state.triMap;
    HalfEdge* start = *v;
    HalfEdge* s = start;
    do {
        if (s->face != nullptr) FaceQuadric(state, FaceIndexOf(m, s->face));
        s = s->next->twin;
    } while (s != start);
    HalfEdge* first = start->twin;
    HalfEdge* c = first;
    do {
        HalfEdge** n = c->vertex;
        Update(state.heap, VertexIndexOf(m, n), VertexCost(state, n));
        c = c->prev->twin;
    } while (c != first);
    Update(state.heap, VertexIndexOf(m, v), VertexCost(state, v));
}

// The simplification loop over a ProgressiveMesh.
#include "progressive/simplify.h"

#include "progressive/collapse_cost.h"
#include "progressive/edge_collapse.h"

void StartSimplify(ProgressiveMesh& pm) {
    TriMap& m = *pm.triMap;
    InitSeamState(pm);
    InitFaceQuadrics(pm);
    pm.heap.size = 0;
    for (int32_t i = 0; i < pm.heap.capacity; ++i) pm.heap.indexOf[i] = -1;
    pm.bestCollapse.count = pm.bestCollapse.capacity;
    for (int32_t x = m.vertexList.head; x != -1; x = m.vertexList.links.storage[x].next)
        Push(pm.heap, x, VertexCost(pm, &m.vertexSlots.storage[x]));
    pm.collapses.count = 0;
}

void Simplify(ProgressiveMesh& pm) {
    StartSimplify(pm);
    while (CollapseStep(pm)) {
    }
    pm.collapsesApplied = pm.collapses.count;
    ReleaseSimplificationState(pm);
}

bool CollapseStep(ProgressiveMesh& pm) {
    if (pm.heap.size == 0) return false;
    int32_t u = pm.heap.elements[0];
    HalfEdge* h = pm.bestCollapse.storage[u];
    if (h == nullptr) return false;
    // The stored collapse was admissible and cheapest when U was last costed;
    // every change around U since has re-costed it, so it is not checked again.
    HalfEdge** v = h->vertex;
    CollapseRecord record = CollapseEdge(pm, h);
    pm.collapses.storage[pm.collapses.count] = record;
    pm.collapses.count += 1;
    Pop(pm.heap);
    RecostAround(pm, v);
    return true;
}

void RecostAround(ProgressiveMesh& pm, HalfEdge** v) {
    TriMap& m = *pm.triMap;
    HalfEdge* start = *v;
    HalfEdge* s = start;
    do {
        if (s->face != nullptr) FaceQuadric(pm, FaceIndexOf(m, s->face));
        s = s->next->twin;
    } while (s != start);
    HalfEdge* first = start->twin;
    HalfEdge* c = first;
    do {
        HalfEdge** n = c->vertex;
        Update(pm.heap, VertexIndexOf(m, n), VertexCost(pm, n));
        c = c->prev->twin;
    } while (c != first);
    Update(pm.heap, VertexIndexOf(m, v), VertexCost(pm, v));
}

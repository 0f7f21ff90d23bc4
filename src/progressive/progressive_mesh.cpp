// Set-up, release and destruction of the ProgressiveMesh.
#include "progressive/progressive_mesh.h"

#include "foundation/allocation.h"

bool InitProgressiveMesh(ProgressiveMesh& pm, TriMap* t, WedgeTable* wedges) {
    const int32_t vertices = t->vertexCount;
    pm.triMap = t;
    pm.wedges = wedges;
    pm.collapsesApplied = 0;
    // Each collapse removes one vertex, so there are fewer records than
    // vertices.
    const bool collapses = InitArray(pm.collapses, vertices);
    // A collapse saves about one wedge per face around its removed vertex;
    // start with one entry per vertex and let the pool double from there.
    const bool pool = InitArray(pm.savedWedges, vertices);
    return collapses && pool;
}

void ReleaseProgressiveMesh(ProgressiveMesh& pm) {
    FreeArray(pm.savedWedges);
    FreeArray(pm.collapses);
}

void DestroyProgressiveMesh(ProgressiveMesh* pm) {
    if (pm == nullptr) return;
    if (pm->wedges != nullptr) DestroyWedgeTable(pm->wedges);
    if (pm->triMap != nullptr) {
        DestroyTriMap(*pm->triMap);
        DeleteRecord(pm->triMap);
    }
    ReleaseProgressiveMesh(*pm);
    DeleteRecord(pm);
}

// Segmentation lift: labels given at the current level are carried back to
// full detail, undo by undo.
#include "progressive/segmentation_lift.h"

#include "progressive/lod_extraction.h"
#include "progressive/normalised.h"

Vec3 FaceNormal(const TriMap& m, int32_t face) {
    const HalfEdge* h = m.faceSlots.storage[face];
    const Vec3 p0 = HeadPosition(m, h);
    const Vec3 a = HeadPosition(m, h->next) - p0;
    const Vec3 b = HeadPosition(m, h->prev) - p0;
    return Normalised(Cross(a, b));
}

int32_t PickLabel(const TriMap& m, const int32_t* labels, int32_t face) {
    const HalfEdge* h = m.faceSlots.storage[face];
    HalfEdge** const nextFace = h->next->twin->face;
    HalfEdge** const prevFace = h->prev->twin->face;
    // With no neighbour on either side the face keeps the entry it has.
    if (!nextFace && !prevFace) return labels[face];
    if (!nextFace) return labels[FaceIndexOf(m, prevFace)];
    if (!prevFace) return labels[FaceIndexOf(m, nextFace)];
    const int32_t la = labels[FaceIndexOf(m, nextFace)];
    const int32_t lb = labels[FaceIndexOf(m, prevFace)];
    if (la == lb) return la;
    const Vec3 n0 = FaceNormal(m, face);
    const Vec3 n1 = FaceNormal(m, FaceIndexOf(m, nextFace));
    const Vec3 n2 = FaceNormal(m, FaceIndexOf(m, prevFace));
    const double d1 = (n1.y * n0.y + n1.x * n0.x) + n1.z * n0.z;
    const double d2 = (n2.y * n0.y + n2.x * n0.x) + n2.z * n0.z;
    // Ties and undefined normals (zero-area faces) fall to the label across
    // h.prev.
    return d1 > d2 ? la : lb;
}

void LiftSegmentationFromLod(ProgressiveMesh& pm, int32_t* labels) {
    const TriMap& m = *pm.triMap;
    while (pm.collapsesApplied > 0) {
        const CollapseRecord& r = pm.collapses.storage[pm.collapsesApplied - 1];
        // The removed faces keep their references while the collapse is applied.
        HalfEdge** const a = r.edge->face;
        HalfEdge** const b = r.edge->twin->face;
        UndoLastCollapse(pm);
        // The face on the collapsed half-edge's side first. Neither restored
        // face reads the other's entry: each takes its label from across its
        // two outer edges.
        if (a) labels[FaceIndexOf(m, a)] = PickLabel(m, labels, FaceIndexOf(m, a));
        if (b) labels[FaceIndexOf(m, b)] = PickLabel(m, labels, FaceIndexOf(m, b));
    }
}

// Segmentation lift: labels given at the current level are carried back to
// full detail, undo by undo.
#include "progressive/segmentation_lift.h"

#include "progressive/lod_extraction.h"
#include "progressive/normalised.h"
#include "trimap/part_removal.h"

Vec3 FaceNormal(const TriMap& m, int32_t face) {
    const int32_t h = FaceSlot(m, face);
    const Vec3 p0 = HeadPosition(m, h);
    const Vec3 a = HeadPosition(m, Next(m, h)) - p0;
    const Vec3 b = HeadPosition(m, Prev(m, h)) - p0;
    return Normalised(Cross(a, b));
}

int32_t PickLabel(const TriMap& m, const int32_t* labels, int32_t face) {
    const int32_t h = FaceSlot(m, face);
    const int32_t nextFace = FaceOf(m, NextInFan(m, h));
    const int32_t prevFace = FaceOf(m, Twin(m, Prev(m, h)));
    // With no neighbour on either side the face keeps the entry it has.
    if (nextFace < 0 && prevFace < 0) return labels[face];
    if (nextFace < 0) return labels[prevFace];
    if (prevFace < 0) return labels[nextFace];
    const int32_t la = labels[nextFace];
    const int32_t lb = labels[prevFace];
    if (la == lb) return la;
    const Vec3 n0 = FaceNormal(m, face);
    const Vec3 n1 = FaceNormal(m, nextFace);
    const Vec3 n2 = FaceNormal(m, prevFace);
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
        // A part put back has no neighbour to take labels from: its faces
        // keep the entries they have.
        if (IsPartRemoval(r)) {
            UndoLastCollapse(pm);
            continue;
        }
        // The removed faces keep their references while the collapse is applied.
        const int32_t a = FaceOf(m, r.edge);
        const int32_t b = FaceOf(m, Twin(m, r.edge));
        UndoLastCollapse(pm);
        // The face on the collapsed half-edge's side first. Neither restored
        // face reads the other's entry: each takes its label from across its
        // two outer edges.
        if (a >= 0) labels[a] = PickLabel(m, labels, a);
        if (b >= 0) labels[b] = PickLabel(m, labels, b);
    }
}

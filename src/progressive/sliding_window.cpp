// Sliding-window patch generation and its self-check.
#include "progressive/sliding_window.h"

#include <cstdlib>

#include "brevane.h"
#include "trimap/build_trimap.h"

namespace {

void FlagFace(const TriMap& map, const HalfEdge* s, unsigned char* flags) {
    if (s->face) flags[FaceIndexOf(map, s->face)] = 1;
}

void CollectFlagged(const unsigned char* flags, uint32_t n, Array<uint32_t>& out) {
    Clear(out);
    for (uint32_t i = 0; i < n; ++i)
        if (flags[i]) Append(out, i);
}

}  // namespace

void SlidingWindowSimplePatchGenerate(TriMap& map, VertexIndex& index, const CollapseRecord* window,
                                      uint32_t length, Array<uint32_t>& touched, Array<uint32_t>& reshaped) {
    const uint32_t n = static_cast<uint32_t>(map.faceSlots.count);
    unsigned char* touchedFlags = static_cast<unsigned char*>(std::calloc(n > 0 ? n : 1, 1));
    unsigned char* reshapedFlags = static_cast<unsigned char*>(std::calloc(n > 0 ? n : 1, 1));
    for (uint32_t i = 0; i < length; ++i) {
        const CollapseRecord& r = window[i];
        HalfEdge* h = r.edge;
        // Outgoing half-edges of the removed vertex, turning s -> s.prev.twin:
        // one per face around it, the faces on the collapsed edge included.
        HalfEdge* s = h;
        do {
            FlagFace(map, s, touchedFlags);
            s = s->prev->twin;
        } while (s != h);
        // The same turn from the half-edge after h to the one before it
        // (h.twin.next), both ends excluded: the faces the collapse keeps but
        // moves a corner of. With only two outgoing half-edges the range is
        // empty and nothing is flagged.
        HalfEdge* last = h->twin->next;
        for (s = h->prev->twin; s != last; s = s->prev->twin) FlagFace(map, s, reshapedFlags);
        ApplyCollapse(map, index, r);
    }
    CollectFlagged(touchedFlags, n, touched);
    CollectFlagged(reshapedFlags, n, reshaped);
    std::free(reshapedFlags);
    std::free(touchedFlags);
}

namespace {

// A diamond split into six triangles around the inner vertices 4 and 5.
const Vec3 kPatchPositions[6] = {{0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}};
const uint32_t kPatchTriangles[18] = {0, 1, 5, 5, 1, 4, 4, 1, 2, 3, 0, 5, 3, 5, 4, 3, 4, 2};

struct PatchFixture {
    TriMap map;
    VertexIndex* index;
    Array<int32_t> savedWedges;
};

void LoadPatchFixture(PatchFixture& f) {
    InitTriMap(f.map, 6, 6);
    BuildTriMap(f.map, 6, kPatchPositions, 6, kPatchTriangles);
    MeshData mesh = {};
    mesh.vertexCount = 6;
    mesh.triangleCount = 6;
    f.index = BuildVertexIndex(mesh, f.map, nullptr);
    InitArray(f.savedWedges, 1);
}

void ReleasePatchFixture(PatchFixture& f) {
    FreeArray(f.savedWedges);
    DestroyVertexIndex(f.index);
    DestroyTriMap(f.map);
}

bool Holds(const Array<uint32_t>& a, const uint32_t* expected, int32_t count) {
    if (a.count != count) return false;
    for (int32_t i = 0; i < count; ++i)
        if (a.storage[i] != expected[i]) return false;
    return true;
}

// Collapses 4 into 5 alone, then 4 into 5 followed by 5 into 0.
bool RunPatchChecks(PatchFixture& f, Array<uint32_t>& touched, Array<uint32_t>& reshaped) {
    HalfEdge* e = FindHalfEdge(f.map, 4, 5);
    if (!e) return false;
    CollapseRecord r = MakeCollapseRecord(*f.index, e, f.savedWedges);
    SlidingWindowSimplePatchGenerate(f.map, *f.index, &r, 1, touched, reshaped);
    const uint32_t touchedOne[4] = {1, 2, 4, 5};
    const uint32_t reshapedBoth[2] = {2, 5};
    if (!Holds(touched, touchedOne, 4) || !Holds(reshaped, reshapedBoth, 2)) return false;

    ReleasePatchFixture(f);
    LoadPatchFixture(f);
    CollapseRecord window[2];
    HalfEdge* e1 = FindHalfEdge(f.map, 4, 5);
    if (!e1) return false;
    window[0] = MakeCollapseRecord(*f.index, e1, f.savedWedges);
    ApplyCollapse(f.map, *f.index, window[0]);
    HalfEdge* e2 = FindHalfEdge(f.map, 5, 0);
    if (!e2) return false;
    window[1] = MakeCollapseRecord(*f.index, e2, f.savedWedges);
    ApplyCollapse(f.map, *f.index, window[1]);
    if (f.map.vertexList.count != 4 || f.map.faceList.count != 2) return false;
    UndoCollapse(f.map, *f.index, window[1], f.savedWedges);
    UndoCollapse(f.map, *f.index, window[0], f.savedWedges);

    FreeArray(touched);
    FreeArray(reshaped);
    InitArray(touched, 1);
    InitArray(reshaped, 1);
    SlidingWindowSimplePatchGenerate(f.map, *f.index, window, 2, touched, reshaped);
    const uint32_t touchedAll[6] = {0, 1, 2, 3, 4, 5};
    return Holds(touched, touchedAll, 6) && Holds(reshaped, reshapedBoth, 2);
}

}  // namespace

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestSlidingWindowSimplePatchGenerate(void) {
    PatchFixture f;
    LoadPatchFixture(f);
    Array<uint32_t> touched, reshaped;
    InitArray(touched, 1);
    InitArray(reshaped, 1);
    bool ok = RunPatchChecks(f, touched, reshaped);
    FreeArray(reshaped);
    FreeArray(touched);
    ReleasePatchFixture(f);
    return ok ? 1 : 0;
}

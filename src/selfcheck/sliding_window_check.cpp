/*
 * Collapses edges of a small patch and checks the triangle numbers that
 * SlidingWindowSimplePatchGenerate reports, once for one collapse and once for two. Each call gets
 * the map in its uncollapsed state plus the records. The second record can only be made after the
 * first collapse is applied, so both are applied and then undone before the call.
 */
#include "progressive/sliding_window.h"
#include "selfcheck/self_checks.h"
#include "trimap/build_trimap.h"

namespace {

// A diamond split into six triangles around the inner vertices 4 and 5.
const Vec3 kPatchPositions[6] = {{0, 2, 0}, {-2, 0, 0}, {0, -2, 0}, {2, 0, 0}, {0, -1, 0}, {0, 1, 0}};
const uint32_t kPatchTriangles[18] = {0, 1, 5, 5, 1, 4, 4, 1, 2, 3, 0, 5, 3, 5, 4, 3, 4, 2};

struct PatchFixture {
    TriMap map;
    WedgeTable* wedges;
    Array<int32_t> savedWedges;
};

// False when a block cannot be had; the fixture is still safe to release.
bool LoadPatchFixture(PatchFixture& f) {
    InitTriMap(f.map);
    const bool built = BuildTriMap(f.map, 6, kPatchPositions, 6, kPatchTriangles) == TriMapBuild::kBuilt;
    MeshData mesh = {};
    mesh.vertexCount = 6;
    mesh.triangleCount = 6;
    f.wedges = built ? BuildWedgeTable(mesh, f.map, nullptr) : nullptr;
    // InitArray stands first so that savedWedges is initialised for the release even when wedges
    // is null.
    return InitArray(f.savedWedges, 1) && f.wedges;
}

void ReleasePatchFixture(PatchFixture& f) {
    FreeArray(f.savedWedges);
    DestroyWedgeTable(f.wedges);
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
    const int32_t e = FindHalfEdge(f.map, 4, 5);
    CollapseRecord r;
    if (e < 0 || !MakeCollapseRecord(*f.wedges, e, f.savedWedges, r) ||
        !SlidingWindowSimplePatchGenerate(f.map, *f.wedges, &r, 1, touched, reshaped))
        return false;
    // Triangles 1, 2, 4 and 5 use vertex 4. Of these 1 and 4 also use vertex 5 and vanish, so 2
    // and 5 remain with a changed corner.
    const uint32_t touchedOne[4] = {1, 2, 4, 5};
    const uint32_t reshapedBoth[2] = {2, 5};
    if (!Holds(touched, touchedOne, 4) || !Holds(reshaped, reshapedBoth, 2)) return false;

    ReleasePatchFixture(f);
    if (!LoadPatchFixture(f)) return false;
    CollapseRecord window[2];
    const int32_t e1 = FindHalfEdge(f.map, 4, 5);
    if (e1 < 0 || !MakeCollapseRecord(*f.wedges, e1, f.savedWedges, window[0])) return false;
    ApplyCollapse(f.map, *f.wedges, window[0]);
    const int32_t e2 = FindHalfEdge(f.map, 5, 0);
    if (e2 < 0 || !MakeCollapseRecord(*f.wedges, e2, f.savedWedges, window[1])) return false;
    ApplyCollapse(f.map, *f.wedges, window[1]);
    if (f.map.liveVertexCount != 4 || f.map.liveFaceCount != 2) return false;
    // The last collapse is undone first, because its record was made on the map the first one
    // left.
    UndoCollapse(f.map, *f.wedges, window[1], f.savedWedges);
    UndoCollapse(f.map, *f.wedges, window[0], f.savedWedges);

    FreeArray(touched);
    FreeArray(reshaped);
    if (!InitArray(touched, 1) || !InitArray(reshaped, 1) ||
        !SlidingWindowSimplePatchGenerate(f.map, *f.wedges, window, 2, touched, reshaped))
        return false;
    // After the first collapse triangles 0, 2, 3 and 5 use vertex 5. Moving it to vertex 0 removes
    // triangles 0 and 3, so with 1 and 4 from before all six are touched.
    const uint32_t touchedAll[6] = {0, 1, 2, 3, 4, 5};
    return Holds(touched, touchedAll, 6) && Holds(reshaped, reshapedBoth, 2);
}

}  // namespace

bool TestSlidingWindowSimplePatchGenerate() {
    PatchFixture f;
    Array<uint32_t> touched, reshaped;
    // Each is set up in its own statement, so a failure of one does not skip the others, which are
    // released below either way.
    const bool loaded = LoadPatchFixture(f);
    const bool touchedMade = InitArray(touched, 1);
    const bool reshapedMade = InitArray(reshaped, 1);
    const bool ok = loaded && touchedMade && reshapedMade && RunPatchChecks(f, touched, reshaped);
    FreeArray(reshaped);
    FreeArray(touched);
    ReleasePatchFixture(f);
    return ok;
}

/*
** Address-space scenario of the host test, for the 32-bit DLL: meshes that
** a 32-bit library cannot hold must be refused in the documented way, and
** the process must go on as if nothing happened. Run as
**     brevane_host <library> --address-space cleanup | creation | largest-grid
**                                           | largest-creation-grid
** and only in a 32-bit process (a 64-bit one skips it: there the counts fit).
**   cleanup       Counts whose arrays no 32-bit size_t can measure, given with
**                 blocks far too short for them (the library must refuse
**                 before reading), then a real grid whose working copy
**                 cannot fit the address space. Brevane_CleanupGeometry must
**                 set map.sources to null and leave the descriptor as it
**                 was; Brevane_CreateProgressiveMesh must return null for the
**                 unmeasurable counts. Then a small mesh still cleans.
**   creation      The real oversized grid through creation: null expected.
**                 Then a small grid still builds, all its triangles there.
**   largest-grid  The largest n x n grid (2 n^2 triangles) that
**                 Brevane_CleanupGeometry cleans completely, by bisection.
**   largest-creation-grid
**                 The same for Brevane_CreateProgressiveMesh: the largest
**                 grid it builds (an object whose full detail has all
**                 2 n^2 triangles), the host's grid still held meanwhile.
** Prints its findings on stdout; returns 0 when every check holds.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_api.h"

/* A grid this large needs more than a 32-bit address space to clean: its
** weld alone wants 52 bytes for each of 3 x 18M corners. */
#define OVERSIZED_GRID 3000u

static int Check(int condition, const char* what) {
    if (!condition) printf("address space: FAILED: %s\n", what);
    return condition ? 0 : 1;
}

/* An n x n grid of quads in library blocks, every vertex on integer
** coordinates; the indices block is null when the heap refused it. */
static MeshDesc MakeGrid(const BrevaneApi* api, uint32_t n) {
    MeshDesc d;
    uint32_t x, y, t = 0;
    const uint32_t side = n + 1;
    memset(&d, 0, sizeof d);
    d.vertexCount = side * side;
    d.triangleCount = 2 * n * n;
    d.positions = (float*)api->Brevane_Allocate(12 * d.vertexCount);
    d.indices = (uint32_t*)api->Brevane_Allocate(12 * d.triangleCount);
    if (!d.positions || !d.indices) {
        api->Brevane_DestroyMeshDesc(&d);
        d.positions = NULL;
        d.indices = NULL;
        return d;
    }
    for (y = 0; y < side; ++y)
        for (x = 0; x < side; ++x) {
            float* p = d.positions + 3 * (y * side + x);
            p[0] = (float)x;
            p[1] = (float)y;
            p[2] = 0.0f;
        }
    for (y = 0; y < n; ++y)
        for (x = 0; x < n; ++x) {
            const uint32_t v = y * side + x;
            uint32_t* tri = d.indices + 3 * t;
            tri[0] = v, tri[1] = v + 1, tri[2] = v + side + 1;
            tri[3] = v, tri[4] = v + side + 1, tri[5] = v + side;
            t += 2;
        }
    return d;
}

/* One cleanup that must be refused: map.sources null, map.removed not
** written, the descriptor exactly as it was. */
static int ExpectCleanupRefused(const BrevaneApi* api, MeshDesc* desc, const char* what) {
    static uint32_t unwritten;
    const MeshDesc before = *desc;
    TriangleSourceMap map;
    int failures = 0;
    map.sources = &unwritten;
    map.removed = &unwritten;
    api->Brevane_CleanupGeometry(desc, &map);
    failures += Check(map.sources == NULL, what);
    failures += Check(map.removed == &unwritten, "a refused cleanup writes map.removed");
    failures += Check(memcmp(desc, &before, sizeof before) == 0, "a refused cleanup changed the descriptor");
    printf("address space: cleanup of %s: %s\n", what, map.sources == NULL ? "refused" : "NOT refused");
    if (map.sources != NULL && map.sources != &unwritten) api->Brevane_Deallocate(map.sources);
    return failures;
}

/* Counts whose byte sizes overflow a 32-bit size_t, each with blocks of a few
** bytes: the library may not read them. */
static int RunUnmeasurableCounts(const BrevaneApi* api) {
    static float floats[12];
    static uint32_t indices[3] = {0, 1, 2};
    struct {
        const char* what;
        uint32_t vertexCount, triangleCount;
        int colors;
    } cases[3] = {
        {"0x0AAAAAAB vertices (3 doubles each)", 0x0AAAAAABu, 1, 0},
        {"0x15555556 triangles (3 indices each)", 3, 0x15555556u, 0},
        {"0x02AAAAAB triangles with colours (12 doubles each)", 3, 0x02AAAAABu, 1},
    };
    int failures = 0, i;
    for (i = 0; i < 3; ++i) {
        MeshDesc desc;
        ProgressiveMesh* pm;
        memset(&desc, 0, sizeof desc);
        desc.vertexCount = cases[i].vertexCount;
        desc.positions = floats;
        desc.triangleCount = cases[i].triangleCount;
        desc.indices = indices;
        desc.colors = cases[i].colors ? floats : NULL;
        failures += ExpectCleanupRefused(api, &desc, cases[i].what);
        pm = api->Brevane_CreateProgressiveMesh(&desc);
        printf("address space: creation of %s: %s\n", cases[i].what, pm ? "NOT refused" : "refused");
        failures += Check(pm == NULL, "creation took counts it cannot measure");
        api->Brevane_DestroyProgressiveMesh(pm);
    }
    return failures;
}

/* Cleans an n x n grid; 1 when it came back complete, 0 when refused, -1
** when the host could not even allocate the grid. */
static int CleanGrid(const BrevaneApi* api, uint32_t n) {
    MeshDesc desc = MakeGrid(api, n);
    TriangleSourceMap map = {NULL, NULL};
    int cleaned;
    if (!desc.positions) return -1;
    api->Brevane_CleanupGeometry(&desc, &map);
    cleaned = map.sources != NULL && desc.triangleCount == 2 * n * n && desc.vertexCount == (n + 1) * (n + 1);
    api->Brevane_DestroyMeshDesc(&desc);
    api->Brevane_Deallocate(map.sources);
    return cleaned;
}

static int RunCleanup(const BrevaneApi* api) {
    int failures = RunUnmeasurableCounts(api);
    MeshDesc grid = MakeGrid(api, OVERSIZED_GRID);
    if (!grid.positions) {
        printf("address space: FAILED: the host cannot allocate the %u x %u grid\n", OVERSIZED_GRID, OVERSIZED_GRID);
        return failures + 1;
    }
    failures += ExpectCleanupRefused(api, &grid, "a 3000 x 3000 grid (18M triangles)");
    api->Brevane_DestroyMeshDesc(&grid);
    /* Nothing was lost on the way: a small mesh cleans as ever. */
    failures += Check(CleanGrid(api, 64) == 1, "a 64 x 64 grid after the refusals");
    return failures;
}

/* Builds a progressive mesh of an n x n grid; 1 when the object came back
** with all 2 n^2 triangles at full detail, 0 when creation refused, -1 when
** the host could not even allocate the grid. The host's grid is freed before
** the full level is read, as a host that keeps only the object would. */
static int BuildGrid(const BrevaneApi* api, uint32_t n) {
    MeshDesc desc = MakeGrid(api, n);
    MeshDesc level;
    ProgressiveMesh* pm;
    int built;
    if (!desc.positions) return -1;
    pm = api->Brevane_CreateProgressiveMesh(&desc);
    api->Brevane_DestroyMeshDesc(&desc);
    if (!pm) return 0;
    memset(&level, 0, sizeof level);
    api->Brevane_PMUpdateTriangles(pm, 0xffffffffu, &level);
    built = level.indices != NULL && level.triangleCount == 2 * n * n;
    api->Brevane_Deallocate(level.indices);
    api->Brevane_Deallocate(level.triangleTags);
    api->Brevane_DestroyProgressiveMesh(pm);
    return built;
}

static int RunCreation(const BrevaneApi* api) {
    MeshDesc grid = MakeGrid(api, OVERSIZED_GRID);
    ProgressiveMesh* pm;
    int failures;
    if (!grid.positions) return Check(0, "the host cannot allocate the grid");
    pm = api->Brevane_CreateProgressiveMesh(&grid);
    printf("address space: creation of a 3000 x 3000 grid: %s\n", pm ? "NOT refused" : "refused");
    failures = Check(pm == NULL, "creation of a grid too large for the address space");
    api->Brevane_DestroyProgressiveMesh(pm);
    api->Brevane_DestroyMeshDesc(&grid);
    /* Nothing was lost on the way: a small grid builds as ever. */
    failures += Check(BuildGrid(api, 64) == 1, "a 64 x 64 grid after the refusal");
    return failures;
}

/* Bisection over n: every n up to the result passed (1 from the test), the
** next one did not (or the host could not allocate it). */
static int RunLargestGrid(const BrevaneApi* api, int (*test)(const BrevaneApi*, uint32_t), const char* done) {
    uint32_t good = 64, bad = OVERSIZED_GRID;
    if (test(api, good) != 1) return Check(0, "a 64 x 64 grid");
    while (bad - good > 8) {
        const uint32_t n = good + (bad - good) / 2;
        const int result = test(api, n);
        printf("address space: %u x %u grid (%u triangles): %s\n", n, n, 2 * n * n,
               result == 1 ? done : result == 0 ? "refused" : "host could not allocate it");
        fflush(stdout);
        if (result == 1)
            good = n;
        else
            bad = n;
    }
    printf("address space: largest grid %s: %u x %u (%u triangles); %u x %u is not\n", done, good, good,
           2 * good * good, bad, bad);
    return 0;
}

int RunAddressSpaceScenario(const BrevaneApi* api, const char* which) {
    if (sizeof(void*) > 4) {
        printf("address space: skipped, not a 32-bit process\n");
        return 0;
    }
    if (strcmp(which, "cleanup") == 0) return RunCleanup(api);
    if (strcmp(which, "creation") == 0) return RunCreation(api);
    if (strcmp(which, "largest-grid") == 0) return RunLargestGrid(api, CleanGrid, "cleaned");
    if (strcmp(which, "largest-creation-grid") == 0) return RunLargestGrid(api, BuildGrid, "built");
    fprintf(stderr, "address space: unknown part %s\n", which);
    return 2;
}

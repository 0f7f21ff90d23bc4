/*
** brevane_host <library path> <results file> [<mesh folder>]
** brevane_host <library path> --address-space cleanup|creation|largest-grid|largest-creation-grid
**
** Loads the library at run time as a real host does (LoadLibraryA and
** GetProcAddress on Windows, dlopen and dlsym on Linux), looks up every export
** of brevane.h, calls every self-check, uses the memory and fit exports end to
** end, runs the scenarios compiled in and, given a mesh folder, writes the
** output digests of the shared meshes in it. Self-check lines go to stdout and,
** with every other result, to the results file, which is byte-identical
** between the Windows and the Linux run. Exits non-zero on any failure.
** The second form runs only the address-space scenario
** (scenario_address_space.c), meant for Brevane.dll in a 32-bit process.
*/
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "host_api.h"

typedef void (*GenericFunction)(void);

static void* OpenLibrary(const char* path) {
#ifdef _WIN32
    return (void*)LoadLibraryA(path);
#else
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

static GenericFunction LookUp(void* library, const char* name) {
    GenericFunction function;
#ifdef _WIN32
    FARPROC address = GetProcAddress((HMODULE)library, name);
    memcpy(&function, &address, sizeof function);
#else
    void* address = dlsym(library, name);
    memcpy(&function, &address, sizeof function);
#endif
    return function;
}

static void CloseLibrary(void* library) {
#ifdef _WIN32
    FreeLibrary((HMODULE)library);
#else
    dlclose(library);
#endif
}

/* Every export of brevane.h, with the place of its pointer in BrevaneApi,
** and the self-checks among them. */
typedef struct ExportSlot {
    const char* name;
    size_t offset;
} ExportSlot;

#define FUNCTION_SLOT(type, name, parameters) {#name, offsetof(BrevaneApi, name)},
#define SELF_CHECK_SLOT(name) {#name, offsetof(BrevaneApi, name)},
static const ExportSlot kExports[] = {BREVANE_FUNCTIONS(FUNCTION_SLOT) BREVANE_SELF_CHECKS(SELF_CHECK_SLOT)};
static const ExportSlot kSelfChecks[] = {BREVANE_SELF_CHECKS(SELF_CHECK_SLOT)};
#define EXPORT_COUNT (sizeof kExports / sizeof kExports[0])
#define SELF_CHECK_COUNT (sizeof kSelfChecks / sizeof kSelfChecks[0])

static GenericFunction SlotValue(const BrevaneApi* api, size_t offset) {
    GenericFunction function;
    memcpy(&function, (const char*)api + offset, sizeof function);
    return function;
}

/* Looks up every export; returns the number that are missing, naming each. */
static int LookUpAll(void* library, BrevaneApi* api) {
    int missing = 0;
    size_t i;
    memset(api, 0, sizeof *api);
    for (i = 0; i < EXPORT_COUNT; ++i) {
        GenericFunction function = LookUp(library, kExports[i].name);
        if (!function) {
            fprintf(stderr, "missing export: %s\n", kExports[i].name);
            ++missing;
        }
        memcpy((char*)api + kExports[i].offset, &function, sizeof function);
    }
    return missing;
}

/* Calls every self-check that was found; returns the number that failed. */
static int RunSelfChecks(const BrevaneApi* api, FILE* results) {
    int failed = 0;
    size_t i;
    for (i = 0; i < SELF_CHECK_COUNT; ++i) {
        BrevaneSelfCheck check;
        GenericFunction function = SlotValue(api, kSelfChecks[i].offset);
        int result;
        if (!function) continue;
        memcpy(&check, &function, sizeof check);
        result = check() == 1;
        printf("%s: %d\n", kSelfChecks[i].name, result);
        fprintf(results, "%s: %d\n", kSelfChecks[i].name, result);
        if (!result) ++failed;
    }
    fflush(stdout);
    return failed;
}

static int Near(float value, double expected) {
    double d = (double)value - expected;
    return (d < 0 ? -d : d) <= 1e-7 * (expected < 0 ? -expected : expected) + 1e-12;
}

/*
** Memory and fit end to end: a descriptor whose arrays all come from
** Brevane_Allocate, fitted into a cube, then freed by Brevane_DestroyMeshDesc.
*/
static int RunMemoryAndFit(const BrevaneApi* api, FILE* results) {
    static const float corners[6] = {0, 0, 0, 2, 4, 6};
    /* Vertices (0,0,0) and (2,4,6) with offset (1,1,1), size 1. */
    static const double expected[6] = {0.0, -1.0 / 12, -1.0 / 6, 1.0 / 6, 1.0 / 4, 1.0 / 3};
    static const float offset[3] = {1, 1, 1};
    static const float same[6] = {3, 3, 3, 3, 3, 3};
    MeshDesc desc, before;
    int failed = 0, i;
    void* empty;

    desc.vertexCount = 2;
    desc.positions = (float*)api->Brevane_Allocate(6 * sizeof(float));
    desc.triangleCount = 1;
    desc.indices = (uint32_t*)api->Brevane_Allocate(3 * sizeof(uint32_t));
    desc.triangleTags = (int32_t*)api->Brevane_Allocate(sizeof(int32_t));
    desc.normals = (float*)api->Brevane_Allocate(9 * sizeof(float));
    desc.uv = (float*)api->Brevane_Allocate(6 * sizeof(float));
    desc.uv2 = NULL;
    desc.colors = (float*)api->Brevane_Allocate(12 * sizeof(float));
    if (!desc.positions || !desc.indices || !desc.triangleTags || !desc.normals || !desc.uv || !desc.colors) {
        fprintf(stderr, "Brevane_Allocate returned null\n");
        return 1;
    }
    memcpy(desc.positions, corners, sizeof corners);

    api->Brevane_FitIntoCube(desc.vertexCount, desc.positions, offset, 1.0f);
    fprintf(results, "fit:");
    for (i = 0; i < 6; ++i) {
        fputc(' ', results);
        BrevaneWriteFloat(results, desc.positions[i]);
        if (!Near(desc.positions[i], expected[i])) {
            fprintf(stderr, "fit: coordinate %d is off\n", i);
            ++failed;
        }
    }
    fputc('\n', results);

    /* All vertices equal: the largest extent is 0 and nothing moves. */
    memcpy(desc.positions, same, sizeof same);
    api->Brevane_FitIntoCube(desc.vertexCount, desc.positions, offset, 1.0f);
    if (memcmp(desc.positions, same, sizeof same) != 0) {
        fprintf(stderr, "fit: a point-like mesh was moved\n");
        ++failed;
    }

    /* The record itself is not written: counts and pointers keep their values. */
    before = desc;
    api->Brevane_DestroyMeshDesc(&desc);
    if (memcmp(&before, &desc, sizeof desc) != 0) {
        fprintf(stderr, "Brevane_DestroyMeshDesc wrote into the record\n");
        ++failed;
    }

    empty = api->Brevane_Allocate(0);
    api->Brevane_Deallocate(empty);
    api->Brevane_Deallocate(NULL);

    fprintf(results, "memory and fit: %s\n", failed ? "failed" : "ok");
    printf("memory and fit: %s\n", failed ? "failed" : "ok");
    return failed;
}

typedef int (*Scenario)(const BrevaneApi* api, FILE* out);

/* Runs a scenario when all the exports it uses were found. */
static int RunScenario(const char* name, Scenario scenario, const BrevaneApi* api, FILE* results,
                       const char* const* needs) {
    int result;
    for (; *needs; ++needs) {
        size_t i;
        for (i = 0; i < EXPORT_COUNT; ++i)
            if (strcmp(kExports[i].name, *needs) == 0 && !SlotValue(api, kExports[i].offset)) {
                printf("%s scenario: skipped, %s is missing\n", name, *needs);
                return 1;
            }
    }
    fprintf(results, "== %s scenario\n", name);
    result = scenario(api, results);
    printf("%s scenario: %s\n", name, result == 0 ? "ok" : "failed");
    fprintf(results, "%s scenario: %s\n", name, result == 0 ? "ok" : "failed");
    return result != 0;
}

int main(int argc, char** argv) {
    BrevaneApi api;
    void* library;
    FILE* results;
    int failures = 0, missing;

    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: brevane_host <library path> <results file> [<mesh folder>]\n"
                        "       brevane_host <library path> --address-space "
                        "cleanup|creation|largest-grid|largest-creation-grid\n");
        return 2;
    }
    library = OpenLibrary(argv[1]);
    if (!library) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    if (argc == 4 && strcmp(argv[2], "--address-space") == 0) {
        missing = LookUpAll(library, &api);
        failures = missing ? 1 : RunAddressSpaceScenario(&api, argv[3]);
        CloseLibrary(library);
        printf("host: %s\n", failures ? "FAILED" : "all checks passed");
        return failures ? 1 : 0;
    }
    /* Binary mode: "\n" is one byte on both platforms. */
    results = fopen(argv[2], "wb");
    if (!results) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        CloseLibrary(library);
        return 1;
    }

    missing = LookUpAll(library, &api);
    failures += missing;
    failures += RunSelfChecks(&api, results);
    if (api.Brevane_Allocate && api.Brevane_Deallocate && api.Brevane_DestroyMeshDesc && api.Brevane_FitIntoCube)
        failures += RunMemoryAndFit(&api, results);

    {
        static const char* const needs[] = {"Brevane_Allocate", "Brevane_Deallocate", "Brevane_DestroyMeshDesc",
                                            "Brevane_CleanupGeometry", NULL};
        failures += RunScenario("cleanup", RunCleanupScenario, &api, results, needs);
    }
    {
        static const char* const needs[] = {"Brevane_Allocate",
                                            "Brevane_Deallocate",
                                            "Brevane_DestroyMeshDesc",
                                            "Brevane_CreateProgressiveMesh",
                                            "Brevane_DestroyProgressiveMesh",
                                            "Brevane_PMGenerateGeometry",
                                            "Brevane_PMUpdateTriangles",
                                            "Brevane_PMUpdateTrianglesWithSourceInfo",
                                            "Brevane_LiftSegmentationFromLod",
                                            NULL};
        failures += RunScenario("progressive", RunProgressiveScenario, &api, results, needs);
    }
    if (argc == 4) {
        fprintf(results, "== digests\n");
        if (RunDigestScenario(&api, results, argv[3]) != 0) {
            ++failures;
            printf("digests: failed\n");
        } else {
            printf("digests: ok\n");
        }
    }

    fclose(results);
    CloseLibrary(library);
    if (missing) fprintf(stderr, "%d export(s) missing\n", missing);
    printf("host: %s\n", failures ? "FAILED" : "all checks passed");
    return failures ? 1 : 0;
}

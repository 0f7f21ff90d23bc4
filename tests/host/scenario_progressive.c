/*
** Progressive-mesh scenario of the host test: builds a fixed bumpy grid with
** normals (a hard edge), two texture sets (one with a seam), colours (a
** border) and tags, creates a progressive mesh from it, reads the full
** geometry, several levels with their source faces, lifts a labelling back to
** full detail, and writes everything it got as text with floats as bit
** patterns. A second, attribute-free mesh checks the null outputs; the grid
** once more checks the progress callback and its cancel.
**
** Every input value is an integer or a dyadic fraction, or a constant of a
** fixed table, so the host computes the same floats on every platform; what
** differs between two runs can only come from the library.
*/
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>

#include "host_api.h"

#define GRID 12                       /* quads per side */
#define GRID_VERTICES ((GRID + 1) * (GRID + 1))
#define GRID_TRIANGLES (2 * GRID * GRID)

typedef struct ScenarioMesh {
    float positions[3 * GRID_VERTICES];
    uint32_t indices[3 * GRID_TRIANGLES];
    int32_t tags[GRID_TRIANGLES];
    float normals[9 * GRID_TRIANGLES];
    float uv[6 * GRID_TRIANGLES];
    float uv2[6 * GRID_TRIANGLES];
    float colors[12 * GRID_TRIANGLES];
} ScenarioMesh;

/* Two normal directions 127 degrees apart: corners on either side of row 6
** stay separate wedges (a hard edge), yet the weld still joins them. */
static const float kNormals[2][3] = {{0.0f, 0.0f, 1.0f}, {0.8f, 0.0f, -0.6f}};
static const float kColors[2][4] = {{1.0f, 0.25f, 0.0f, 1.0f}, {0.0f, 0.5f, 1.0f, 0.75f}};

static void FillScenarioMesh(ScenarioMesh* m) {
    int i, j, k, t = 0;
    for (i = 0; i <= GRID; ++i) {
        for (j = 0; j <= GRID; ++j) {
            float* p = &m->positions[3 * (i * (GRID + 1) + j)];
            p[0] = (float)j;
            p[1] = (float)i;
            p[2] = (float)((i * i + 3 * j) % 5) * 0.25f;
        }
    }
    for (i = 0; i < GRID; ++i) {
        for (j = 0; j < GRID; ++j) {
            uint32_t a = (uint32_t)(i * (GRID + 1) + j), b = a + 1, c = a + GRID + 1, d = c + 1;
            uint32_t quad[2][3];
            int q;
            quad[0][0] = a; quad[0][1] = b; quad[0][2] = d;
            quad[1][0] = a; quad[1][1] = d; quad[1][2] = c;
            for (q = 0; q < 2; ++q, ++t) {
                for (k = 0; k < 3; ++k) {
                    uint32_t v = quad[q][k];
                    int vi = (int)(v / (GRID + 1)), vj = (int)(v % (GRID + 1));
                    const float* n = kNormals[i < GRID / 2 ? 0 : 1];
                    const float* col = kColors[j < 5 ? 0 : 1];
                    m->indices[3 * t + k] = v;
                    m->normals[9 * t + 3 * k] = n[0];
                    m->normals[9 * t + 3 * k + 1] = n[1];
                    m->normals[9 * t + 3 * k + 2] = n[2];
                    /* The first texture set jumps by 0.5 across column 8: a seam. */
                    m->uv[6 * t + 2 * k] = (float)vi / 16.0f + (j >= 8 ? 0.5f : 0.0f);
                    m->uv[6 * t + 2 * k + 1] = (float)vj / 16.0f;
                    m->uv2[6 * t + 2 * k] = (float)vj / 8.0f;
                    m->uv2[6 * t + 2 * k + 1] = (float)vi / 8.0f;
                    m->colors[12 * t + 4 * k] = col[0];
                    m->colors[12 * t + 4 * k + 1] = col[1];
                    m->colors[12 * t + 4 * k + 2] = col[2];
                    m->colors[12 * t + 4 * k + 3] = col[3];
                }
                m->tags[t] = (i + j < 10) ? 1 : 2;
            }
        }
    }
}

/* The name, then " null" for an absent block or its count; nonzero when the
** values follow. */
/* The host's descriptor over the scenario mesh's arrays. */
static MeshDesc ScenarioDesc(ScenarioMesh* m) {
    MeshDesc d;
    d.vertexCount = GRID_VERTICES;
    d.positions = m->positions;
    d.triangleCount = GRID_TRIANGLES;
    d.indices = m->indices;
    d.triangleTags = m->tags;
    d.normals = m->normals;
    d.uv = m->uv;
    d.uv2 = m->uv2;
    d.colors = m->colors;
    return d;
}

static int WriteHead(FILE* out, const char* name, const void* values, uint32_t count) {
    fprintf(out, "%s", name);
    if (!values) {
        fprintf(out, " null\n");
        return 0;
    }
    fprintf(out, " %u", (unsigned)count);
    return 1;
}

static void WriteFloats(FILE* out, const char* name, const float* values, uint32_t count) {
    uint32_t i;
    if (!WriteHead(out, name, values, count)) return;
    for (i = 0; i < count; ++i) {
        fputc(i % 8 == 0 ? '\n' : ' ', out);
        BrevaneWriteFloat(out, values[i]);
    }
    fputc('\n', out);
}

static void WriteUints(FILE* out, const char* name, const uint32_t* values, uint32_t count) {
    uint32_t i;
    if (!WriteHead(out, name, values, count)) return;
    for (i = 0; i < count; ++i) fprintf(out, "%c%u", i % 16 == 0 ? '\n' : ' ', (unsigned)values[i]);
    fputc('\n', out);
}

static void WriteInts(FILE* out, const char* name, const int32_t* values, uint32_t count) {
    uint32_t i;
    if (!WriteHead(out, name, values, count)) return;
    for (i = 0; i < count; ++i) fprintf(out, "%c%d", i % 16 == 0 ? '\n' : ' ', (int)values[i]);
    fputc('\n', out);
}

/* What Brevane_PMGenerateGeometry wrote, every block in turn. */
static void WriteGeometry(FILE* out, const char* name, const MeshDesc* full) {
    fprintf(out, "%s vertices %u triangles %u\n", name, (unsigned)full->vertexCount, (unsigned)full->triangleCount);
    WriteFloats(out, "positions", full->positions, 3 * full->vertexCount);
    WriteFloats(out, "normals", full->normals, 3 * full->vertexCount);
    WriteFloats(out, "uv", full->uv, 2 * full->vertexCount);
    WriteFloats(out, "uv2", full->uv2, 2 * full->vertexCount);
    WriteFloats(out, "colors", full->colors, 4 * full->vertexCount);
    WriteUints(out, "indices", full->indices, 3 * full->triangleCount);
    WriteInts(out, "tags", full->triangleTags, full->triangleCount);
}

static int Fail(const char* what) {
    fprintf(stderr, "progressive scenario: %s\n", what);
    return 1;
}

/* Writes one level and checks what holds for every level: ascending source
** faces, in range, indices below the vertex count, the triangle count reached. */
static int CheckAndWriteLevel(FILE* out, uint32_t target, const MeshDesc* level, const uint32_t* source,
                              uint32_t vertexCount, uint32_t fullCount) {
    uint32_t j;
    fprintf(out, "level target %u triangles %u\n", (unsigned)target, (unsigned)level->triangleCount);
    WriteUints(out, "indices", level->indices, 3 * level->triangleCount);
    WriteInts(out, "tags", level->triangleTags, level->triangleCount);
    WriteUints(out, "source", source, level->triangleCount);
    for (j = 0; j < level->triangleCount; ++j) {
        if (source[j] >= fullCount) return Fail("source face out of range");
        if (j > 0 && source[j] <= source[j - 1]) return Fail("source faces not ascending");
    }
    for (j = 0; j < 3 * level->triangleCount; ++j)
        if (level->indices[j] >= vertexCount) return Fail("index out of range");
    if (target <= fullCount && level->triangleCount < target) return Fail("fewer triangles than asked");
    return 0;
}

static void FreeLevel(const BrevaneApi* api, MeshDesc* level, uint32_t* source) {
    api->Brevane_Deallocate(level->indices);
    api->Brevane_Deallocate(level->triangleTags);
    api->Brevane_Deallocate(source);
}

static int RunFullScenario(const BrevaneApi* api, FILE* out) {
    /* Targets in an order that goes both ways, with repeats and extremes. */
    static const uint32_t kTargets[] = {0u, 200u, 57u, 1000u, 99u, 1u, 150u, 99u, 288u, 0xFFFFFFFFu, 30u};
    ScenarioMesh* mesh = (ScenarioMesh*)malloc(sizeof(ScenarioMesh));
    MeshDesc input, full;
    ProgressiveMesh* pm;
    int32_t* labels = NULL;
    uint32_t i, j;
    int result = 0;

    FillScenarioMesh(mesh);
    input = ScenarioDesc(mesh);

    pm = api->Brevane_CreateProgressiveMesh(&input);
    if (!pm) {
        free(mesh);
        return Fail("no progressive mesh");
    }
    memset(&full, 0, sizeof full);
    api->Brevane_PMGenerateGeometry(pm, &full);
    WriteGeometry(out, "full", &full);
    if (!full.positions || !full.normals || !full.uv || !full.uv2 || !full.colors || !full.triangleTags)
        result = Fail("full geometry lacks an attribute");
    if (full.triangleCount != GRID_TRIANGLES) result = Fail("cleanup changed the clean grid");

    for (i = 0; result == 0 && i < sizeof kTargets / sizeof kTargets[0]; ++i) {
        MeshDesc level;
        uint32_t* source = NULL;
        memset(&level, 0, sizeof level);
        api->Brevane_PMUpdateTrianglesWithSourceInfo(pm, kTargets[i], &level, &source);
        result = CheckAndWriteLevel(out, kTargets[i], &level, source, full.vertexCount, full.triangleCount);
        FreeLevel(api, &level, source);
    }

    /* The plain update gives the same triangles as the one with sources. */
    if (result == 0) {
        MeshDesc plain;
        memset(&plain, 0, sizeof plain);
        api->Brevane_PMUpdateTriangles(pm, 120u, &plain);
        fprintf(out, "plain target 120 triangles %u\n", (unsigned)plain.triangleCount);
        WriteUints(out, "indices", plain.indices, 3 * plain.triangleCount);
        WriteInts(out, "tags", plain.triangleTags, plain.triangleCount);
        api->Brevane_Deallocate(plain.indices);
        api->Brevane_Deallocate(plain.triangleTags);
    }

    /* Label the level of 60 triangles by position in its list, lift, and
    ** check that the labels given stayed and every face got one. */
    if (result == 0) {
        MeshDesc level;
        uint32_t* source = NULL;
        memset(&level, 0, sizeof level);
        api->Brevane_PMUpdateTrianglesWithSourceInfo(pm, 60u, &level, &source);
        labels = (int32_t*)malloc(sizeof(int32_t) * full.triangleCount);
        for (j = 0; j < full.triangleCount; ++j) labels[j] = -1;
        for (j = 0; j < level.triangleCount; ++j) labels[source[j]] = (int32_t)(j % 5);
        api->Brevane_LiftSegmentationFromLod(pm, labels);
        fprintf(out, "lift from %u triangles\n", (unsigned)level.triangleCount);
        WriteInts(out, "labels", labels, full.triangleCount);
        for (j = 0; result == 0 && j < level.triangleCount; ++j)
            if (labels[source[j]] != (int32_t)(j % 5)) result = Fail("lift changed a given label");
        for (j = 0; result == 0 && j < full.triangleCount; ++j)
            if (labels[j] < 0) result = Fail("lift left a face unlabelled");
        FreeLevel(api, &level, source);
        free(labels);
    }

    /* After the lift the mesh is at full detail: the current count moves nothing. */
    if (result == 0) {
        MeshDesc level;
        uint32_t* source = NULL;
        memset(&level, 0, sizeof level);
        api->Brevane_PMUpdateTrianglesWithSourceInfo(pm, full.triangleCount, &level, &source);
        if (level.triangleCount != full.triangleCount) result = Fail("lift did not end at full detail");
        for (j = 0; result == 0 && j < 3 * full.triangleCount; ++j)
            if (level.indices[j] != full.indices[j]) result = Fail("full detail differs after the lift");
        FreeLevel(api, &level, source);
    }

    api->Brevane_DestroyMeshDesc(&full);
    api->Brevane_DestroyProgressiveMesh(pm);
    free(mesh);
    return result;
}

/* A bare grid: no attributes, so every optional vertex output is null; the
** tags come back as zeros, as creation fills in absent tags. */
static int RunBareScenario(const BrevaneApi* api, FILE* out) {
    float positions[3 * 16];
    uint32_t indices[3 * 18];
    MeshDesc input, full, level;
    ProgressiveMesh* pm;
    uint32_t* source = NULL;
    int i, j, t = 0, result = 0;
    for (i = 0; i < 4; ++i)
        for (j = 0; j < 4; ++j) {
            positions[3 * (4 * i + j)] = (float)j;
            positions[3 * (4 * i + j) + 1] = (float)i;
            positions[3 * (4 * i + j) + 2] = (float)((i + j) % 2) * 0.5f;
        }
    for (i = 0; i < 3; ++i)
        for (j = 0; j < 3; ++j, t += 2) {
            uint32_t a = (uint32_t)(4 * i + j), b = a + 1, c = a + 4, d = c + 1;
            indices[3 * t] = a; indices[3 * t + 1] = b; indices[3 * t + 2] = d;
            indices[3 * t + 3] = a; indices[3 * t + 4] = d; indices[3 * t + 5] = c;
        }
    memset(&input, 0, sizeof input);
    input.vertexCount = 16;
    input.positions = positions;
    input.triangleCount = 18;
    input.indices = indices;
    pm = api->Brevane_CreateProgressiveMesh(&input);
    memset(&full, 0, sizeof full);
    api->Brevane_PMGenerateGeometry(pm, &full);
    WriteGeometry(out, "bare", &full);
    if (full.normals || full.uv || full.uv2 || full.colors) result = Fail("bare mesh got an attribute");
    for (i = 0; result == 0 && i < (int)full.triangleCount; ++i)
        if (!full.triangleTags || full.triangleTags[i] != 0) result = Fail("bare mesh tags are not zeros");
    memset(&level, 0, sizeof level);
    api->Brevane_PMUpdateTrianglesWithSourceInfo(pm, 0u, &level, &source);
    if (result == 0) result = CheckAndWriteLevel(out, 0u, &level, source, full.vertexCount, full.triangleCount);
    if (result == 0 && !level.triangleTags) result = Fail("bare level lacks its zero tags");
    FreeLevel(api, &level, source);
    api->Brevane_DestroyMeshDesc(&full);
    api->Brevane_DestroyProgressiveMesh(pm);
    return result;
}

/* The progress callback of the options export: records its fractions and
** returns non-zero at call number cancelAt. */
#define MAX_PROGRESS_CALLS 64
typedef struct ProgressLog {
    double fractions[MAX_PROGRESS_CALLS];
    int calls, cancelAt;
} ProgressLog;

static int BREVANE_CALL LogProgress(void* context, double fraction) {
    ProgressLog* log = (ProgressLog*)context;
    if (log->calls < MAX_PROGRESS_CALLS) log->fractions[log->calls] = fraction;
    return log->calls++ == log->cancelAt;
}

/* The grid in the quality mode with a progress callback: the fractions it
** got (into the results, so that the DLL hands the same ones), from 0 to 1
** and never falling; then a cancel at each call gives null. */
static int RunProgressScenario(const BrevaneApi* api, FILE* out) {
    ScenarioMesh* mesh = (ScenarioMesh*)malloc(sizeof(ScenarioMesh));
    MeshDesc input;
    ProgressLog log;
    BrevaneOptions options;
    ProgressiveMesh* pm;
    int k, result = 0;
    FillScenarioMesh(mesh);
    input = ScenarioDesc(mesh);
    memset(&log, 0, sizeof log);
    log.cancelAt = -1;
    memset(&options, 0, sizeof options);
    options.size = sizeof options;
    options.flags = BREVANE_QUALITY;
    options.memoryWeight = 1.0f;
    options.progress = LogProgress;
    options.progressContext = &log;
    pm = api->Brevane_CreateProgressiveMeshWithOptions(&input, &options);
    if (!pm) result = Fail("creation with a progress callback failed");
    api->Brevane_DestroyProgressiveMesh(pm);
    fprintf(out, "progress calls %d:", log.calls);
    for (k = 0; k < log.calls && k < MAX_PROGRESS_CALLS; ++k) {
        fprintf(out, " ");
        BrevaneWriteDouble(out, log.fractions[k]);
        if (k > 0 && log.fractions[k] < log.fractions[k - 1]) result = Fail("a progress fraction fell");
    }
    fprintf(out, "\n");
    if (log.calls < 2 || log.calls > MAX_PROGRESS_CALLS || log.fractions[0] != 0.0 ||
        log.fractions[log.calls - 1] != 1.0)
        result = Fail("progress does not run from 0 to 1");
    for (k = 0; result == 0 && k < log.calls; ++k) {
        int calls = log.calls;
        memset(&log, 0, sizeof log);
        log.cancelAt = k;
        pm = api->Brevane_CreateProgressiveMeshWithOptions(&input, &options);
        if (pm) result = Fail("a cancelled creation gave an object");
        if (log.calls != k + 1) result = Fail("progress was called after a cancel");
        api->Brevane_DestroyProgressiveMesh(pm);
        log.calls = calls;
    }
    free(mesh);
    return result;
}

/* Whether two levels have the same triangles with the same windings, sources
** and tags (a triangle may start at another corner). */
static int SameLevel(const MeshDesc* a, const uint32_t* sa, const MeshDesc* b, const uint32_t* sb) {
    uint32_t t;
    int k;
    if (a->triangleCount != b->triangleCount) return 0;
    for (t = 0; t < a->triangleCount; ++t) {
        const uint32_t* p = &a->indices[3 * t];
        const uint32_t* q = &b->indices[3 * t];
        int rotation = -1;
        for (k = 0; k < 3; ++k)
            if (q[k] == p[0] && q[(k + 1) % 3] == p[1] && q[(k + 2) % 3] == p[2]) rotation = k;
        if (rotation < 0 || sa[t] != sb[t] || a->triangleTags[t] != b->triangleTags[t]) return 0;
    }
    return 1;
}

/* The grid in the quality mode stopped at 100 triangles, and at a third by
** ratio: the stopped object's levels down to the stop (into the results)
** are the whole run's, its coarsest level has at most the stop's count; a
** record of the earlier size ignores a stop past its end. */
static int RunStopScenario(const BrevaneApi* api, FILE* out) {
    static const uint32_t kTargets[] = {288u, 200u, 101u, 150u, 100u, 96u};
    ScenarioMesh* mesh = (ScenarioMesh*)malloc(sizeof(ScenarioMesh));
    MeshDesc input;
    BrevaneOptions options;
    ProgressiveMesh *whole, *stopped;
    int s, result = 0;
    uint32_t i;
    FillScenarioMesh(mesh);
    input = ScenarioDesc(mesh);
    memset(&options, 0, sizeof options);
    options.size = sizeof options;
    options.flags = BREVANE_QUALITY;
    options.memoryWeight = 1.0f;
    whole = api->Brevane_CreateProgressiveMeshWithOptions(&input, &options);
    for (s = 0; result == 0 && s < 3; ++s) {
        MeshDesc level, reference, full;
        uint32_t *source = NULL, *referenceSource = NULL, stop = s == 1 ? 96u : 100u;
        options.size = s == 2 ? (uint32_t)offsetof(BrevaneOptions, stopTriangles) : (uint32_t)sizeof options;
        options.stopTriangles = s == 0 ? 100u : 0u;
        options.stopRatio = s == 1 ? 1.0f / 3.0f : 0.0f;
        if (s == 2) options.stopTriangles = 200u;
        stopped = api->Brevane_CreateProgressiveMeshWithOptions(&input, &options);
        if (!whole || !stopped) {
            api->Brevane_DestroyProgressiveMesh(stopped);
            result = Fail("no progressive mesh with a stop");
            break;
        }
        memset(&full, 0, sizeof full);
        api->Brevane_PMGenerateGeometry(stopped, &full);
        for (i = 0; result == 0 && i < sizeof kTargets / sizeof kTargets[0]; ++i) {
            if (s < 2 && kTargets[i] < stop) continue;
            memset(&level, 0, sizeof level);
            memset(&reference, 0, sizeof reference);
            api->Brevane_PMUpdateTrianglesWithSourceInfo(stopped, kTargets[i], &level, &source);
            api->Brevane_PMUpdateTrianglesWithSourceInfo(whole, kTargets[i], &reference, &referenceSource);
            fprintf(out, "stop %d ", s);
            result = CheckAndWriteLevel(out, kTargets[i], &level, source, full.vertexCount, full.triangleCount);
            if (result == 0 && !SameLevel(&level, source, &reference, referenceSource))
                result = Fail("a stopped level differs from the whole run's");
            FreeLevel(api, &level, source);
            FreeLevel(api, &reference, referenceSource);
        }
        if (result == 0) {
            memset(&level, 0, sizeof level);
            memset(&reference, 0, sizeof reference);
            api->Brevane_PMUpdateTrianglesWithSourceInfo(stopped, 0u, &level, &source);
            api->Brevane_PMUpdateTrianglesWithSourceInfo(whole, 0u, &reference, &referenceSource);
            fprintf(out, "stop %d coarsest %u\n", s, (unsigned)level.triangleCount);
            if (s < 2 && (level.triangleCount > stop || level.triangleCount + 2 < stop))
                result = Fail("the stopped run did not end at its stop");
            if (s == 2 && !SameLevel(&level, source, &reference, referenceSource))
                result = Fail("a stop past the record's size was read");
            FreeLevel(api, &level, source);
            FreeLevel(api, &reference, referenceSource);
        }
        api->Brevane_DestroyMeshDesc(&full);
        api->Brevane_DestroyProgressiveMesh(stopped);
    }
    api->Brevane_DestroyProgressiveMesh(whole);
    free(mesh);
    return result;
}

int RunProgressiveScenario(const BrevaneApi* api, FILE* out) {
    int result = RunFullScenario(api, out);
    if (result == 0) result = RunBareScenario(api, out);
    if (result == 0) result = RunProgressScenario(api, out);
    if (result == 0) result = RunStopScenario(api, out);
    fprintf(out, "progressive scenario %s\n", result == 0 ? "ok" : "failed");
    return result;
}

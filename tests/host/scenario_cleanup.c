/*
** Cleanup scenario of the host test: a cube given as a soup (one vertex per
** corner) with a flap on one of its edges, a collinear triangle in front and
** a triangle with an index beyond the vertices, each triangle with a tag and
** per-corner normals, texture coordinates and colours. Brevane_CleanupGeometry
** must weld the cube, drop the two bad triangles into the removed tail, split
** the flap's edge, and hand back each triangle's tag and attributes with it.
** Everything it got is written as text with floats as bit patterns.
**
** All inputs are small dyadic fractions, so every platform builds the same
** floats.
*/
#include <stdio.h>
#include <stdlib.h>

#include "host_api.h"

#define SCENARIO_TRIANGLES 15
#define SCENARIO_VERTICES (3 * SCENARIO_TRIANGLES)
#define OUT_OF_RANGE_TRIANGLE 13

static const float kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
static const int kCube[12][3] = {{0, 3, 2}, {0, 2, 1}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                 {2, 3, 7}, {2, 7, 6}, {1, 2, 6}, {1, 6, 5}, {0, 4, 7}, {0, 7, 3}};

static void* Copy(const BrevaneApi* api, const void* data, size_t bytes) {
    void* block = api->Brevane_Allocate((uint32_t)bytes);
    memcpy(block, data, bytes);
    return block;
}

/* The corner positions of triangle t, as the scenario builds them. */
static void SourceCorner(int t, int k, float out[3]) {
    /* Collinear along the cube's edge from corner 0 to corner 1. */
    static const float line[3][3] = {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}};
    /* Runs from corner 0 to corner 1 like cube triangle 4: a third use. */
    static const float flap[3][3] = {{0, 0, 0}, {1, 0, 0}, {0.5f, -0.5f, -0.5f}};
    if (t == 0) {
        memcpy(out, line[k], sizeof(float) * 3);
    } else if (t == OUT_OF_RANGE_TRIANGLE) {
        /* Its third index is replaced by one beyond the vertices. */
        memcpy(out, kCorners[k], sizeof(float) * 3);
    } else if (t == SCENARIO_TRIANGLES - 1) {
        memcpy(out, flap[k], sizeof(float) * 3);
    } else {
        memcpy(out, kCorners[kCube[t - 1][k]], sizeof(float) * 3);
    }
}

static int Check(int condition, const char* what) {
    if (!condition) fprintf(stderr, "cleanup scenario: %s\n", what);
    return condition ? 0 : 1;
}

static void WriteFloats(FILE* out, const char* name, const float* values, uint32_t count, uint32_t perLine) {
    uint32_t i;
    fprintf(out, "%s", name);
    if (!values) {
        fprintf(out, " null\n");
        return;
    }
    for (i = 0; i < count; ++i) {
        fprintf(out, "%s", i % perLine == 0 ? "\n " : " ");
        BrevaneWriteFloat(out, values[i]);
    }
    fprintf(out, "\n");
}

int RunCleanupScenario(const BrevaneApi* api, FILE* out) {
    float positions[3 * SCENARIO_VERTICES];
    uint32_t indices[3 * SCENARIO_TRIANGLES];
    int32_t tags[SCENARIO_TRIANGLES];
    float normals[9 * SCENARIO_TRIANGLES], uv[6 * SCENARIO_TRIANGLES], colors[12 * SCENARIO_TRIANGLES];
    MeshDesc desc;
    TriangleSourceMap map;
    int32_t* hostTags;
    int failures = 0;
    int t, k, a;
    uint32_t i;

    for (t = 0; t < SCENARIO_TRIANGLES; ++t) {
        tags[t] = 10 + t;
        for (k = 0; k < 3; ++k) {
            float v = (float)t + 0.25f * (float)k;
            SourceCorner(t, k, positions + 9 * t + 3 * k);
            indices[3 * t + k] = (uint32_t)(3 * t + k);
            normals[9 * t + 3 * k] = 0.0f;
            normals[9 * t + 3 * k + 1] = (k == 1) ? -1.0f : 1.0f; /* not the face normals */
            normals[9 * t + 3 * k + 2] = 0.0f;
            uv[6 * t + 2 * k] = v;
            uv[6 * t + 2 * k + 1] = 0.5f;
            for (a = 0; a < 4; ++a) colors[12 * t + 4 * k + a] = v + 0.125f * (float)a;
        }
    }
    indices[3 * OUT_OF_RANGE_TRIANGLE + 2] = 999;

    desc.vertexCount = SCENARIO_VERTICES;
    desc.positions = (float*)Copy(api, positions, sizeof positions);
    desc.triangleCount = SCENARIO_TRIANGLES;
    desc.indices = (uint32_t*)Copy(api, indices, sizeof indices);
    desc.triangleTags = hostTags = (int32_t*)Copy(api, tags, sizeof tags);
    desc.normals = (float*)Copy(api, normals, sizeof normals);
    desc.uv = (float*)Copy(api, uv, sizeof uv);
    desc.uv2 = NULL;
    desc.colors = (float*)Copy(api, colors, sizeof colors);
    map.sources = NULL;
    map.removed = NULL;

    api->Brevane_CleanupGeometry(&desc, &map);

    /* The cube welds to 8 vertices, the flap adds its apex, and the flap's
    ** edge (three uses) gives its two ends one copy each. */
    failures += Check(desc.triangleCount == SCENARIO_TRIANGLES - 2, "triangle count");
    failures += Check(desc.vertexCount == 11, "vertex count");
    failures += Check(map.removed == map.sources + desc.triangleCount, "removed tail position");
    failures += Check(map.sources[0] == SCENARIO_TRIANGLES - 1, "last triangle moved into slot 0");
    failures += Check(map.removed[0] == 0 && map.removed[1] == OUT_OF_RANGE_TRIANGLE, "removed triangles");
    failures += Check(desc.triangleTags != hostTags, "new tag block");
    failures += Check(desc.uv2 == NULL, "absent uv2 stays absent");
    for (i = 0; i < desc.triangleCount && failures == 0; ++i) {
        uint32_t s = map.sources[i];
        failures += Check(desc.triangleTags[i] == tags[s], "tag follows its triangle");
        failures += Check(memcmp(desc.normals + 9 * i, normals + 9 * s, 9 * sizeof(float)) == 0, "normals follow");
        failures += Check(memcmp(desc.uv + 6 * i, uv + 6 * s, 6 * sizeof(float)) == 0, "uv follows");
        failures += Check(memcmp(desc.colors + 12 * i, colors + 12 * s, 12 * sizeof(float)) == 0, "colors follow");
        for (k = 0; k < 3; ++k) {
            float corner[3];
            SourceCorner((int)s, k, corner);
            failures += Check(desc.indices[3 * i + k] < desc.vertexCount, "index in range");
            if (failures) break;
            failures += Check(memcmp(desc.positions + 3 * desc.indices[3 * i + k], corner, sizeof corner) == 0,
                              "corner keeps its position");
        }
    }

    fprintf(out, "vertexCount %u triangleCount %u removedAt %d\n", (unsigned)desc.vertexCount,
            (unsigned)desc.triangleCount, (int)(map.removed ? map.removed - map.sources : -1));
    fprintf(out, "sources");
    for (i = 0; i < SCENARIO_TRIANGLES; ++i) fprintf(out, " %u", (unsigned)map.sources[i]);
    fprintf(out, "\nindices");
    for (i = 0; i < 3 * desc.triangleCount; ++i) fprintf(out, " %u", (unsigned)desc.indices[i]);
    fprintf(out, "\ntags");
    for (i = 0; i < desc.triangleCount; ++i) fprintf(out, " %d", (int)desc.triangleTags[i]);
    fprintf(out, "\n");
    WriteFloats(out, "positions", desc.positions, 3 * desc.vertexCount, 3);
    WriteFloats(out, "normals", desc.normals, 9 * desc.triangleCount, 9);
    WriteFloats(out, "uv", desc.uv, 6 * desc.triangleCount, 6);
    WriteFloats(out, "uv2", desc.uv2, 6 * desc.triangleCount, 6);
    WriteFloats(out, "colors", desc.colors, 12 * desc.triangleCount, 12);

    api->Brevane_Deallocate(hostTags);
    api->Brevane_DestroyMeshDesc(&desc);
    api->Brevane_Deallocate(map.sources);
    return failures;
}

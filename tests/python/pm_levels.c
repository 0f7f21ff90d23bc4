/*
** pm_levels [--quality] <mesh.off> <lift target> <target>...
**
** The C side of the Python binding's comparison: reads an OFF mesh of
** triangles, makes its progressive mesh (in the quality mode, with
** BREVANE_QUALITY, given --quality), and prints one record a line:
**   geometry W F, then positions (bit patterns in hex), indices, tags;
**   for each target: level <target> <L>, then indices, tags, sources;
**   lift <target> <L>, then labels: the labels of every full-detail
**   triangle after lifting label j % 5 of triangle j of that level (-1
**   elsewhere before the lift).
** Each array record is its name followed by its values.
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brevane.h"

static void PrintUints(const char* name, const uint32_t* values, uint32_t count) {
    uint32_t i;
    printf("%s", name);
    for (i = 0; i < count; ++i) printf(" %u", (unsigned)values[i]);
    printf("\n");
}

static void PrintInts(const char* name, const int32_t* values, uint32_t count) {
    uint32_t i;
    printf("%s", name);
    for (i = 0; i < count; ++i) printf(" %d", (int)values[i]);
    printf("\n");
}

static void PrintFloatBits(const char* name, const float* values, uint32_t count) {
    uint32_t i, bits;
    printf("%s", name);
    for (i = 0; i < count; ++i) {
        memcpy(&bits, &values[i], 4);
        printf(" %08x", (unsigned)bits);
    }
    printf("\n");
}

/* An OFF file of triangles; positions read as doubles and rounded to float. */
static int ReadOff(const char* path, MeshDesc* mesh) {
    FILE* file = fopen(path, "r");
    char magic[4] = {0};
    unsigned vertices, faces, edges, i;
    if (!file) return 0;
    if (fscanf(file, "%3s %u %u %u", magic, &vertices, &faces, &edges) != 4 || strcmp(magic, "OFF") != 0) {
        fclose(file);
        return 0;
    }
    mesh->vertexCount = vertices;
    mesh->triangleCount = faces;
    mesh->positions = (float*)malloc(sizeof(float) * 3 * (vertices + 1));
    mesh->indices = (uint32_t*)malloc(sizeof(uint32_t) * 3 * (faces + 1));
    for (i = 0; i < 3 * vertices; ++i) {
        double value;
        if (fscanf(file, "%lf", &value) != 1) break;
        mesh->positions[i] = (float)value;
    }
    for (i = 0; i < faces; ++i) {
        unsigned corners, a, b, c;
        if (fscanf(file, "%u %u %u %u", &corners, &a, &b, &c) != 4 || corners != 3) break;
        mesh->indices[3 * i] = a;
        mesh->indices[3 * i + 1] = b;
        mesh->indices[3 * i + 2] = c;
    }
    fclose(file);
    return i == faces;
}

/* Moves to the level, prints it, and returns its source triangles. */
static uint32_t* PrintLevel(ProgressiveMesh* pm, uint32_t target, uint32_t* count) {
    MeshDesc level;
    uint32_t* sources = NULL;
    memset(&level, 0, sizeof level);
    Brevane_PMUpdateTrianglesWithSourceInfo(pm, target, &level, &sources);
    printf("level %u %u\n", (unsigned)target, (unsigned)level.triangleCount);
    PrintUints("indices", level.indices, 3 * level.triangleCount);
    PrintInts("tags", level.triangleTags, level.triangleCount);
    PrintUints("sources", sources, level.triangleCount);
    Brevane_Deallocate(level.indices);
    Brevane_Deallocate(level.triangleTags);
    *count = level.triangleCount;
    return sources;
}

int main(int argc, char** argv) {
    MeshDesc mesh, full;
    ProgressiveMesh* pm;
    uint32_t liftTarget, count, i;
    uint32_t* sources;
    int32_t* labels;
    int k, quality = argc > 1 && strcmp(argv[1], "--quality") == 0;
    const BrevaneOptions options = {.size = sizeof(BrevaneOptions), .flags = BREVANE_QUALITY, .memoryWeight = 1.0f};

    if (quality) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: pm_levels [--quality] <mesh.off> <lift target> <target>...\n");
        return 2;
    }
    memset(&mesh, 0, sizeof mesh);
    if (!ReadOff(argv[1], &mesh)) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    pm = quality ? Brevane_CreateProgressiveMeshWithOptions(&mesh, &options) : Brevane_CreateProgressiveMesh(&mesh);
    free(mesh.positions);
    free(mesh.indices);

    memset(&full, 0, sizeof full);
    Brevane_PMGenerateGeometry(pm, &full);
    printf("geometry %u %u\n", (unsigned)full.vertexCount, (unsigned)full.triangleCount);
    PrintFloatBits("positions", full.positions, 3 * full.vertexCount);
    PrintUints("indices", full.indices, 3 * full.triangleCount);
    PrintInts("tags", full.triangleTags, full.triangleCount);

    for (k = 3; k < argc; ++k) Brevane_Deallocate(PrintLevel(pm, (uint32_t)strtoul(argv[k], NULL, 10), &count));

    liftTarget = (uint32_t)strtoul(argv[2], NULL, 10);
    sources = PrintLevel(pm, liftTarget, &count);
    labels = (int32_t*)malloc(sizeof(int32_t) * (full.triangleCount + 1));
    for (i = 0; i < full.triangleCount; ++i) labels[i] = -1;
    for (i = 0; i < count; ++i) labels[sources[i]] = (int32_t)(i % 5);
    Brevane_LiftSegmentationFromLod(pm, labels);
    printf("lift %u %u\n", (unsigned)liftTarget, (unsigned)count);
    PrintInts("labels", labels, full.triangleCount);

    free(labels);
    Brevane_Deallocate(sources);
    Brevane_DestroyMeshDesc(&full);
    Brevane_DestroyProgressiveMesh(pm);
    return 0;
}

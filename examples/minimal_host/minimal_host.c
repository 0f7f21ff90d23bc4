/*
** minimal_host: a small host of Brevane. It builds a bumpy grid, makes a
** progressive mesh of it, reads the full-detail vertices once and a few
** levels of detail over them, and gives back every block the library hands
** out. It links against the library (libBrevane.so, or Brevane.dll through
** an import library) and prints the same lines on every platform.
*/
#include <stdio.h>
#include <string.h>

#include "brevane.h"

#define QUADS 16 /* per side of the grid */
#define VERTICES ((QUADS + 1) * (QUADS + 1))
#define TRIANGLES (2 * QUADS * QUADS)

/* FNV-1a over 32-bit words; floats enter as their bit patterns. */
static uint32_t Checksum(const void* words, uint32_t count) {
    uint32_t sum = 2166136261u, word, i;
    for (i = 0; i < count; ++i) {
        memcpy(&word, (const char*)words + 4 * i, 4);
        sum = (sum ^ word) * 16777619u;
    }
    return sum;
}

int main(void) {
    static float positions[3 * VERTICES];
    static uint32_t indices[3 * TRIANGLES];
    static const uint32_t targets[] = {TRIANGLES, 256, 100, 0};
    MeshDesc grid, full;
    ProgressiveMesh* pm;
    int i, j, k, failed = 0;

    for (i = 0; i <= QUADS; ++i)
        for (j = 0; j <= QUADS; ++j) {
            float* p = &positions[3 * (i * (QUADS + 1) + j)];
            p[0] = (float)j;
            p[1] = (float)i;
            p[2] = (float)((i * i + 3 * j) % 5) * 0.25f;
        }
    for (i = 0, k = 0; i < QUADS; ++i)
        for (j = 0; j < QUADS; ++j, k += 6) {
            uint32_t a = (uint32_t)(i * (QUADS + 1) + j), b = a + 1, c = a + QUADS + 1, d = c + 1;
            uint32_t quad[6];
            quad[0] = a; quad[1] = b; quad[2] = d;
            quad[3] = a; quad[4] = d; quad[5] = c;
            memcpy(&indices[k], quad, sizeof quad);
        }

    if (!Brevane_TestMathBasic()) {
        printf("Brevane_TestMathBasic failed\n");
        return 1;
    }

    /* The library only reads this descriptor: its arrays may live anywhere. */
    memset(&grid, 0, sizeof grid);
    grid.vertexCount = VERTICES;
    grid.positions = positions;
    grid.triangleCount = TRIANGLES;
    grid.indices = indices;
    pm = Brevane_CreateProgressiveMesh(&grid);
    if (!pm) {
        printf("no progressive mesh\n");
        return 1;
    }

    memset(&full, 0, sizeof full);
    Brevane_PMGenerateGeometry(pm, &full);
    printf("full detail: %u vertices, %u triangles, positions %08x\n", (unsigned)full.vertexCount,
           (unsigned)full.triangleCount, (unsigned)Checksum(full.positions, 3 * full.vertexCount));

    for (k = 0; k < (int)(sizeof targets / sizeof targets[0]); ++k) {
        MeshDesc level;
        memset(&level, 0, sizeof level);
        Brevane_PMUpdateTriangles(pm, targets[k], &level);
        printf("target %u: %u triangles, indices %08x\n", (unsigned)targets[k], (unsigned)level.triangleCount,
               (unsigned)Checksum(level.indices, 3 * level.triangleCount));
        if (targets[k] <= full.triangleCount && level.triangleCount < targets[k]) failed = 1;
        /* A level writes only indices and tags into the descriptor. */
        Brevane_Deallocate(level.indices);
        Brevane_Deallocate(level.triangleTags);
    }

    Brevane_DestroyMeshDesc(&full);
    Brevane_DestroyProgressiveMesh(pm);
    if (failed) printf("a level has fewer triangles than asked\n");
    return failed;
}

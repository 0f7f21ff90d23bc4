/*
** A small reader for OFF files of triangles (polygons with more corners are
** fanned), for the host test. Numbers are parsed here rather than by the C
** runtime, whose decimal conversion may round differently on another
** platform: a decimal with up to 19 significant digits becomes the double
** nearest to it (one exact division), then the nearest float.
*/
#ifndef BREVANE_OFF_READER_H
#define BREVANE_OFF_READER_H

#include <stdint.h>

typedef struct OffMesh {
    uint32_t vertexCount;
    float* positions; /* 3 per vertex, malloc'd */
    uint32_t triangleCount;
    uint32_t* indices; /* 3 per triangle, malloc'd */
} OffMesh;

/* Returns 0 and fills mesh, or non-zero (and an empty mesh) when the file
** cannot be read or is not a plain OFF file of polygons. */
int ReadOffMesh(const char* path, OffMesh* mesh);
void FreeOffMesh(OffMesh* mesh);

#endif /* BREVANE_OFF_READER_H */

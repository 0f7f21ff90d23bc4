/*
** Digests of everything the library hands back for one input mesh: the
** cleaned mesh with its source map, the full geometry of a progressive mesh,
** every level reached by a fixed series of budgets (with tags and source
** faces), and labels lifted from three levels, for the faithful object or
** one made with options (the quality mode). They freeze today's outputs:
** a change that is meant to keep results bit for bit must keep these.
**
** Plain C99 over the host's function table, so the same code runs in the host
** test (libBrevane.so and Brevane.dll under wine, on the shared meshes) and in
** a Linux test that holds the expected values for shared and generated meshes.
*/
#ifndef BREVANE_OUTPUT_DIGEST_H
#define BREVANE_OUTPUT_DIGEST_H

#include <stdint.h>
#include <stdio.h>

#include "host_api.h"

typedef struct OutputDigests {
    uint64_t cleanup;  /* Brevane_CleanupGeometry: arrays and source map */
    uint64_t geometry; /* Brevane_PMGenerateGeometry */
    uint64_t levels;   /* every budget of the series, in order */
    uint64_t lift;     /* labels lifted from three levels */
    uint32_t fullTriangles;
    uint32_t coarsestTriangles;
    uint32_t levelsWritten;
} OutputDigests;

/* Fills digests for the mesh desc (only read; its arrays may live anywhere).
** Returns 0 on success, non-zero when an export handed back something that
** breaks its contract (a null block, an index out of range, fewer triangles
** than asked), with a line on stderr. */
int DigestMeshOutputs(const BrevaneApi* api, const MeshDesc* desc, OutputDigests* digests);

/* The same with the object made by Brevane_CreateProgressiveMeshWithOptions
** (options may be null); the cleanup digest is Brevane_CleanupGeometry's, as
** above. */
int DigestMeshOutputsWithOptions(const BrevaneApi* api, const MeshDesc* desc, const BrevaneOptions* options,
                                 OutputDigests* digests);

/* One line: "<name> cleanup <hex> geometry <hex> levels <hex> lift <hex> ..." */
void WriteOutputDigests(FILE* out, const char* name, const OutputDigests* digests);

#endif /* BREVANE_OUTPUT_DIGEST_H */

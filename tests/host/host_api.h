/*
** The host test's view of the library: one typed function pointer per export,
** looked up at run time (LoadLibraryA/GetProcAddress on Windows, dlopen/dlsym
** on Linux), so the same C99 program exercises Brevane.dll under wine and
** libBrevane.so natively.
**
** Scenario contract. A scenario is a function
**     int RunXxxScenario(const BrevaneApi* api, FILE* out);
** in its own file tests/host/scenario_<name>.c, compiled into the host when
** the file exists (tests/host/CMakeLists.txt defines HAVE_<NAME>_SCENARIO).
**   - It calls the library only through api; every pointer in it is set.
**   - It returns 0 when every check holds, non-zero otherwise, and may print
**     diagnostics to stderr.
**   - It writes its results to out as deterministic text: the Linux run and
**     the wine run of the host must produce byte-identical results files. So:
**     write floats and doubles only as their bit patterns (BrevaneWriteFloat,
**     BrevaneWriteDouble below), integers with %u / %d / %x on values cast to
**     unsigned / int, never a pointer, a size_t (%zu), a long long (%ll) or a
**     %f / %g / %a conversion. out is opened in binary mode, so "\n" is one
**     byte on both platforms.
**   - It frees everything the library hands it (Brevane_DestroyMeshDesc,
**     Brevane_Deallocate, Brevane_DestroyProgressiveMesh): the Linux host
**     also runs under AddressSanitizer, which reports leaks.
*/
#ifndef BREVANE_HOST_API_H
#define BREVANE_HOST_API_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "brevane.h"

typedef BrevaneBool(BREVANE_CALL* BrevaneSelfCheck)(void);

typedef struct BrevaneApi {
    /* Memory */
    void*(BREVANE_CALL* Brevane_Allocate)(uint32_t bytes);
    void(BREVANE_CALL* Brevane_Deallocate)(void* block);
    void(BREVANE_CALL* Brevane_DestroyMeshDesc)(MeshDesc* desc);
    /* Fit */
    void(BREVANE_CALL* Brevane_FitIntoCube)(uint32_t count, float* positions, const float* offset,
                                            float size);
    /* Cleanup */
    void(BREVANE_CALL* Brevane_CleanupGeometry)(MeshDesc* desc, TriangleSourceMap* map);
    /* Progressive mesh */
    ProgressiveMesh*(BREVANE_CALL* Brevane_CreateProgressiveMesh)(const MeshDesc* desc);
    void(BREVANE_CALL* Brevane_DestroyProgressiveMesh)(ProgressiveMesh* mesh);
    void(BREVANE_CALL* Brevane_PMGenerateGeometry)(ProgressiveMesh* mesh, MeshDesc* out);
    void(BREVANE_CALL* Brevane_PMUpdateTriangles)(ProgressiveMesh* mesh, uint32_t target, MeshDesc* out);
    void(BREVANE_CALL* Brevane_PMUpdateTrianglesWithSourceInfo)(ProgressiveMesh* mesh, uint32_t target,
                                                                MeshDesc* out, uint32_t** source);
    void(BREVANE_CALL* Brevane_LiftSegmentationFromLod)(ProgressiveMesh* mesh, int32_t* labels);
    /* Self-checks */
    BrevaneSelfCheck Brevane_TestMathBasic;
    BrevaneSelfCheck Brevane_TestTrigonometry;
    BrevaneSelfCheck Brevane_TestLog;
    BrevaneSelfCheck Brevane_TestArray;
    BrevaneSelfCheck Brevane_TestBlobArray;
    BrevaneSelfCheck Brevane_TestHashTab;
    BrevaneSelfCheck Brevane_TestPriorityQueue;
    BrevaneSelfCheck Brevane_TestMatrix4Invert;
    BrevaneSelfCheck Brevane_TestSparseMatrix;
    BrevaneSelfCheck Brevane_TestDegenerateRemoval;
    BrevaneSelfCheck Brevane_TestNonManifoldFixer;
    BrevaneSelfCheck Brevane_TestSplitConnected;
    BrevaneSelfCheck Brevane_TestTriMapBasic;
    BrevaneSelfCheck Brevane_TestTriMapVertexIndex;
    BrevaneSelfCheck Brevane_TestCollapseEdgeBasic;
    BrevaneSelfCheck Brevane_TestProgressiveMeshInternalCollapseEdge;
    BrevaneSelfCheck Brevane_TestSlidingWindowSimplePatchGenerate;
} BrevaneApi;

/* The bit pattern of a float or a double, for byte-exact results files. */
static inline uint32_t BrevaneFloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

static inline void BrevaneWriteFloat(FILE* out, float value) {
    fprintf(out, "%08x", (unsigned)BrevaneFloatBits(value));
}

static inline void BrevaneWriteDouble(FILE* out, double value) {
    uint32_t words[2];
    memcpy(words, &value, sizeof words);
    /* Little-endian on both platforms: words[1] holds sign and exponent. */
    fprintf(out, "%08x%08x", (unsigned)words[1], (unsigned)words[0]);
}

/* Scenarios written in other files; each is compiled in when it exists. */
#ifdef HAVE_CLEANUP_SCENARIO
int RunCleanupScenario(const BrevaneApi* api, FILE* out);
#endif
#ifdef HAVE_PROGRESSIVE_SCENARIO
int RunProgressiveScenario(const BrevaneApi* api, FILE* out);
#endif
/* Digests of the outputs for the OFF meshes in meshDir (host argument 3). */
int RunDigestScenario(const BrevaneApi* api, FILE* out, const char* meshDir);

#endif /* BREVANE_HOST_API_H */

/*
** The host test's view of the library: one typed function pointer per export,
** looked up at run time (LoadLibraryA/GetProcAddress on Windows, dlopen/dlsym
** on Linux), so the same C99 program exercises Brevane.dll under wine and
** libBrevane.so natively.
**
** The table is built from the export list of brevane.h (BREVANE_FUNCTIONS,
** BREVANE_SELF_CHECKS), so it names every export and nothing else.
**
** Scenario contract. A scenario is a function
**     int RunXxxScenario(const BrevaneApi* api, FILE* out);
** in its own file tests/host/scenario_<name>.c, declared below and run by
** host.c.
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

#define BREVANE_API_POINTER(type, name, parameters) type(BREVANE_CALL* name) parameters;
#define BREVANE_API_SELF_CHECK(name) BrevaneSelfCheck name;
typedef struct BrevaneApi {
    BREVANE_FUNCTIONS(BREVANE_API_POINTER)
    BREVANE_SELF_CHECKS(BREVANE_API_SELF_CHECK)
} BrevaneApi;
#undef BREVANE_API_POINTER
#undef BREVANE_API_SELF_CHECK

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

/* Scenarios written in other files. */
int RunCleanupScenario(const BrevaneApi* api, FILE* out);
int RunProgressiveScenario(const BrevaneApi* api, FILE* out);
/* Digests of the outputs for the OFF meshes in meshDir (host argument 3). */
int RunDigestScenario(const BrevaneApi* api, FILE* out, const char* meshDir);
/* Meshes too large for a 32-bit address space (brevane_host <library>
** --address-space <part>); prints to stdout, writes no results file. */
int RunAddressSpaceScenario(const BrevaneApi* api, const char* which);

#endif /* BREVANE_HOST_API_H */

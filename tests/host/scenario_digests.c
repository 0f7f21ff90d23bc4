/*
** Digest scenario of the host test: the output digests (output_digest.h) of
** the shared OFF meshes, two lines each: the faithful object, and the one the
** quality mode (BREVANE_QUALITY) makes. The Linux and the wine run must write
** the same lines; the Linux test output_digests holds their expected values.
*/
#include <stdio.h>
#include <string.h>

#include "host_api.h"
#include "off_reader.h"
#include "output_digest.h"

static const char* const kSharedMeshes[] = {"cow.off", "fandisk.off", "holes.off", "bunny00.off"};

int RunDigestScenario(const BrevaneApi* api, FILE* out, const char* meshDir) {
    const BrevaneOptions quality = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, NULL, NULL, 0, 0.0f};
    size_t i;
    int failed = 0;
    for (i = 0; i < sizeof kSharedMeshes / sizeof kSharedMeshes[0]; ++i) {
        char path[4096], name[64];
        OffMesh off;
        MeshDesc desc;
        OutputDigests digests;
        if (strlen(meshDir) + strlen(kSharedMeshes[i]) + 2 > sizeof path) return 1;
        sprintf(path, "%s/%s", meshDir, kSharedMeshes[i]);
        if (ReadOffMesh(path, &off) != 0) {
            fprintf(stderr, "digest scenario: cannot read %s\n", path);
            ++failed;
            continue;
        }
        memset(&desc, 0, sizeof desc);
        desc.vertexCount = off.vertexCount;
        desc.positions = off.positions;
        desc.triangleCount = off.triangleCount;
        desc.indices = off.indices;
        if (DigestMeshOutputs(api, &desc, &digests) != 0) {
            fprintf(stderr, "digest scenario: %s broke a contract\n", kSharedMeshes[i]);
            ++failed;
        }
        WriteOutputDigests(out, kSharedMeshes[i], &digests);
        if (DigestMeshOutputsWithOptions(api, &desc, &quality, &digests) != 0) {
            fprintf(stderr, "digest scenario: %s in the quality mode broke a contract\n", kSharedMeshes[i]);
            ++failed;
        }
        sprintf(name, "%s, quality", kSharedMeshes[i]);
        WriteOutputDigests(out, name, &digests);
        FreeOffMesh(&off);
    }
    return failed;
}

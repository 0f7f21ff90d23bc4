/*
** Output digests; see output_digest.h. Every value is hashed as 32-bit words
** (floats as their bit patterns), so the digest is the same on every platform
** exactly when the outputs are.
*/
#include "output_digest.h"

#include <stdlib.h>
#include <string.h>

/* Meshes up to this many triangles have every level written; larger ones a
** spread of budgets plus every small budget near the coarsest levels. */
#define EVERY_LEVEL_LIMIT 16384u
#define SPREAD_BUDGETS 1024u
#define SMALL_BUDGETS 256u
#define SCRAMBLED_BUDGETS 64u

/* Running hash state. It depends on the order of the words, so reordering the calls below changes
   the digests even when the outputs are equal. */
typedef struct Digest {
    uint64_t value;
} Digest;

static void DigestStart(Digest* d) { d->value = 0xcbf29ce484222325ull; }

static void DigestWord(Digest* d, uint32_t word) {
    d->value ^= word;
    d->value *= 0x100000001b3ull;
    /* Multiplication carries a change only towards higher bits; this shift folds the high bits
       back into the low ones before the next word. */
    d->value ^= d->value >> 29;
}

static void DigestWords(Digest* d, const uint32_t* words, uint32_t count) {
    uint32_t i;
    for (i = 0; i < count; ++i) DigestWord(d, words[i]);
}

/* A block and its length, or a marker for a null block. */
static void DigestBlock(Digest* d, const void* block, uint32_t words) {
    if (!block) {
        DigestWord(d, 0xdeadbeefu);
        return;
    }
    /* The length goes in first, so words cannot move from one block to the next unnoticed, and an
       empty block differs from a null one. */
    DigestWord(d, words);
    DigestWords(d, (const uint32_t*)block, words);
}

/* Returns 1 so that a caller can report and fail in one statement. */
static int Fail(const char* what) {
    fprintf(stderr, "output digest: %s\n", what);
    return 1;
}

/* A copy of n 4-byte values in a library-heap block, or null for null. */
static void* LibraryCopy(const BrevaneApi* api, const void* values, uint32_t n) {
    void* block;
    if (!values) return NULL;
    /* Asks for 4 bytes when n is 0, so an empty array still gets a block and stays distinct from a
       null one. */
    block = api->Brevane_Allocate(4 * n > 0 ? 4 * n : 4);
    if (block && n) memcpy(block, values, 4 * (size_t)n);
    return block;
}

/* Runs cleanup on a copy in library-heap blocks, because desc is const and is used again
   afterwards to build the progressive mesh. Corner attributes have three values per triangle: 9
   floats for normals, 6 for each uv set, 12 for colors. */
static int DigestCleanup(const BrevaneApi* api, const MeshDesc* desc, uint64_t* result) {
    const uint32_t v = desc->vertexCount, t = desc->triangleCount;
    MeshDesc copy;
    TriangleSourceMap map;
    int32_t* givenTags;
    Digest d;
    copy.vertexCount = v;
    copy.positions = (float*)LibraryCopy(api, desc->positions, 3 * v);
    copy.triangleCount = t;
    copy.indices = (uint32_t*)LibraryCopy(api, desc->indices, 3 * t);
    /* Kept in a second pointer because the call may put another block into copy.triangleTags. */
    copy.triangleTags = givenTags = (int32_t*)LibraryCopy(api, desc->triangleTags, t);
    copy.normals = (float*)LibraryCopy(api, desc->normals, 9 * t);
    copy.uv = (float*)LibraryCopy(api, desc->uv, 6 * t);
    copy.uv2 = (float*)LibraryCopy(api, desc->uv2, 6 * t);
    copy.colors = (float*)LibraryCopy(api, desc->colors, 12 * t);
    map.sources = NULL;
    map.removed = NULL;
    api->Brevane_CleanupGeometry(&copy, &map);
    /* The tag block passed in stays the caller's. */
    api->Brevane_Deallocate(givenTags);
    if (!map.sources || !copy.positions || !copy.indices) {
        api->Brevane_DestroyMeshDesc(&copy);
        api->Brevane_Deallocate(map.sources);
        return Fail("cleanup returned a null block");
    }
    DigestStart(&d);
    DigestWord(&d, copy.vertexCount);
    DigestWord(&d, copy.triangleCount);
    DigestBlock(&d, copy.positions, 3 * copy.vertexCount);
    DigestBlock(&d, copy.indices, 3 * copy.triangleCount);
    DigestBlock(&d, copy.triangleTags, copy.triangleCount);
    DigestBlock(&d, copy.normals, 9 * copy.triangleCount);
    DigestBlock(&d, copy.uv, 6 * copy.triangleCount);
    DigestBlock(&d, copy.uv2, 6 * copy.triangleCount);
    DigestBlock(&d, copy.colors, 12 * copy.triangleCount);
    /* The source map is read with t, the triangle count before cleanup, not with the count left in
       copy. */
    DigestBlock(&d, map.sources, t);
    /* removed points into the sources block, so it is hashed as an offset, which is the same in
       every run, unlike an address. For the same reason it is not freed separately. A null pointer
       gives 0xffffffff. */
    DigestWord(&d, map.removed ? (uint32_t)(map.removed - map.sources) : 0xffffffffu);
    *result = d.value;
    api->Brevane_DestroyMeshDesc(&copy);
    api->Brevane_Deallocate(map.sources);
    return 0;
}

/* Attributes here have one value per vertex, so the sizes are 3, 2 and 4 floats times w, unlike
   the per-corner sizes in DigestCleanup. */
static void DigestGeometry(Digest* d, const MeshDesc* full) {
    const uint32_t w = full->vertexCount;
    DigestWord(d, w);
    DigestWord(d, full->triangleCount);
    DigestBlock(d, full->positions, 3 * w);
    DigestBlock(d, full->normals, 3 * w);
    DigestBlock(d, full->uv, 2 * w);
    DigestBlock(d, full->uv2, 2 * w);
    DigestBlock(d, full->colors, 4 * w);
    DigestBlock(d, full->indices, 3 * full->triangleCount);
    DigestBlock(d, full->triangleTags, full->triangleCount);
}

/* Reads the level for target into level and *source, checks what every level
** promises and adds it to d. */
static int ReadLevel(const BrevaneApi* api, ProgressiveMesh* pm, uint32_t target, const MeshDesc* full,
                     Digest* d, MeshDesc* level, uint32_t** source) {
    uint32_t j, f;
    /* Nulls the pointers before any check can fail, since callers pass level and source to
       FreeLevel whatever the result. */
    memset(level, 0, sizeof *level);
    *source = NULL;
    api->Brevane_PMUpdateTrianglesWithSourceInfo(pm, target, level, source);
    f = level->triangleCount;
    if (f > 0 && (!level->indices || !*source)) return Fail("a level came back without its blocks");
    for (j = 0; j < 3 * f; ++j)
        if (level->indices[j] >= full->vertexCount) return Fail("a level index is out of range");
    /* Strictly ascending also means that no source face occurs twice, which lets DigestLift label
       each face once. */
    for (j = 0; j < f; ++j)
        if ((*source)[j] >= full->triangleCount || (j > 0 && (*source)[j] <= (*source)[j - 1]))
            return Fail("level source faces are not ascending full-detail faces");
    /* A target above full detail cannot be met, so it is exempt: with 10 full triangles, 11 may
       return 10, but 8 must return at least 8. */
    if (target <= full->triangleCount && f < target) return Fail("a level has fewer triangles than asked");
    DigestWord(d, target);
    DigestWord(d, f);
    DigestBlock(d, level->indices, 3 * f);
    DigestBlock(d, level->triangleTags, f);
    DigestBlock(d, *source, f);
    return 0;
}

static void FreeLevel(const BrevaneApi* api, MeshDesc* level, uint32_t* source) {
    api->Brevane_Deallocate(level->indices);
    api->Brevane_Deallocate(level->triangleTags);
    api->Brevane_Deallocate(source);
}

static int DigestOneLevel(const BrevaneApi* api, ProgressiveMesh* pm, uint32_t target, const MeshDesc* full,
                          Digest* d, uint32_t* written) {
    MeshDesc level;
    uint32_t* source;
    int result = ReadLevel(api, pm, target, full, d, &level, &source);
    /* Also runs after a failed check, because ReadLevel leaves its blocks to the caller. */
    FreeLevel(api, &level, source);
    ++*written;
    return result;
}

/* Every budget from above full detail down to 0 on small meshes; otherwise a
** spread over the whole range and every small budget. Then budgets in a
** scrambled order, which reach levels through undos as well. */
static int DigestLevels(const BrevaneApi* api, ProgressiveMesh* pm, const MeshDesc* full, OutputDigests* out) {
    const uint32_t f = full->triangleCount;
    uint32_t i, state = 12345u;
    Digest d;
    int result = 0;
    DigestStart(&d);
    out->levelsWritten = 0;
    if (f <= EVERY_LEVEL_LIMIT) {
        /* i runs one above the target because an unsigned counter cannot pass below 0. With f = 4
           the targets are 5, 4, 3, 2, 1, 0. */
        for (i = f + 2; result == 0 && i > 0; --i)
            result = DigestOneLevel(api, pm, i - 1, full, &d, &out->levelsWritten);
    } else {
        /* The product needs 64 bits once f reaches 2^22. For f = 100000 the targets run from
           100000 and 99902 down to 97. */
        for (i = SPREAD_BUDGETS; result == 0 && i > 0; --i)
            result = DigestOneLevel(api, pm, (uint32_t)((uint64_t)f * i / SPREAD_BUDGETS), full, &d,
                                    &out->levelsWritten);
        for (i = SMALL_BUDGETS; result == 0 && i > 0; --i)
            result = DigestOneLevel(api, pm, i - 1, full, &d, &out->levelsWritten);
    }
    for (i = 0; result == 0 && i < SCRAMBLED_BUDGETS; ++i) {
        /* A fixed start value and wrapping 32-bit arithmetic give the same order on every
           platform. The low bits of such a generator repeat quickly, so the 8 lowest are dropped;
           the targets range from 0 to f + 2. */
        state = state * 1664525u + 1013904223u;
        result = DigestOneLevel(api, pm, (state >> 8) % (f + 3), full, &d, &out->levelsWritten);
    }
    out->levels = d.value;
    return result;
}

/* Labels the levels of f/2, f/8 and 0 triangles by position in their lists
** and lifts each back to full detail. */
static int DigestLift(const BrevaneApi* api, ProgressiveMesh* pm, const MeshDesc* full, OutputDigests* out) {
    const uint32_t f = full->triangleCount;
    const uint32_t targets[3] = {f / 2, f / 8, 0};
    /* At least one element, because malloc(0) may return null and would look like a lack of
       memory. */
    int32_t* labels = (int32_t*)malloc(sizeof(int32_t) * (f > 0 ? f : 1));
    Digest d, ignored;
    int k, result = 0;
    if (!labels) return Fail("out of memory");
    DigestStart(&d);
    /* ReadLevel needs a digest to write to; this one is thrown away, so lift covers only the
       lifted labels. */
    DigestStart(&ignored);
    for (k = 0; result == 0 && k < 3; ++k) {
        MeshDesc level;
        uint32_t* source;
        uint32_t j;
        result = ReadLevel(api, pm, targets[k], full, &ignored, &level, &source);
        if (result == 0) {
            /* Target 0 asks for the coarsest level, so its triangle count is the lower end of the
               range printed. */
            if (k == 2) out->coarsestTriangles = level.triangleCount;
            for (j = 0; j < f; ++j) labels[j] = -1;
            /* Labels are indexed by full-detail face. Sources 2, 5, 9 get labels 0, 1, 2, and the
               faces absent from the level keep -1 until the lift call, which works on the array in
               place. */
            for (j = 0; j < level.triangleCount; ++j) labels[source[j]] = (int32_t)(j % 7);
            api->Brevane_LiftSegmentationFromLod(pm, labels);
            DigestBlock(&d, labels, f);
        }
        FreeLevel(api, &level, source);
    }
    free(labels);
    out->lift = d.value;
    return result;
}

/* withOptions: the object from Brevane_CreateProgressiveMeshWithOptions(desc,
** options), else from Brevane_CreateProgressiveMesh(desc). */
static int DigestOutputs(const BrevaneApi* api, const MeshDesc* desc, int withOptions, const BrevaneOptions* options,
                         OutputDigests* out) {
    ProgressiveMesh* pm;
    MeshDesc full;
    Digest d;
    int result;
    memset(out, 0, sizeof *out);
    result = DigestCleanup(api, desc, &out->cleanup);
    /* Nothing is held yet at this point; later failures go through the two destroy calls at the
       end. */
    if (result != 0) return result;
    pm = withOptions ? api->Brevane_CreateProgressiveMeshWithOptions(desc, options)
                     : api->Brevane_CreateProgressiveMesh(desc);
    if (!pm) return Fail("no progressive mesh");
    /* Pointers that the next call does not set stay null and are hashed as absent blocks. */
    memset(&full, 0, sizeof full);
    api->Brevane_PMGenerateGeometry(pm, &full);
    if (!full.positions && full.vertexCount > 0) result = Fail("full geometry without positions");
    DigestStart(&d);
    DigestGeometry(&d, &full);
    out->geometry = d.value;
    out->fullTriangles = full.triangleCount;
    if (result == 0) result = DigestLevels(api, pm, &full, out);
    if (result == 0) result = DigestLift(api, pm, &full, out);
    api->Brevane_DestroyMeshDesc(&full);
    api->Brevane_DestroyProgressiveMesh(pm);
    return result;
}

int DigestMeshOutputs(const BrevaneApi* api, const MeshDesc* desc, OutputDigests* out) {
    return DigestOutputs(api, desc, 0, NULL, out);
}

int DigestMeshOutputsWithOptions(const BrevaneApi* api, const MeshDesc* desc, const BrevaneOptions* options,
                                 OutputDigests* out) {
    /* The flag, not a null test on options, selects the creation function, so null options still
       reach the WithOptions export. */
    return DigestOutputs(api, desc, 1, options, out);
}

/* Two 32-bit halves, high half first, read as one 16-digit number without a 64-bit format. */
static void WriteHex64(FILE* out, uint64_t value) {
    fprintf(out, "%08x%08x", (unsigned)(uint32_t)(value >> 32), (unsigned)(uint32_t)value);
}

/* Writes one line per mesh with a separate digest for each stage, so a difference between two
   results files shows which stage changed. */
void WriteOutputDigests(FILE* out, const char* name, const OutputDigests* digests) {
    fprintf(out, "%s cleanup ", name);
    WriteHex64(out, digests->cleanup);
    fprintf(out, " geometry ");
    WriteHex64(out, digests->geometry);
    fprintf(out, " levels ");
    WriteHex64(out, digests->levels);
    fprintf(out, " lift ");
    WriteHex64(out, digests->lift);
    fprintf(out, " triangles %u..%u, %u levels written\n", (unsigned)digests->fullTriangles,
            (unsigned)digests->coarsestTriangles, (unsigned)digests->levelsWritten);
}

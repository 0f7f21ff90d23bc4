/* OFF reader for the host test; see off_reader.h. */
#include "off_reader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A read cursor over the file's bytes. end is one past the last byte and the buffer has no
   terminating zero, so each reader compares at with end before it looks at a character. */
typedef struct Text {
    const char* at;
    const char* end;
} Text;

static void SkipSpace(Text* t) {
    while (t->at < t->end && (*t->at == ' ' || *t->at == '\t' || *t->at == '\r' || *t->at == '\n')) ++t->at;
}

static int IsDigit(char c) { return c >= '0' && c <= '9'; }

/* Returns 0 on success and 1 on failure, like the other readers here, so Parse can chain calls
   with ||. A sign is not accepted. */
static int ReadUnsigned(Text* t, uint32_t* value) {
    uint64_t v = 0;
    SkipSpace(t);
    if (t->at == t->end || !IsDigit(*t->at)) return 1;
    while (t->at < t->end && IsDigit(*t->at)) {
        v = v * 10 + (uint64_t)(*t->at++ - '0');
        /* Testing after each digit keeps v far below the 64-bit limit, so a long run of digits is
           rejected before it can wrap. */
        if (v > 0xffffffffu) return 1;
    }
    *value = (uint32_t)v;
    return 0;
}

/* [-]digits[.digits][e[-]digits] with at most 19 significant digits: the
** mantissa is an exact double, and scaling by exact powers of ten rounds the
** same way on every platform (one rounding when the power is at most 22). */
static int ReadNumber(Text* t, float* value) {
    /* Powers of ten up to 1e22 are exact in a double; 1e23 is not, which is why the table ends
       here. */
    static const double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t mantissa = 0;
    int digits = 0, power = 0, negative = 0, any = 0;
    double v;
    SkipSpace(t);
    if (t->at < t->end && (*t->at == '-' || *t->at == '+')) negative = *t->at++ == '-';
    while (t->at < t->end && IsDigit(*t->at)) {
        /* Leading zeros are not significant: 0.00025 gives mantissa 25, digits 2 and power -5. */
        if (mantissa != 0 || *t->at != '0') ++digits;
        mantissa = mantissa * 10 + (uint64_t)(*t->at++ - '0');
        any = 1;
    }
    if (t->at < t->end && *t->at == '.') {
        ++t->at;
        while (t->at < t->end && IsDigit(*t->at)) {
            if (mantissa != 0 || *t->at != '0') ++digits;
            mantissa = mantissa * 10 + (uint64_t)(*t->at++ - '0');
            --power;
            any = 1;
        }
    }
    /* Up to 19 digits fit in 64 bits, so the digit count has to be tested along with the mantissa:
       a longer number may have wrapped to a small value. The 2^53 limit keeps the conversion to
       double exact, and any rejects a lone sign or point. */
    if (!any || digits > 19 || mantissa >= (1ull << 53) || power < -400) return 1;
    if (t->at < t->end && (*t->at == 'e' || *t->at == 'E')) {
        int exponentNegative = 0, exponent = 0;
        ++t->at;
        if (t->at < t->end && (*t->at == '-' || *t->at == '+')) exponentNegative = *t->at++ == '-';
        if (t->at == t->end || !IsDigit(*t->at)) return 1;
        while (t->at < t->end && IsDigit(*t->at)) {
            exponent = exponent * 10 + (*t->at++ - '0');
            if (exponent > 400) return 1;
        }
        /* The exponent adds to the shift from the decimals: 1.5e3 has mantissa 15 and power -1 + 3
           = 2, giving 1500. */
        power += exponentNegative ? -exponent : exponent;
    }
    v = (double)mantissa;
    /* Brings power into the table's range, with one more rounding per step: -30 becomes one
       division by 1e22 and then one by 1e8. */
    for (; power < -22; power += 22) v /= 1e22;
    for (; power > 22; power -= 22) v *= 1e22;
    v = power < 0 ? v / kPowers[-power] : v * kPowers[power];
    *value = (float)(negative ? -v : v);
    return 0;
}

static char* ReadWholeFile(const char* path, size_t* size) {
    FILE* f = fopen(path, "rb");
    char* text = NULL;
    long length;
    if (!f) return NULL;
    if (fseek(f, 0, SEEK_END) == 0 && (length = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
        /* The extra byte keeps the request above zero for an empty file, so null means failure. */
        text = (char*)malloc((size_t)length + 1);
        if (text && fread(text, 1, (size_t)length, f) != (size_t)length) {
            free(text);
            text = NULL;
        }
        *size = (size_t)length;
    }
    fclose(f);
    return text;
}

/* On failure the arrays allocated so far stay in mesh, and ReadOffMesh frees them. The edge count
   must be present but is not used. */
static int Parse(Text* t, OffMesh* mesh) {
    uint32_t v, faces, edges, i, capacity;
    SkipSpace(t);
    if (t->end - t->at < 3 || memcmp(t->at, "OFF", 3) != 0) return 1;
    t->at += 3;
    if (ReadUnsigned(t, &v) || ReadUnsigned(t, &faces) || ReadUnsigned(t, &edges)) return 1;
    /* With at most 2^28 vertices, 3 * v fits in 32 bits and the 12 * v bytes fit even in a 32-bit
       size_t. */
    if (v > 0x10000000u || faces > 0x10000000u) return 1;
    mesh->positions = (float*)malloc(sizeof(float) * 3 * (v > 0 ? v : 1));
    capacity = faces > 0 ? faces : 1;
    mesh->indices = (uint32_t*)malloc(sizeof(uint32_t) * 3 * capacity);
    if (!mesh->positions || !mesh->indices) return 1;
    mesh->vertexCount = v;
    for (i = 0; i < 3 * v; ++i)
        if (ReadNumber(t, &mesh->positions[i])) return 1;
    for (i = 0; i < faces; ++i) {
        uint32_t n, k, first, previous, corner;
        if (ReadUnsigned(t, &n) || n < 3 || ReadUnsigned(t, &first) || ReadUnsigned(t, &previous)) return 1;
        /* Fans the polygon around its first corner: a b c d e becomes (a,b,c), (a,c,d), (a,d,e). A
           triangle takes one pass. */
        for (k = 2; k < n; ++k) {
            if (ReadUnsigned(t, &corner)) return 1;
            /* The first allocation holds one triangle per face, so only polygons with more corners
               get here. The limit of 2^27 keeps the doubled size, 24 bytes per old slot, within 32
               bits. */
            if (mesh->triangleCount == capacity) {
                uint32_t* grown;
                if (capacity > 0x08000000u) return 1;
                grown = (uint32_t*)realloc(mesh->indices, sizeof(uint32_t) * 6 * capacity);
                if (!grown) return 1;
                mesh->indices = grown;
                capacity *= 2;
            }
            mesh->indices[3 * mesh->triangleCount] = first;
            mesh->indices[3 * mesh->triangleCount + 1] = previous;
            mesh->indices[3 * mesh->triangleCount + 2] = corner;
            ++mesh->triangleCount;
            previous = corner;
        }
    }
    return 0;
}

int ReadOffMesh(const char* path, OffMesh* mesh) {
    size_t size = 0;
    char* text = ReadWholeFile(path, &size);
    Text t;
    int result;
    /* Cleared before the first return, so that a file that cannot be read also leaves an empty
       mesh. */
    memset(mesh, 0, sizeof *mesh);
    if (!text) return 1;
    t.at = text;
    t.end = text + size;
    result = Parse(&t, mesh);
    free(text);
    if (result) FreeOffMesh(mesh);
    return result;
}

void FreeOffMesh(OffMesh* mesh) {
    free(mesh->positions);
    free(mesh->indices);
    /* Nulls the pointers, so a second call frees nothing twice. */
    memset(mesh, 0, sizeof *mesh);
}

#include "foundation/blob_array.h"
#include "selfcheck/self_checks.h"

bool TestBlobArray() {
    BlobArray b;
    // A real shrink: exactly four 32-bit elements remain.
    bool ok = InitBlobArray(b, 32) && Resize(b, 16);
    for (int32_t i = 0; i < 4 && ok; ++i) BlobSet<int32_t>(b, static_cast<uint32_t>(i), i);
    for (int32_t i = 0; i < 4 && ok; ++i) ok = BlobGet<int32_t>(b, static_cast<uint32_t>(i)) == i;
    FreeBlobArray(b);
    return ok;
}

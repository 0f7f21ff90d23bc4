// Sliding-window patch generation.
#include "progressive/sliding_window.h"

#include "foundation/allocation.h"

namespace {

void FlagFace(const TriMap& m, int32_t s, unsigned char* flags) {
    if (HasFace(m, s)) flags[FaceOf(m, s)] = 1;
}

bool CollectFlagged(const unsigned char* flags, uint32_t n, Array<uint32_t>& out) {
    Clear(out);
    for (uint32_t i = 0; i < n; ++i)
        if (flags[i] && !Append(out, i)) return false;
    return true;
}

}  // namespace

bool SlidingWindowSimplePatchGenerate(TriMap& m, WedgeTable& wedges, const CollapseRecord* window,
                                      uint32_t length, Array<uint32_t>& touched, Array<uint32_t>& reshaped) {
    const uint32_t n = static_cast<uint32_t>(m.faceCount);
    Clear(touched);
    Clear(reshaped);
    unsigned char* touchedFlags = AllocZeroedArray<unsigned char>(n);
    unsigned char* reshapedFlags = AllocZeroedArray<unsigned char>(n);
    if (!touchedFlags || !reshapedFlags) {
        FreeBlock(reshapedFlags);
        FreeBlock(touchedFlags);
        return false;
    }
    for (uint32_t i = 0; i < length; ++i) {
        const CollapseRecord& r = window[i];
        const int32_t h = r.edge;
        // Outgoing half-edges of the removed vertex, turning s -> s.prev.twin:
        // one per face around it, the faces on the collapsed edge included.
        int32_t s = h;
        do {
            FlagFace(m, s, touchedFlags);
            s = Twin(m, Prev(m, s));
        } while (s != h);
        // The same turn from the half-edge after h to the one before it
        // (h.twin.next), both ends excluded: the faces the collapse keeps but
        // moves a corner of. With only two outgoing half-edges the range is
        // empty and nothing is flagged.
        const int32_t last = Next(m, Twin(m, h));
        for (s = Twin(m, Prev(m, h)); s != last; s = Twin(m, Prev(m, s))) FlagFace(m, s, reshapedFlags);
        ApplyCollapse(m, wedges, r);
    }
    const bool collected = CollectFlagged(touchedFlags, n, touched) && CollectFlagged(reshapedFlags, n, reshaped);
    if (!collected) {
        Clear(touched);
        Clear(reshaped);
    }
    FreeBlock(reshapedFlags);
    FreeBlock(touchedFlags);
    return collected;
}

// Taking a separate part out and putting it back: only live bits and counts.
#include "trimap/part_removal.h"

#include "foundation/assertions.h"

namespace {

// The live half-edges of the part: three per face and one per boundary
// half-edge across it.
int32_t PartHalfEdges(const TriMap& m, const int32_t* faces, int32_t faceCount) {
    int32_t count = 0;
    // Only the twin links are read, never the live bits, so the count is the same before and after
    // the bits change. An edge between two of the faces is met once from each side and adds 1 each
    // time. A lone triangle gives 3 * 2 = 6, a closed tetrahedron 4 * 3 = 12.
    for (int32_t i = 0; i < faceCount; ++i)
        for (int32_t e = 3 * faces[i]; e < 3 * faces[i] + 3; ++e) count += HasFace(m, Twin(m, e)) ? 1 : 2;
    return count;
}

}  // namespace

bool MakePartRemovalRecord(const int32_t* faces, int32_t faceCount, const int32_t* vertices, int32_t vertexCount,
                           Array<int32_t>& pool, CollapseRecord& record) {
    const int32_t first = pool.count;
    for (int32_t i = 0; i < faceCount + vertexCount; ++i) {
        if (!Append(pool, i < faceCount ? faces[i] : vertices[i - faceCount])) {
            // Resetting the count drops whatever this call had already appended.
            pool.count = first;
            return false;
        }
    }
    // The vertex count is not stored but follows by subtraction: 4 faces and 4 vertices give
    // edgeOuter 4 and savedWedgeCount 8.
    record = CollapseRecord{-1, faceCount, -1, -1, static_cast<uint32_t>(first),
                            static_cast<uint32_t>(faceCount + vertexCount)};
    return true;
}

void ApplyPartRemoval(TriMap& m, const CollapseRecord& r, const Array<int32_t>& pool) {
    BREVANE_ASSERT(IsPartRemoval(r) && r.edgeOuter > 0 && static_cast<uint32_t>(r.edgeOuter) <= r.savedWedgeCount);
    const int32_t* faces = &pool.storage[r.savedWedgeFirst];
    const int32_t faceCount = r.edgeOuter;
    const int32_t vertexCount = static_cast<int32_t>(r.savedWedgeCount) - faceCount;
    m.liveHalfEdgeCount -= PartHalfEdges(m, faces, faceCount);
    for (int32_t i = 0; i < faceCount; ++i) {
        // This also catches a face listed twice, whose bit is already clear the second time; the
        // counts below would drop too far.
        BREVANE_ASSERT(IsLiveFace(m, faces[i]));
        ClearBit(m.liveFaces, faces[i]);
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        BREVANE_ASSERT(IsLiveVertex(m, faces[faceCount + i]));
        ClearBit(m.liveVertices, faces[faceCount + i]);
    }
    m.liveFaceCount -= faceCount;
    m.liveVertexCount -= vertexCount;
}

void UndoPartRemoval(TriMap& m, const CollapseRecord& r, const Array<int32_t>& pool) {
    BREVANE_ASSERT(IsPartRemoval(r) && r.edgeOuter > 0 && static_cast<uint32_t>(r.edgeOuter) <= r.savedWedgeCount);
    const int32_t* faces = &pool.storage[r.savedWedgeFirst];
    const int32_t faceCount = r.edgeOuter;
    const int32_t vertexCount = static_cast<int32_t>(r.savedWedgeCount) - faceCount;
    for (int32_t i = 0; i < faceCount; ++i) SetBit(m.liveFaces, faces[i]);
    for (int32_t i = 0; i < vertexCount; ++i) SetBit(m.liveVertices, faces[faceCount + i]);
    m.liveFaceCount += faceCount;
    m.liveVertexCount += vertexCount;
    // The links must be as they were at the apply, so that this adds back exactly what was
    // subtracted there.
    m.liveHalfEdgeCount += PartHalfEdges(m, faces, faceCount);
}

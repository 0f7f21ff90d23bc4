// BuildWedgeTable: merges the corners of a TriMap into wedges through a
// spatial hash, then fills the per-wedge attributes and per-face tags.
#include "trimap/wedge_table.h"

#include <cstdlib>
#include <cstring>

#include "foundation/cell_grid.h"
#include "foundation/scalar_math.h"

namespace {

// The wedge hash. Its results are those of a 512-bucket grid whose chains are
// walked newest first over the buckets of the eight cells round a point. A
// matching entry lies within the tolerance, so in one of those eight cells
// (rounding is monotone), and in a bucket's chain only the entries of probed
// cells can match. Two distinct cells of one 2 x 2 x 2 block never share a
// bucket: their hashes differ by a sum of +-0x8DA6B343, +-0xD8163841 and
// +-0xCB1AB31F, never a multiple of 512. So probing a bucket comes down to
// walking the newest-first chain of its one probed cell, which the hash keeps
// per cell in a CellTable: the same first match in constant time per corner,
// where a fixed 512-bucket chain grows with the mesh.
struct WedgeEntry {
    Vec3 position;
    Vec3 normal;     // accumulated
    int32_t vertex;  // TriMap vertex of the first corner merged in
    int32_t corner;  // that corner, in the mesh's per-corner arrays
    int32_t next;    // next older entry of the same cell, or -1
};

struct WedgeHash {
    CellTable cells;  // every entry's cell is that of a vertex, so sized by the vertices
    WedgeEntry* entries;
    uint32_t entryCount;
    const MeshData* mesh;
    double normalThreshold;
};

constexpr double kAttributeTolerance = 1e-6;

// capacity bounds the entries, vertexCount the cells (an entry lies in the
// cell of its vertex's position).
void InitWedgeHash(WedgeHash& hash, uint32_t capacity, uint32_t vertexCount, const MeshData& mesh) {
    InitCellTable(hash.cells, vertexCount);
    hash.entries = static_cast<WedgeEntry*>(std::malloc(sizeof(WedgeEntry) * (capacity > 0 ? capacity : 1)));
    hash.entryCount = 0;
    hash.mesh = &mesh;
    hash.normalThreshold = 0.0;
}

void FreeWedgeHash(WedgeHash& hash) {
    FreeCellTable(hash.cells);
    std::free(hash.entries);
}

// Euclidean distance of two attribute tuples within the tolerance; a squared
// distance that is not positive counts as 0.
bool CloseAttributes(const double* a, const double* b, int n) {
    double sq = 0.0;
    for (int i = 0; i < n; ++i) sq += (a[i] - b[i]) * (a[i] - b[i]);
    return SafeSqrt(sq) <= kAttributeTolerance;
}

// Whether entry e takes the corner at p; on a match with normals the entry's
// normal becomes the normalised sum.
bool MatchEntry(WedgeHash& hash, int32_t e, Vec3 p, int32_t corner) {
    WedgeEntry& entry = hash.entries[e];
    Vec3 d = p - entry.position;
    if (!(kWeldTolerance * kWeldTolerance > d.x * d.x + d.y * d.y + d.z * d.z)) return false;
    const MeshData& mesh = *hash.mesh;
    int32_t first = entry.corner;
    if (mesh.uv && !CloseAttributes(mesh.uv + 2 * corner, mesh.uv + 2 * first, 2)) return false;
    if (mesh.uv2 && !CloseAttributes(mesh.uv2 + 2 * corner, mesh.uv2 + 2 * first, 2)) return false;
    if (mesh.colors && !CloseAttributes(mesh.colors + 4 * corner, mesh.colors + 4 * first, 4)) return false;
    if (mesh.normals) {
        const double* n = mesh.normals + 3 * corner;
        Vec3& sumSoFar = entry.normal;
        double dot = sumSoFar.x * n[0] + n[1] * sumSoFar.y + n[2] * sumSoFar.z;
        if (!(dot >= hash.normalThreshold)) return false;
        Vec3 sum = {sumSoFar.x + n[0], sumSoFar.y + n[1], sumSoFar.z + n[2]};
        double length = SafeSqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        // Two zero normals sum to zero: keep that instead of dividing by 0.
        sumSoFar = length > 0.0 ? sum * (1.0 / length) : sum;
    }
    return true;
}

// The first entry that takes the corner, searching the candidate cells in
// probe order and each cell newest first; a new entry when none does.
int32_t FindOrInsert(WedgeHash& hash, Vec3 p, int32_t vertex, int32_t corner) {
    GridCell cells[8];
    const uint32_t cellCount = CandidateCells(p, cells);
    for (uint32_t i = 0; i < cellCount; ++i)
        for (int32_t e = CellHead(hash.cells, cells[i]); e >= 0; e = hash.entries[e].next)
            if (MatchEntry(hash, e, p, corner)) return e;
    const int32_t n = static_cast<int32_t>(hash.entryCount);
    WedgeEntry& entry = hash.entries[n];
    entry.next = PushEntry(hash.cells, CellOf(p), n);
    entry.position = p;
    entry.vertex = vertex;
    entry.corner = corner;
    if (hash.mesh->normals) {
        const double* nm = hash.mesh->normals + 3 * corner;
        entry.normal = {nm[0], nm[1], nm[2]};
    }
    hash.entryCount += 1;
    return n;
}

template <typename T>
T* AllocateArray(uint32_t n) {
    return static_cast<T*>(std::malloc(sizeof(T) * (n > 0 ? n : 1)));
}

void CopyAttribute(double* to, const double* from, int width, int32_t corner) {
    if (to) std::memcpy(to, from + width * corner, sizeof(double) * width);
}

}  // namespace

WedgeTable* BuildWedgeTable(const MeshData& mesh, TriMap& trimap, const uint32_t* sources) {
    WedgeTable* wedges = new WedgeTable;
    std::memset(wedges, 0, sizeof(WedgeTable));
    wedges->triMap = &trimap;
    const uint32_t halfEdgeCount = static_cast<uint32_t>(trimap.halfEdges.count);
    wedges->wedgeOf = AllocateArray<int32_t>(halfEdgeCount);
    std::memset(wedges->wedgeOf, 0xFF, sizeof(int32_t) * halfEdgeCount);

    WedgeHash hash;
    InitWedgeHash(hash, halfEdgeCount, static_cast<uint32_t>(trimap.vertexSlots.count), mesh);
    for (int32_t t = 0; t < trimap.faceSlots.count; ++t) {
        uint32_t s = sources ? sources[t] : static_cast<uint32_t>(t);
        HalfEdge* h = trimap.faceSlots[t];
        for (int32_t k = 0; k < 3; ++k) {
            int32_t v = VertexIndexOf(trimap, h->vertex);
            int32_t corner = static_cast<int32_t>(3 * s) + k;
            wedges->wedgeOf[HalfEdgeIndex(trimap, h)] = FindOrInsert(hash, trimap.positions[v], v, corner);
            h = h->next;
        }
    }
    for (uint32_t i = 0; i < halfEdgeCount; ++i)
        if (wedges->wedgeOf[i] == -1)
            wedges->wedgeOf[i] = wedges->wedgeOf[HalfEdgeIndex(trimap, trimap.halfEdges[i].twin->prev)];

    const uint32_t w = hash.entryCount;
    wedges->wedgeCount = w;
    wedges->wedgeVertex = AllocateArray<int32_t>(w);
    if (mesh.normals) wedges->wedgeNormals = AllocateArray<double>(3 * w);
    if (mesh.uv) wedges->wedgeUv = AllocateArray<double>(2 * w);
    if (mesh.uv2) wedges->wedgeUv2 = AllocateArray<double>(2 * w);
    if (mesh.colors) wedges->wedgeColors = AllocateArray<double>(4 * w);
    for (uint32_t e = 0; e < w; ++e) {
        const WedgeEntry& entry = hash.entries[e];
        wedges->wedgeVertex[e] = entry.vertex;
        if (wedges->wedgeNormals) {
            const Vec3 n = entry.normal;
            wedges->wedgeNormals[3 * e] = n.x;
            wedges->wedgeNormals[3 * e + 1] = n.y;
            wedges->wedgeNormals[3 * e + 2] = n.z;
        }
        const int32_t corner = entry.corner;
        CopyAttribute(wedges->wedgeUv ? wedges->wedgeUv + 2 * e : nullptr, mesh.uv, 2, corner);
        CopyAttribute(wedges->wedgeUv2 ? wedges->wedgeUv2 + 2 * e : nullptr, mesh.uv2, 2, corner);
        CopyAttribute(wedges->wedgeColors ? wedges->wedgeColors + 4 * e : nullptr, mesh.colors, 4, corner);
    }
    if (mesh.triangleTags) {
        const int32_t faces = trimap.faceSlots.count;
        wedges->faceTags = AllocateArray<int32_t>(static_cast<uint32_t>(faces));
        for (int32_t t = 0; t < faces; ++t) wedges->faceTags[t] = mesh.triangleTags[sources ? sources[t] : t];
    }
    FreeWedgeHash(hash);
    return wedges;
}

void DestroyWedgeTable(WedgeTable* wedges) {
    std::free(wedges->wedgeOf);
    std::free(wedges->wedgeVertex);
    std::free(wedges->wedgeNormals);
    std::free(wedges->wedgeUv);
    std::free(wedges->wedgeUv2);
    std::free(wedges->wedgeColors);
    std::free(wedges->faceTags);
    delete wedges;
}

void FillAttributeChannels(AttributeChannels& channels, const WedgeTable& wedges) {
    std::memset(&channels, 0, sizeof(AttributeChannels));
    auto add = [&](const double* values, int32_t stride) {
        channels.channelValues[channels.channelCount] = values;
        channels.channelStride[channels.channelCount] = stride;
        channels.channelCount += 1;
    };
    if (wedges.wedgeUv) {
        add(wedges.wedgeUv, 2);
        add(wedges.wedgeUv + 1, 2);
    }
    if (wedges.wedgeUv2) {
        add(wedges.wedgeUv2, 2);
        add(wedges.wedgeUv2 + 1, 2);
    }
    if (wedges.wedgeColors)
        for (int c = 0; c < 4; ++c) add(wedges.wedgeColors + c, 4);
}

// BuildVertexIndex: merges the corners of a TriMap into wedges through a
// spatial hash, then fills the per-wedge attributes and per-face tags.
#include "trimap/vertex_index.h"

#include <cstdlib>
#include <cstring>

#include "brevane.h"
#include "cleanup/cell_grid.h"
#include "foundation/scalar_math.h"
#include "trimap/build_trimap.h"

namespace {

struct Cell {
    uint32_t x, y, z;
};

bool SameCell(Cell a, Cell b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The wedge hash. Its results are those of a 512-bucket grid whose chains are
// walked newest first over the buckets of the eight cells round a point. A
// matching entry lies within the tolerance, so in one of those eight cells
// (rounding is monotone), and in a bucket's chain only the entries of probed
// cells can match. Two distinct cells of one 2 x 2 x 2 block never share a
// bucket: their hashes differ by a sum of +-0x8DA6B343, +-0xD8163841 and
// +-0xCB1AB31F, never a multiple of 512. So probing a bucket comes down to
// walking the newest-first chain of its one probed cell, which the hash keeps
// per cell through an exact open-addressing table: the same first match in
// constant time per corner, where a fixed 512-bucket chain grows with the mesh.
struct CellSlot {
    Cell key;
    int32_t head;  // newest entry of the cell; -1 marks a free slot
};

struct WedgeEntry {
    Vec3 position;
    Vec3 normal;     // accumulated
    int32_t vertex;  // TriMap vertex of the first corner merged in
    int32_t corner;  // that corner, in the mesh's per-corner arrays
    int32_t next;    // next older entry of the same cell, or -1
};

struct WedgeHash {
    CellSlot* cells;  // at most half full: every entry's cell is that of a vertex
    uint32_t cellMask;
    // One bit per hashed cell, set when a cell gets its first entry: a cell
    // whose bit is clear is empty, and most cells probed round a corner are,
    // so this small array spares most lookups in the large table.
    uint64_t* occupied;
    uint32_t occupiedMask;
    WedgeEntry* entries;
    uint32_t entryCount;
    const MeshData* mesh;
    double normalThreshold;
};

constexpr double kAttributeTolerance = 1e-6;

CellSlot* NewCellTable(uint32_t size) {
    CellSlot* cells = static_cast<CellSlot*>(std::malloc(sizeof(CellSlot) * size));
    for (uint32_t i = 0; i < size; ++i) cells[i].head = -1;
    return cells;
}

// capacity bounds the entries, vertexCount the cells (an entry lies in the
// cell of its vertex's position).
void InitWedgeHash(WedgeHash& hash, uint32_t capacity, uint32_t vertexCount, const MeshData& mesh) {
    uint32_t size = 16;
    while (size < 0x80000000u && size / 2 < vertexCount) size *= 2;
    hash.cells = NewCellTable(size);
    hash.cellMask = size - 1;
    uint32_t bits = 1024;
    while (bits < (1u << 27) && bits / 8 < vertexCount) bits *= 2;
    hash.occupied = static_cast<uint64_t*>(std::calloc(bits / 64, sizeof(uint64_t)));
    hash.occupiedMask = bits - 1;
    hash.entries = static_cast<WedgeEntry*>(std::malloc(sizeof(WedgeEntry) * (capacity > 0 ? capacity : 1)));
    hash.entryCount = 0;
    hash.mesh = &mesh;
    hash.normalThreshold = 0.0;
}

void FreeWedgeHash(WedgeHash& hash) {
    std::free(hash.cells);
    std::free(hash.occupied);
    std::free(hash.entries);
}

uint32_t OccupiedBit(Cell c, uint32_t mask) {
    uint32_t mixed = CellHashBits(c.x, c.y, c.z);
    mixed ^= mixed >> 16;
    mixed *= 0x7FEB352Du;
    mixed ^= mixed >> 15;
    return mixed & mask;
}

bool MayHoldEntries(const WedgeHash& hash, Cell c) {
    uint32_t bit = OccupiedBit(c, hash.occupiedMask);
    return (hash.occupied[bit >> 6] >> (bit & 63)) & 1u;
}

// The cell's slot in the table, or the free slot where it would go.
CellSlot& FindCell(const WedgeHash& hash, Cell c) {
    uint32_t mixed = CellHashBits(c.x, c.y, c.z);
    mixed ^= mixed >> 15;
    mixed *= 0x2C1B3C6Du;
    mixed ^= mixed >> 12;
    uint32_t i = mixed & hash.cellMask;
    while (hash.cells[i].head != -1 && !SameCell(hash.cells[i].key, c)) i = (i + 1) & hash.cellMask;
    return hash.cells[i];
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
        Vec3& m = entry.normal;
        double dot = m.x * n[0] + n[1] * m.y + n[2] * m.z;
        if (!(dot >= hash.normalThreshold)) return false;
        Vec3 sum = {m.x + n[0], m.y + n[1], m.z + n[2]};
        double length = SafeSqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        // Two zero normals sum to zero: keep that instead of dividing by 0.
        m = length > 0.0 ? sum * (1.0 / length) : sum;
    }
    return true;
}

int32_t FindOrInsert(WedgeHash& hash, Vec3 p, int32_t vertex, int32_t corner) {
    const double r = kWeldTolerance;
    const double f = 1.0 / kCellSize;
    const uint32_t lo[3] = {CellIndex((p.x - r) * f), CellIndex((p.y - r) * f), CellIndex((p.z - r) * f)};
    const uint32_t hi[3] = {CellIndex((p.x + r) * f), CellIndex((p.y + r) * f), CellIndex((p.z + r) * f)};
    Cell cells[8];
    for (int i = 0; i < 8; ++i) {
        cells[i] = {(i & 4) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2]};
        // A repeated cell is a repeated bucket, already searched.
        bool probed = false;
        for (int j = 0; j < i; ++j) probed = probed || SameCell(cells[j], cells[i]);
        if (probed) continue;
        if (!MayHoldEntries(hash, cells[i])) continue;
        for (int32_t e = FindCell(hash, cells[i]).head; e >= 0; e = hash.entries[e].next)
            if (MatchEntry(hash, e, p, corner)) return e;
    }
    int32_t n = static_cast<int32_t>(hash.entryCount);
    Cell own = {CellIndex(p.x * f), CellIndex(p.y * f), CellIndex(p.z * f)};
    CellSlot* slot = &FindCell(hash, own);
    if (slot->head == -1) {
        slot->key = own;
        uint32_t bit = OccupiedBit(own, hash.occupiedMask);
        hash.occupied[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    WedgeEntry& entry = hash.entries[n];
    entry.next = slot->head;
    slot->head = n;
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

VertexIndex* BuildVertexIndex(const MeshData& mesh, TriMap& trimap, const uint32_t* sources) {
    VertexIndex* vi = new VertexIndex;
    std::memset(vi, 0, sizeof(VertexIndex));
    vi->triMap = &trimap;
    const uint32_t halfEdgeCount = static_cast<uint32_t>(trimap.halfEdges.count);
    vi->wedgeOf = AllocateArray<int32_t>(halfEdgeCount);
    std::memset(vi->wedgeOf, 0xFF, sizeof(int32_t) * halfEdgeCount);

    WedgeHash hash;
    InitWedgeHash(hash, halfEdgeCount, static_cast<uint32_t>(trimap.vertexSlots.count), mesh);
    for (int32_t t = 0; t < trimap.faceSlots.count; ++t) {
        uint32_t s = sources ? sources[t] : static_cast<uint32_t>(t);
        HalfEdge* h = trimap.faceSlots[t];
        for (int32_t k = 0; k < 3; ++k) {
            int32_t v = VertexIndexOf(trimap, h->vertex);
            int32_t corner = static_cast<int32_t>(3 * s) + k;
            vi->wedgeOf[HalfEdgeIndex(trimap, h)] = FindOrInsert(hash, trimap.positions[v], v, corner);
            h = h->next;
        }
    }
    for (uint32_t i = 0; i < halfEdgeCount; ++i)
        if (vi->wedgeOf[i] == -1) vi->wedgeOf[i] = vi->wedgeOf[HalfEdgeIndex(trimap, trimap.halfEdges[i].twin->prev)];

    const uint32_t w = hash.entryCount;
    vi->wedgeCount = w;
    vi->wedgeVertex = AllocateArray<int32_t>(w);
    if (mesh.normals) vi->wedgeNormals = AllocateArray<double>(3 * w);
    if (mesh.uv) vi->wedgeUv = AllocateArray<double>(2 * w);
    if (mesh.uv2) vi->wedgeUv2 = AllocateArray<double>(2 * w);
    if (mesh.colors) vi->wedgeColors = AllocateArray<double>(4 * w);
    for (uint32_t e = 0; e < w; ++e) {
        const WedgeEntry& entry = hash.entries[e];
        vi->wedgeVertex[e] = entry.vertex;
        if (vi->wedgeNormals) {
            const Vec3 n = entry.normal;
            vi->wedgeNormals[3 * e] = n.x;
            vi->wedgeNormals[3 * e + 1] = n.y;
            vi->wedgeNormals[3 * e + 2] = n.z;
        }
        const int32_t corner = entry.corner;
        CopyAttribute(vi->wedgeUv ? vi->wedgeUv + 2 * e : nullptr, mesh.uv, 2, corner);
        CopyAttribute(vi->wedgeUv2 ? vi->wedgeUv2 + 2 * e : nullptr, mesh.uv2, 2, corner);
        CopyAttribute(vi->wedgeColors ? vi->wedgeColors + 4 * e : nullptr, mesh.colors, 4, corner);
    }
    if (mesh.triangleTags) {
        const int32_t faces = trimap.faceSlots.count;
        vi->faceTags = AllocateArray<int32_t>(static_cast<uint32_t>(faces));
        for (int32_t t = 0; t < faces; ++t) vi->faceTags[t] = mesh.triangleTags[sources ? sources[t] : t];
    }
    FreeWedgeHash(hash);
    return vi;
}

void DestroyVertexIndex(VertexIndex* vi) {
    std::free(vi->wedgeOf);
    std::free(vi->wedgeVertex);
    std::free(vi->wedgeNormals);
    std::free(vi->wedgeUv);
    std::free(vi->wedgeUv2);
    std::free(vi->wedgeColors);
    std::free(vi->faceTags);
    delete vi;
}

void FillAttributeChannels(AttributeChannels& channels, const VertexIndex& vi) {
    std::memset(&channels, 0, sizeof(AttributeChannels));
    auto add = [&](const double* values, int32_t stride) {
        channels.channelValues[channels.channelCount] = values;
        channels.channelStride[channels.channelCount] = stride;
        channels.channelCount += 1;
    };
    if (vi.wedgeUv) {
        add(vi.wedgeUv, 2);
        add(vi.wedgeUv + 1, 2);
    }
    if (vi.wedgeUv2) {
        add(vi.wedgeUv2, 2);
        add(vi.wedgeUv2 + 1, 2);
    }
    if (vi.wedgeColors)
        for (int c = 0; c < 4; ++c) add(vi.wedgeColors + c, 4);
}

namespace {

// Builds a unit square of two triangles with the given uv per corner and
// returns the largest wedge number, or -1 when something is amiss.
int32_t LargestWedgeOfSquare(double* uv) {
    Vec3 positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    MeshData mesh;
    std::memset(&mesh, 0, sizeof(mesh));
    mesh.vertexCount = 4;
    mesh.positions = positions;
    mesh.triangleCount = 2;
    mesh.indices = indices;
    mesh.uv = uv;
    TriMap* m = new TriMap;
    InitTriMap(*m, 4, 2);
    int32_t largest = -1;
    if (BuildTriMap(*m, 4, positions, 2, indices) && m->halfEdges.count > 0) {
        VertexIndex* vi = BuildVertexIndex(mesh, *m, nullptr);
        uint32_t top = 0;
        for (int32_t i = 0; i < m->halfEdges.count; ++i)
            if (static_cast<uint32_t>(vi->wedgeOf[i]) > top) top = static_cast<uint32_t>(vi->wedgeOf[i]);
        largest = static_cast<int32_t>(top);
        DestroyVertexIndex(vi);
    }
    DestroyTriMap(*m);
    delete m;
    return largest;
}

}  // namespace

extern "C" BREVANE_API BrevaneBool BREVANE_CALL Brevane_TestTriMapVertexIndex(void) {
    double shared[12] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    if (LargestWedgeOfSquare(shared) != 3) return 0;
    double split[12] = {0, 0, 1, 0, 1, 1, 2, 2, 3, 3, 2, 3};
    if (LargestWedgeOfSquare(split) != 5) return 0;
    return 1;
}

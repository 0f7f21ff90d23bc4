// BuildWedgeTable: merges the corners of a TriMap into wedges through a
// spatial hash, then fills the per-wedge attributes and per-face tags.
#include "trimap/wedge_table.h"

#include <cstring>

#include "foundation/allocation.h"
#include "foundation/bit_set.h"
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
//
// A vertex with no other vertex within the tolerance (most, after the weld)
// can only ever match its own entries, which all lie in its own cell, in the
// order of that cell's chain. Such a vertex keeps its entries in a chain of
// its own, newest first, and is not probed at all: the same first match
// without the eight cells. The cells hold the entries of the other vertices.
struct WedgeEntry {
    int32_t vertex;  // TriMap vertex of the first corner merged in; the entry lies at its position
    int32_t corner;  // that corner, in the mesh's per-corner arrays
    int32_t next;    // next older entry of the same cell, or of the same vertex when it is alone; -1 for none
};

struct WedgeHash {
    CellTable cells;       // entries of vertices that have a neighbour within the tolerance
    uint64_t* alone;       // per vertex: set when no other vertex lies within the tolerance
    int32_t* vertexChain;  // per vertex alone: its newest entry, or -1
    WedgeEntry* entries;
    Vec3* normals;    // per entry, accumulated; null when the mesh has no normals
    uint32_t entryCount;
    uint32_t capacity;
    const MeshData* mesh;
    const Vec3* positions;  // of the TriMap's vertices
    // Whether the wedge whose normal so far is `wedge` takes a corner of
    // normal n, updating `wedge` when it does (the rule of WedgeNormalRule).
    bool (*takesNormal)(Vec3& wedge, const double* n);
    bool anyAttribute;  // the mesh has normals, uv, uv2 or colours
};

// A corner joins a wedge only when its uv, uv2 and colours lie within this
// distance of the wedge's and its normal's dot product with the wedge's
// accumulated normal is at least the limit.
constexpr double kAttributeTolerance = 1e-6;
constexpr double kWedgeNormalLimit = 0.0;
// The entries never outgrow what an int32 can index.
constexpr uint32_t kMaxWedgeEntries = 0x7fffffffu;
// cos(1 degree): host normals closer than this are one side of a crease.
constexpr double kCreaseCos = 0.99984769515639124;

void FreeWedgeHash(WedgeHash& hash) {
    if (hash.cells.slots) FreeCellTable(hash.cells);
    FreeBlock(hash.alone);
    FreeBlock(hash.vertexChain);
    FreeBlock(hash.entries);
    FreeBlock(hash.normals);
}

// Marks every vertex alone that has no other within the tolerance (the
// entries' own test), probing for each vertex the cells of those before it.
// Counts in crowded those that are not alone; false without memory.
// known, when given, marks vertices already known to be alone: only the
// others are probed and stored, since a vertex alone lies near none of them,
// and the bits come out the same.
bool FindVerticesAlone(WedgeHash& hash, uint32_t vertices, const uint64_t* known, uint32_t& crowded) {
    hash.alone = AllocArray<uint64_t>(BitWords(vertices));
    int32_t* chain = AllocArray<int32_t>(vertices);
    if (!hash.alone || !chain) {
        FreeBlock(chain);
        return false;
    }
    SetFirstBits(hash.alone, vertices);
    uint32_t probed = vertices;
    if (known != nullptr)
        for (uint32_t v = 0; v < vertices; ++v) probed -= TestBit(known, static_cast<int32_t>(v)) ? 1 : 0;
    CellTable cells;
    if (!InitCellTable(cells, probed)) {
        FreeBlock(chain);
        return false;
    }
    bool found = true;
    crowded = 0;
    for (uint32_t v = 0; v < vertices; ++v) {
        if (known != nullptr && TestBit(known, static_cast<int32_t>(v))) continue;
        const Vec3 p = hash.positions[v];
        GridCell probe[8];
        const uint32_t cellCount = CandidateCells(p, probe);
        for (uint32_t i = 0; i < cellCount; ++i)
            for (int32_t w = CellHead(cells, probe[i]); w >= 0; w = chain[w])
                if (WithinWeldTolerance(p, hash.positions[w])) {
                    crowded += TestBit(hash.alone, w) ? 1 : 0;
                    ClearBit(hash.alone, w);
                    if (TestBit(hash.alone, static_cast<int32_t>(v))) ++crowded;
                    ClearBit(hash.alone, static_cast<int32_t>(v));
                }
        if (!PushEntry(cells, CellOf(p), static_cast<int32_t>(v), &chain[v])) {
            found = false;
            break;
        }
    }
    FreeCellTable(cells);
    FreeBlock(chain);
    return found;
}

// WedgeNormalRule::kSummed: within 90 degrees of the normalised sum so far,
// which becomes the normalised sum with n.
bool TakesSummedNormal(Vec3& sumSoFar, const double* n) {
    double dot = sumSoFar.x * n[0] + n[1] * sumSoFar.y + n[2] * sumSoFar.z;
    if (!(dot >= kWedgeNormalLimit)) return false;
    Vec3 sum = {sumSoFar.x + n[0], sumSoFar.y + n[1], sumSoFar.z + n[2]};
    double length = SafeSqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    // Two zero normals sum to zero: keep that instead of dividing by 0.
    sumSoFar = length > 0.0 ? sum * (1.0 / length) : sum;
    return true;
}

// WedgeNormalRule::kHostCreases: the wedge keeps its first corner's normal.
bool TakesCreaseSideNormal(Vec3& first, const double* n) {
    const double a[3] = {first.x, first.y, first.z};
    return SameCreaseSide(a, n);
}

// Room for about one wedge per vertex to start with.
bool InitWedgeHash(WedgeHash& hash, const TriMap& trimap, const MeshData& mesh, const uint64_t* knownAlone) {
    const uint32_t vertices = static_cast<uint32_t>(trimap.vertexCount);
    hash.positions = trimap.positions;
    uint32_t crowded = 0;
    const bool found = FindVerticesAlone(hash, vertices, knownAlone, crowded);
    hash.vertexChain = AllocArray<int32_t>(vertices);
    if (!found || !hash.vertexChain) return false;
    for (uint32_t v = 0; v < vertices; ++v) hash.vertexChain[v] = -1;
    if (!InitCellTable(hash.cells, crowded)) return false;
    hash.capacity = vertices + vertices / 8 + 16;
    hash.entries = AllocArray<WedgeEntry>(hash.capacity);
    hash.normals = mesh.normals ? AllocArray<Vec3>(hash.capacity) : nullptr;
    hash.entryCount = 0;
    hash.mesh = &mesh;
    hash.anyAttribute = mesh.normals || mesh.uv || mesh.uv2 || mesh.colors;
    return hash.entries && (hash.normals || !mesh.normals);
}

bool GrowWedgeHash(WedgeHash& hash) {
    const uint32_t capacity = hash.capacity > kMaxWedgeEntries / 2 ? kMaxWedgeEntries : 2 * hash.capacity;
    if (!ResizeArray(&hash.entries, capacity)) return false;
    if (hash.normals && !ResizeArray(&hash.normals, capacity)) return false;
    hash.capacity = capacity;
    return true;
}

// Euclidean distance of two attribute tuples within the tolerance; a squared
// distance that is not positive counts as 0.
bool CloseAttributes(const double* a, const double* b, int n) {
    double sq = 0.0;
    for (int i = 0; i < n; ++i) sq += (a[i] - b[i]) * (a[i] - b[i]);
    return SafeSqrt(sq) <= kAttributeTolerance;
}

// Whether the attributes of entry e take the corner; with normals the
// entry's normal follows the hash's normal rule when they do.
bool AttributesTake(WedgeHash& hash, int32_t e, int32_t corner) {
    const MeshData& mesh = *hash.mesh;
    const int32_t first = hash.entries[e].corner;
    if (mesh.uv && !CloseAttributes(mesh.uv + 2 * corner, mesh.uv + 2 * first, 2)) return false;
    if (mesh.uv2 && !CloseAttributes(mesh.uv2 + 2 * corner, mesh.uv2 + 2 * first, 2)) return false;
    if (mesh.colors && !CloseAttributes(mesh.colors + 4 * corner, mesh.colors + 4 * first, 4)) return false;
    return !mesh.normals || hash.takesNormal(hash.normals[e], mesh.normals + 3 * corner);
}

// Whether entry e takes the corner at p: within the tolerance, then its
// attributes (none to compare on a mesh of positions only).
inline bool MatchEntry(WedgeHash& hash, int32_t e, Vec3 p, int32_t corner) {
    if (!WithinWeldTolerance(p, hash.positions[hash.entries[e].vertex])) return false;
    return !hash.anyAttribute || AttributesTake(hash, e, corner);
}

// The first entry that takes the corner, searching the candidate cells in
// probe order and each cell newest first, or a new entry when none does;
// false when there is no room for one.
bool FindOrInsert(WedgeHash& hash, int32_t vertex, int32_t corner, int32_t& wedge) {
    const Vec3 p = hash.positions[vertex];
    const bool alone = TestBit(hash.alone, vertex);
    if (alone) {
        for (int32_t e = hash.vertexChain[vertex]; e >= 0; e = hash.entries[e].next)
            if (MatchEntry(hash, e, p, corner)) {
                wedge = e;
                return true;
            }
    } else {
        GridCell cells[8];
        const uint32_t cellCount = CandidateCells(p, cells);
        for (uint32_t i = 0; i < cellCount; ++i)
            for (int32_t e = CellHead(hash.cells, cells[i]); e >= 0; e = hash.entries[e].next)
                if (MatchEntry(hash, e, p, corner)) {
                    wedge = e;
                    return true;
                }
    }
    if (hash.entryCount == hash.capacity && !GrowWedgeHash(hash)) return false;
    const int32_t n = static_cast<int32_t>(hash.entryCount);
    WedgeEntry& entry = hash.entries[n];
    if (alone) {
        entry.next = hash.vertexChain[vertex];
        hash.vertexChain[vertex] = n;
    } else {
        if (!PushEntry(hash.cells, CellOf(p), n, &entry.next)) return false;
    }
    entry.vertex = vertex;
    entry.corner = corner;
    if (hash.normals) {
        const double* nm = hash.mesh->normals + 3 * corner;
        hash.normals[n] = {nm[0], nm[1], nm[2]};
    }
    hash.entryCount += 1;
    wedge = n;
    return true;
}

// Merges the corners of every face, in face order and corner order; a
// boundary half-edge takes the wedge of twin.prev.
bool MergeCorners(WedgeHash& hash, WedgeTable& wedges, const TriMap& trimap, const uint32_t* sources) {
    const int32_t interior = 3 * trimap.faceCount;
    for (int32_t t = 0; t < trimap.faceCount; ++t) {
        const uint32_t s = sources ? sources[t] : static_cast<uint32_t>(t);
        for (int32_t k = 0; k < 3; ++k) {
            if (!FindOrInsert(hash, HeadOf(trimap, 3 * t + k), static_cast<int32_t>(3 * s) + k,
                              wedges.wedgeOf[3 * t + k]))
                return false;
        }
    }
    for (int32_t b = interior; b < trimap.halfEdgeCount; ++b)
        wedges.wedgeOf[b] = wedges.wedgeOf[Prev(trimap, Twin(trimap, b))];
    return true;
}

void CopyAttribute(double* to, const double* from, int width, int32_t corner) {
    if (to) std::memcpy(to, from + width * corner, sizeof(double) * width);
}

// The per-wedge arrays from the entries, and the face tags.
bool FillWedges(WedgeTable& wedges, const WedgeHash& hash, const MeshData& mesh, const TriMap& trimap,
                const uint32_t* sources) {
    const uint32_t w = hash.entryCount;
    wedges.wedgeCount = w;
    wedges.wedgeVertex = AllocArray<int32_t>(w);
    if (!wedges.wedgeVertex) return false;
    if (mesh.normals && !(wedges.wedgeNormals = AllocArray<double>(3 * static_cast<size_t>(w)))) return false;
    if (mesh.uv && !(wedges.wedgeUv = AllocArray<double>(2 * static_cast<size_t>(w)))) return false;
    if (mesh.uv2 && !(wedges.wedgeUv2 = AllocArray<double>(2 * static_cast<size_t>(w)))) return false;
    if (mesh.colors && !(wedges.wedgeColors = AllocArray<double>(4 * static_cast<size_t>(w)))) return false;
    for (uint32_t e = 0; e < w; ++e) {
        const WedgeEntry& entry = hash.entries[e];
        wedges.wedgeVertex[e] = entry.vertex;
        if (wedges.wedgeNormals) {
            const Vec3 n = hash.normals[e];
            wedges.wedgeNormals[3 * e] = n.x;
            wedges.wedgeNormals[3 * e + 1] = n.y;
            wedges.wedgeNormals[3 * e + 2] = n.z;
        }
        const int32_t corner = entry.corner;
        CopyAttribute(wedges.wedgeUv ? wedges.wedgeUv + 2 * e : nullptr, mesh.uv, 2, corner);
        CopyAttribute(wedges.wedgeUv2 ? wedges.wedgeUv2 + 2 * e : nullptr, mesh.uv2, 2, corner);
        CopyAttribute(wedges.wedgeColors ? wedges.wedgeColors + 4 * e : nullptr, mesh.colors, 4, corner);
    }
    if (mesh.triangleTags) {
        const int32_t faces = trimap.faceCount;
        if (!(wedges.faceTags = AllocArray<int32_t>(static_cast<size_t>(faces)))) return false;
        for (int32_t t = 0; t < faces; ++t) wedges.faceTags[t] = mesh.triangleTags[sources ? sources[t] : t];
    }
    return true;
}

}  // namespace

bool SameCreaseSide(const double* a, const double* b) {
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) return true;
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2], bb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    return dot > 0.0 && dot * dot >= kCreaseCos * kCreaseCos * aa * bb;
}

WedgeTable* BuildWedgeTable(const MeshData& mesh, TriMap& trimap, const uint32_t* sources, WedgeNormalRule normalRule,
                            const uint64_t* loneVertices) {
    WedgeTable* wedges = NewRecord<WedgeTable>();
    if (!wedges) return nullptr;
    wedges->triMap = &trimap;
    wedges->wedgeOf = AllocArray<int32_t>(static_cast<size_t>(trimap.halfEdgeCount));
    WedgeHash hash;
    std::memset(&hash, 0, sizeof hash);
    const bool creases = normalRule == WedgeNormalRule::kHostCreases;
    hash.takesNormal = creases ? TakesCreaseSideNormal : TakesSummedNormal;
    bool built = wedges->wedgeOf && InitWedgeHash(hash, trimap, mesh, loneVertices) && MergeCorners(hash, *wedges, trimap, sources) &&
                 FillWedges(*wedges, hash, mesh, trimap, sources);
    // The hash's lone bits stay with the table.
    wedges->loneVertices = hash.alone;
    hash.alone = nullptr;
    FreeWedgeHash(hash);
    if (!built) {
        DestroyWedgeTable(wedges);
        return nullptr;
    }
    wedges->creaseNormals = creases ? wedges->wedgeNormals : nullptr;
    return wedges;
}

void DestroyWedgeTable(WedgeTable* wedges) {
    if (!wedges) return;
    FreeBlock(wedges->wedgeOf);
    FreeBlock(wedges->wedgeVertex);
    FreeBlock(wedges->wedgeNormals);
    FreeBlock(wedges->wedgeUv);
    FreeBlock(wedges->wedgeUv2);
    FreeBlock(wedges->wedgeColors);
    FreeBlock(wedges->faceTags);
    FreeBlock(wedges->loneVertices);
    DeleteRecord(wedges);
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

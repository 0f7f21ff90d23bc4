// The wedge merge exactly as first described: one 512-bucket grid whose
// chains mix the entries of every cell that hashes to the bucket, probed over
// the buckets of the eight cells round each corner. Kept to show that the
// library's per-cell hash makes the same first match everywhere.
#pragma once

#include <cstring>
#include <vector>

#include "foundation/cell_grid.h"
#include "foundation/scalar_math.h"
#include "host_records/mesh_data.h"
#include "trimap/trimap.h"

// Corners are taken face by face in half-edge order, and each joins the first earlier wedge that
// accepts it or opens a new one. Wedge numbers therefore follow first appearance, and the
// per-wedge arrays grow together so that one number indexes them all. An accepted corner changes
// the wedge's accumulated normal, so visiting order affects later matches. Boundary half-edges
// copy their wedge once all interior ones are set.
struct LiteralWedges {
    std::vector<int32_t> wedgeOf;
    std::vector<int32_t> wedgeVertex;
    std::vector<Vec3> normals;  // accumulated, per wedge
    std::vector<int32_t> corners;  // first corner, per wedge
};

inline LiteralWedges LiteralMergeWedges(const MeshData& mesh, const TriMap& m, const uint32_t* sources) {
    const double r = kWeldTolerance, f = 1.0 / kCellSize;
    // A bucket holds its newest wedge and chainNext the next older one; -1 ends the chain.
    std::vector<int32_t> buckets(512, -1), chainNext;
    std::vector<Vec3> positions;
    LiteralWedges out;
    auto close = [](const double* a, const double* b, int n) {
        double sq = 0.0;
        for (int i = 0; i < n; ++i) sq += (a[i] - b[i]) * (a[i] - b[i]);
        return SafeSqrt(sq) <= 1e-6;
    };
    // Not a pure test: success folds the corner's normal into wedge e, so that step comes last,
    // after every other refusal.
    auto matches = [&](int32_t e, Vec3 p, int32_t corner) {
        Vec3 d = p - positions[e];
        // Written negated so that a NaN distance refuses; a distance of exactly r refuses too.
        if (!(r * r > d.x * d.x + d.y * d.y + d.z * d.z)) return false;
        int32_t first = out.corners[e];
        if (mesh.uv && !close(mesh.uv + 2 * corner, mesh.uv + 2 * first, 2)) return false;
        if (mesh.uv2 && !close(mesh.uv2 + 2 * corner, mesh.uv2 + 2 * first, 2)) return false;
        if (mesh.colors && !close(mesh.colors + 4 * corner, mesh.colors + 4 * first, 4)) return false;
        if (mesh.normals) {
            const double* n = mesh.normals + 3 * corner;
            Vec3& acc = out.normals[e];
            // A right angle still merges: (0, 0, 2) and (1, 0, 0) give dot 0, and the sum (1, 0,
            // 2) is then normalised.
            if (!(acc.x * n[0] + n[1] * acc.y + n[2] * acc.z >= 0.0)) return false;
            Vec3 s = {acc.x + n[0], acc.y + n[1], acc.z + n[2]};
            double len = SafeSqrt(s.x * s.x + s.y * s.y + s.z * s.z);
            acc = len > 0.0 ? s * (1.0 / len) : s;
        }
        return true;
    };
    auto findOrInsert = [&](Vec3 p, int32_t v, int32_t corner) -> int32_t {
        const double c[3] = {p.x, p.y, p.z};
        uint32_t lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = CellIndex((c[a] - r) * f);
            hi[a] = CellIndex((c[a] + r) * f);
        }
        uint32_t probed[8];
        int probedCount = 0;
        for (int i = 0; i < 8; ++i) {
            // The bits of i pick the low or high cell per axis: i = 5 takes high x, low y, high z.
            uint32_t b = CellHash((i & 4) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2], 512);
            bool seen = false;
            for (int j = 0; j < probedCount; ++j) seen = seen || probed[j] == b;
            // Away from cell borders lo equals hi and buckets repeat; a failed match changes
            // nothing, so skipping them only saves work.
            if (seen) continue;
            probed[probedCount++] = b;
            for (int32_t e = buckets[b]; e >= 0; e = chainNext[e])
                if (matches(e, p, corner)) return e;
        }
        int32_t n = static_cast<int32_t>(positions.size());
        // Filed under its own cell alone, since lookups probe the neighbouring cells.
        uint32_t b = CellHash(CellIndex(p.x * f), CellIndex(p.y * f), CellIndex(p.z * f), 512);
        positions.push_back(p);
        chainNext.push_back(buckets[b]);
        buckets[b] = n;
        out.wedgeVertex.push_back(v);
        out.corners.push_back(corner);
        const double* nm = mesh.normals ? mesh.normals + 3 * corner : nullptr;
        out.normals.push_back(nm ? Vec3{nm[0], nm[1], nm[2]} : Vec3{0, 0, 0});
        return n;
    };
    out.wedgeOf.assign(m.halfEdgeCount, -1);
    for (int32_t t = 0; t < m.faceCount; ++t) {
        // Only attributes follow the source triangle; positions stay those of face t. With sources
        // {1, 0}, corner k of face 0 reads attribute corner 3 + k.
        uint32_t s = sources ? sources[t] : static_cast<uint32_t>(t);
        int32_t h = FaceSlot(m, t);
        for (int k = 0; k < 3; ++k) {
            int32_t v = HeadOf(m, h);
            out.wedgeOf[h] = findOrInsert(m.positions[v], v, static_cast<int32_t>(3 * s) + k);
            h = Next(m, h);
        }
    }
    // The half-edge before the twin ends where the twin starts, which is this boundary half-edge's
    // head.
    for (int32_t i = 0; i < m.halfEdgeCount; ++i)
        if (out.wedgeOf[i] == -1) out.wedgeOf[i] = out.wedgeOf[Prev(m, Twin(m, i))];
    return out;
}

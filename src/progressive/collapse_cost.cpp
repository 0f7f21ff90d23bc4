// Face and seam records, their errors, and the cheapest collapse of a vertex.
#include "progressive/collapse_cost.h"

#include <cstdlib>
#include <cstring>

#include "foundation/matrix4.h"
#include "foundation/scalar_math.h"
#include "progressive/edge_collapse.h"
#include "progressive/normalised.h"

namespace {

void WritePlanePart(double* q, Vec3 n, double d) {
    q[0] = n.x * n.x;
    q[1] = n.x * n.y;
    q[2] = n.x * n.z;
    q[3] = n.y * n.y;
    q[4] = n.y * n.z;
    q[5] = n.z * n.z;
    q[6] = n.x * d;
    q[7] = n.y * d;
    q[8] = n.z * d;
    q[9] = d * d;
}

double* FaceRecord(SimplifyState& state, int32_t f) {
    return state.faceQuadrics.storage + static_cast<size_t>(f) * static_cast<size_t>(state.faceQuadrics.recordDoubles);
}

double ChannelValue(const AttributeChannels& channels, int32_t k, int32_t wedge) {
    return channels.channelValues[k][static_cast<size_t>(wedge) * static_cast<size_t>(channels.channelStride[k])];
}

// The scratch of VertexCost for n gathered records of R doubles: the records
// from byte 0 (8·R·n bytes), a gap, the n weights (8·n bytes), spare bytes.
// Nothing reads the gap or the spare bytes; they keep the buffer, and so the
// sizes it grows to, as the cost has always laid it out.
constexpr uint32_t kScratchGapBytes = 16;    // between the last record and the first weight
constexpr uint32_t kScratchSpareBytes = 12;  // after the last weight

} // namespace

void FaceQuadric(SimplifyState& state, int32_t f) {
    const TriMap& m = *state.triMap;
    const int32_t* wedgeOf = state.wedges->wedgeOf;
    const int32_t s = FaceSlot(m, f);
    Vec3 p0 = HeadPosition(m, s), p1 = HeadPosition(m, Next(m, s)), p2 = HeadPosition(m, Prev(m, s));
    Vec3 normal = Cross(p1 - p0, p2 - p0);
    double length = SafeSqrt(Dot(normal, normal));
    Vec3 n = normal * (1.0 / length); // Normalised, without a second square root
    double d = -Dot(n, p0);
    double* record = FaceRecord(state, f);
    WritePlanePart(record, n, d);

    if (state.channels.channelCount > 0) {
        // The adjugate of M solves g·Pi + g0 = si, g·n = 0 up to the factor
        // det(M) = -length; the negated product keeps that factor, so each
        // block is length times the interpolating coefficients.
        Matrix4 corners = {{p0.x, p0.y, p0.z, 1.0, p1.x, p1.y, p1.z, 1.0, p2.x, p2.y, p2.z, 1.0, n.x, n.y, n.z, 0.0}};
        Matrix4 a;
        Matrix4Invert(corners, a);
        int32_t w0 = wedgeOf[s];
        int32_t w1 = wedgeOf[Next(m, s)];
        int32_t w2 = wedgeOf[Prev(m, s)];
        for (int32_t k = 0; k < state.channels.channelCount; ++k) {
            double s0 = ChannelValue(state.channels, k, w0);
            double s1 = ChannelValue(state.channels, k, w1);
            double s2 = ChannelValue(state.channels, k, w2);
            double* block = record + 10 + 4 * k;
            for (int r = 0; r < 4; ++r)
                block[r] = -(a(r, 0) * s0 + a(r, 1) * s1 + a(r, 2) * s2 + a(r, 3) * 0.0);
        }
    }
    state.faceAreas.storage[f] = length * 0.5;
}

void InitFaceQuadrics(SimplifyState& state) {
    const TriMap& m = *state.triMap;
    state.faceQuadrics.count = state.faceQuadrics.capacity;
    std::memset(state.faceQuadrics.storage, 0,
                sizeof(double) * static_cast<size_t>(state.faceQuadrics.recordDoubles) *
                    static_cast<size_t>(state.faceQuadrics.capacity));
    state.faceAreas.count = state.faceAreas.capacity;
    std::memset(state.faceAreas.storage, 0, sizeof(double) * static_cast<size_t>(state.faceAreas.capacity));
    for (int32_t f = 0; f < m.faceCount; ++f)
        if (IsLiveFace(m, f)) FaceQuadric(state, f);
}

void SeamQuadric(const TriMap& m, int32_t s, double* record, double* weight) {
    const int32_t face = HasFace(m, s) ? FaceOf(m, s) : FaceOf(m, Twin(m, s));
    Vec3 pu = HeadPosition(m, s);
    Vec3 po = HeadPosition(m, Twin(m, s));
    Vec3 e = HasFace(m, s) ? po - pu : pu - po;
    const int32_t t = FaceSlot(m, face);
    Vec3 p0 = HeadPosition(m, t), p1 = HeadPosition(m, Next(m, t)), p2 = HeadPosition(m, Prev(m, t));
    Vec3 normal = Cross(p1 - p0, p2 - p0);
    Vec3 n = Normalised(Cross(e, normal));
    double d = -Dot(n, pu);
    WritePlanePart(record, n, d);
    *weight = (e.x * e.x + e.y * e.y + e.z * e.z) * kSeamWeight;
}

// The terms are taken as printed, each product left to right with a square
// as one factor (q0·(x·x), ((2·q1)·x)·y), and summed left to right; the order
// is fixed so that every build gives the same bits.
double PlaneError(const double* q, Vec3 p) {
    double x = p.x, y = p.y, z = p.z;
    return q[0] * (x * x) + 2.0 * q[1] * x * y + 2.0 * q[2] * x * z + q[3] * (y * y) + 2.0 * q[4] * y * z +
           q[5] * (z * z) + 2.0 * q[6] * x + 2.0 * q[7] * y + 2.0 * q[8] * z + q[9];
}

// The channel terms are added one by one onto the plane error, left to right.
double QuadricError(const double* record, Vec3 p, int32_t channelsUsed, const AttributeChannels& channels,
                    int32_t wedge) {
    double error = PlaneError(record, p);
    for (int32_t k = 0; k < channelsUsed; ++k) {
        const double* g = record + 10 + 4 * k;
        double r = g[0] * p.x + g[1] * p.y + g[2] * p.z + g[3] - ChannelValue(channels, k, wedge);
        error = error + r * r;
    }
    return error;
}

double VertexCost(SimplifyState& state, int32_t u) {
    const TriMap& m = *state.triMap;
    state.bestCollapse.storage[u] = -1;

    const uint32_t n = state.valences.storage[u];
    const uint32_t r = static_cast<uint32_t>(state.faceQuadrics.recordDoubles);
    const uint32_t weightsAt = 8 * r * n + kScratchGapBytes;
    const uint32_t need = weightsAt + 8 * n + kScratchSpareBytes;
    if (state.scratch.size < need) {
        state.scratch.storage = static_cast<unsigned char*>(std::realloc(state.scratch.storage, need));
        state.scratch.size = need;
    }
    double* records = reinterpret_cast<double*>(state.scratch.storage);
    double* weights = reinterpret_cast<double*>(state.scratch.storage + weightsAt);

    // Gather one record per half-edge ending at U, walking its fan. A seam
    // record's attribute blocks are zero: they are read only when the
    // candidate itself is no seam edge, and then add the channel values.
    int32_t s = m.vertexSlots[u];
    for (uint32_t i = 0; i < n; ++i, s = NextInFan(m, s)) {
        double* record = records + static_cast<size_t>(r) * i;
        if (state.seamFlags.storage[s] == 1) {
            SeamQuadric(m, s, record, &weights[i]);
            std::memset(record + 10, 0, sizeof(double) * (r - 10));
        } else {
            int32_t f = FaceOf(m, s);
            std::memcpy(record, FaceRecord(state, f), sizeof(double) * r);
            weights[i] = state.faceAreas.storage[f];
        }
    }

    // Candidates turn the other way round U; the strict comparison keeps the
    // first of equal costs, refuses 1e32 and never lets a NaN win. The
    // admissibility check is pure, so asking it only of a candidate that
    // would become the best picks the same one as asking it of all.
    double best = kNoCollapseCost;
    bool stamped = false;
    const int32_t* wedgeOf = state.wedges->wedgeOf;
    const int32_t start = Twin(m, m.vertexSlots[u]);
    int32_t c = start;
    do {
        Vec3 p = HeadPosition(m, c);
        int32_t channelsUsed = state.seamFlags.storage[c] == 1 ? 0 : state.channels.channelCount;
        int32_t wedge = wedgeOf[c];
        double cost = 0.0;
        for (uint32_t i = 0; i < n; ++i) {
            const double* record = records + static_cast<size_t>(r) * i;
            cost = weights[i] * QuadricError(record, p, channelsUsed, state.channels, wedge) + cost;
        }
        if (best > cost) {
            if (!stamped) StampNeighbours(state, u);
            stamped = true;
            if (CanCollapseStamped(state, c)) {
                state.bestCollapse.storage[u] = c;
                best = cost;
            }
        }
        c = Twin(m, Prev(m, c));
    } while (c != start);
    return best;
}

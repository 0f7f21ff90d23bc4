/*
 * Turns the vertex arrays of a mesh into the byte streams that a glTF file stores, one per
 * attribute. FloatStreams copies the numbers as floats, while QuantizedStreams rounds them to
 * small integers and pads each vertex to a multiple of 4 bytes. Both put the position stream first
 * and leave out other attributes whose arrays are empty. The position stream also carries its
 * stored numbers, from which the writer takes accessor bounds. Quantised positions mean nothing
 * without the grid that QuantizedStreams fills in for the caller, who must put it on the nodes.
 */
#include "gltf_quantize.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const unsigned kByte = 5120, kUnsignedByte = 5121, kUnsignedShort = 5123, kFloat = 5126;
const int kPositionBits = 14, kUvBits = 12;

template <typename T>
void Put(std::string& bytes, T value) {
    // Adds exactly sizeof value bytes, so the cast at the call decides the stored width: uint16_t
    // adds 2 bytes, int8_t adds 1.
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A stream without its bytes yet.
AttributeStream Stream(const std::string& name, unsigned stride, unsigned componentType, const char* type,
                       bool normalized) {
    AttributeStream s;
    s.name = name;
    s.stride = stride;
    s.componentType = componentType;
    // Only the pointer is kept, so the text must outlive the stream, as a string literal does.
    s.type = type;
    s.normalized = normalized;
    return s;
}

AttributeStream Floats(const std::string& name, const std::vector<float>& values, unsigned width, const char* type) {
    AttributeStream s = Stream(name, width * 4, kFloat, type, false);
    s.bytes.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    return s;
}

std::vector<float> FlippedV(const std::vector<float>& uv) {
    std::vector<float> flipped(uv);
    // Odd places hold v, so u is left alone: (0.2, 0.25) becomes (0.2, 0.75).
    for (size_t i = 1; i < flipped.size(); i += 2) flipped[i] = 1.0f - flipped[i];
    return flipped;
}

const char* UvName(int set) { return set == 0 ? "TEXCOORD_0" : "TEXCOORD_1"; }

// A uv set within [0, 1] on the 12-bit grid, each value held by the nearest
// 16-bit normalised one; a set reaching outside stays float, since
// normalised storage cannot hold it without a texture transform.
AttributeStream QuantizedUv(const std::string& name, const std::vector<float>& flipped) {
    // Written as a negated test so that a NaN also takes the float path. One such value sends the
    // whole set there, at 8 bytes per vertex instead of 4.
    for (float x : flipped)
        if (!(x >= 0 && x <= 1)) return Floats(name, flipped, 2, "VEC2");
    AttributeStream s = Stream(name, 4, kUnsignedShort, "VEC2", true);
    const float steps = float((1 << kUvBits) - 1);
    for (float x : flipped) {
        // For x = 0.25, 0.25 * 4095 = 1023.75 rounds to step 1024; 1024 / 4095 is then stored as
        // 16388 of 65535.
        float onGrid = std::nearbyint(x * steps) / steps;
        Put(s.bytes, uint16_t(meshopt_quantizeUnorm(onGrid, 16)));
    }
    return s;
}

} // namespace

std::vector<AttributeStream> FloatStreams(const Mesh& v) {
    std::vector<AttributeStream> streams;
    streams.push_back(Floats("POSITION", v.positions, 3, "VEC3"));
    streams.back().values.assign(v.positions.begin(), v.positions.end());
    if (!v.normals.empty()) streams.push_back(Floats("NORMAL", v.normals, 3, "VEC3"));
    if (!v.uv.empty()) streams.push_back(Floats(UvName(0), FlippedV(v.uv), 2, "VEC2"));
    if (!v.uv2.empty()) streams.push_back(Floats(UvName(1), FlippedV(v.uv2), 2, "VEC2"));
    if (!v.colors.empty()) streams.push_back(Floats("COLOR_0", v.colors, 4, "VEC4"));
    return streams;
}

std::vector<AttributeStream> QuantizedStreams(const Mesh& v, bool octahedral, PositionGrid& grid) {
    const size_t count = v.VertexCount();
    std::vector<AttributeStream> streams;

    // One uniform scale over the largest extent keeps the grid square, so
    // the nodes' scale leaves normals alone.
    float lo[3] = {0, 0, 0}, extent = 0;
    for (int k = 0; k < 3; ++k) {
        // The first vertex seeds both bounds, so an axis running from 3 to 5 gives 3 and 5 rather
        // than starting at 0. Without vertices both stay 0.
        float a = 0, b = 0;
        for (size_t i = 0; i < count; ++i) {
            float p = v.positions[3 * i + k];
            a = i == 0 ? p : std::min(a, p);
            b = i == 0 ? p : std::max(b, p);
        }
        lo[k] = a;
        extent = std::max(extent, b - a);
    }
    const float steps = float((1 << kPositionBits) - 1);
    std::copy(lo, lo + 3, grid.translation);
    // The longest axis spans all 16383 steps and shorter ones use fewer. When all points coincide
    // the extent is 0, and a scale of 1 avoids dividing by it; every stored value is then 0.
    grid.scale = extent > 0 ? extent / steps : 1.0f;
    // Three shorts and a pad, for 4-byte alignment.
    AttributeStream position = Stream("POSITION", 8, kUnsignedShort, "VEC3", false);
    for (size_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            // With lo = 3 and an extent of 2, p = 3.5 gives 0.5 * 16383 / 2 = 4095.75, stored as
            // 4096. The clamp keeps float rounding from leaving the range 0 to 16383.
            float q = std::nearbyint((v.positions[3 * i + k] - lo[k]) / grid.scale);
            uint16_t stored = uint16_t(std::min(std::max(q, 0.0f), steps));
            Put(position.bytes, stored);
            // The stored integer, not the coordinate, because accessor bounds are given in stored
            // units.
            position.values.push_back(stored);
        }
        Put(position.bytes, uint16_t(0));
    }
    streams.push_back(std::move(position));

    if (!v.normals.empty()) {
        AttributeStream normal = Stream("NORMAL", 4, kByte, "VEC3", true);
        if (octahedral) {
            // The filter's encoder reads four floats per vertex, so each normal gets a zero as its
            // fourth.
            std::vector<float> padded;
            for (size_t i = 0; i < count; ++i)
                padded.insert(padded.end(), {v.normals[3 * i], v.normals[3 * i + 1], v.normals[3 * i + 2], 0.0f});
            normal.bytes.resize(count * 4);
            if (count) meshopt_encodeFilterOct(&normal.bytes[0], count, 4, 8, padded.data());
            // These bytes are not x, y, z until the filter is undone, so the stream must name it
            // for the writer to record.
            normal.filter = "OCTAHEDRAL";
        } else {
            for (size_t i = 0; i < count; ++i) {
                // 1 is stored as 127 and -1 as -127; the zero byte after each three fills the
                // 4-byte stride.
                for (int k = 0; k < 3; ++k) Put(normal.bytes, int8_t(meshopt_quantizeSnorm(v.normals[3 * i + k], 8)));
                Put(normal.bytes, int8_t(0));
            }
        }
        streams.push_back(std::move(normal));
    }
    if (!v.uv.empty()) streams.push_back(QuantizedUv(UvName(0), FlippedV(v.uv)));
    if (!v.uv2.empty()) streams.push_back(QuantizedUv(UvName(1), FlippedV(v.uv2)));
    if (!v.colors.empty()) {
        AttributeStream color = Stream("COLOR_0", 4, kUnsignedByte, "VEC4", true);
        // Runs over single components, four per vertex. Values outside 0 to 1 are cut off: 0.5
        // becomes 128, and 1.5 becomes 255 just as 1 does.
        for (float c : v.colors) Put(color.bytes, uint8_t(meshopt_quantizeUnorm(std::min(std::max(c, 0.0f), 1.0f), 8)));
        streams.push_back(std::move(color));
    }
    return streams;
}

/*
 * Compresses vertex attributes and triangle lists with meshoptimizer, and decompresses buffer
 * views in any of three modes, undoing an optional filter. Both encoders allocate the library's
 * worst-case size, encode, then shrink to the length written. The decoder checks its parameters
 * before calling the library and reports failure through a message, not an exception.
 */
#include "gltf_meshopt.h"

#include <meshoptimizer.h>

// `bytes` must hold count * stride bytes, with a stride that is a multiple of 4 and at most 256.
std::string EncodeMeshoptAttributes(const std::string& bytes, size_t count, size_t stride) {
    // Version 0 is the one the extension names.
    meshopt_encodeVertexVersion(0);
    std::string out(meshopt_encodeVertexBufferBound(count, stride), '\0');
    out.resize(meshopt_encodeVertexBuffer(reinterpret_cast<unsigned char*>(&out[0]), out.size(), bytes.data(), count,
                                          stride));
    return out;
}

// The index count must be a multiple of 3. vertexCount only sizes the output bound, so it must
// exceed the largest index.
std::string EncodeMeshoptTriangles(const std::vector<uint32_t>& indices, uint32_t vertexCount) {
    meshopt_encodeIndexVersion(1);
    std::string out(meshopt_encodeIndexBufferBound(indices.size(), vertexCount), '\0');
    out.resize(meshopt_encodeIndexBuffer(reinterpret_cast<unsigned char*>(&out[0]), out.size(), indices.data(),
                                         indices.size()));
    return out;
}

// `why` must be empty on entry, since success leaves it untouched. Each failing return sets it and
// yields an empty string through the comma operator.
std::string DecodeMeshoptView(const std::string& data, size_t count, size_t stride, const std::string& mode,
                              const std::string& filter, std::string& why) {
    const bool attributes = mode == "ATTRIBUTES";
    const bool indices = mode == "TRIANGLES" || mode == "INDICES";
    if (!attributes && !indices) return why = "unknown mode '" + mode + "'", "";
    // Refusing a stride of 0 here also protects the division below.
    if (attributes ? (stride == 0 || stride > 256 || stride % 4 != 0) : (stride != 2 && stride != 4))
        return why = "byteStride " + std::to_string(stride) + " does not fit mode " + mode, "";
    if (mode == "TRIANGLES" && count % 3 != 0) return why = "a triangle count that is not a multiple of 3", "";
    // Neither codec packs a byte of output into less than 1/128 of a byte of
    // input (plus fixed headers), which bounds the memory a small file can ask for.
    if (count > (data.size() + 1024) * 128 / stride) return why = "more data than its compressed bytes can hold", "";
    // The limit above also keeps this product small: 1000 compressed bytes at stride 4 allow at
    // most 2024 * 128 / 4 = 64768 elements.
    std::string out(count * stride, '\0');
    // An empty view succeeds without its compressed bytes being looked at.
    if (count == 0) return out;
    unsigned char* at = reinterpret_cast<unsigned char*>(&out[0]);
    const unsigned char* from = reinterpret_cast<const unsigned char*>(data.data());
    int status = attributes ? meshopt_decodeVertexBuffer(at, count, stride, from, data.size())
                 : mode == "TRIANGLES" ? meshopt_decodeIndexBuffer(at, count, stride, from, data.size())
                                       : meshopt_decodeIndexSequence(at, count, stride, from, data.size());
    if (status != 0) return why = "malformed compressed data", "";
    if (filter.empty() || filter == "NONE") return out;
    if (!attributes) return why = "a filter on index data", "";
    // Filters rewrite the decoded bytes in place, so count and stride stay the same. A stride that
    // does not suit the filter falls through to the error.
    if (filter == "OCTAHEDRAL" && (stride == 4 || stride == 8)) meshopt_decodeFilterOct(at, count, stride);
    else if (filter == "QUATERNION" && stride == 8) meshopt_decodeFilterQuat(at, count, stride);
    else if (filter == "EXPONENTIAL" && stride % 4 == 0) meshopt_decodeFilterExp(at, count, stride);
    else return why = "filter '" + filter + "' with byteStride " + std::to_string(stride), "";
    return out;
}

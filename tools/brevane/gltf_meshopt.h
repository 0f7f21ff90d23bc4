// EXT_meshopt_compression: the buffer views of a compressed file, encoded
// for writing and decoded for reading, with meshoptimizer's codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Vertex data of `count` elements of `stride` bytes ("ATTRIBUTES" mode).
std::string EncodeMeshoptAttributes(const std::string& bytes, size_t count, size_t stride);
// A triangle list ("TRIANGLES" mode); the index size is chosen on decoding.
std::string EncodeMeshoptTriangles(const std::vector<uint32_t>& indices, uint32_t vertexCount);

// Decodes `count` elements of `stride` bytes in `mode` ("ATTRIBUTES",
// "TRIANGLES" or "INDICES") and applies `filter` ("NONE", "OCTAHEDRAL",
// "QUATERNION", "EXPONENTIAL"). Returns an empty string with `why` set when
// the data or its description is not valid.
std::string DecodeMeshoptView(const std::string& data, size_t count, size_t stride, const std::string& mode,
                              const std::string& filter, std::string& why);

// What the tool reads from a glTF file itself rather than through assimp:
// the index data of every primitive (to refuse out-of-range indices, which
// assimp drops) and the levels of a level-of-detail file (MSFT_lod), which
// assimp does not know.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json.h"

struct GltfDocument {
    std::string path;
    JsonValue json;
    std::vector<std::string> buffers; // the bytes of each buffer
};

// Whether the document is glTF 2 (the only version read here).
bool IsGltf2(const GltfDocument& doc);

// The JSON and buffers of a .gltf (data uris and files beside it) or .glb.
GltfDocument LoadGltfDocument(const std::string& path);

// The values of an index accessor (unsigned byte, short or int).
std::vector<uint32_t> ReadIndexAccessor(const GltfDocument& doc, const JsonValue& accessor);

struct GltfLevel {
    uint32_t triangles = 0, verticesReferenced = 0;
};

// The levels of the default scene's first node and the nodes its MSFT_lod
// lists, in that order; a file without MSFT_lod has none.
std::vector<GltfLevel> ReadGltfLevels(const std::string& path);

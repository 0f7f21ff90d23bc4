// What the tool reads from a glTF file itself rather than through assimp:
// the index data of every primitive (to refuse out-of-range indices, which
// assimp drops), the levels of a level-of-detail file (MSFT_lod), and the
// extensions assimp does not know: views compressed with
// EXT_meshopt_compression are decoded on loading, and a file with those or
// with KHR_mesh_quantization is handed to assimp as a plain copy. A file
// requiring any other extension the tool cannot honour is refused.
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

// Throws a ToolError naming the file.
[[noreturn]] void GltfError(const GltfDocument& doc, const std::string& why);
// A JSON number as an index or count; 0 for anything else.
size_t GltfCount(const JsonValue& v);

// A .glb of the JSON and the binary buffer (a multiple of 4 bytes long).
std::string GlbContainer(std::string json, const std::string& bin);
// The bytes as base64, for data uris.
std::string Base64(const std::string& data);

// Whether the document is glTF 2 (the only version read here).
bool IsGltf2(const GltfDocument& doc);

// The JSON and buffers of a .gltf (data uris and files beside it) or .glb.
GltfDocument LoadGltfDocument(const std::string& path);

// Whether assimp needs the plain copy: the document has quantised vertex
// attributes or compressed views.
bool NeedsPlainCopy(const GltfDocument& doc);
// The document as core glTF: every view in one buffer (the BIN chunk of a
// .glb when binary, else a data uri), quantised vertex attributes as floats
// (normalised ones scaled back to [0, 1] or [-1, 1]; node transforms and
// texture transforms undo the rest, as they do for any reader).
std::string PlainGltfCopy(const GltfDocument& doc, bool binary);

// The values of an index accessor (unsigned byte, short or int).
std::vector<uint32_t> ReadIndexAccessor(const GltfDocument& doc, const JsonValue& accessor);

struct GltfLevel {
    uint32_t triangles = 0, verticesReferenced = 0;
};

// The levels of the default scene's first node and the nodes its MSFT_lod
// lists, in that order; a file without MSFT_lod has none.
std::vector<GltfLevel> ReadGltfLevels(const std::string& path);

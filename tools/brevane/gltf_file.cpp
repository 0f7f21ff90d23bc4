/*
 * Loads a glTF 2 file's JSON and buffer bytes, decodes index accessors from them, and uses the
 * result to reject out-of-range vertex indices or to count the triangles and vertices of each
 * level. LoadGltfDocument comes first in both uses, as ReadIndexAccessor works on the buffers it
 * fills. Documents of another version return with no buffers, so callers test IsGltf2 before
 * touching accessors. Malformed data that is detected ends in a ToolError naming the file.
 */
#include "gltf_file.h"

#include <cstring>
#include <set>

#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"

namespace {

[[noreturn]] void Bad(const GltfDocument& doc, const std::string& why) {
    throw ToolError("'" + doc.path + "': " + why);
}

// Gathers six bits per character and emits a byte once eight are held. For "TWFu", T and W give 12
// bits, of which the top eight are "M" and four wait for the next character. Decoding stops at the
// first "=", and leftover bits are dropped; any other character outside the alphabet, even a
// space, fails.
bool DecodeBase64(const std::string& text, std::string& out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    out.clear();
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        if (c == '=') break;
        int v = value(c);
        if (v < 0) return false;
        // At most 12 bits are pending at once, so older ones may shift off the top of the unsigned
        // word.
        bits = (bits << 6) | uint32_t(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(char((bits >> held) & 0xFF));
        }
    }
    return true;
}

// Copies the bytes because the offset need not be aligned; the caller makes sure that four bytes
// exist there.
uint32_t Word(const std::string& bytes, size_t at) {
    uint32_t x;
    std::memcpy(&x, bytes.data() + at, 4);
    return x;
}

// Turns a missing, negative or too large number into 0 and cuts fractions, so 2.7 gives 2 and -1
// gives 0. An omitted byteOffset thus gets its glTF default.
size_t Count(const JsonValue& v) {
    return v.Is(JsonValue::Type::Number) && v.number >= 0 && v.number < 4294967296.0 ? size_t(v.number) : 0;
}

} // namespace

bool IsGltf2(const GltfDocument& doc) { return doc.json["asset"]["version"].string.compare(0, 2, "2.") == 0; }

GltfDocument LoadGltfDocument(const std::string& path) {
    GltfDocument doc;
    doc.path = path;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) Bad(doc, "cannot be read");
    std::string jsonText, bin;
    // The content decides between glb and plain JSON, not the file extension.
    bool glb = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
    if (glb) {
        // A glb starts with a 12-byte header, followed by the length and type words of the first
        // chunk, 20 bytes in all.
        if (bytes.size() < 20) Bad(doc, "truncated glb header");
        size_t jsonLength = Word(bytes, 12);
        if (Word(bytes, 16) != 0x4E4F534A || 20 + jsonLength > bytes.size()) Bad(doc, "bad glb JSON chunk");
        jsonText = bytes.substr(20, jsonLength);
        // With a JSON chunk of 100 bytes, the next chunk's header is at 120 and its data at 128. A
        // second chunk is optional, and one of another type is ignored.
        size_t at = 20 + jsonLength;
        if (at + 8 <= bytes.size() && Word(bytes, at + 4) == 0x004E4942) {
            size_t binLength = Word(bytes, at);
            if (at + 8 + binLength > bytes.size()) Bad(doc, "bad glb BIN chunk");
            bin = bytes.substr(at + 8, binLength);
        }
    } else {
        jsonText.swap(bytes);
    }
    doc.json = ParseJson(jsonText, "'" + path + "'");
    // glTF 1.0 (dictionaries rather than arrays) is left to assimp alone.
    if (!IsGltf2(doc)) return doc;
    const JsonValue& buffers = doc.json["buffers"];
    for (size_t b = 0; b < buffers.Size(); ++b) {
        const JsonValue& uri = buffers[b]["uri"];
        std::string data;
        // A buffer without a uri means the glb's binary chunk, which only buffer 0 may use.
        if (!uri.Is(JsonValue::Type::String)) {
            if (!glb || b != 0) Bad(doc, "buffer " + std::to_string(b) + " has no data");
            data = bin;
        } else if (uri.string.compare(0, 5, "data:") == 0) {
            // Searching backwards from the comma finds the base64 marker only in the uri's header,
            // never in its data.
            size_t comma = uri.string.find(',');
            if (comma == std::string::npos || uri.string.rfind(";base64", comma) == std::string::npos ||
                !DecodeBase64(uri.string.substr(comma + 1), data))
                Bad(doc, "buffer " + std::to_string(b) + ": bad data uri");
        } else {
            std::string file = FolderOf(path) + "/" + DecodeUri(uri.string);
            if (!ReadWholeFile(file, data)) Bad(doc, "buffer '" + uri.string + "' cannot be read");
        }
        // One entry is added per JSON buffer, in order, so a view's buffer number indexes this
        // vector directly.
        doc.buffers.push_back(std::move(data));
    }
    return doc;
}

std::vector<uint32_t> ReadIndexAccessor(const GltfDocument& doc, const JsonValue& accessor) {
    const size_t count = Count(accessor["count"]);
    const unsigned type = unsigned(Count(accessor["componentType"]));
    const size_t size = type == 5121 ? 1 : type == 5123 ? 2 : type == 5125 ? 4 : 0;
    if (size == 0) Bad(doc, "an index accessor has component type " + std::to_string(type));
    std::vector<uint32_t> values(count, 0);
    // In glTF an accessor without a buffer view reads as zeros.
    if (!accessor.Has("bufferView")) return values;
    const JsonValue& view = doc.json["bufferViews"][Count(accessor["bufferView"])];
    const size_t buffer = Count(view["buffer"]);
    if (!view.Is(JsonValue::Type::Object) || buffer >= doc.buffers.size()) Bad(doc, "an index accessor has no buffer");
    const std::string& data = doc.buffers[buffer];
    // Without byteStride the values are tightly packed.
    const size_t stride = view.Has("byteStride") ? Count(view["byteStride"]) : size;
    const size_t start = Count(view["byteOffset"]) + Count(accessor["byteOffset"]);
    const size_t viewEnd = Count(view["byteOffset"]) + Count(view["byteLength"]);
    // The last value needs only its own size, not a whole stride: three 2-byte values at stride 4
    // end at start + 10. The count test keeps count - 1 from wrapping when there are no values.
    if (stride < size || viewEnd > data.size() || (count > 0 && start + (count - 1) * stride + size > viewEnd))
        Bad(doc, "an index accessor reaches past its buffer view");
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data() + start + i * stride);
        // Assembles little-endian bytes whatever the host order. The top byte is widened to
        // unsigned before its shift, since 128 or more would overflow an int.
        values[i] = size == 1 ? p[0] : size == 2 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24;
    }
    return values;
}

void CheckGltfIndices(const std::string& path) {
    GltfDocument doc = LoadGltfDocument(path);
    if (!IsGltf2(doc)) return;
    const JsonValue& meshes = doc.json["meshes"];
    for (size_t m = 0; m < meshes.Size(); ++m) {
        const JsonValue& primitives = meshes[m]["primitives"];
        for (size_t p = 0; p < primitives.Size(); ++p) {
            const JsonValue& primitive = primitives[p];
            // A primitive without indices draws its vertices in order, so it has no index to
            // check.
            if (!primitive.Has("indices")) continue;
            const size_t vertices = Count(doc.json["accessors"][Count(primitive["attributes"]["POSITION"])]["count"]);
            for (uint32_t i : ReadIndexAccessor(doc, doc.json["accessors"][Count(primitive["indices"])]))
                if (i >= vertices)
                    Bad(doc, "mesh " + std::to_string(m) + " primitive " + std::to_string(p) + ": vertex index " +
                                 std::to_string(i) + " out of range (" + std::to_string(vertices) + " vertices)");
        }
    }
}

std::vector<GltfLevel> ReadGltfLevels(const std::string& path) {
    GltfDocument doc = LoadGltfDocument(path);
    if (!IsGltf2(doc)) return {};
    const JsonValue& json = doc.json;
    // A file that names no default scene gets scene 0 through Count.
    const JsonValue& first = json["nodes"][Count(json["scenes"][Count(json["scene"])]["nodes"][0])];
    const JsonValue& ids = first["extensions"]["MSFT_lod"]["ids"];
    std::vector<GltfLevel> levels;
    if (ids.Size() == 0) return levels;
    // These pointers reach into doc.json, so doc must stay alive and unchanged while they are
    // used.
    std::vector<const JsonValue*> nodes{&first};
    for (size_t k = 0; k < ids.Size(); ++k) nodes.push_back(&json["nodes"][Count(ids[k])]);
    for (const JsonValue* node : nodes) {
        GltfLevel level;
        std::set<uint32_t> used;
        // A node without a mesh gets an empty value, so the loop is skipped and its level counts
        // zero triangles.
        const JsonValue& primitives = node->Has("mesh") ? json["meshes"][Count((*node)["mesh"])]["primitives"] : JsonValue();
        for (size_t p = 0; p < primitives.Size(); ++p) {
            const JsonValue& primitive = primitives[p];
            // Mode 4 is a triangle list, also the default when mode is absent. Strips, fans, lines
            // and points are skipped because dividing by three would miscount them.
            if (primitive.Has("mode") && Count(primitive["mode"]) != 4) continue;
            std::vector<uint32_t> indices;
            if (primitive.Has("indices")) {
                indices = ReadIndexAccessor(doc, json["accessors"][Count(primitive["indices"])]);
            } else {
                size_t vertices = Count(json["accessors"][Count(primitive["attributes"]["POSITION"])]["count"]);
                for (size_t i = 0; i < vertices; ++i) indices.push_back(uint32_t(i));
            }
            level.triangles += uint32_t(indices.size() / 3);
            // The set spans all of the level's primitives, so an index used by several triangles
            // or primitives counts once.
            used.insert(indices.begin(), indices.end());
        }
        level.verticesReferenced = uint32_t(used.size());
        levels.push_back(level);
    }
    return levels;
}

/*
 * Loads a .gltf or .glb into parsed JSON plus one byte string per buffer, and answers questions
 * about indices and levels of detail from that. Loading runs in a fixed order: split the
 * container, parse, refuse unknown required extensions, collect the buffers, then swap compressed
 * views for decoded ones, so accessor reads afterwards meet plain bytes. The index check and the
 * level reader each load the file anew and fetch indices through one bounds-checked function.
 * Problems found here are thrown through GltfError. Encoders for glb containers and base64 text
 * sit beside the reader.
 */
#include "gltf_file.h"

#include <cstring>
#include <set>

#include "gltf_meshopt.h"
#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"

namespace {

// Collects six bits per digit and emits a byte whenever eight are held. "TWE=" holds 6, then 12
// bits (emits 'M', keeps 4), then 10 (emits 'a', keeps 2); the '=' ends the text and the two spare
// bits are dropped. Any other character outside the alphabet, white space included, fails the
// decode.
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
        // Bits already emitted may shift out at the top; at most 14 are ever held, so none still
        // needed are lost.
        bits = (bits << 6) | uint32_t(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(char((bits >> held) & 0xFF));
        }
    }
    return true;
}

// The caller must have checked that at + 4 lies within the bytes. memcpy is used because the
// offset need not be aligned for a uint32_t.
uint32_t Word(const std::string& bytes, size_t at) {
    uint32_t x;
    std::memcpy(&x, bytes.data() + at, 4);
    return x;
}

// Extensions a file may require that the tool reads: the three that change
// how vertex data is stored (Draco is decoded by assimp), texture transforms
// (kept on the textures), the level-of-detail nodes, and material extensions
// (kept as they are, or named in a warning when they cannot be).
bool Honoured(const std::string& name) {
    // The last test is a prefix match on 14 characters, so it accepts the whole family of material
    // extensions.
    return name == "KHR_mesh_quantization" || name == "EXT_meshopt_compression" ||
           name == "KHR_draco_mesh_compression" || name == "KHR_texture_transform" || name == "MSFT_lod" ||
           name.compare(0, 14, "KHR_materials_") == 0;
}

// Only extensionsRequired counts; an unknown extension that is merely listed as used does not stop
// the load.
void RefuseUnknownRequired(const GltfDocument& doc) {
    const JsonValue& required = doc.json["extensionsRequired"];
    for (size_t k = 0; k < required.Size(); ++k)
        if (!Honoured(required[k].string))
            GltfError(doc, "requires the glTF extension '" + required[k].string + "', which brevane cannot read");
}

// Replaces every view compressed with EXT_meshopt_compression by a plain
// view of its decoded bytes, held in a buffer of its own.
void DecodeCompressedViews(GltfDocument& doc) {
    // Tested first because operator[] on the member map would add an empty bufferViews entry to
    // the document.
    if (!doc.json.Has("bufferViews")) return;
    std::vector<JsonValue>& views = doc.json.object["bufferViews"].array;
    for (size_t v = 0; v < views.size(); ++v) {
        const JsonValue& ext = views[v]["extensions"]["EXT_meshopt_compression"];
        if (!ext.Is(JsonValue::Type::Object)) continue;
        const std::string where = "buffer view " + std::to_string(v) + ": ";
        const size_t buffer = GltfCount(ext["buffer"]), offset = GltfCount(ext["byteOffset"]), length = GltfCount(ext["byteLength"]);
        // The offset is compared before it is subtracted, so the unsigned difference cannot wrap.
        if (buffer >= doc.buffers.size() || offset > doc.buffers[buffer].size() ||
            length > doc.buffers[buffer].size() - offset)
            GltfError(doc, where + "compressed data outside its buffer");
        std::string why;
        std::string plain = DecodeMeshoptView(doc.buffers[buffer].substr(offset, length), GltfCount(ext["count"]),
                                              GltfCount(ext["byteStride"]), ext["mode"].string,
                                              ext["filter"].string, why);
        // The message, not the returned bytes, tells success from failure: a view with count 0
        // decodes to an empty string.
        if (!why.empty()) GltfError(doc, where + why);
        JsonValue& view = views[v];
        // `ext` refers into this member, so everything needed from it must have been read by now.
        view.object.erase("extensions");
        view.object["buffer"].type = JsonValue::Type::Number;
        // The size before the push_back below is the index the new buffer will get. With two
        // buffers loaded, the first decoded view points at buffer 2.
        view.object["buffer"].number = double(doc.buffers.size());
        view.object["byteOffset"].type = JsonValue::Type::Number;
        view.object["byteOffset"].number = 0;
        view.object["byteLength"].type = JsonValue::Type::Number;
        view.object["byteLength"].number = double(plain.size());
        doc.buffers.push_back(std::move(plain));
    }
}

} // namespace

void GltfError(const GltfDocument& doc, const std::string& why) { throw ToolError("'" + doc.path + "': " + why); }

// Reading an absent member as 0 gives optional ones such as byteOffset and scene their glTF
// default. A fraction is truncated, and the upper limit keeps the result within 32 bits.
size_t GltfCount(const JsonValue& v) {
    return v.Is(JsonValue::Type::Number) && v.number >= 0 && v.number < 4294967296.0 ? size_t(v.number) : 0;
}

// The JSON is padded with spaces, which a parser ignores, to keep the next chunk aligned to 4
// bytes. This has to happen before the lengths are written: 10 bytes of JSON become 12, and with 8
// binary bytes the total is 12 + 8 + 12 + 8 + 8 = 48.
std::string GlbContainer(std::string json, const std::string& bin) {
    while (json.size() % 4) json.push_back(' ');
    std::string out;
    auto word = [&](uint32_t x) { out.append(reinterpret_cast<const char*>(&x), 4); }; // glb is little-endian, as is x86
    word(0x46546C67);                                                                   // "glTF"
    word(2);
    word(uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    word(uint32_t(json.size()));
    word(0x4E4F534A); // "JSON"
    out += json;
    word(uint32_t(bin.size()));
    word(0x004E4942); // "BIN\0"
    return out + bin;
}

// Three bytes become four digits, and a short last group is filled up with '='. The bytes "Ma"
// give "TWE=", and a single byte gives two digits and "==".
std::string Base64(const std::string& data) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        // Through uint8_t first, since a negative char would otherwise spread its sign bits over
        // the whole chunk.
        uint32_t chunk = uint32_t(uint8_t(data[i])) << 16;
        if (i + 1 < data.size()) chunk |= uint32_t(uint8_t(data[i + 1])) << 8;
        if (i + 2 < data.size()) chunk |= uint32_t(uint8_t(data[i + 2]));
        out.push_back(digits[(chunk >> 18) & 63]);
        out.push_back(digits[(chunk >> 12) & 63]);
        out.push_back(i + 1 < data.size() ? digits[(chunk >> 6) & 63] : '=');
        out.push_back(i + 2 < data.size() ? digits[chunk & 63] : '=');
    }
    return out;
}

bool IsGltf2(const GltfDocument& doc) { return doc.json["asset"]["version"].string.compare(0, 2, "2.") == 0; }

GltfDocument LoadGltfDocument(const std::string& path) {
    GltfDocument doc;
    doc.path = path;
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) GltfError(doc, "cannot be read");
    std::string jsonText, bin;
    // The leading bytes decide the format, whatever the file is called.
    bool glb = bytes.size() >= 4 && bytes.compare(0, 4, "glTF") == 0;
    if (glb) {
        // 20 bytes are the 12-byte file header plus the length and type of the first chunk.
        if (bytes.size() < 20) GltfError(doc, "truncated glb header");
        size_t jsonLength = Word(bytes, 12);
        if (Word(bytes, 16) != 0x4E4F534A || 20 + jsonLength > bytes.size()) GltfError(doc, "bad glb JSON chunk");
        jsonText = bytes.substr(20, jsonLength);
        size_t at = 20 + jsonLength;
        // The BIN chunk is optional; without one `bin` stays empty.
        if (at + 8 <= bytes.size() && Word(bytes, at + 4) == 0x004E4942) {
            size_t binLength = Word(bytes, at);
            if (at + 8 + binLength > bytes.size()) GltfError(doc, "bad glb BIN chunk");
            bin = bytes.substr(at + 8, binLength);
        }
    } else {
        jsonText.swap(bytes);
    }
    doc.json = ParseJson(jsonText, "'" + path + "'");
    // glTF 1.0 (dictionaries rather than arrays) is left to assimp alone.
    if (!IsGltf2(doc)) return doc;
    // Reached by glTF 2 only; an older document has been returned with its JSON but no buffers.
    // The refusal comes before any buffer file is opened.
    RefuseUnknownRequired(doc);
    const JsonValue& buffers = doc.json["buffers"];
    for (size_t b = 0; b < buffers.Size(); ++b) {
        const JsonValue& uri = buffers[b]["uri"];
        std::string data;
        if (buffers[b]["extensions"]["EXT_meshopt_compression"]["fallback"].boolean) {
            // Stands in for the decoded views; holds no data of its own.
        } else if (!uri.Is(JsonValue::Type::String)) {
            // Only the first buffer of a .glb may lack a uri; it then takes the BIN chunk.
            if (!glb || b != 0) GltfError(doc, "buffer " + std::to_string(b) + " has no data");
            data = bin;
        } else if (uri.string.compare(0, 5, "data:") == 0) {
            size_t comma = uri.string.find(',');
            // The search runs backwards from the comma, so ";base64" counts only in the uri's
            // header and not in its data.
            if (comma == std::string::npos || uri.string.rfind(";base64", comma) == std::string::npos ||
                !DecodeBase64(uri.string.substr(comma + 1), data))
                GltfError(doc, "buffer " + std::to_string(b) + ": bad data uri");
        } else {
            // A relative uri is resolved against the folder of the glTF file, after its escapes
            // are decoded.
            std::string file = FolderOf(path) + "/" + DecodeUri(uri.string);
            if (!ReadWholeFile(file, data)) GltfError(doc, "buffer '" + uri.string + "' cannot be read");
        }
        // Pushed for every buffer, even an empty fallback, so positions here match the indices in
        // the JSON.
        doc.buffers.push_back(std::move(data));
    }
    // Has to wait for all the buffers: a compressed view may name any of them, and decoded ones
    // are appended behind.
    DecodeCompressedViews(doc);
    return doc;
}

std::vector<uint32_t> ReadIndexAccessor(const GltfDocument& doc, const JsonValue& accessor) {
    const size_t count = GltfCount(accessor["count"]);
    const unsigned type = unsigned(GltfCount(accessor["componentType"]));
    const size_t size = type == 5121 ? 1 : type == 5123 ? 2 : type == 5125 ? 4 : 0;
    if (size == 0) GltfError(doc, "an index accessor has component type " + std::to_string(type));
    std::vector<uint32_t> values(count, 0);
    // Without a buffer view the values are all zero, as glTF defines it.
    if (!accessor.Has("bufferView")) return values;
    const JsonValue& view = doc.json["bufferViews"][GltfCount(accessor["bufferView"])];
    const size_t buffer = GltfCount(view["buffer"]);
    if (!view.Is(JsonValue::Type::Object) || buffer >= doc.buffers.size()) GltfError(doc, "an index accessor has no buffer");
    const std::string& data = doc.buffers[buffer];
    // Without a byteStride the values are tightly packed.
    const size_t stride = view.Has("byteStride") ? GltfCount(view["byteStride"]) : size;
    const size_t start = GltfCount(view["byteOffset"]) + GltfCount(accessor["byteOffset"]);
    const size_t viewEnd = GltfCount(view["byteOffset"]) + GltfCount(view["byteLength"]);
    // The last value needs only its own size, not a full stride: three shorts at stride 2 from
    // offset 0 end at 0 + 2 * 2 + 2 = 6. A count of 0 is excluded because count - 1 would wrap.
    if (stride < size || viewEnd > data.size() || (count > 0 && start + (count - 1) * stride + size > viewEnd))
        GltfError(doc, "an index accessor reaches past its buffer view");
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data() + start + i * stride);
        // Assembled byte by byte, low byte first, so alignment does not matter. The top byte is
        // made unsigned before its shift, as 255 << 24 does not fit an int.
        values[i] = size == 1 ? p[0] : size == 2 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24;
    }
    return values;
}

// Throws at the first index that is not below the vertex count of its primitive's POSITION
// accessor. Primitives without indices have nothing to check, and glTF 1 files pass unexamined.
void CheckGltfIndices(const std::string& path) {
    GltfDocument doc = LoadGltfDocument(path);
    if (!IsGltf2(doc)) return;
    const JsonValue& meshes = doc.json["meshes"];
    for (size_t m = 0; m < meshes.Size(); ++m) {
        const JsonValue& primitives = meshes[m]["primitives"];
        for (size_t p = 0; p < primitives.Size(); ++p) {
            const JsonValue& primitive = primitives[p];
            if (!primitive.Has("indices")) continue;
            const size_t vertices = GltfCount(doc.json["accessors"][GltfCount(primitive["attributes"]["POSITION"])]["count"]);
            for (uint32_t i : ReadIndexAccessor(doc, doc.json["accessors"][GltfCount(primitive["indices"])]))
                if (i >= vertices)
                    GltfError(doc, "mesh " + std::to_string(m) + " primitive " + std::to_string(p) + ": vertex index " +
                                 std::to_string(i) + " out of range (" + std::to_string(vertices) + " vertices)");
        }
    }
}

std::vector<GltfLevel> ReadGltfLevels(const std::string& path) {
    GltfDocument doc = LoadGltfDocument(path);
    if (!IsGltf2(doc)) return {};
    const JsonValue& json = doc.json;
    const JsonValue& first = json["nodes"][GltfCount(json["scenes"][GltfCount(json["scene"])]["nodes"][0])];
    const JsonValue& ids = first["extensions"]["MSFT_lod"]["ids"];
    std::vector<GltfLevel> levels;
    if (ids.Size() == 0) return levels;
    // The first node is the most detailed level and is not in its own id list, so two ids give
    // three levels.
    std::vector<const JsonValue*> nodes{&first};
    for (size_t k = 0; k < ids.Size(); ++k) nodes.push_back(&json["nodes"][GltfCount(ids[k])]);
    for (const JsonValue* node : nodes) {
        GltfLevel level;
        std::set<uint32_t> used;
        // A node without a mesh still yields a level, with zero counts, so positions in the result
        // match the node list.
        const JsonValue& primitives = node->Has("mesh") ? json["meshes"][GltfCount((*node)["mesh"])]["primitives"] : JsonValue();
        for (size_t p = 0; p < primitives.Size(); ++p) {
            const JsonValue& primitive = primitives[p];
            // Mode 4 is a triangle list and also the default when the member is absent; points,
            // lines, strips and fans are not counted.
            if (primitive.Has("mode") && GltfCount(primitive["mode"]) != 4) continue;
            std::vector<uint32_t> indices;
            if (primitive.Has("indices")) {
                indices = ReadIndexAccessor(doc, json["accessors"][GltfCount(primitive["indices"])]);
            } else {
                size_t vertices = GltfCount(json["accessors"][GltfCount(primitive["attributes"]["POSITION"])]["count"]);
                // An unindexed primitive uses its vertices in order, so 6 vertices count as 2
                // triangles.
                for (size_t i = 0; i < vertices; ++i) indices.push_back(uint32_t(i));
            }
            level.triangles += uint32_t(indices.size() / 3);
            // The set spans all primitives of the node, so an index value counts once however
            // often it recurs.
            used.insert(indices.begin(), indices.end());
        }
        level.verticesReferenced = uint32_t(used.size());
        levels.push_back(level);
    }
    return levels;
}

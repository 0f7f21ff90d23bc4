// A look at a glTF file's structure before it is handed to assimp, which
// overflows its stack on deeply nested JSON, leaks on a malformed data uri
// and would read any file a uri names (a device that never ends included).
// First a flat scan: the glb container, strings that end, brackets that
// balance, and no deeper nesting than the tool's own JSON reader accepts
// (json.cpp). Then, on the parsed document: every buffer and image uri is
// well-formed base64 data or a regular file beside the glTF, and buffers,
// buffer views and accessors lie within the bytes they refer to.
#include <sys/stat.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "json.h"
#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"

namespace {

constexpr int kMostDepth = 256; // as in json.cpp

uint32_t Word(const std::string& bytes, size_t at) {
    uint32_t x;
    std::memcpy(&x, bytes.data() + at, 4);
    return x;
}

// Why the JSON text's structure is refused, or an empty string.
std::string StructureFault(const char* at, const char* end) {
    char open[kMostDepth + 1];
    int depth = 0;
    for (; at < end; ++at) {
        const char c = *at;
        if (c == '"') {
            for (++at; at < end && *at != '"'; ++at)
                if (*at == '\\') ++at;
            if (at >= end) return "a string does not end";
        } else if (c == '{' || c == '[') {
            if (depth == kMostDepth) return "JSON nested deeper than " + std::to_string(kMostDepth) + " levels";
            open[depth++] = c;
        } else if (c == '}' || c == ']') {
            if (depth == 0 || open[depth - 1] != (c == '}' ? '{' : '[')) return "unbalanced JSON brackets";
            --depth;
        }
    }
    return depth == 0 ? "" : "the JSON ends inside an object or array";
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why);
double WholeNumber(const JsonValue& v);

// Nodes must form trees: every child index names a node, no node has two
// parents, and no node is its own ancestor (which would recurse forever).
void CheckNodeTree(const std::string& path, const JsonValue& nodes) {
    std::vector<int> parent(nodes.Size(), -1);
    for (size_t n = 0; n < nodes.Size(); ++n) {
        const JsonValue& children = nodes[n]["children"];
        for (size_t c = 0; c < children.Size(); ++c) {
            const double child = WholeNumber(children[c]);
            if (child < 0 || child >= double(nodes.Size()) || parent[size_t(child)] >= 0 || size_t(child) == n)
                Refuse(path, "node " + std::to_string(n) + ": its children do not form a tree");
            parent[size_t(child)] = int(n);
        }
    }
    // With one parent each, a cycle is a walk up that comes back to a node
    // of the same walk; walks stop at nodes an earlier walk went through.
    std::vector<size_t> walk(parent.size(), 0); // 1 + the walk that reached a node
    for (size_t n = 0; n < parent.size(); ++n) {
        for (int at = int(n); at >= 0 && walk[size_t(at)] == 0; at = parent[size_t(at)]) {
            walk[size_t(at)] = n + 1;
            const int up = parent[size_t(at)];
            if (up >= 0 && walk[size_t(up)] == n + 1) Refuse(path, "node " + std::to_string(n) + " is its own ancestor");
        }
    }
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
    throw ToolError("cannot read '" + path + "' as glTF: " + why);
}

// A whole number from 0 to 2^53, or -1 when the value is none.
double WholeNumber(const JsonValue& v) {
    if (!v.Is(JsonValue::Type::Number) || v.number < 0 || v.number > 9007199254740992.0 || v.number != double(uint64_t(v.number)))
        return -1;
    return v.number;
}

// The byte count of a base64 text, or -1 when it is not strict base64
// (the alphabet, a length that is a multiple of 4, padding only at the end).
double Base64Bytes(const std::string& text, size_t from) {
    const size_t n = text.size() - from;
    size_t padding = 0;
    while (padding < n && padding < 3 && text[text.size() - 1 - padding] == '=') ++padding;
    if (n % 4 != 0 || padding > 2) return -1;
    for (size_t i = from; i < text.size() - padding; ++i) {
        const char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return -1;
    }
    return double(n / 4 * 3 - padding);
}

// The bytes a uri holds: a base64 data uri's length, a file's size; refused
// when neither (a malformed data uri, a missing file, a device or folder).
double UriBytes(const std::string& path, const std::string& uri, const std::string& what) {
    if (uri.compare(0, 5, "data:") == 0) {
        // "data:<type>;base64," with a media type glTF uses: assimp's uri
        // parser mishandles others.
        const size_t comma = uri.find(',');
        const bool base64 = comma != std::string::npos && comma >= 12 && uri.compare(comma - 7, 7, ";base64") == 0;
        bool plain = false;
        for (const char* type : {"application/octet-stream", "application/gltf-buffer", "image/png", "image/jpeg",
                                 "image/webp", "image/ktx2"})
            plain |= base64 && uri.compare(5, comma - 12, type) == 0 && std::strlen(type) == comma - 12;
        if (!plain) Refuse(path, what + ": a data uri that is not base64 of a glTF media type");
        const double bytes = Base64Bytes(uri, comma + 1);
        if (bytes < 0) Refuse(path, what + ": malformed base64 data");
        return bytes;
    }
    const std::string file = FolderOf(path) + "/" + DecodeUri(uri);
    struct stat info;
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        Refuse(path, what + ": '" + uri + "' is not a readable file");
    return double(info.st_size);
}

const std::string kAccessorTypes[] = {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4"};
const int kAccessorWidths[] = {1, 2, 3, 4, 4, 9, 16};

// Bytes per component of an accessor's componentType, 0 when unknown.
int ComponentBytes(double type) {
    if (type == 5120 || type == 5121) return 1;
    if (type == 5122 || type == 5123) return 2;
    if (type == 5125 || type == 5126) return 4;
    return 0;
}

void CheckDocument(const std::string& path, const JsonValue& doc, bool glb, double binBytes) {
    if (!doc.Is(JsonValue::Type::Object)) Refuse(path, "the document is not a JSON object");
    const std::string& version = doc["asset"]["version"].string;
    if (version == "1.0" || version == "1.0.0" || version == "1.0.1") {
        // glTF 1.0 keeps objects where 2.0 has arrays; only its uris are checked.
        for (const char* kind : {"buffers", "images", "shaders"})
            for (const auto& [name, entry] : doc[kind].object)
                if (entry["uri"].Is(JsonValue::Type::String)) UriBytes(path, entry["uri"].string, std::string(kind) + " '" + name + "'");
        return;
    }
    if (version.compare(0, 2, "2.") != 0) Refuse(path, "unknown glTF version '" + version.substr(0, 20) + "'");
    std::vector<double> bufferBytes, viewBytes;
    const JsonValue& buffers = doc["buffers"];
    for (size_t b = 0; b < buffers.Size(); ++b) {
        const std::string what = "buffer " + std::to_string(b);
        const JsonValue& buffer = buffers[b];
        const double length = WholeNumber(buffer["byteLength"]);
        if (length < 0) Refuse(path, what + " has no valid byteLength");
        // Without a uri: the glb's BIN chunk, or the placeholder that
        // EXT_meshopt_compression decodes its views into.
        double held = binBytes;
        if (buffer["uri"].Is(JsonValue::Type::String)) held = UriBytes(path, buffer["uri"].string, what);
        else if (buffer["extensions"]["EXT_meshopt_compression"]["fallback"].Is(JsonValue::Type::Bool)) held = length;
        else if (!glb || b != 0 || buffer.Has("uri")) Refuse(path, what + " has no data");
        if (held < length) Refuse(path, what + " holds fewer bytes than its byteLength");
        bufferBytes.push_back(length);
    }
    const JsonValue& views = doc["bufferViews"];
    for (size_t v = 0; v < views.Size(); ++v) {
        const JsonValue& view = views[v];
        const double buffer = WholeNumber(view["buffer"]), length = WholeNumber(view["byteLength"]);
        const double offset = view.Has("byteOffset") ? WholeNumber(view["byteOffset"]) : 0;
        if (buffer < 0 || buffer >= double(bufferBytes.size()) || length < 0 || offset < 0 ||
            offset + length > bufferBytes[size_t(buffer)])
            Refuse(path, "buffer view " + std::to_string(v) + " lies outside its buffer");
        if (view.Has("byteStride")) {
            const double stride = WholeNumber(view["byteStride"]);
            if (stride < 4 || stride > 252) Refuse(path, "buffer view " + std::to_string(v) + ": byteStride out of range");
        }
        viewBytes.push_back(length);
    }
    const JsonValue& accessors = doc["accessors"];
    for (size_t a = 0; a < accessors.Size(); ++a) {
        const std::string what = "accessor " + std::to_string(a);
        const JsonValue& accessor = accessors[a];
        const int component = ComponentBytes(WholeNumber(accessor["componentType"]));
        int width = 0;
        for (size_t t = 0; t < 7; ++t)
            if (accessor["type"].string == kAccessorTypes[t]) width = kAccessorWidths[t];
        const double count = WholeNumber(accessor["count"]);
        if (component == 0 || width == 0 || count < 1) Refuse(path, what + " has no valid componentType, type or count");
        if (accessor.Has("sparse")) {
            const JsonValue& sparse = accessor["sparse"];
            const double changed = WholeNumber(sparse["count"]);
            const double indices = WholeNumber(sparse["indices"]["bufferView"]);
            const double values = WholeNumber(sparse["values"]["bufferView"]);
            if (changed < 1 || changed > count || indices < 0 || indices >= double(views.Size()) || values < 0 ||
                values >= double(views.Size()))
                Refuse(path, what + " has a malformed sparse part");
        }
        if (!accessor.Has("bufferView")) continue;
        const double view = WholeNumber(accessor["bufferView"]);
        if (view < 0 || view >= double(viewBytes.size())) Refuse(path, what + " names no buffer view");
        const double offset = accessor.Has("byteOffset") ? WholeNumber(accessor["byteOffset"]) : 0;
        const double element = double(component) * width;
        const JsonValue& stride = views[size_t(view)]["byteStride"];
        const double step = stride.Is(JsonValue::Type::Number) ? WholeNumber(stride) : element;
        if (offset < 0 || offset + (count - 1) * step + element > viewBytes[size_t(view)])
            Refuse(path, what + " reaches past its buffer view");
    }
    const JsonValue& images = doc["images"];
    for (size_t i = 0; i < images.Size(); ++i)
        if (images[i]["uri"].Is(JsonValue::Type::String))
            UriBytes(path, images[i]["uri"].string, "image " + std::to_string(i));
    CheckNodeTree(path, doc["nodes"]);
}

} // namespace

void CheckGltfStructure(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    size_t begin = 0, end = bytes.size();
    if (bytes.compare(0, 4, "glTF") == 0) {
        // Header: magic, version, length; then the JSON chunk: length, type.
        if (bytes.size() < 20) throw ToolError("cannot read '" + path + "': truncated glb header");
        const uint64_t length = Word(bytes, 12);
        if (Word(bytes, 16) != 0x4E4F534A || 20 + length > bytes.size())
            throw ToolError("cannot read '" + path + "': bad glb JSON chunk");
        begin = 20;
        end = 20 + size_t(length);
    }
    const std::string fault = StructureFault(bytes.data() + begin, bytes.data() + end);
    if (!fault.empty()) Refuse(path, fault);
    double binBytes = 0;
    if (begin == 20 && end + 8 <= bytes.size() && Word(bytes, end + 4) == 0x004E4942)
        binBytes = std::min<double>(Word(bytes, end), double(bytes.size() - end - 8));
    CheckDocument(path, ParseJson(bytes.substr(begin, end - begin), "cannot read '" + path + "' as glTF"),
                  begin == 20, binBytes);
}

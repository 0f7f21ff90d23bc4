// A look at a glTF file's structure before it is handed to assimp, whose
// JSON reader recurses once per nesting level and so overflows the stack on
// a deeply nested document. The scan here is flat: it checks the glb
// container, that strings end and brackets balance, and that nothing nests
// deeper than the tool's own JSON reader accepts (json.cpp).
#include <cerrno>
#include <cstdint>
#include <cstring>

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

} // namespace

void CheckGltfStructure(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) throw ToolError("cannot read '" + path + "': " + std::strerror(errno));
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
    if (!fault.empty()) throw ToolError("cannot read '" + path + "' as glTF: " + fault);
}

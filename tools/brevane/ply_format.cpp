// PLY is read here rather than through assimp, whose reader hangs on a
// header without "end_header", allocates whatever a header's counts ask for,
// and crashes on some binary bodies. Every count is checked against the bytes
// the file has left before anything is allocated for it.
//
// Read: ASCII and binary (little- and big-endian) bodies with every PLY
// scalar type; from the "vertex" element x y z, nx ny nz, one uv set (s t,
// u v, texture_u texture_v or texture_s texture_t) and red green blue [alpha]
// (integers scaled by their type's largest value, floats as they are); from
// the "face" element the list vertex_indices (or vertex_index), polygons
// fanned from their first corner. Other elements and properties are skipped.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mesh_io.h"
#include "output_file.h"
#include "text_scan.h"
#include "tool_error.h"

namespace {

enum class Encoding { Ascii, Little, Big };

enum class Scalar { Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64 };

struct ScalarName {
    const char* name;
    Scalar type;
};

const ScalarName kScalars[] = {
    {"char", Scalar::Int8},     {"int8", Scalar::Int8},       {"uchar", Scalar::Uint8},   {"uint8", Scalar::Uint8},
    {"short", Scalar::Int16},   {"int16", Scalar::Int16},     {"ushort", Scalar::Uint16}, {"uint16", Scalar::Uint16},
    {"int", Scalar::Int32},     {"int32", Scalar::Int32},     {"uint", Scalar::Uint32},   {"uint32", Scalar::Uint32},
    {"float", Scalar::Float32}, {"float32", Scalar::Float32}, {"double", Scalar::Float64}, {"float64", Scalar::Float64},
};

size_t SizeOf(Scalar t) {
    switch (t) {
    case Scalar::Int8: case Scalar::Uint8: return 1;
    case Scalar::Int16: case Scalar::Uint16: return 2;
    case Scalar::Int32: case Scalar::Uint32: case Scalar::Float32: return 4;
    case Scalar::Float64: return 8;
    }
    return 1;
}

bool IsInteger(Scalar t) { return t != Scalar::Float32 && t != Scalar::Float64; }

// The largest value of an integer type, which a colour channel is scaled by.
double ColorScale(Scalar t) {
    switch (t) {
    case Scalar::Int8: return 127;
    case Scalar::Uint8: return 255;
    case Scalar::Int16: return 32767;
    case Scalar::Uint16: return 65535;
    case Scalar::Int32: return 2147483647.0;
    case Scalar::Uint32: return 4294967295.0;
    default: return 1;
    }
}

struct Property {
    std::string name;
    Scalar type = Scalar::Float32; // of the value, or of a list's items
    bool list = false;
    Scalar countType = Scalar::Uint8;
};

struct Element {
    std::string name;
    uint64_t count = 0;
    std::vector<Property> properties;
};

struct PlyHeader {
    Encoding encoding = Encoding::Ascii;
    std::vector<Element> elements;
};

// Reads values of the body one at a time, in either encoding; every read is
// bounded by the end of the file.
struct BodyReader {
    const std::string& path;
    Encoding encoding;
    const char* at;
    const char* end;
    const Element* element = nullptr; // where the reading is, for messages
    uint64_t item = 0;

    [[noreturn]] void Fail(const std::string& what) const {
        const std::string where = element ? element->name + " " + std::to_string(item) + ": " : "";
        throw ToolError("'" + path + "': " + where + what);
    }

    std::string_view AsciiToken() {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
        const char* start = at;
        while (at < end && !(*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
        if (at == start) Fail("file ends inside its data");
        return std::string_view(start, size_t(at - start));
    }

    double Value(Scalar t) {
        if (encoding == Encoding::Ascii) {
            std::string_view token = AsciiToken();
            if (t == Scalar::Float32) {
                float f = 0;
                if (ParseFloat(token, f)) return f;
            } else if (IsInteger(t)) {
                int64_t i = 0;
                if (ParseSigned(token, i)) return double(i);
                double d = 0; // some writers put decimals in integer properties
                if (ParseDouble(token, d)) return d;
            } else {
                double d = 0;
                if (ParseDouble(token, d)) return d;
            }
            Fail("'" + Shown(token) + "' is not a number");
        }
        const size_t size = SizeOf(t);
        if (size_t(end - at) < size) Fail("file ends inside its data");
        unsigned char b[8];
        std::memcpy(b, at, size);
        at += size;
        if (encoding == Encoding::Big)
            for (size_t i = 0; i < size / 2; ++i) std::swap(b[i], b[size - 1 - i]);
        auto load = [&b](auto value) {
            std::memcpy(&value, b, sizeof value);
            return double(value);
        };
        switch (t) {
        case Scalar::Int8: return load(int8_t());
        case Scalar::Uint8: return load(uint8_t());
        case Scalar::Int16: return load(int16_t());
        case Scalar::Uint16: return load(uint16_t());
        case Scalar::Int32: return load(int32_t());
        case Scalar::Uint32: return load(uint32_t());
        case Scalar::Float32: return load(float());
        case Scalar::Float64: return load(double());
        }
        return 0;
    }

    // A list's length or an index: a whole number from 0 to 2^32 - 1.
    uint64_t Count(Scalar t, const char* what) {
        double v = Value(t);
        if (!(v >= 0 && v <= 4294967295.0) || v != std::floor(v)) {
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", v);
            Fail(std::string(what) + " " + text + " is not valid");
        }
        return uint64_t(v);
    }
};

PlyHeader ParseHeader(const std::string& path, TextCursor& cursor) {
    auto fail = [&](const std::string& what) -> void {
        throw ToolError("'" + path + "': line " + std::to_string(cursor.line) + ": " + what);
    };
    std::string_view line, token;
    if (!NextLine(cursor, line) || line != "ply") throw ToolError("cannot read '" + path + "' as PLY: no 'ply' line");
    PlyHeader header;
    bool format = false;
    while (true) {
        if (!NextLine(cursor, line)) throw ToolError("'" + path + "': the header has no 'end_header' line");
        std::string_view rest = line;
        if (!NextToken(rest, token)) continue;
        if (token == "end_header") break;
        if (token == "comment" || token == "obj_info") continue;
        const std::string_view keyword = token;
        std::vector<std::string_view> words;
        while (NextToken(rest, token)) words.push_back(token);
        auto scalar = [&](std::string_view name) {
            for (const ScalarName& s : kScalars)
                if (name == s.name) return s.type;
            fail("unknown property type '" + Shown(name) + "'");
            return Scalar::Uint8;
        };
        if (keyword == "format") {
            if (words.size() != 2 || words[1] != "1.0") fail("unsupported format line");
            if (words[0] == "ascii") header.encoding = Encoding::Ascii;
            else if (words[0] == "binary_little_endian") header.encoding = Encoding::Little;
            else if (words[0] == "binary_big_endian") header.encoding = Encoding::Big;
            else fail("unknown format '" + Shown(words[0]) + "'");
            format = true;
        } else if (keyword == "element") {
            uint64_t count = 0;
            if (words.size() != 2 || !ParseUnsigned(words[1], count) || count > UINT32_MAX)
                fail("an element needs a name and a count below 2^32");
            header.elements.push_back({std::string(words[0]), count, {}});
        } else if (keyword == "property") {
            if (header.elements.empty()) fail("a property before any element");
            Property p;
            if (words.size() == 4 && words[0] == "list") {
                p.list = true;
                p.countType = scalar(words[1]);
                p.type = scalar(words[2]);
                p.name = std::string(words[3]);
                if (!IsInteger(p.countType)) fail("a list's count type must be an integer type");
            } else if (words.size() == 2) {
                p.type = scalar(words[0]);
                p.name = std::string(words[1]);
            } else {
                fail("malformed property line");
            }
            header.elements.back().properties.push_back(p);
        }
        // Other lines (some writers leave free text in the header) are
        // skipped, as other readers do.
    }
    if (!format) throw ToolError("'" + path + "': the header has no 'format' line");
    return header;
}

// The smallest number of bytes one item of `e` takes: its scalars and list
// counts in binary, a digit and a separator per property in ASCII.
uint64_t LeastBytes(const Element& e, Encoding encoding) {
    uint64_t bytes = 0;
    for (const Property& p : e.properties) bytes += encoding == Encoding::Ascii ? 2 : SizeOf(p.list ? p.countType : p.type);
    return bytes;
}

// Where each vertex attribute comes from: a property index per channel, -1
// for none.
struct VertexLayout {
    int position[3] = {-1, -1, -1}, normal[3] = {-1, -1, -1}, uv[2] = {-1, -1}, color[4] = {-1, -1, -1, -1};
};

int Find(const Element& e, std::initializer_list<const char*> names) {
    for (const char* name : names)
        for (size_t i = 0; i < e.properties.size(); ++i)
            if (!e.properties[i].list && e.properties[i].name == name) return int(i);
    return -1;
}

VertexLayout LayoutOf(const Element& e) {
    VertexLayout l;
    const char* axes[3][2] = {{"x", "nx"}, {"y", "ny"}, {"z", "nz"}};
    for (int k = 0; k < 3; ++k) {
        l.position[k] = Find(e, {axes[k][0]});
        l.normal[k] = Find(e, {axes[k][1]});
    }
    const char* uvPairs[4][2] = {{"s", "t"}, {"u", "v"}, {"texture_u", "texture_v"}, {"texture_s", "texture_t"}};
    for (const auto& pair : uvPairs) {
        if (l.uv[0] >= 0) break;
        if (Find(e, {pair[0]}) >= 0 && Find(e, {pair[1]}) >= 0) {
            l.uv[0] = Find(e, {pair[0]});
            l.uv[1] = Find(e, {pair[1]});
        }
    }
    l.color[0] = Find(e, {"red", "diffuse_red", "r"});
    l.color[1] = Find(e, {"green", "diffuse_green", "g"});
    l.color[2] = Find(e, {"blue", "diffuse_blue", "b"});
    l.color[3] = Find(e, {"alpha", "diffuse_alpha", "a"});
    return l;
}

// A value as a float; beyond the float range it becomes an infinity (which
// the caller refuses) rather than an undefined conversion.
float ToFloat(double v) {
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return float(v);
}

bool All(const int* channels, int n) {
    for (int i = 0; i < n; ++i)
        if (channels[i] < 0) return false;
    return true;
}

} // namespace

Mesh ReadPly(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    TextCursor cursor(bytes);
    const PlyHeader header = ParseHeader(path, cursor);
    BodyReader body{path, header.encoding, cursor.at, cursor.end};

    // Counts the file cannot hold are refused before anything is allocated.
    uint64_t left = uint64_t(body.end - body.at) + 1;
    for (const Element& e : header.elements) {
        const uint64_t each = LeastBytes(e, header.encoding);
        if (each > 0 && e.count > left / each)
            body.Fail("the header's element counts need more data than the file holds");
        left -= e.count * each;
    }

    Mesh mesh;
    uint64_t vertexCount = 0;
    bool haveVertices = false;
    std::vector<double> values;
    std::vector<uint32_t> corners;
    for (const Element& e : header.elements) {
        const bool isVertex = e.name == "vertex" && !haveVertices;
        const bool isFace = e.name == "face";
        VertexLayout layout;
        int faceList = -1;
        if (isVertex) {
            layout = LayoutOf(e);
            if (!All(layout.position, 3)) body.Fail("the vertex element has no x, y and z");
            haveVertices = true;
            vertexCount = e.count;
            mesh.positions.reserve(3 * e.count);
            if (All(layout.normal, 3)) mesh.normals.reserve(3 * e.count);
            if (All(layout.uv, 2)) mesh.uv.reserve(2 * e.count);
            if (All(layout.color, 3)) mesh.colors.reserve(4 * e.count);
        }
        if (isFace) mesh.indices.reserve(mesh.indices.size() + 3 * e.count); // triangles, most often
        if (isFace)
            for (size_t i = 0; i < e.properties.size() && faceList < 0; ++i)
                if (e.properties[i].list && (e.properties[i].name == "vertex_indices" || e.properties[i].name == "vertex_index"))
                    faceList = int(i);
        if (e.properties.empty()) continue;
        values.resize(e.properties.size());
        body.element = &e;
        for (uint64_t item = 0; item < e.count; ++item) {
            body.item = item;
            for (size_t i = 0; i < e.properties.size(); ++i) {
                const Property& p = e.properties[i];
                if (!p.list) {
                    values[i] = body.Value(p.type);
                    continue;
                }
                const uint64_t n = body.Count(p.countType, "a list length");
                if (int(i) != faceList) {
                    for (uint64_t k = 0; k < n; ++k) body.Value(p.type);
                    continue;
                }
                corners.clear();
                for (uint64_t k = 0; k < n; ++k) {
                    const uint64_t index = body.Count(p.type, "vertex index");
                    if (index >= vertexCount) body.Fail("vertex index " + std::to_string(index) + " out of range");
                    corners.push_back(uint32_t(index));
                }
                for (size_t k = 1; k + 1 < corners.size(); ++k)
                    mesh.indices.insert(mesh.indices.end(), {corners[0], corners[k], corners[k + 1]});
            }
            if (!isVertex) continue;
            for (int k = 0; k < 3; ++k) mesh.positions.push_back(ToFloat(values[layout.position[k]]));
            if (All(layout.normal, 3))
                for (int k = 0; k < 3; ++k) mesh.normals.push_back(ToFloat(values[layout.normal[k]]));
            if (All(layout.uv, 2))
                for (int k = 0; k < 2; ++k) mesh.uv.push_back(ToFloat(values[layout.uv[k]]));
            if (All(layout.color, 3))
                for (int k = 0; k < 4; ++k) {
                    const int from = layout.color[k];
                    mesh.colors.push_back(from < 0 ? 1.0f : ToFloat(values[from] / ColorScale(e.properties[from].type)));
                }
        }
    }
    body.element = nullptr;
    if (!haveVertices) body.Fail("no vertex element");
    mesh.tags.assign(mesh.TriangleCount(), 0);
    return mesh;
}

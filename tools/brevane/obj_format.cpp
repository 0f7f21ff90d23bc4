// OBJ is read here: positions (with optional colours after them), one uv set,
// normals, faces with relative or absolute indices, groups, objects and
// material names. Each corner's (position, uv, normal) triple is one vertex,
// and bit-identical vertices are joined afterwards, which gives the sharing
// the file meant. Polygons are fanned from their first corner.
//
// Tags follow the runs of faces that share a group (or object) name and a
// material name: a "tag_<n>" group or material is tag n, other runs are
// numbered by their distinct (name, material) pairs in order of first use.
// When the file names material libraries that define materials (and no
// tag_<n> names), each triangle's tag is its material's index instead and
// the materials come along (read through assimp: obj_materials.cpp).
#include <cmath>
#include <cstring>
#include <map>

#include "mesh_io.h"
#include "output_file.h"
#include "text_scan.h"
#include "tool_error.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// One face corner as the file gives it, indices from 0 (kNone: absent).
struct Corner {
    uint32_t position, uv, normal;
};

struct ObjData {
    std::vector<float> positions, colors, uv, normals;
    std::vector<Corner> corners;   // 3 per triangle
    std::vector<int32_t> tags;     // 1 per triangle
    std::vector<uint32_t> materialOf; // 1 per triangle: index into `materials`
    std::vector<std::string> materials, libraries; // material names in order of first use; mtllib lines
    bool named = false;
    size_t runs = 0;               // distinct (name, material) pairs
};

struct ObjParser {
    const std::string& path;
    TextCursor cursor;
    ObjData data;
    std::string name, material;
    std::map<std::string, int32_t> ordinals;
    std::map<std::string, uint32_t> materialIndex;
    int32_t tag = 0;
    uint32_t materialNumber = 0;
    bool tagCurrent = false; // whether `tag` is that of the current name and material

    ObjParser(const std::string& file, const std::string& bytes) : path(file), cursor(bytes) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw ToolError("'" + path + "': line " + std::to_string(cursor.line) + ": " + what);
    }

    float Number(std::string_view token) {
        float v = 0;
        if (!ParseFloat(token, v)) Fail("'" + Shown(token) + "' is not a number");
        return v;
    }

    // Up to `most` numbers from the rest of the line, at least `least`.
    size_t Numbers(std::string_view rest, float* out, size_t least, size_t most) {
        std::string_view token;
        size_t n = 0;
        while (n < most && NextToken(rest, token)) out[n++] = Number(token);
        if (n < least) Fail("too few values");
        return n;
    }

    // An index as written (1-based, or negative counting back from the last
    // element so far) made 0-based; range is checked once the file is read.
    uint32_t Index(std::string_view token, size_t count) {
        int64_t i = 0;
        if (!ParseSigned(token, i) || i == 0) Fail("'" + Shown(token) + "' is not a valid index");
        if (i < 0) {
            if (uint64_t(-i) > count) Fail("vertex index " + std::string(token) + " out of range");
            return uint32_t(count - uint64_t(-i));
        }
        if (i > int64_t(UINT32_MAX) - 1) Fail("vertex index " + std::string(token) + " out of range");
        return uint32_t(i - 1);
    }

    Corner ParseCorner(std::string_view token) {
        Corner c{kNone, kNone, kNone};
        size_t slash = token.find('/');
        c.position = Index(token.substr(0, slash), data.positions.size() / 3);
        if (slash == std::string_view::npos) return c;
        std::string_view rest = token.substr(slash + 1);
        size_t second = rest.find('/');
        std::string_view uv = rest.substr(0, second);
        if (!uv.empty()) c.uv = Index(uv, data.uv.size() / 2);
        if (second != std::string_view::npos) c.normal = Index(rest.substr(second + 1), data.normals.size() / 3);
        return c;
    }

    int32_t CurrentTag() {
        if (tagCurrent) return tag;
        tagCurrent = true;
        auto known = materialIndex.emplace(material, uint32_t(data.materials.size()));
        if (known.second) data.materials.push_back(material);
        materialNumber = known.first->second;
        if (ParseTagName(name, tag) || ParseTagName(material, tag)) {
            data.named = true;
        } else {
            tag = ordinals.emplace(name + '\x1f' + material, int32_t(ordinals.size())).first->second;
        }
        return tag;
    }

    void Face(std::string_view rest, std::vector<Corner>& polygon) {
        polygon.clear();
        std::string_view token;
        while (NextToken(rest, token)) polygon.push_back(ParseCorner(token));
        for (size_t k = 1; k + 1 < polygon.size(); ++k) {
            data.corners.insert(data.corners.end(), {polygon[0], polygon[k], polygon[k + 1]});
            data.tags.push_back(CurrentTag());
            data.materialOf.push_back(materialNumber);
        }
    }

    // The rest of a line as one name, surrounding blanks dropped.
    static std::string NameOf(std::string_view rest) {
        size_t first = rest.find_first_not_of(" \t");
        if (first == std::string_view::npos) return "";
        size_t last = rest.find_last_not_of(" \t");
        return std::string(rest.substr(first, last - first + 1));
    }

    // Room for every element the file declares, counted from the line
    // starts in one quick pass, so that the arrays never regrow.
    void Reserve() {
        size_t v = 0, vt = 0, vn = 0, f = 0;
        for (const char* at = cursor.at; at < cursor.end;) {
            while (at < cursor.end && (*at == ' ' || *at == '\t')) ++at;
            if (cursor.end - at > 2) {
                if (at[0] == 'v' && at[1] == ' ') ++v;
                else if (at[0] == 'v' && at[1] == 't') ++vt;
                else if (at[0] == 'v' && at[1] == 'n') ++vn;
                else if (at[0] == 'f' && at[1] == ' ') ++f;
            }
            const void* end = std::memchr(at, '\n', size_t(cursor.end - at));
            at = end ? static_cast<const char*>(end) + 1 : cursor.end;
        }
        data.positions.reserve(3 * v);
        data.uv.reserve(2 * vt);
        data.normals.reserve(3 * vn);
        data.corners.reserve(3 * f);
        data.tags.reserve(f);
        data.materialOf.reserve(f);
    }

    void Run() {
        Reserve();
        std::string_view line, token;
        std::vector<Corner> polygon;
        float values[7];
        while (NextLine(cursor, line)) {
            std::string_view rest = line;
            if (!NextToken(rest, token) || token[0] == '#') continue;
            if (token == "v") {
                // x y z, x y z w, or x y z r g b (colours as many writers put them).
                size_t n = Numbers(rest, values, 3, 7);
                data.positions.insert(data.positions.end(), values, values + 3);
                if (n == 6 || n == 7) {
                    if (data.colors.size() != 4 * (data.positions.size() / 3 - 1)) data.colors.resize(4 * (data.positions.size() / 3 - 1), 1.0f);
                    data.colors.insert(data.colors.end(), {values[n - 3], values[n - 2], values[n - 1], 1.0f});
                }
            } else if (token == "vt") {
                values[1] = 0;
                Numbers(rest, values, 1, 3);
                data.uv.insert(data.uv.end(), values, values + 2);
            } else if (token == "vn") {
                Numbers(rest, values, 3, 3);
                data.normals.insert(data.normals.end(), values, values + 3);
            } else if (token == "f") {
                Face(rest, polygon);
            } else if (token == "g" || token == "o") {
                name = NameOf(rest);
                tagCurrent = false;
            } else if (token == "usemtl") {
                material = NameOf(rest);
                tagCurrent = false;
            } else if (token == "mtllib") {
                data.libraries.push_back(NameOf(rest));
            }
            // Anything else (smoothing groups, lines, points, free-form
            // geometry) holds no triangles and is skipped.
        }
        if (!data.colors.empty()) data.colors.resize(4 * (data.positions.size() / 3), 1.0f);
        data.runs = ordinals.size();
    }
};

// Builds the mesh from the corners: one vertex per distinct triple, in order
// of first use, each position's triples chained so that the lookup stays
// short.
Mesh BuildMesh(const std::string& path, const ObjData& d) {
    const size_t positions = d.positions.size() / 3, uvs = d.uv.size() / 2, normals = d.normals.size() / 3;
    bool anyUv = false, anyNormal = false;
    for (const Corner& c : d.corners) {
        if (c.position >= positions || (c.uv != kNone && c.uv >= uvs) || (c.normal != kNone && c.normal >= normals))
            throw ToolError("'" + path + "': vertex index " +
                            std::to_string(c.position >= positions ? c.position + 1 : c.uv != kNone && c.uv >= uvs ? c.uv + 1 : c.normal + 1) +
                            " out of range");
        anyUv |= c.uv != kNone;
        anyNormal |= c.normal != kNone;
    }
    Mesh mesh;
    mesh.positions.reserve(d.positions.size());
    if (!d.colors.empty()) mesh.colors.reserve(d.colors.size());
    if (anyUv) mesh.uv.reserve(2 * positions);
    if (anyNormal) mesh.normals.reserve(3 * positions);
    std::vector<uint32_t> head(positions, kNone); // first vertex made from each position
    std::vector<uint32_t> next;                   // the next vertex of the same position
    std::vector<Corner> made;
    mesh.indices.reserve(d.corners.size());
    for (const Corner& c : d.corners) {
        uint32_t v = head[c.position];
        while (v != kNone && (made[v].uv != c.uv || made[v].normal != c.normal)) v = next[v];
        if (v == kNone) {
            v = uint32_t(made.size());
            made.push_back(c);
            next.push_back(head[c.position]);
            head[c.position] = v;
            mesh.positions.insert(mesh.positions.end(), &d.positions[3 * size_t(c.position)], &d.positions[3 * size_t(c.position)] + 3);
            if (!d.colors.empty()) mesh.colors.insert(mesh.colors.end(), &d.colors[4 * size_t(c.position)], &d.colors[4 * size_t(c.position)] + 4);
            if (anyUv) {
                if (c.uv == kNone) mesh.uv.insert(mesh.uv.end(), {0.0f, 0.0f});
                else mesh.uv.insert(mesh.uv.end(), &d.uv[2 * size_t(c.uv)], &d.uv[2 * size_t(c.uv)] + 2);
            }
            if (anyNormal) {
                if (c.normal == kNone) mesh.normals.insert(mesh.normals.end(), {0.0f, 0.0f, 0.0f});
                else mesh.normals.insert(mesh.normals.end(), &d.normals[3 * size_t(c.normal)], &d.normals[3 * size_t(c.normal)] + 3);
            }
        }
        mesh.indices.push_back(v);
    }
    mesh.tags = d.tags;
    mesh.hasTags = d.named || d.runs > 1;
    if (!mesh.hasTags) mesh.tags.assign(mesh.TriangleCount(), 0);
    JoinIdenticalVertices(mesh);
    return mesh;
}

} // namespace

Mesh ReadObj(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    ObjParser parser(path, bytes);
    parser.Run();
    Mesh mesh = BuildMesh(path, parser.data);
    std::vector<int32_t> tagOfMaterial;
    if (!parser.data.named && !parser.data.libraries.empty() &&
        ImportObjMaterials(path, parser.data.libraries, parser.data.materials, mesh, tagOfMaterial)) {
        for (size_t t = 0; t < mesh.tags.size(); ++t) mesh.tags[t] = tagOfMaterial[parser.data.materialOf[t]];
        mesh.hasTags = true;
    }
    return mesh;
}

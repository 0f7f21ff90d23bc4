// STL is read here rather than through assimp, so that every count is
// checked against the file's size before anything is allocated. Binary files
// are told from ASCII ones by their size (84 bytes plus 50 per triangle the
// header announces), since binary headers often begin with "solid" too.
// Facet normals are dropped: they follow from the winding. Each corner is
// read as its own vertex and bit-identical ones are joined afterwards, which
// restores the file's sharing. In ASCII, each named solid is a tag as assimp
// made it: "tag_<n>" is tag n, other names are numbered in order of first use.
#include <cstring>
#include <map>

#include "mesh_io.h"
#include "output_file.h"
#include "text_scan.h"
#include "tool_error.h"

namespace {

void AddCorner(Mesh& mesh, const float* p) {
    mesh.indices.push_back(mesh.VertexCount());
    mesh.positions.insert(mesh.positions.end(), p, p + 3);
}

Mesh ReadBinaryStl(const std::string& bytes, uint32_t count) {
    Mesh mesh;
    mesh.positions.reserve(9 * size_t(count));
    mesh.indices.reserve(3 * size_t(count));
    for (uint32_t t = 0; t < count; ++t) {
        const char* record = bytes.data() + 84 + 50 * size_t(t);
        float corners[9];
        std::memcpy(corners, record + 12, sizeof corners); // little-endian, as the format and the host are
        for (int k = 0; k < 3; ++k) AddCorner(mesh, corners + 3 * k);
    }
    mesh.tags.assign(count, 0);
    return mesh;
}

Mesh ReadAsciiStl(const std::string& path, const std::string& bytes) {
    TextCursor cursor(bytes);
    auto fail = [&](const std::string& what) {
        throw ToolError("'" + path + "': line " + std::to_string(cursor.line) + ": " + what);
    };
    Mesh mesh;
    std::map<std::string, int32_t> ordinals;
    bool named = false, inSolid = false;
    int32_t tag = 0;
    std::vector<float> facet; // the corners of the facet being read
    std::string_view line, token;
    while (NextLine(cursor, line)) {
        std::string_view rest = line;
        if (!NextToken(rest, token)) continue;
        if (token == "solid") {
            if (inSolid) fail("'solid' inside a solid");
            inSolid = true;
            std::string_view name;
            std::string solid;
            while (NextToken(rest, name)) solid += (solid.empty() ? "" : " ") + std::string(name);
            if (ParseTagName(solid, tag)) {
                named = true;
            } else {
                tag = ordinals.emplace(solid, int32_t(ordinals.size())).first->second;
            }
        } else if (!inSolid) {
            fail("'" + Shown(token) + "' outside a solid");
        } else if (token == "vertex") {
            for (int k = 0; k < 3; ++k) {
                float v = 0;
                if (!NextToken(rest, token) || !ParseFloat(token, v)) fail("a vertex needs three numbers");
                facet.push_back(v);
            }
        } else if (token == "endfacet") {
            // A polygon facet is fanned from its first corner; fewer than
            // three corners make no triangle.
            for (size_t k = 1; k + 1 < facet.size() / 3; ++k) {
                AddCorner(mesh, &facet[0]);
                AddCorner(mesh, &facet[3 * k]);
                AddCorner(mesh, &facet[3 * k + 3]);
                mesh.tags.push_back(tag);
            }
            facet.clear();
        } else if (token == "endsolid") {
            inSolid = false;
        } else if (token != "facet" && token != "outer" && token != "endloop") {
            fail("unexpected '" + Shown(token) + "'");
        }
    }
    mesh.hasTags = named || ordinals.size() > 1;
    if (!mesh.hasTags) mesh.tags.assign(mesh.TriangleCount(), 0);
    return mesh;
}

} // namespace

Mesh ReadStl(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    uint32_t count = 0;
    if (bytes.size() >= 84) std::memcpy(&count, bytes.data() + 80, 4);
    const bool sized = bytes.size() >= 84 && (bytes.size() - 84) / 50 >= count;
    const size_t text = bytes.find_first_not_of(" \t\r\n");
    const bool ascii = text != std::string::npos && bytes.compare(text, 5, "solid") == 0 &&
                       !(sized && bytes.size() - 84 == 50 * uint64_t(count));
    Mesh mesh;
    if (ascii) {
        mesh = ReadAsciiStl(path, bytes);
    } else {
        if (bytes.size() < 84) throw ToolError("cannot read '" + path + "' as STL: too short for a binary STL header");
        if (!sized)
            throw ToolError("cannot read '" + path + "' as STL: its header announces " + std::to_string(count) +
                            " triangles, the file holds " + std::to_string((bytes.size() - 84) / 50));
        mesh = ReadBinaryStl(bytes, count);
    }
    JoinIdenticalVertices(mesh);
    return mesh;
}

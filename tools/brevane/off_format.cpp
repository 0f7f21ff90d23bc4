// OFF is read and written here rather than through assimp: assimp has no OFF
// exporter, and its OFF reader rounds some decimal coordinates one unit in
// the last place away from the nearest float, so a mesh read by the tool
// would not match the same file read by any correctly rounding reader.
// Normals, colours and uv come and go through the NOFF, COFF and STOFF
// header prefixes.
#include <cmath>
#include <cstring>
#include <vector>

#include "mesh_io.h"
#include "output_file.h"
#include "text_scan.h"
#include "tool_error.h"

namespace {

// The file's meaningful lines: comments ('#' to the end of the line) and
// blank lines are skipped; each line's tokens are taken as they are needed.
struct OffLines {
    std::string path;
    TextCursor cursor;
    std::string_view rest; // what is left of the current line

    // Moves to the next line that holds a token; false at the end of the file.
    bool Next() {
        std::string_view line;
        while (NextLine(cursor, line)) {
            size_t hash = line.find('#');
            if (hash != std::string_view::npos) line = line.substr(0, hash);
            std::string_view probe = line, token;
            if (!NextToken(probe, token)) continue;
            rest = line;
            return true;
        }
        return false;
    }

    [[noreturn]] void Malformed(const std::string& what) const {
        throw ToolError("'" + path + "': line " + std::to_string(cursor.line) + ": " + what);
    }

    std::string_view Token() {
        std::string_view token;
        if (!NextToken(rest, token)) Malformed("too few values");
        return token;
    }

    uint32_t Index() {
        std::string_view t = Token();
        uint64_t v = 0;
        if (!ParseUnsigned(t, v) || v > UINT32_MAX) Malformed("'" + Shown(t) + "' is not a valid count or index");
        return static_cast<uint32_t>(v);
    }

    float Coordinate() {
        std::string_view t = Token();
        float v = 0;
        if (!ParseFloat(t, v) || !std::isfinite(v)) Malformed("'" + Shown(t) + "' is not a finite number");
        return v;
    }

    size_t TokensLeft() const {
        std::string_view probe = rest, token;
        size_t n = 0;
        while (NextToken(probe, token)) ++n;
        return n;
    }
};

// The attributes a [ST][C][N]OFF header announces (COFF, NOFF, STCNOFF...).
struct OffHeader {
    bool uv = false, colors = false, normals = false;
};

bool ParseHeader(std::string_view token, OffHeader& header) {
    if (token.size() < 3 || token.substr(token.size() - 3) != "OFF") return false;
    std::string_view prefix = token.substr(0, token.size() - 3);
    if (prefix.substr(0, 2) == "ST") {
        header.uv = true;
        prefix.remove_prefix(2);
    }
    for (char c : prefix) {
        bool& flag = c == 'C' ? header.colors : c == 'N' ? header.normals : header.uv;
        if ((c != 'C' && c != 'N') || flag) return false;
        flag = true;
    }
    return true;
}

} // namespace

Mesh ReadOff(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    OffLines lines{path, TextCursor(bytes), {}};
    OffHeader header;
    std::string_view first;
    if (!lines.Next() || !NextToken(lines.rest, first) || !ParseHeader(first, header)) {
        if (first.size() > 3 && first.substr(first.size() - 3) == "OFF")
            throw ToolError("'" + path + "': header '" + Shown(first) +
                            "' is not supported (OFF, COFF, NOFF, STOFF and their combinations are)");
        throw ToolError("'" + path + "': not an OFF file (no 'OFF' header)");
    }
    // The counts may follow the header on its own line or on the next one.
    if (lines.TokensLeft() == 0 && !lines.Next()) lines.Malformed("missing vertex and face counts");
    const uint32_t vertexCount = lines.Index();
    const uint32_t faceCount = lines.Index();
    // Every vertex line holds at least "0 0 0\n" and every face line "0\n":
    // counts the rest of the file cannot hold are refused before anything is
    // allocated for them.
    const uint64_t least = 6 * uint64_t(vertexCount) + 2 * uint64_t(faceCount);
    if (least > uint64_t(lines.cursor.end - lines.cursor.at) + 1)
        lines.Malformed("file ends before its " + std::to_string(vertexCount) + " vertices and " +
                        std::to_string(faceCount) + " faces");
    auto nextLine = [&] {
        if (!lines.Next())
            lines.Malformed("file ends before its " + std::to_string(vertexCount) + " vertices and " +
                            std::to_string(faceCount) + " faces");
    };
    Mesh mesh;
    mesh.positions.reserve(3 * size_t(vertexCount));
    // A vertex line: x y z [nx ny nz] [r g b [a]] [s t]. Colours are floats
    // from 0 to 1, or integers to 255 (when any value is above 1).
    bool byteColors = false;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        nextLine();
        for (int k = 0; k < 3; ++k) mesh.positions.push_back(lines.Coordinate());
        if (header.normals)
            for (int c = 0; c < 3; ++c) mesh.normals.push_back(lines.Coordinate());
        if (header.colors) {
            const size_t tail = header.uv ? 2 : 0;
            const size_t left = lines.TokensLeft();
            const size_t channels = left >= tail ? left - tail : 0;
            if (channels != 3 && channels != 4) lines.Malformed("expected 3 or 4 colour values");
            for (size_t c = 0; c < channels; ++c) {
                mesh.colors.push_back(lines.Coordinate());
                byteColors |= mesh.colors.back() > 1;
            }
            if (channels == 3) mesh.colors.push_back(NAN); // alpha: opaque, set below
        }
        if (header.uv)
            for (int c = 0; c < 2; ++c) mesh.uv.push_back(lines.Coordinate());
    }
    for (float& c : mesh.colors) c = std::isnan(c) ? 1.0f : byteColors ? c / 255.0f : c;
    mesh.indices.reserve(3 * size_t(faceCount));
    std::vector<uint32_t> corners;
    for (uint32_t f = 0; f < faceCount; ++f) {
        nextLine();
        const uint32_t n = lines.Index();
        if (n > lines.TokensLeft()) lines.Malformed("too few vertex indices");
        corners.clear();
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t i = lines.Index();
            if (i >= vertexCount) lines.Malformed("vertex index " + std::to_string(i) + " out of range");
            corners.push_back(i);
        }
        // Polygons are fanned from their first corner; points and lines are not triangles.
        for (size_t k = 1; k + 1 < corners.size(); ++k)
            mesh.indices.insert(mesh.indices.end(), {corners[0], corners[k], corners[k + 1]});
    }
    mesh.tags.assign(mesh.TriangleCount(), 0);
    return mesh;
}

void WriteOff(const Mesh& mesh, const FileTarget& to) {
    FILE* file = OpenForWriting(to);
    const bool normals = !mesh.normals.empty(), colors = !mesh.colors.empty(), uv = !mesh.uv.empty();
    std::fprintf(file, "%s%s%sOFF\n%u %u 0\n", uv ? "ST" : "", colors ? "C" : "", normals ? "N" : "",
                 mesh.VertexCount(), mesh.TriangleCount());
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v) {
        const float* p = &mesh.positions[3 * v];
        std::fprintf(file, "%.9g %.9g %.9g", p[0], p[1], p[2]);
        if (normals) {
            const float* n = &mesh.normals[3 * v];
            std::fprintf(file, " %.9g %.9g %.9g", n[0], n[1], n[2]);
        }
        if (colors) {
            const float* c = &mesh.colors[4 * v];
            std::fprintf(file, " %.9g %.9g %.9g %.9g", c[0], c[1], c[2], c[3]);
        }
        if (uv) std::fprintf(file, " %.9g %.9g", mesh.uv[2 * v], mesh.uv[2 * v + 1]);
        std::fputc('\n', file);
    }
    for (uint32_t t = 0; t < mesh.TriangleCount(); ++t)
        std::fprintf(file, "3 %u %u %u\n", mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]);
    CloseWritten(file, to);
}

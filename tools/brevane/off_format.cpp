// OFF is read and written here rather than through assimp: assimp has no OFF
// exporter, and its OFF reader rounds some decimal coordinates one unit in
// the last place away from the nearest float, so a mesh read by the tool
// would not match the same file read by any correctly rounding reader.
// Normals, colours and uv come and go through the NOFF, COFF and STOFF
// header prefixes.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mesh_io.h"
#include "output_file.h"
#include "tool_error.h"

namespace {

// The file as lines of whitespace-separated tokens, comments ('#' to the end
// of the line) and blank lines dropped; each line keeps its number for errors.
struct OffLine {
    unsigned number;
    std::vector<std::string> tokens;
};

std::vector<OffLine> ReadLines(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw ToolError("cannot open '" + path + "': " + std::strerror(errno));
    std::string text;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw ToolError("cannot read '" + path + "'");
    std::vector<OffLine> lines;
    unsigned number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        ++number;
        std::string line = text.substr(pos, end - pos);
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        OffLine parsed{number, {}};
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i > start) parsed.tokens.push_back(line.substr(start, i - start));
        }
        if (!parsed.tokens.empty()) lines.push_back(std::move(parsed));
        pos = end + 1;
    }
    return lines;
}

[[noreturn]] void Malformed(const std::string& path, unsigned line, const std::string& what) {
    throw ToolError("'" + path + "': line " + std::to_string(line) + ": " + what);
}

unsigned long long ParseIndex(const std::string& path, const OffLine& line, size_t k) {
    if (k >= line.tokens.size()) Malformed(path, line.number, "too few values");
    const std::string& t = line.tokens[k];
    char* end = nullptr;
    errno = 0;
    unsigned long long v = t.find_first_not_of("0123456789") == std::string::npos
                               ? std::strtoull(t.c_str(), &end, 10) : 0;
    if (!end || *end != '\0' || errno != 0 || v > UINT32_MAX)
        Malformed(path, line.number, "'" + t + "' is not a valid count or index");
    return v;
}

float ParseCoordinate(const std::string& path, const OffLine& line, size_t k) {
    if (k >= line.tokens.size()) Malformed(path, line.number, "too few values");
    const std::string& t = line.tokens[k];
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(t.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) Malformed(path, line.number, "'" + t + "' is not a finite number");
    return v;
}

} // namespace

namespace {

// The attributes a [ST][C][N]OFF header announces (COFF, NOFF, STCNOFF...).
struct OffHeader {
    bool uv = false, colors = false, normals = false;
};

bool ParseHeader(const std::string& token, OffHeader& header) {
    if (token.size() < 3 || token.compare(token.size() - 3, 3, "OFF") != 0) return false;
    std::string prefix = token.substr(0, token.size() - 3);
    if (prefix.compare(0, 2, "ST") == 0) {
        header.uv = true;
        prefix.erase(0, 2);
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
    std::vector<OffLine> lines = ReadLines(path);
    OffHeader header;
    if (lines.empty() || !ParseHeader(lines[0].tokens[0], header)) {
        std::string first = lines.empty() ? "" : lines[0].tokens[0];
        if (first.size() > 3 && first.compare(first.size() - 3, 3, "OFF") == 0)
            throw ToolError("'" + path + "': header '" + first + "' is not supported (OFF, COFF, NOFF, STOFF and their combinations are)");
        throw ToolError("'" + path + "': not an OFF file (no 'OFF' header)");
    }
    // The counts may follow the header on its own line or on the next one.
    size_t at = 0;
    OffLine counts = lines[0];
    counts.tokens.erase(counts.tokens.begin());
    if (counts.tokens.empty()) {
        if (lines.size() < 2) Malformed(path, lines[0].number, "missing vertex and face counts");
        counts = lines[1];
        at = 1;
    }
    const unsigned long long vertexCount = ParseIndex(path, counts, 0);
    const unsigned long long faceCount = ParseIndex(path, counts, 1);
    ++at;
    if (lines.size() - at < vertexCount + faceCount)
        Malformed(path, lines.back().number, "file ends before its " + std::to_string(vertexCount) +
                                                 " vertices and " + std::to_string(faceCount) + " faces");
    Mesh mesh;
    mesh.positions.reserve(3 * vertexCount);
    // A vertex line: x y z [nx ny nz] [r g b [a]] [s t]. Colours are floats
    // from 0 to 1, or integers to 255 (when any value is above 1).
    bool byteColors = false;
    for (unsigned long long v = 0; v < vertexCount; ++v, ++at) {
        const OffLine& line = lines[at];
        size_t k = 0;
        for (; k < 3; ++k) mesh.positions.push_back(ParseCoordinate(path, line, k));
        if (header.normals)
            for (int c = 0; c < 3; ++c, ++k) mesh.normals.push_back(ParseCoordinate(path, line, k));
        if (header.colors) {
            const size_t tail = header.uv ? 2 : 0;
            const size_t channels = line.tokens.size() >= k + tail ? line.tokens.size() - k - tail : 0;
            if (channels != 3 && channels != 4) Malformed(path, line.number, "expected 3 or 4 colour values");
            for (size_t c = 0; c < channels; ++c, ++k) {
                mesh.colors.push_back(ParseCoordinate(path, line, k));
                byteColors |= mesh.colors.back() > 1;
            }
            if (channels == 3) mesh.colors.push_back(NAN); // alpha: opaque, set below
        }
        if (header.uv)
            for (int c = 0; c < 2; ++c, ++k) mesh.uv.push_back(ParseCoordinate(path, line, k));
    }
    for (size_t i = 0; i < mesh.colors.size(); ++i) {
        float& c = mesh.colors[i];
        c = std::isnan(c) ? 1.0f : byteColors ? c / 255.0f : c;
    }
    for (unsigned long long f = 0; f < faceCount; ++f, ++at) {
        const OffLine& line = lines[at];
        unsigned long long n = ParseIndex(path, line, 0);
        if (n > line.tokens.size() - 1) Malformed(path, line.number, "too few vertex indices");
        std::vector<uint32_t> corners;
        for (unsigned long long k = 0; k < n; ++k) {
            unsigned long long i = ParseIndex(path, line, 1 + k);
            if (i >= vertexCount) Malformed(path, line.number, "vertex index " + std::to_string(i) + " out of range");
            corners.push_back(static_cast<uint32_t>(i));
        }
        // Polygons are fanned from their first corner; points and lines are not triangles.
        for (size_t k = 1; k + 1 < corners.size(); ++k) {
            mesh.indices.insert(mesh.indices.end(), {corners[0], corners[k], corners[k + 1]});
        }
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

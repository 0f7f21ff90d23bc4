// OFF is read and written here rather than through assimp: assimp has no OFF
// exporter, and its OFF reader rounds some decimal coordinates one unit in
// the last place away from the nearest float, so a mesh read by the tool
// would not match the same file read by any correctly rounding reader.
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

Mesh ReadOff(const std::string& path) {
    std::vector<OffLine> lines = ReadLines(path);
    if (lines.empty() || lines[0].tokens[0] != "OFF")
        throw ToolError("'" + path + "': not an OFF file (no 'OFF' header)");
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
    for (unsigned long long v = 0; v < vertexCount; ++v, ++at)
        for (size_t k = 0; k < 3; ++k) mesh.positions.push_back(ParseCoordinate(path, lines[at], k));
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

void WriteOff(const Mesh& mesh, const std::string& path) {
    FILE* file = OpenForWriting(path);
    std::fprintf(file, "OFF\n%u %u 0\n", mesh.VertexCount(), mesh.TriangleCount());
    for (uint32_t v = 0; v < mesh.VertexCount(); ++v)
        std::fprintf(file, "%.9g %.9g %.9g\n", mesh.positions[3 * v], mesh.positions[3 * v + 1],
                     mesh.positions[3 * v + 2]);
    for (uint32_t t = 0; t < mesh.TriangleCount(); ++t)
        std::fprintf(file, "3 %u %u %u\n", mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]);
    CloseWritten(file, path);
}

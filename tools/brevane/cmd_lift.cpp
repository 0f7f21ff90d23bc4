/*
 * Carries one label per triangle from a reduced level of a mesh up to its full detail. RunLift
 * rebuilds the progressive mesh from the same input, extracts the level for the given budget, and
 * uses the source index of each level triangle to place its label on a full-detail triangle. The
 * library then spreads the labels to the remaining triangles, and the result is written one per
 * line. The labels must therefore come from a level made with the same input, mode and budget, in
 * that level's triangle order.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "progressive.h"
#include "tool_error.h"

namespace {

// One integer per line; blank lines are skipped.
std::vector<int32_t> ReadLabels(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) throw ToolError("cannot open '" + path + "': " + std::strerror(errno));
    std::vector<int32_t> labels;
    std::string line;
    unsigned number = 0;
    int c;
    do {
        c = std::fgetc(file);
        // The end of the file closes a line just as a newline does, so a last line without a
        // newline is still read.
        if (c != '\n' && c != EOF) {
            line.push_back(static_cast<char>(c));
            continue;
        }
        // Blank lines are counted too, so the number in an error message matches the file.
        ++number;
        size_t first = line.find_first_not_of(" \t\r"), last = line.find_last_not_of(" \t\r");
        if (first != std::string::npos) {
            std::string text = line.substr(first, last - first + 1);
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it on success, so it is zeroed
            // first. The test on *end refuses trailing text such as 12x, and the range test
            // refuses values that fit 64 bits but not 32.
            errno = 0;
            long long value = std::strtoll(text.c_str(), &end, 10);
            if (*end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
                std::fclose(file);
                throw ToolError("'" + path + "': line " + std::to_string(number) + ": '" + text +
                                "' is not a 32-bit integer");
            }
            labels.push_back(static_cast<int32_t>(value));
        }
        line.clear();
    } while (c != EOF);
    std::fclose(file);
    return labels;
}

} // namespace

int RunLift(const Args& args) {
    ParsedArgs parsed =
        ParseArgs("lift", args, {"-o", "--triangles", "--level", "--labels"}, {kModeFlags[0], kModeFlags[1], "--quiet"});
    const BuildMode mode = BuildModeFromOptions(parsed);
    ShowStages(parsed.Has("--quiet"));
    InterruptScope interrupts;
    if (parsed.positional.size() != 1) throw ToolError("'lift' needs exactly one INPUT file");
    const std::string& path = parsed.positional[0];
    const std::string& out = parsed.Required("lift", "-o");
    // --level is the old name of --triangles: a triangle budget, not a level index.
    if (parsed.Has("--triangles") && parsed.Has("--level"))
        throw ToolError("options '--triangles' and '--level' (its old name) exclude each other");
    const std::string budgetOption = parsed.Has("--level") ? "--level" : "--triangles";
    const uint32_t target = ParseCount(budgetOption, parsed.Required("lift", budgetOption));
    const std::string& labelsPath = parsed.Required("lift", "--labels");
    OutputFiles files;
    files.Protect(path);
    files.Protect(labelsPath);
    const FileTarget temporary = files.Reserve(out);
    std::vector<int32_t> given = ReadLabels(labelsPath);

    Mesh input = ReadInput(path);
    Progressive progressive;
    BuildProgressive(input, "'" + path + "'", mode, progressive);
    const uint32_t fullCount = progressive.full.desc.triangleCount;

    MeshDesc level{};
    uint32_t* source = nullptr;
    Brevane_PMUpdateTrianglesWithSourceInfo(progressive.pm, target, &level, &source);
    const uint32_t levelCount = level.triangleCount;
    // Copied so that the library's blocks can be freed at once, before the count check below may
    // throw.
    std::vector<uint32_t> sources(source, source + levelCount);
    Brevane_Deallocate(source);
    Brevane_Deallocate(level.indices);
    Brevane_Deallocate(level.triangleTags);
    if (given.size() != levelCount)
        throw ToolError("'" + labelsPath + "': has " + std::to_string(given.size()) + " labels, but the level for " +
                        budgetOption + " " + std::to_string(target) + " has " + std::to_string(levelCount) + " triangles");

    // -1 stays only where a restored triangle has no neighbour to take a label from.
    std::vector<int32_t> labels(fullCount, -1);
    // With sources 0, 4, 7 and given labels 5, 5, 9, full-detail triangles 0 and 4 get 5 and
    // triangle 7 gets 9. The others hold -1 until the lift fills them.
    for (uint32_t j = 0; j < levelCount; ++j) labels[sources[j]] = given[j];
    Brevane_LiftSegmentationFromLod(progressive.pm, labels.data());

    {
        Stage stage("writing " + out);
        FILE* file = OpenForWriting(temporary);
        // The order is that of the full-detail triangles, in the same format that ReadLabels
        // accepts.
        for (int32_t label : labels) std::fprintf(file, "%d\n", label);
        CloseWritten(file, temporary);
        files.Commit();
    }
    std::printf("lifted %u labels of the level with %u triangles to the %u triangles of full detail\n", levelCount,
                levelCount, fullCount);
    return 0;
}

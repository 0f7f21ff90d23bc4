/*
 * Builds levels of detail of a mesh and writes them as one glTF or as one file per level. RunLod
 * turns the options into budgets and expands folders into their mesh files; several inputs or a
 * folder go to RunLodBatch, while a single input or the built-in torus is handled here by a
 * LodJob. The job's format, options and budgets must be set before Run, which reserves the output
 * paths, builds the levels and writes them. Json and PrintTable then report from the result and
 * paths that Run stored.
 */
#include <dirent.h>

#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "json.h"
#include "lod_batch.h"
#include "lod_levels.h"
#include "mesh_io.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"

namespace {

// "<stem>_lod<k><ext>" for level k of several.
std::string LevelPath(const std::string& out, size_t k) {
    // The extension is cut from out itself; ExtensionOf supplies only its length. For a.stl and k
    // = 2 the result is a_lod2.stl.
    std::string ext = out.substr(out.size() - ExtensionOf(out).size());
    return out.substr(0, out.size() - ext.size()) + "_lod" + std::to_string(k) + ext;
}

// One input's work: read, build the levels, write them to `out` (one glTF,
// or one file per level), all outputs renamed into place at the end.
struct LodJob {
    std::string input; // empty for the built-in torus
    std::string out;
    MeshFormat format;
    WriteOptions options;
    LodBudgets budgets;
    BuildMode mode = BuildMode::Quality;
    // Passed on to BuildLevels; 0 lets it use all the cores.
    unsigned measureThreads = 0; // the cores; 1 in a batch, which runs files in parallel

    LodResult result;
    std::vector<std::string> written;
    int status = 0;
    std::string error;

    void Run() {
        const bool oneFile = format == MeshFormat::Gltf || format == MeshFormat::Glb;
        // The number of levels asked for: two counts and one ratio with no ladder make 3. The
        // writing loop indexes targets by level, so BuildLevels must not return more levels than
        // this.
        const size_t n = budgets.counts.size() + budgets.ratios.size() + budgets.ladder;
        // Output paths are checked before the work starts.
        OutputFiles files;
        files.Protect(input);
        std::vector<FileTarget> targets;
        for (size_t k = 0; k < (oneFile ? 1 : n); ++k) {
            // A single level keeps the plain output name; the _lod suffix appears only when
            // several files are written.
            written.push_back(oneFile || n == 1 ? out : LevelPath(out, k));
            targets.push_back(files.Reserve(written.back()));
        }
        Mesh mesh = input.empty() ? MakeBuiltinTorus() : ReadInput(input);
        result = BuildLevels(mesh, input, budgets, mode, measureThreads);
        Stage stage("writing");
        // The companions pointer goes into a copy, since files is local and options lives on after
        // Run returns.
        WriteOptions with = options;
        with.companions = &files;
        if (oneFile) {
            WriteLevelsGltf(result.mesh, targets[0], with);
        } else {
            for (size_t k = 0; k < result.mesh.levels.size(); ++k) {
                const MeshLevels::Level& l = result.mesh.levels[k];
                // The levels share one vertex array and differ in their indices and tags, so each
                // file needs a mesh of its own.
                Mesh level = CompactMesh(result.mesh.vertices, l.indices, l.tags);
                // Wedges that differ only in attributes the format drops (a uv
                // seam in an STL file) become one vertex again.
                if (DropUncarried(level, format)) JoinIdenticalVertices(level);
                stage.Update(double(k) / result.mesh.levels.size());
                WriteMesh(level, targets[k], format, with);
            }
        }
        // Comes after the last level, so a failure halfway does not leave some of the levels
        // renamed into place.
        files.Commit();
    }

    std::string Json() const {
        std::vector<std::string> outputs;
        for (const std::string& w : written) outputs.push_back(JsonString(w));
        if (status != 0)
            return "{\"input\":" + JsonString(input) + ",\"status\":" + std::to_string(status) + ",\"error\":" +
                   JsonString(error) + "}";
        // LodReportJson leaves its object open, so more fields can be added here before the
        // closing brace.
        return LodReportJson(result) + ",\"status\":0,\"outputs\":" + JsonList(outputs) + "}";
    }
};

void PrintTable(const LodJob& job) {
    const LodResult& r = job.result;
    std::printf("%s: %u vertices, %u triangles\n", r.name.c_str(), r.inputVertices, r.inputTriangles);
    std::printf("progressive mesh%s: %u vertices, %u triangles at full detail, built in %.1f ms\n\n",
                r.mode == BuildMode::Quality ? " (quality mode)" : "", r.fullVertices, r.fullTriangles, r.createMs);
    std::printf("level  triangles asked  triangles reached  vertices referenced  time (ms)  error (%%)\n");
    for (size_t k = 0; k < r.levels.size(); ++k) {
        const LevelReport& l = r.levels[k];
        std::printf("%5zu  %15u  %17u  %19u  %9.3f  %9.4f\n", k, l.asked, l.reached, l.verticesReferenced, l.ms,
                    l.errorPercent);
    }
    std::printf("\n");
    for (const std::string& path : job.written) std::printf("wrote %s\n", path.c_str());
}

// The mesh files of a folder (known extensions, no hidden files), by name.
std::vector<std::string> MeshFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) throw ToolError("cannot open folder '" + folder + "'");
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        std::string path = (folder.back() == '/' ? folder : folder + "/") + name;
        // FormatOfPath throws on an unknown extension, which here only means that the entry is
        // skipped.
        try {
            FormatOfPath(path);
        } catch (const ToolError&) {
            continue;
        }
        if (!IsFolder(path)) names.push_back(path);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting makes the order of the inputs repeatable.
    std::sort(names.begin(), names.end());
    if (names.empty()) throw ToolError("folder '" + folder + "' holds no mesh files");
    return names;
}

} // namespace

int RunLod(const Args& args) {
    ParsedArgs parsed = ParseArgs("lod", args,
                                  {"-o", "--triangles", "--ratios", "--levels", "--format", "-j", "--timeout", "--max-memory"},
                                  {"--json", "--ascii", "--binary", "--separate", "--quantize", "--compress", "--quiet",
                                   kModeFlags[0], kModeFlags[1]});
    // The value is not needed yet; the call makes a missing -o fail before any folder is read.
    parsed.Required("lod", "-o");
    ShowStages(parsed.Has("--quiet"));
    InterruptScope interrupts;
    LodJob job;
    job.budgets = BudgetsFromOptions(parsed);
    job.mode = BuildModeFromOptions(parsed);

    std::vector<std::string> inputs;
    for (const std::string& p : parsed.positional) {
        if (IsFolder(p)) {
            std::vector<std::string> found = MeshFilesIn(p);
            inputs.insert(inputs.end(), found.begin(), found.end());
        } else {
            inputs.push_back(p);
        }
    }
    // A folder usually changes the number of inputs, but one holding a single mesh file leaves it
    // at 1. The last test catches that case, so a folder is handled as a batch whatever it holds.
    const bool batch = parsed.positional.size() > 1 || inputs.size() != parsed.positional.size() ||
                       (parsed.positional.size() == 1 && IsFolder(parsed.positional[0]));
    if (batch) return RunLodBatch(inputs, parsed);
    for (const char* const* option = kBatchOptions; *option; ++option)
        if (parsed.Has(*option)) throw ToolError(std::string("option '") + *option + "' applies to several inputs only");

    job.out = parsed.values.at("-o");
    job.format = FormatOfPath(job.out);
    ParseWriteOptions(parsed, job.format, job.options);
    // Without an input the name stays empty, which makes Run use the built-in torus.
    if (!inputs.empty()) job.input = inputs[0];
    job.Run();
    WarnBelowCoarsest(job.result);
    // substr(1) drops the opening brace of the job's JSON, so its fields continue the object that
    // starts with the command.
    if (parsed.Has("--json")) std::printf("%s\n", ("{\"command\":\"lod\"," + job.Json().substr(1)).c_str());
    else PrintTable(job);
    return 0;
}

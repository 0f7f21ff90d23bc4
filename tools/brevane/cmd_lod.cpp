#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "commands.h"
#include "json.h"
#include "lod_levels.h"
#include "mesh_io.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"

namespace {

// "<stem>_lod<k><ext>" for level k of several.
std::string LevelPath(const std::string& out, size_t k) {
    std::string ext = out.substr(out.size() - ExtensionOf(out).size());
    return out.substr(0, out.size() - ext.size()) + "_lod" + std::to_string(k) + ext;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
    unsigned measureThreads = 0; // the cores; 1 in a batch, which runs files in parallel

    LodResult result;
    std::vector<std::string> written;
    int status = 0;
    std::string error;

    void Run() {
        const bool oneFile = format == MeshFormat::Gltf || format == MeshFormat::Glb;
        const size_t n = budgets.counts.size() + budgets.ratios.size() + budgets.ladder;
        // Output paths are checked before the work starts.
        OutputFiles files;
        files.Protect(input);
        std::vector<FileTarget> targets;
        for (size_t k = 0; k < (oneFile ? 1 : n); ++k) {
            written.push_back(oneFile || n == 1 ? out : LevelPath(out, k));
            targets.push_back(files.Reserve(written.back()));
        }
        Mesh mesh = input.empty() ? MakeBuiltinTorus() : ReadInput(input);
        result = BuildLevels(mesh, input, budgets, mode, measureThreads);
        Stage stage("writing");
        WriteOptions with = options;
        with.companions = &files;
        if (oneFile) {
            WriteLevelsGltf(result.mesh, targets[0], with);
        } else {
            for (size_t k = 0; k < result.mesh.levels.size(); ++k) {
                const MeshLevels::Level& l = result.mesh.levels[k];
                Mesh level = CompactMesh(result.mesh.vertices, l.indices, l.tags);
                // Wedges that differ only in attributes the format drops (a uv
                // seam in an STL file) become one vertex again.
                if (DropUncarried(level, format)) JoinIdenticalVertices(level);
                stage.Update(double(k) / result.mesh.levels.size());
                WriteMesh(level, targets[k], format, with);
            }
        }
        files.Commit();
    }

    // Run() with its failure kept rather than thrown.
    void RunCaught() {
        try {
            Run();
        } catch (const std::exception& e) {
            status = 2;
            error = e.what();
            written.clear();
        }
    }

    std::string Json() const {
        std::vector<std::string> outputs;
        for (const std::string& w : written) outputs.push_back(JsonString(w));
        if (status != 0)
            return "{\"input\":" + JsonString(input) + ",\"status\":" + std::to_string(status) + ",\"error\":" +
                   JsonString(error) + "}";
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

// One line per file of a batch: its outcome, levels and largest error.
void PrintSummaryLine(const LodJob& job) {
    if (job.status != 0) {
        std::printf("failed  %s: %s\n", job.input.c_str(), job.error.c_str());
    } else {
        std::string counts;
        double worst = 0;
        for (const LevelReport& l : job.result.levels) {
            counts += " " + std::to_string(l.reached);
            worst = std::max(worst, l.errorPercent);
        }
        std::printf("ok      %s -> %s: %zu levels,%s triangles, error up to %.4f%%\n", job.input.c_str(),
                    job.out.c_str(), job.result.levels.size(), counts.c_str(), worst);
    }
    std::fflush(stdout);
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
        try {
            FormatOfPath(path);
        } catch (const ToolError&) {
            continue;
        }
        if (!IsFolder(path)) names.push_back(path);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    if (names.empty()) throw ToolError("folder '" + folder + "' holds no mesh files");
    return names;
}

std::string StemOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

int RunBatch(const std::vector<std::string>& inputs, const ParsedArgs& parsed, LodJob prototype) {
    std::string folder = parsed.values.at("-o");
    if (!IsFolder(folder) && folder.back() != '/')
        throw ToolError("with several inputs, -o names a folder (DIR/), not '" + folder + "'");
    if (folder.back() != '/') folder += '/';
    std::string ext = parsed.Has("--format") ? parsed.values.at("--format") : "glb";
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    prototype.format = FormatOfPath("x." + ext);
    prototype.measureThreads = 1;
    ParseWriteOptions(parsed, prototype.format, prototype.options);
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (parsed.Has("-j")) {
        threads = ParseCount("-j", parsed.values.at("-j"));
        if (threads == 0) throw ToolError("option '-j': needs at least 1 thread");
    }

    std::vector<LodJob> jobs;
    std::set<std::string> outputs;
    for (const std::string& input : inputs) {
        LodJob job = prototype;
        job.input = input;
        job.out = folder + StemOf(input) + "." + ext;
        if (!outputs.insert(job.out).second)
            throw ToolError("two inputs would write '" + job.out + "' (" + input + ")");
        jobs.push_back(std::move(job));
    }
    QuietStages();

    // Workers take the next file; lines are printed in input order as soon as
    // a file and all before it are done.
    std::atomic<size_t> next{0};
    std::mutex printing;
    std::vector<bool> finished(jobs.size(), false);
    size_t printed = 0;
    const bool json = parsed.Has("--json");
    auto work = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            jobs[i].RunCaught();
            std::lock_guard<std::mutex> lock(printing);
            finished[i] = true;
            for (; printed < jobs.size() && finished[printed]; ++printed) {
                if (!json) PrintSummaryLine(jobs[printed]);
                if (jobs[printed].status == 0) WarnBelowCoarsest(jobs[printed].result);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < std::min<size_t>(threads, jobs.size()); ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    int worst = 0, failed = 0;
    std::vector<std::string> reports;
    for (const LodJob& job : jobs) {
        worst = std::max(worst, job.status);
        failed += job.status != 0;
        reports.push_back(job.Json());
    }
    if (json) std::printf("{\"command\":\"lod\",\"files\":%s}\n", JsonList(reports).c_str());
    else std::printf("%zu files: %zu done, %d failed\n", jobs.size(), jobs.size() - failed, failed);
    return worst;
}

} // namespace

int RunLod(const Args& args) {
    ParsedArgs parsed = ParseArgs("lod", args, {"-o", "--triangles", "--ratios", "--levels", "--format", "-j"},
                                  {"--json", "--ascii", "--binary", "--separate", "--quantize", "--compress", "--quiet",
                                   kModeFlags[0],
                                   kModeFlags[1]});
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
    const bool batch = parsed.positional.size() > 1 || inputs.size() != parsed.positional.size() ||
                       (parsed.positional.size() == 1 && IsFolder(parsed.positional[0]));
    if (batch) return RunBatch(inputs, parsed, job);
    for (const char* option : {"--format", "-j"})
        if (parsed.Has(option)) throw ToolError(std::string("option '") + option + "' applies to several inputs only");

    job.out = parsed.values.at("-o");
    job.format = FormatOfPath(job.out);
    ParseWriteOptions(parsed, job.format, job.options);
    if (!inputs.empty()) job.input = inputs[0];
    job.Run();
    WarnBelowCoarsest(job.result);
    if (parsed.Has("--json")) std::printf("%s\n", ("{\"command\":\"lod\"," + job.Json().substr(1)).c_str());
    else PrintTable(job);
    return 0;
}

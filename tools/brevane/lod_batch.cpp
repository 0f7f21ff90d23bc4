#include "lod_batch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "batch_runner.h"
#include "json.h"
#include "mesh_io.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"

#if defined(__SANITIZE_ADDRESS__)
#define BREVANE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BREVANE_UNDER_ASAN 1
#endif
#endif
#ifndef BREVANE_UNDER_ASAN
#define BREVANE_UNDER_ASAN 0
#endif

const char* const kBatchOptions[] = {"--format", "-j", "--timeout", "--max-memory", nullptr};

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

std::string NameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The output folder, made when missing; ends with '/'. A missing path with
// a mesh file's extension is taken for a slip, not made into a folder.
std::string OutputFolder(std::string folder) {
    struct stat info;
    const bool exists = stat(folder.c_str(), &info) == 0;
    bool meshName = false;
    try {
        FormatOfPath(folder);
        meshName = folder.back() != '/';
    } catch (const ToolError&) {
    }
    if ((exists && !S_ISDIR(info.st_mode)) || (!exists && meshName))
        throw ToolError("with several inputs, -o names a folder (DIR/), not '" + folder + "'");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!IsFolder(folder)) throw ToolError("cannot make the output folder '" + folder + "': " + error.message());
    return folder.back() == '/' ? folder : folder + "/";
}

// DIR/<stem>.<ext> for each input; inputs that share a stem keep their
// source extension (pig.off.glb, pig.stl.glb), and any name still taken
// gets a number (pig.off_2.glb).
std::vector<std::string> OutputPaths(const std::vector<std::string>& inputs, const std::string& folder,
                                     const std::string& ext) {
    std::map<std::string, int> stems;
    auto stemOf = [](const std::string& path) {
        std::string name = NameOf(path);
        return name.substr(0, name.size() - ExtensionOf(name).size());
    };
    for (const std::string& input : inputs) ++stems[stemOf(input)];
    std::set<std::string> taken;
    std::vector<std::string> outputs;
    for (const std::string& input : inputs) {
        const std::string base = folder + (stems[stemOf(input)] > 1 ? NameOf(input) : stemOf(input));
        std::string out = base + "." + ext;
        for (int k = 2; !taken.insert(out).second; ++k) out = base + "_" + std::to_string(k) + "." + ext;
        outputs.push_back(out);
    }
    return outputs;
}

// "512M", "2G", "1048576": bytes, with an optional K, M or G (powers of 1024).
uint64_t ParseMemory(const std::string& text) {
    std::string digits = text;
    int shift = 0;
    const char unit = text.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(text.back())));
    if (unit == 'K' || unit == 'M' || unit == 'G') {
        shift = unit == 'K' ? 10 : unit == 'M' ? 20 : 30;
        digits.pop_back();
    }
    const uint32_t value = ParseCount("--max-memory", digits);
    if (value == 0) throw ToolError("option '--max-memory': needs more than 0 bytes");
    return uint64_t(value) << shift;
}

// The limits of each file's process: --timeout (default 600 s) and
// --max-memory (default half the machine's memory). The sanitizer build
// sets no default memory limit, since AddressSanitizer reserves far more
// address space than any limit would let through.
ChildLimits LimitsFromOptions(const ParsedArgs& parsed) {
    ChildLimits limits;
    limits.seconds = 600;
    if (parsed.Has("--timeout")) {
        limits.seconds = ParseFloat("--timeout", parsed.values.at("--timeout"));
        if (!(limits.seconds > 0)) throw ToolError("option '--timeout': needs a number of seconds above 0");
    }
#if !BREVANE_UNDER_ASAN
    limits.memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE)) / 2;
#endif
    if (parsed.Has("--max-memory")) limits.memory = ParseMemory(parsed.values.at("--max-memory"));
    return limits;
}

// One file's result as the batch reports it.
struct FileResult {
    std::string input, output;
    bool ok = false;
    std::string error; // when not ok
    JsonValue report;  // the child's report, when ok
    std::string json;  // the file's entry in the batch's JSON
};

// The error line a failed child printed ("brevane lod: ..."), without its prefix.
std::string ChildError(const std::string& err) {
    std::string last;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(start, end - start);
        if (line.compare(0, 13, "brevane lod: ") == 0) last = line.substr(13);
        start = end + 1;
    }
    return last.empty() ? "failed without a message" : last;
}

FileResult Judge(const std::string& input, const std::string& output, const ChildOutcome& child,
                 const ChildLimits& limits) {
    FileResult r{input, output, false, "", {}, ""};
    char text[160];
    switch (child.end) {
    case ChildOutcome::End::TimedOut:
        std::snprintf(text, sizeof text, "timed out after %g s", limits.seconds);
        r.error = text;
        break;
    case ChildOutcome::End::Signalled:
        std::snprintf(text, sizeof text, "crashed (signal %d, %s)", child.code, strsignal(child.code));
        r.error = text;
        break;
    case ChildOutcome::End::NotStarted:
        r.error = "could not be started";
        break;
    case ChildOutcome::End::Cancelled:
        r.error = "cancelled";
        break;
    case ChildOutcome::End::Exited:
        if (child.code != 0) {
            r.error = ChildError(child.err);
            break;
        }
        try {
            r.report = ParseJson(child.out, "the report of '" + input + "'");
            r.ok = r.report["levels"].Is(JsonValue::Type::Array);
        } catch (const ToolError&) {
        }
        if (!r.ok) r.error = "gave no report";
        break;
    }
    if (r.ok) {
        // The child's report without its "command" member.
        const std::string prefix = "{\"command\":\"lod\",";
        std::string body = child.out.substr(0, child.out.find_last_not_of("\n") + 1);
        r.json = body.compare(0, prefix.size(), prefix) == 0 ? "{" + body.substr(prefix.size()) : body;
    } else {
        r.json = "{\"input\":" + JsonString(input) + ",\"status\":2,\"error\":" + JsonString(r.error) + "}";
    }
    return r;
}

// Temporaries a child that was stopped left in the output folder (named
// ".<name>.tmp<pid>_<k>" by OutputFiles).
void RemoveLeftovers(const std::string& folder, long pid) {
    const std::string mark = ".tmp" + std::to_string(pid) + "_";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> doomed;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 1 && name[0] == '.' && name.find(mark) != std::string::npos) doomed.push_back(folder + name);
    }
    closedir(dir);
    for (const std::string& path : doomed) std::remove(path.c_str());
}

void PrintLine(const FileResult& r) {
    if (!r.ok) {
        std::printf("failed  %s: %s\n", r.input.c_str(), r.error.c_str());
    } else {
        std::string counts;
        double worst = 0;
        const JsonValue& levels = r.report["levels"];
        for (size_t k = 0; k < levels.Size(); ++k) {
            counts += " " + std::to_string(uint64_t(levels[k]["trianglesReached"].number));
            worst = std::max(worst, levels[k]["errorPercent"].number);
        }
        std::printf("ok      %s -> %s: %zu levels,%s triangles, error up to %.4f%%\n", r.input.c_str(),
                    r.output.c_str(), levels.Size(), counts.c_str(), worst);
    }
    std::fflush(stdout);
}

} // namespace

int RunLodBatch(const std::vector<std::string>& inputs, const ParsedArgs& parsed) {
    const auto start = std::chrono::steady_clock::now();
    std::string ext = parsed.Has("--format") ? parsed.values.at("--format") : "glb";
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    const MeshFormat format = FormatOfPath("x." + ext);
    WriteOptions checked;
    ParseWriteOptions(parsed, format, checked);
    unsigned parallel = std::max(1u, std::thread::hardware_concurrency());
    if (parsed.Has("-j")) {
        parallel = ParseCount("-j", parsed.values.at("-j"));
        if (parallel == 0) throw ToolError("option '-j': needs at least 1 thread");
    }
    const ChildLimits limits = LimitsFromOptions(parsed);
    const std::string folder = OutputFolder(parsed.values.at("-o"));
    const std::vector<std::string> outputs = OutputPaths(inputs, folder, ext);

    // Each child gets the options that shape one file's work.
    std::vector<std::string> passed;
    for (const auto& [name, value] : parsed.values) {
        bool batchOnly = name == "-o";
        for (const char* const* o = kBatchOptions; *o; ++o) batchOnly |= name == *o;
        if (!batchOnly) passed.insert(passed.end(), {name, value});
    }
    // The children report to this process only: their JSON, no progress.
    for (const std::string& flag : parsed.flags)
        if (flag != "--json" && flag != "--quiet") passed.push_back(flag);
    const std::string self = OwnExecutable();
    std::vector<std::vector<std::string>> commands;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::vector<std::string> command = {self, "lod", inputs[i], "-o", outputs[i]};
        command.insert(command.end(), passed.begin(), passed.end());
        command.insert(command.end(), {"--json", "--quiet"});
        commands.push_back(command);
    }

    // Lines are printed in input order as soon as a file and all before it
    // are done; a finished file's warnings are passed on.
    const bool json = parsed.Has("--json");
    std::vector<FileResult> results(inputs.size());
    std::vector<bool> finished(inputs.size(), false);
    size_t printed = 0;
    const bool completed = RunIsolated(commands, parallel, limits, [&](size_t i, const ChildOutcome& child) {
        results[i] = Judge(inputs[i], outputs[i], child, limits);
        if (child.end == ChildOutcome::End::Cancelled) {
            RemoveLeftovers(folder, child.pid);
            return;
        }
        if (!results[i].ok) RemoveLeftovers(folder, child.pid);
        else std::fputs(child.err.c_str(), stderr);
        finished[i] = true;
        for (; printed < results.size() && finished[printed]; ++printed)
            if (!json) PrintLine(results[printed]);
    }, InterruptRequested);
    // Ctrl-C: the children, in process groups of their own, do not see it.
    if (!completed) throw Interrupted();

    size_t failed = 0;
    std::vector<std::string> entries;
    for (const FileResult& r : results) {
        failed += !r.ok;
        entries.push_back(r.json);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (json) {
        std::printf("{\"command\":\"lod\",\"files\":%s,\"summary\":{\"files\":%zu,\"done\":%zu,\"failed\":%zu,"
                    "\"seconds\":%s}}\n",
                    JsonList(entries).c_str(), results.size(), results.size() - failed, failed,
                    JsonDouble(seconds).c_str());
    } else {
        std::printf("%zu files: %zu done, %zu failed, %.1f s\n", results.size(), results.size() - failed, failed, seconds);
    }
    return failed > 0 ? 2 : 0;
}

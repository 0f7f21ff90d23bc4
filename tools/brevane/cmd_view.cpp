/*
 * Builds levels of detail of a mesh, writes them with a web page that shows them, and serves the
 * folder over HTTP. RunView checks the options and the three.js sources first, then makes the
 * folder, builds the levels and writes the model, the report, the page and copies of the three.js
 * files. They all go through one OutputFiles, committed once before the server starts. Without -o
 * the folder is a new temporary one, and without an input the built-in torus is shown.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands.h"
#include "http_server.h"
#include "lod_levels.h"
#include "mesh_io.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "tool_error.h"
#include "viewer_page.h"

#ifndef BREVANE_THREE_DIR
#define BREVANE_THREE_DIR ""
#endif

namespace {

// The parts of three.js the page imports, from the npm package's folder, and
// where they go in the page's folder.
const char* const kThreeFiles[][2] = {
    {"build/three.module.js", "three/three.module.js"},
    {"build/three.core.js", "three/three.core.js"},
    {"examples/jsm/controls/OrbitControls.js", "three/addons/controls/OrbitControls.js"},
    {"examples/jsm/loaders/GLTFLoader.js", "three/addons/loaders/GLTFLoader.js"},
    {"examples/jsm/utils/BufferGeometryUtils.js", "three/addons/utils/BufferGeometryUtils.js"},
    {"examples/jsm/utils/SkeletonUtils.js", "three/addons/utils/SkeletonUtils.js"},
};

// The three.js files: from an installed tree (share/brevane/three beside the
// program's bin folder) when there is one, else from the npm package the
// build was configured with.
std::string ThreeFolder() {
    char self[4096];
    // readlink adds no terminator, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string bin(self, size_t(n));
        bin = bin.substr(0, bin.find_last_of('/'));
        // A program at /opt/x/bin/brevane looks in /opt/x/bin/../share/brevane/three. Only the
        // first listed file is probed, at the same relative path as in the npm package; RunView
        // checks the rest of the list.
        const std::string installed = bin + "/../share/brevane/three";
        struct stat info;
        if (stat((installed + "/" + kThreeFiles[0][0]).c_str(), &info) == 0) return installed;
    }
    return BREVANE_THREE_DIR;
}

void MakeFolder(const std::string& path) {
    // An existing folder is accepted, so the same -o can be used again. EEXIST is also what a
    // plain file of that name gives, hence the stat afterwards.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw ToolError("cannot make folder '" + path + "': " + std::strerror(errno));
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) throw ToolError("'" + path + "' is not a folder");
}

// Reserves and writes one file but leaves the commit to the caller, so the page's files take their
// places together.
void WriteText(OutputFiles& files, const std::string& path, const std::string& text) {
    FileTarget target = files.Reserve(path);
    FILE* file = OpenForWriting(target);
    std::fwrite(text.data(), 1, text.size(), file);
    CloseWritten(file, target);
}

} // namespace

int RunView(const Args& args) {
    ParsedArgs parsed = ParseArgs("view", args, {"-o", "--triangles", "--ratios", "--levels", "--port", "--exit-after"},
                                  {kModeFlags[0], kModeFlags[1], "--quiet"});
    const BuildMode mode = BuildModeFromOptions(parsed);
    ShowStages(parsed.Has("--quiet"));
    if (parsed.positional.size() > 1) throw ToolError("'view' takes at most one INPUT file");
    LodBudgets budgets = BudgetsFromOptions(parsed);
    budgets.fullDetailFirst = true; // the page shows full detail beside the level
    ServeOptions serve;
    if (parsed.Has("--port")) {
        uint32_t port = ParseCount("--port", parsed.values["--port"]);
        // Tested before the cast to 16 bits, which would turn 65536 into 0.
        if (port > 65535) throw ToolError("option '--port': '" + parsed.values["--port"] + "' is above 65535");
        serve.port = uint16_t(port);
    }
    if (parsed.Has("--exit-after")) serve.exitAfter = ParseCount("--exit-after", parsed.values["--exit-after"]);

    const std::string three = ThreeFolder();
    std::vector<std::string> threeSources;
    // Every source is checked before the mesh is built, so a missing file is reported at once and
    // not after a long build.
    for (const auto& file : kThreeFiles) {
        threeSources.push_back(three + "/" + file[0]);
        struct stat info;
        if (stat(threeSources.back().c_str(), &info) != 0)
            throw ToolError("three.js is missing ('" + threeSources.back() + "'); scripts/setup installs it");
    }

    std::string folder;
    if (parsed.Has("-o")) {
        // Trailing slashes are removed because paths are joined with one below: out// becomes out,
        // while a lone / stays.
        folder = parsed.values["-o"];
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        MakeFolder(folder);
    } else {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brevane-view-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable, terminated
        // buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) throw ToolError("cannot make a folder under '" + pattern + "': " + std::strerror(errno));
        folder = name.data();
    }
    const std::string input = parsed.positional.empty() ? "" : parsed.positional[0];
    // Ctrl-C cancels the build; once the page is served it stops the server.
    auto interrupts = std::make_unique<InterruptScope>();
    OutputFiles files;
    files.Protect(input);
    const FileTarget levels = files.Reserve(folder + "/lod.glb");
    // mkdir makes one folder at a time, so parents come before their children.
    MakeFolder(folder + "/three");
    MakeFolder(folder + "/three/addons");
    for (const char* sub : {"controls", "loaders", "utils"}) MakeFolder(folder + "/three/addons/" + sub);
    Mesh mesh = input.empty() ? MakeBuiltinTorus() : ReadInput(input);
    LodResult result = BuildLevels(mesh, input, budgets, mode);
    WarnBelowCoarsest(result);

    WriteOptions glb;
    glb.binary = true;
    WriteLevelsGltf(result.mesh, levels, glb);
    // The added brace closes the object that LodReportJson leaves open.
    WriteText(files, folder + "/levels.json", LodReportJson(result) + "}\n");
    WriteText(files, folder + "/index.html", kViewerIndexHtml);
    WriteText(files, folder + "/viewer.js", kViewerScript);
    for (size_t i = 0; i < threeSources.size(); ++i) {
        std::string bytes;
        if (!ReadWholeFile(threeSources[i], bytes)) throw ToolError("cannot read '" + threeSources[i] + "'");
        WriteText(files, folder + "/" + kThreeFiles[i][1], bytes);
    }
    // The files must be in place under their final names before the server offers the folder.
    files.Commit();
    interrupts.reset();

    std::printf("%s: %zu levels, %u to %u triangles\n", result.name.c_str(), result.levels.size(),
                result.levels.empty() ? 0 : result.levels.front().reached,
                result.levels.empty() ? 0 : result.levels.back().reached);
    std::printf("wrote %s\n", folder.c_str());
    // The callback flushes because stdout is fully buffered when it is a pipe or a file, and a
    // program waiting for the address would not see it while the server runs.
    ServeFolder(folder, serve, [](const std::string& url) {
        std::printf("serving %s (Ctrl-C stops)\n", url.c_str());
        std::fflush(stdout);
    });
    return 0;
}

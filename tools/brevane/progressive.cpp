#include "progressive.h"

#include <chrono>

#include "options.h"
#include "progress.h"
#include "tool_error.h"

const char* const kModeFlags[2] = {"--quality", "--faithful"};

BuildMode BuildModeFromOptions(const ParsedArgs& parsed) {
    if (parsed.Has("--quality") && parsed.Has("--faithful"))
        throw ToolError("options '--quality' and '--faithful' exclude each other");
    return parsed.Has("--quality") ? BuildMode::Quality : BuildMode::Faithful;
}

void BuildProgressive(const Mesh& mesh, const std::string& name, BuildMode mode, Progressive& out) {
    OwnedDesc input;
    MakeCornerDesc(mesh, input.desc);
    {
        Stage stage("simplifying");
        const BrevaneOptions quality = {sizeof(BrevaneOptions), BREVANE_QUALITY, 1.0f, nullptr, nullptr};
        auto start = std::chrono::steady_clock::now();
        out.pm = mode == BuildMode::Quality ? Brevane_CreateProgressiveMeshWithOptions(&input.desc, &quality)
                                            : Brevane_CreateProgressiveMesh(&input.desc);
        out.createMs = MillisecondsSince(start);
    }
    if (!out.pm) throw ToolError(name + ": out of memory building the progressive mesh");
    Brevane_PMGenerateGeometry(out.pm, &out.full.desc);
    if (out.full.desc.triangleCount == 0) throw ToolError(name + ": no triangles left after cleanup");
}

#include "progressive.h"

#include <chrono>

#include "options.h"
#include "progress.h"
#include "tool_error.h"

const char* const kModeFlags[2] = {"--quality", "--faithful"};

BuildMode BuildModeFromOptions(const ParsedArgs& parsed) {
    if (parsed.Has("--quality") && parsed.Has("--faithful"))
        throw ToolError("options '--quality' and '--faithful' exclude each other");
    return parsed.Has("--faithful") ? BuildMode::Faithful : BuildMode::Quality;
}

namespace {

// The library's progress callback: draws the stage's bar, and cancels the
// creation once Ctrl-C was pressed.
int BREVANE_CALL ShowCreation(void* stage, double fraction) {
    static_cast<Stage*>(stage)->Show(fraction);
    return InterruptRequested() ? 1 : 0;
}

} // namespace

void BuildProgressive(const Mesh& mesh, const std::string& name, BuildMode mode, Progressive& out,
                      CreationStop stop) {
    OwnedDesc input;
    MakeCornerDesc(mesh, input.desc);
    {
        Stage stage("simplifying");
        // Flags 0 is Brevane_CreateProgressiveMesh's faithful result, bit for
        // bit (down to the stop), with the progress callback besides.
        const BrevaneOptions options = {sizeof(BrevaneOptions), mode == BuildMode::Quality ? BREVANE_QUALITY : 0u,
                                        1.0f, ShowCreation, &stage, stop.triangles, stop.ratio};
        auto start = std::chrono::steady_clock::now();
        out.pm = Brevane_CreateProgressiveMeshWithOptions(&input.desc, &options);
        out.createMs = MillisecondsSince(start);
        StopIfInterrupted();
    }
    if (!out.pm) throw ToolError(name + ": out of memory building the progressive mesh");
    Brevane_PMGenerateGeometry(out.pm, &out.full.desc);
    if (out.full.desc.triangleCount == 0) throw ToolError(name + ": no triangles left after cleanup");
}

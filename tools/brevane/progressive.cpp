#include "progressive.h"

#include <chrono>

#include "progress.h"
#include "tool_error.h"

void BuildProgressive(const Mesh& mesh, const std::string& name, Progressive& out) {
    OwnedDesc input;
    MakeCornerDesc(mesh, input.desc);
    {
        Stage stage("simplifying");
        auto start = std::chrono::steady_clock::now();
        out.pm = Brevane_CreateProgressiveMesh(&input.desc);
        out.createMs = MillisecondsSince(start);
    }
    Brevane_PMGenerateGeometry(out.pm, &out.full.desc);
    if (out.full.desc.triangleCount == 0) throw ToolError(name + ": no triangles left after cleanup");
}

#include <chrono>
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "desc_conversion.h"
#include "mesh_io.h"
#include "options.h"
#include "output_file.h"
#include "progress.h"
#include "progressive.h"
#include "tool_error.h"

namespace {

struct Budget {
    uint32_t asked = 0, reached = 0, verticesUsed = 0;
    double ms = 0;
};

// "<stem>_lod<k><ext>" for level k of several.
std::string LevelPath(const std::string& out, size_t k) {
    std::string ext = out.substr(out.size() - ExtensionOf(out).size());
    return out.substr(0, out.size() - ext.size()) + "_lod" + std::to_string(k) + ext;
}

} // namespace

int RunLod(const Args& args) {
    ParsedArgs parsed = ParseArgs("lod", args, {"-o", "--triangles", "--ratios"});
    if (parsed.positional.size() > 1) throw ToolError("'lod' takes at most one INPUT file");
    const std::string& out = parsed.Required("lod", "-o");
    const MeshFormat format = FormatOfPath(out);
    if (parsed.Has("--triangles") && parsed.Has("--ratios"))
        throw ToolError("options '--triangles' and '--ratios' exclude each other");
    std::vector<uint32_t> counts;
    std::vector<double> ratios;
    if (parsed.Has("--triangles")) {
        for (const std::string& part : SplitList(parsed.values["--triangles"], ','))
            counts.push_back(ParseCount("--triangles", part));
    } else {
        std::string list = parsed.Has("--ratios") ? parsed.values["--ratios"] : "1,0.5,0.25,0.1";
        for (const std::string& part : SplitList(list, ',')) {
            float r = ParseFloat("--ratios", part);
            if (!(r >= 0 && r <= 1)) throw ToolError("option '--ratios': '" + part + "' is not between 0 and 1");
            ratios.push_back(r);
        }
    }

    // Output paths are checked before the work starts.
    const bool oneFile = format == MeshFormat::Gltf || format == MeshFormat::Glb;
    const size_t n = counts.empty() ? ratios.size() : counts.size();
    OutputFiles files;
    std::vector<std::string> written, temporaries;
    for (size_t k = 0; k < (oneFile ? 1 : n); ++k) {
        written.push_back(oneFile || n == 1 ? out : LevelPath(out, k));
        temporaries.push_back(files.Reserve(written.back()));
    }

    const bool builtin = parsed.positional.empty();
    const std::string name = builtin ? "built-in torus" : "'" + parsed.positional[0] + "'";
    Mesh input = builtin ? MakeBuiltinTorus() : ReadInput(parsed.positional[0]);
    Progressive progressive;
    BuildProgressive(input, name, progressive);
    const MeshDesc& full = progressive.full.desc;

    MeshLevels levels;
    levels.vertices = MeshFromWedgeDesc(full);
    std::vector<Budget> budgets;
    for (size_t k = 0; k < n; ++k) {
        Budget b;
        b.asked = counts.empty() ? uint32_t(std::lround(ratios[k] * full.triangleCount)) : counts[k];
        MeshDesc level{};
        auto start = std::chrono::steady_clock::now();
        Brevane_PMUpdateTriangles(progressive.pm, b.asked, &level);
        b.ms = MillisecondsSince(start);
        b.reached = level.triangleCount;
        MeshLevels::Level l;
        l.indices.assign(level.indices, level.indices + 3 * size_t(level.triangleCount));
        if (level.triangleTags) l.tags.assign(level.triangleTags, level.triangleTags + level.triangleCount);
        else l.tags.assign(level.triangleCount, 0);
        Brevane_Deallocate(level.indices);
        Brevane_Deallocate(level.triangleTags);
        std::vector<bool> used(full.vertexCount, false);
        for (uint32_t i : l.indices) {
            b.verticesUsed += !used[i];
            used[i] = true;
        }
        levels.levels.push_back(std::move(l));
        budgets.push_back(b);
    }

    {
        Stage stage("writing");
        if (oneFile) {
            WriteLevelsGltf(levels, temporaries[0], format == MeshFormat::Glb);
        } else {
            for (size_t k = 0; k < levels.levels.size(); ++k) {
                Mesh level = CompactMesh(levels.vertices, levels.levels[k].indices, levels.levels[k].tags);
                // Wedges that differ only in attributes the format drops (a uv
                // seam in an OFF file) become one vertex again.
                if (DropUncarried(level, format)) JoinIdenticalVertices(level);
                WriteMesh(level, temporaries[k], format);
            }
        }
        files.Commit();
    }

    std::printf("%s: %u vertices, %u triangles\n", name.c_str(), input.VertexCount(), input.TriangleCount());
    std::printf("progressive mesh: %u vertices, %u triangles at full detail, built in %.1f ms\n\n", full.vertexCount,
                full.triangleCount, progressive.createMs);
    std::printf("level  triangles asked  triangles reached  vertices referenced  time (ms)\n");
    for (size_t k = 0; k < budgets.size(); ++k)
        std::printf("%5zu  %15u  %17u  %19u  %9.3f\n", k, budgets[k].asked, budgets[k].reached, budgets[k].verticesUsed,
                    budgets[k].ms);
    std::printf("\n");
    for (const std::string& path : written) std::printf("wrote %s\n", path.c_str());
    return 0;
}

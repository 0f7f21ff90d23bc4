#include "lod_levels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

#include "json.h"
#include "options.h"
#include "level_error.h"
#include "progress.h"
#include "progressive.h"
#include "tool_error.h"

namespace {

// The screen-coverage hint of each level: level k is shown down to the
// coverage at which level k+1's error spans one pixel of a 1080-pixel-high
// view (the model's diagonal taken as the square root of its coverage times
// the view's height); the coarsest level is shown down to 0.
std::vector<float> CoverageHints(const std::vector<LevelReport>& levels) {
    const double pixels = 1080;
    std::vector<float> coverage(levels.size(), 0.0f);
    for (size_t k = 0; k + 1 < levels.size(); ++k) {
        double error = levels[k + 1].errorPercent / 100;
        // An error of 1 % gives 0.01 * 1080 = 10.8 pixels, squared 116.64, so a coverage of about
        // 0.0086. An error of 0.05 % gives about 3.4, which is capped at 1; a zero error would
        // divide by zero and takes 1 directly.
        double c = error > 0 ? 1 / (error * pixels * error * pixels) : 1;
        coverage[k] = float(std::min(1.0, c));
        // A later level can measure a smaller error than an earlier one; the running minimum keeps
        // the hints from rising along the list.
        if (k > 0) coverage[k] = std::min(coverage[k], coverage[k - 1]);
    }
    return coverage;
}

// The stop that still builds every level the budgets ask for: the smallest
// count, or the smallest ratio (the library stops at the floor of its share
// of the cleaned count, at or below the count the ratio's level asks). A
// ladder reaches down to the coarsest level, so it builds them all.
CreationStop StopOfBudgets(const LodBudgets& budgets) {
    CreationStop stop;
    if (budgets.ladder > 0 || (!budgets.counts.empty() && !budgets.ratios.empty())) return stop;
    if (!budgets.counts.empty()) stop.triangles = *std::min_element(budgets.counts.begin(), budgets.counts.end());
    if (!budgets.ratios.empty()) stop.ratio = float(*std::min_element(budgets.ratios.begin(), budgets.ratios.end()));
    return stop;
}

// Each triangle rotated to start at its smallest index, its winding kept.
// The library starts a triangle at whichever corner the collapse that last
// put it back named, so the same level of a stopped and of a whole run can
// differ in that alone; written levels do not.
void StartAtSmallestIndex(std::vector<uint32_t>& indices) {
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        uint32_t* c = &indices[t];
        if (c[1] < c[0] && c[1] <= c[2]) std::rotate(c, c + 1, c + 3);
        else if (c[2] < c[0] && c[2] < c[1]) std::rotate(c, c + 2, c + 3);
    }
}

uint32_t CoarsestTriangles(ProgressiveMesh* pm) {
    MeshDesc coarsest{};
    Brevane_PMUpdateTriangles(pm, 0, &coarsest);
    Brevane_Deallocate(coarsest.indices);
    Brevane_Deallocate(coarsest.triangleTags);
    return coarsest.triangleCount;
}

} // namespace

LodResult BuildLevels(const Mesh& input, const std::string& path, const LodBudgets& budgets, BuildMode mode,
                      unsigned threads) {
    LodResult r;
    r.mode = mode;
    r.path = path;
    r.name = path.empty() ? "built-in torus" : "'" + path + "'";
    const std::string& name = r.name;
    r.inputVertices = input.VertexCount();
    r.inputTriangles = input.TriangleCount();
    Progressive progressive;
    BuildProgressive(input, name, mode, progressive, StopOfBudgets(budgets));
    const MeshDesc& full = progressive.full.desc;
    r.createMs = progressive.createMs;
    r.fullVertices = full.vertexCount;
    r.fullTriangles = full.triangleCount;

    // Only a ladder needs the coarsest count before its levels; otherwise it
    // is read last, from the coarsest level asked, without a walk to the
    // coarsest level and back first.
    if (budgets.ladder > 0) r.coarsestTriangles = CoarsestTriangles(progressive.pm);

    std::vector<uint32_t> asked = budgets.counts;
    for (double ratio : budgets.ratios) asked.push_back(uint32_t(std::lround(ratio * full.triangleCount)));
    for (uint32_t k = 0; k < budgets.ladder; ++k) {
        double t = budgets.ladder == 1 ? 0 : double(k) / (budgets.ladder - 1);
        double count = full.triangleCount * std::pow(double(r.coarsestTriangles) / full.triangleCount, t);
        asked.push_back(uint32_t(std::lround(count)));
    }
    if (budgets.fullDetailFirst && (asked.empty() || asked[0] < full.triangleCount))
        asked.insert(asked.begin(), full.triangleCount);

    r.mesh.vertices = MeshFromWedgeDesc(full);
    // The library hands tags back even for an untagged input.
    r.mesh.vertices.hasTags = input.hasTags;
    r.mesh.vertices.materials = input.materials;
    r.mesh.vertices.images = input.images;
    Stage stage("measuring levels");
    // The full-detail surface is built while the levels are read: it reads
    // only the full geometry, which nothing changes from here on. (The
    // future waits for it on every way out, an interrupt's included.)
    std::future<FullDetailSurface> building =
        std::async(threads == 1 ? std::launch::deferred : std::launch::async, [&full, threads] {
            return BuildFullDetailSurface(full.positions, full.vertexCount, full.indices, full.triangleCount, threads);
        });
    for (uint32_t target : asked) {
        stage.Update(0.1 * r.levels.size() / asked.size());
        LevelReport level;
        level.asked = target;
        MeshDesc desc{};
        auto start = std::chrono::steady_clock::now();
        Brevane_PMUpdateTriangles(progressive.pm, target, &desc);
        level.ms = MillisecondsSince(start);
        level.reached = desc.triangleCount;
        MeshLevels::Level l;
        l.indices.assign(desc.indices, desc.indices + 3 * size_t(desc.triangleCount));
        StartAtSmallestIndex(l.indices);
        if (desc.triangleTags && input.hasTags) l.tags.assign(desc.triangleTags, desc.triangleTags + desc.triangleCount);
        else l.tags.assign(desc.triangleCount, 0);
        Brevane_Deallocate(desc.indices);
        Brevane_Deallocate(desc.triangleTags);
        std::vector<bool> used(full.vertexCount, false);
        for (uint32_t i : l.indices) {
            level.verticesReferenced += !used[i];
            used[i] = true;
        }
        r.mesh.levels.push_back(std::move(l));
        r.levels.push_back(level);
    }
    if (budgets.ladder == 0) r.coarsestTriangles = CoarsestTriangles(progressive.pm);
    for (LevelReport& level : r.levels) level.belowCoarsest = level.asked < r.coarsestTriangles;
    const FullDetailSurface surface = building.get();
    r.diagonal = surface.tree.diagonal;
    // Full detail is the surface itself.
    std::vector<const std::vector<uint32_t>*> measured;
    for (size_t k = 0; k < r.levels.size(); ++k)
        if (r.levels[k].reached != full.triangleCount) measured.push_back(&r.mesh.levels[k].indices);
    const std::vector<LevelError> errors = MeasureLevelErrors(surface, measured, threads, [&](double inner) {
        stage.Show(0.1 + 0.9 * inner);
        return !InterruptRequested();
    });
    StopIfInterrupted();
    for (size_t k = 0, m = 0; k < r.levels.size(); ++k) {
        if (r.levels[k].reached != full.triangleCount) r.levels[k].error = errors[m++];
        r.levels[k].errorPercent = r.levels[k].error.Larger();
    }
    r.mesh.coverage = CoverageHints(r.levels);
    return r;
}

void WarnBelowCoarsest(const LodResult& r) {
    for (size_t k = 0; k < r.levels.size(); ++k)
        if (r.levels[k].belowCoarsest)
            Warn(r.name + ": budget " + std::to_string(r.levels[k].asked) + " (level " + std::to_string(k) +
                 ") is below the coarsest level, which has " + std::to_string(r.coarsestTriangles) + " triangles");
}

std::string LodReportJson(const LodResult& r) {
    std::vector<std::string> levels;
    for (size_t k = 0; k < r.levels.size(); ++k) {
        const LevelReport& l = r.levels[k];
        levels.push_back("{\"level\":" + std::to_string(k) + ",\"trianglesAsked\":" + std::to_string(l.asked) +
                         ",\"trianglesReached\":" + std::to_string(l.reached) + ",\"verticesReferenced\":" +
                         std::to_string(l.verticesReferenced) + ",\"timeMs\":" + JsonDouble(l.ms) +
                         ",\"errorPercent\":" + JsonDouble(l.errorPercent) +
                         ",\"errorToFullPercent\":" + JsonDouble(l.error.toFull) +
                         ",\"errorFromFullPercent\":" + JsonDouble(l.error.fromFull) +
                         ",\"belowCoarsest\":" + (l.belowCoarsest ? "true" : "false") + "}");
    }
    return "{\"input\":" + (r.path.empty() ? std::string("null") : JsonString(r.path)) + ",\"inputVertices\":" + std::to_string(r.inputVertices) +
           ",\"inputTriangles\":" + std::to_string(r.inputTriangles) + ",\"progressiveMesh\":{\"vertices\":" +
           std::to_string(r.fullVertices) + ",\"triangles\":" + std::to_string(r.fullTriangles) +
           ",\"coarsestTriangles\":" + std::to_string(r.coarsestTriangles) + ",\"mode\":" +
           (r.mode == BuildMode::Quality ? "\"quality\"" : "\"faithful\"") + ",\"createMs\":" + JsonDouble(r.createMs) +
           "},\"boundingBoxDiagonal\":" + JsonDouble(r.diagonal) + ",\"levels\":" + JsonList(levels);
}

LodBudgets BudgetsFromOptions(const ParsedArgs& parsed) {
    int given = parsed.Has("--triangles") + parsed.Has("--ratios") + parsed.Has("--levels");
    if (given > 1) throw ToolError("options '--triangles', '--ratios' and '--levels' exclude each other");
    LodBudgets budgets;
    if (parsed.Has("--triangles")) {
        for (const std::string& part : SplitList(parsed.values.at("--triangles"), ','))
            budgets.counts.push_back(ParseCount("--triangles", part));
    } else if (parsed.Has("--levels")) {
        const std::string& text = parsed.values.at("--levels");
        // The 0 that marks an unused ladder in LodBudgets is refused by the range check below, so
        // a given --levels always yields at least one level.
        budgets.ladder = text == "many" ? 32 : ParseCount("--levels", text);
        if (budgets.ladder < 1 || budgets.ladder > 256)
            throw ToolError("option '--levels': '" + text + "' is not 'many' or a count from 1 to 256");
    } else {
        std::string list = parsed.Has("--ratios") ? parsed.values.at("--ratios") : "1,0.5,0.25,0.1";
        for (const std::string& part : SplitList(list, ',')) {
            float r = ParseFloat("--ratios", part);
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too.
            if (!(r >= 0 && r <= 1)) throw ToolError("option '--ratios': '" + part + "' is not between 0 and 1");
            budgets.ratios.push_back(r);
        }
    }
    return budgets;
}

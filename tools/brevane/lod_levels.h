// The levels of detail of one input: its progressive mesh, the level of each
// budget with its counts, time and error, and the MeshLevels to write. `lod`
// runs this once per input file (in parallel for several), `view` once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_error.h"
#include "mesh.h"
#include "progressive.h"

// The budgets: triangle counts, or ratios of the full-detail count, or a
// ladder of `ladder` levels from full detail down to the coarsest level,
// evenly spaced in the logarithm of the triangle count.
struct LodBudgets {
    std::vector<uint32_t> counts;
    std::vector<double> ratios;
    uint32_t ladder = 0;
    bool fullDetailFirst = false; // put full detail before the first budget unless it reaches it
};

struct LevelReport {
    uint32_t asked = 0, reached = 0, verticesReferenced = 0;
    double ms = 0;           // moving the progressive mesh to the level
    LevelError error;        // see level_error.h
    double errorPercent = 0; // the larger direction, error.Larger()
    bool belowCoarsest = false; // asked fewer triangles than the coarsest level has
};

struct LodResult {
    std::string path; // the input file, empty for the built-in mesh
    std::string name; // the input as messages name it
    uint32_t inputVertices = 0, inputTriangles = 0;
    uint32_t fullVertices = 0, fullTriangles = 0, coarsestTriangles = 0;
    BuildMode mode = BuildMode::Quality;
    double createMs = 0, diagonal = 0;
    std::vector<LevelReport> levels;
    MeshLevels mesh; // shared vertices, the levels' triangles, coverage hints
};

// Builds every level of `input`, read from `path` (empty for the built-in
// mesh), from a progressive mesh made in `mode`, measuring the levels on
// `threads` threads (0: the cores). Throws ToolError when nothing is left
// after cleanup, Interrupted on Ctrl-C.
LodResult BuildLevels(const Mesh& input, const std::string& path, const LodBudgets& budgets, BuildMode mode,
                      unsigned threads = 0);

// "warning" lines for budgets below the coarsest level.
void WarnBelowCoarsest(const LodResult& result);

// The report as a JSON object (without outputs or status, which the caller adds
// before the closing brace): input counts, progressive mesh (with its mode),
// every level.
std::string LodReportJson(const LodResult& result);

// The budgets of --triangles, --ratios or --levels (N or "many", 32); the
// default is ratios 1,0.5,0.25,0.1.
struct ParsedArgs;
LodBudgets BudgetsFromOptions(const ParsedArgs& parsed);

// The progressive mesh of a tool mesh, freed with its owner.
#pragma once

#include "brevane.h"
#include "desc_conversion.h"
#include "mesh.h"

// How the progressive mesh is made: the quality mode (BREVANE_QUALITY, the
// default) or the faithful simplification of Brevane_CreateProgressiveMesh.
enum class BuildMode { Faithful, Quality };

// The mode of --quality or --faithful (which exclude each other); quality
// when neither is given.
struct ParsedArgs;
BuildMode BuildModeFromOptions(const ParsedArgs& parsed);
// The two options, for the commands that build a progressive mesh.
extern const char* const kModeFlags[2];

struct Progressive {
    ProgressiveMesh* pm = nullptr;
    double createMs = 0;
    OwnedDesc full; // Brevane_PMGenerateGeometry: per-wedge vertices, full-detail triangles

    Progressive() = default;
    Progressive(const Progressive&) = delete;
    Progressive& operator=(const Progressive&) = delete;
    ~Progressive() { Brevane_DestroyProgressiveMesh(pm); }
};

// Where the simplification may stop (the options' stopTriangles and
// stopRatio): the levels down to it are those of the whole run. Zeros build
// every level.
struct CreationStop {
    uint32_t triangles = 0;
    float ratio = 0;
};

// Creates the progressive mesh (cleanup and simplification) in the given mode
// and reads its full-detail geometry. `name` names the input in errors.
// Throws Interrupted when Ctrl-C cancels the creation.
void BuildProgressive(const Mesh& mesh, const std::string& name, BuildMode mode, Progressive& out,
                      CreationStop stop = {});

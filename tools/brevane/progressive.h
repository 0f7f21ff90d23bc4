// The progressive mesh of a tool mesh, freed with its owner.
#pragma once

#include "brevane.h"
#include "desc_conversion.h"
#include "mesh.h"

struct Progressive {
    ProgressiveMesh* pm = nullptr;
    double createMs = 0;
    OwnedDesc full; // Brevane_PMGenerateGeometry: per-wedge vertices, full-detail triangles

    Progressive() = default;
    Progressive(const Progressive&) = delete;
    Progressive& operator=(const Progressive&) = delete;
    ~Progressive() { Brevane_DestroyProgressiveMesh(pm); }
};

// Creates the progressive mesh (cleanup and simplification) and reads its
// full-detail geometry. `name` names the input in errors.
void BuildProgressive(const Mesh& mesh, const std::string& name, Progressive& out);

/*
 * Sets up the per-vertex sums and carries them along as vertices collapse. AddCollapseToMemory
 * indexes state.memory unchecked, so InitQuadricMemory must first have succeeded with a weight
 * above 0. U's own entry is read but not cleared.
 */
#include "progressive/quadric_memory.h"

#include <cmath>

#include "foundation/allocation.h"
#include "progressive/cost_records.h"

namespace {

// Adds face f's plane, weighted by its area, to memory.
void AddFacePlane(const TriMap& m, int32_t f, double* memory) {
    double plane[10];
    const double area = FacePlane(m, f, plane);
    double weighted[10];
    // All ten terms are checked before any is added, so a non-finite one leaves memory untouched
    // instead of half updated.
    for (int k = 0; k < 10; ++k) {
        weighted[k] = area * plane[k];
        if (!std::isfinite(weighted[k])) return;
    }
    for (int k = 0; k < 10; ++k) memory[k] = memory[k] + weighted[k];
    memory[10] = memory[10] + area;
}

}  // namespace

bool InitQuadricMemory(SimplifyState& state) {
    state.memory = nullptr;
    // Written as a negation so that a NaN weight also means no memory.
    if (!(state.options.memoryWeight > 0)) return true;
    const size_t vertices = static_cast<size_t>(state.triMap->vertexCount);
    size_t doubles;
    if (!BytesFor(vertices, kMemoryDoubles, &doubles)) return false;
    state.memory = AllocZeroedArray<double>(doubles);
    return state.memory != nullptr;
}

void AddCollapseToMemory(SimplifyState& state, int32_t h) {
    const TriMap& m = *state.triMap;
    const int32_t g = Twin(m, h);
    const size_t stride = static_cast<size_t>(kMemoryDoubles);
    const double* from = state.memory + stride * static_cast<size_t>(HeadOf(m, g));
    double* into = state.memory + stride * static_cast<size_t>(HeadOf(m, h));
    for (int32_t k = 0; k < kMemoryDoubles; ++k) into[k] = into[k] + from[k];
    if (HasFace(m, h)) AddFacePlane(m, FaceOf(m, h), into);
    if (HasFace(m, g)) AddFacePlane(m, FaceOf(m, g), into);
}

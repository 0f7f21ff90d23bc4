// The memory exports, through which blocks cross the boundary in either
// direction, and fitting positions into a cube.
#include <cstdlib>

#include "brevane.h"
#include "host_records/fit_into_cube.h"

extern "C" BREVANE_API void* BREVANE_CALL Brevane_Allocate(uint32_t bytes) { return std::malloc(bytes); }

extern "C" BREVANE_API void BREVANE_CALL Brevane_Deallocate(void* block) { std::free(block); }

// Frees the seven arrays; the record stays the caller's and is not written.
extern "C" BREVANE_API void BREVANE_CALL Brevane_DestroyMeshDesc(MeshDesc* desc) {
    std::free(desc->positions);
    std::free(desc->indices);
    std::free(desc->triangleTags);
    std::free(desc->normals);
    std::free(desc->uv);
    std::free(desc->uv2);
    std::free(desc->colors);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_FitIntoCube(uint32_t count, float* positions,
                                                             const float* offset, float size) {
    FitIntoCube(count, positions, offset, size);
}

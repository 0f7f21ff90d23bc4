// The memory exports, through which blocks cross the boundary in either
// direction, and fitting positions into a cube.
#include "brevane.h"
#include "foundation/allocation.h"
#include "host_records/fit_into_cube.h"

// A block of at least one byte, so that Brevane_Allocate(0) is a real block
// on every platform.
extern "C" BREVANE_API void* BREVANE_CALL Brevane_Allocate(uint32_t bytes) { return AllocateBytes(bytes); }

extern "C" BREVANE_API void BREVANE_CALL Brevane_Deallocate(void* block) { FreeBlock(block); }

// Frees the seven arrays; the record stays the caller's and is not written.
extern "C" BREVANE_API void BREVANE_CALL Brevane_DestroyMeshDesc(MeshDesc* desc) {
    FreeBlock(desc->positions);
    FreeBlock(desc->indices);
    FreeBlock(desc->triangleTags);
    FreeBlock(desc->normals);
    FreeBlock(desc->uv);
    FreeBlock(desc->uv2);
    FreeBlock(desc->colors);
}

extern "C" BREVANE_API void BREVANE_CALL Brevane_FitIntoCube(uint32_t count, float* positions,
                                                             const float* offset, float size) {
    FitIntoCube(count, positions, offset, size);
}

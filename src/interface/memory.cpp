// The memory exports: the host allocates and frees library-heap blocks
// through these, so blocks can cross the boundary in either direction.
#include <cstdlib>

#include "brevane.h"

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

// Edge-connected components of a triangle list.
//
// Serves only the self-check Brevane_TestSplitConnected: the cleanup does not
// use it.
#pragma once

#include <cstdint>

// Labels each triangle with its component, two triangles being connected when
// they share both ends of an edge (winding and use count do not matter).
// Components are numbered in the order of their lowest triangle. Hands out
// componentOf (T entries) and componentSizes (componentCount entries, room
// for possibly more), both new blocks freed with FreeBlock. T = 0 gives zero
// components and empty blocks. False when the heap refuses: both pointers
// null, the count 0, nothing to free.
bool SplitConnected(uint32_t T, const uint32_t* indices, int32_t** componentOf, uint32_t* componentCount,
                    int32_t** componentSizes);

// SortAscending: the library's one sort, of unsigned 32-bit integers in place.
#pragma once

#include <algorithm>
#include <cstdint>

// Sorts [first, last) ascending under unsigned comparison. The values are
// plain integers, so equal ones are indistinguishable and stability does not
// matter: the result depends only on the input values.
inline void SortAscending(uint32_t* first, uint32_t* last) { std::sort(first, last); }

// SortAscending: the library's one comparison sort, of unsigned 32-bit
// integers in place. Only the sparse compression uses it, so it serves only the
// self-check Brevane_TestSparseMatrix; the level export sorts its face indices
// with a radix sort of the same result (progressive/lod_extraction.cpp).
#pragma once

#include <algorithm>
#include <cstdint>

// Sorts [first, last) ascending under unsigned comparison. The values are
// plain integers, so equal ones are indistinguishable and stability does not
// matter: the result depends only on the input values.
inline void SortAscending(uint32_t* first, uint32_t* last) { std::sort(first, last); }

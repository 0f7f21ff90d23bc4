// SparseMatrix: a general sparse matrix of doubles. Entries are collected in
// a SortedTable keyed (column, row), compressed into compressed sparse
// columns, and systems A·x = b are solved by conjugate gradients.
//
// Serves only the self-check Brevane_TestSparseMatrix: no export's results
// depend on it.
#pragma once

#include <cstdint>

#include "foundation/sorted_table.h"

// The collecting form. Keys hold the column first, so the map is in
// column-major order.
using SparseMatrix = SortedTable<PairKey, double>;

struct CompressedColumns {
    uint32_t rowCount;
    uint32_t columnCount;
    uint32_t nonZeroCount;
    double* values;         // nonZeroCount coefficients, column by column
    uint32_t* rowIndices;   // the row of each coefficient, ascending within a column
    uint32_t* columnStarts; // column c occupies [columnStarts[c], columnStarts[c + 1])
};

// Each false (matrix unchanged) when a new entry finds no memory.
bool SetElement(SparseMatrix& matrix, uint32_t row, uint32_t column, double value);
bool AddElement(SparseMatrix& matrix, uint32_t row, uint32_t column, double value);
// Fills out from the map. Frees out's arrays first, so out must be zero-filled
// or hold arrays of an earlier Compress. Every column index must be below
// columnCount and every row index below rowCount (asserted in debug builds).
// False when the heap refuses: out then holds no arrays (all null, counts 0).
bool Compress(const SparseMatrix& matrix, CompressedColumns& out, uint32_t rowCount, uint32_t columnCount);
// Frees the three arrays (columnStarts, rowIndices, values) and nulls them.
void FreeCompressedColumns(CompressedColumns& a);

// y = A·x; y has rowCount entries, x columnCount.
void Multiply(double* y, const CompressedColumns& a, const double* x);

// Vector helpers over n doubles.
double Dot(const double* a, const double* b, uint32_t n);                 // summed from index 0 up
void Axpy(double alpha, const double* x, double* y, uint32_t n);          // y = x·alpha + y
void Scale(double* v, double alpha, uint32_t n);                          // v = alpha·v
void Copy(const double* source, double* destination, uint32_t n);

// Solves the n × n system A·x = b by conjugate gradients from the guess in x,
// until ‖r‖² ≤ tolerance²·‖b‖² or maxIterations. Stops early on a breakdown
// (p·q = 0 or ρ = 0) rather than divide by zero. Returns the iterations done,
// or kSolveFailed, x untouched, when its working vectors cannot be had.
constexpr uint32_t kSolveFailed = 0xFFFFFFFFu;
uint32_t SolveConjugateGradient(uint32_t n, const CompressedColumns& a, const double* b, double* x,
                                double tolerance, uint32_t maxIterations);

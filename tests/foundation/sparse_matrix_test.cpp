#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "brevane.h"
#include "foundation/assertions.h"
#include "foundation/sparse_matrix.h"

namespace {

// A map and its compressed form, freed on scope exit.
struct Sparse {
    SparseMatrix map;
    CompressedColumns a = {};
    Sparse() { InitSortedTable(map, 16); }
    ~Sparse() {
        FreeCompressedColumns(a);
        FreeSortedTable(map);
    }
};

TEST(SparseMatrix, SetReplacesAndAddAccumulates) {
    Sparse s;
    SetElement(s.map, 1, 2, 4.0);
    SetElement(s.map, 1, 2, 5.0);
    AddElement(s.map, 1, 2, 0.5);
    AddElement(s.map, 0, 3, -2.0);  // missing: inserted as if the old value were 0
    ASSERT_EQ(s.map.count, 2u);
    EXPECT_EQ(*Find(s.map, PairKey{2, 1}), 5.5);  // keyed (column, row)
    EXPECT_EQ(*Find(s.map, PairKey{3, 0}), -2.0);
}

TEST(SparseMatrix, CompressOfAnEmptyMapMultipliesToZero) {
    Sparse s;
    Compress(s.map, s.a, 3, 4);
    EXPECT_EQ(s.a.nonZeroCount, 0u);
    for (uint32_t c = 0; c <= 4; ++c) EXPECT_EQ(s.a.columnStarts[c], 0u);
    double x[4] = {1, 2, 3, 4}, y[3] = {7, 7, 7};
    Multiply(y, s.a, x);
    for (double v : y) EXPECT_EQ(v, 0.0);
}

TEST(SparseMatrix, SingleEntryMultipliesOneComponent) {
    Sparse s;
    SetElement(s.map, 2, 1, 3.0);
    Compress(s.map, s.a, 3, 3);
    EXPECT_EQ(s.a.columnStarts[0], s.a.columnStarts[1]);  // column 0 is empty
    EXPECT_EQ(s.a.columnStarts[2], s.a.columnStarts[3]);
    double x[3] = {5, 7, 11}, y[3];
    Multiply(y, s.a, x);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_EQ(y[1], 0.0);
    EXPECT_EQ(y[2], 21.0);
}

// A random rectangular matrix, compressed twice into the same record (the
// second Compress frees the first arrays), multiplies like its dense copy.
TEST(SparseMatrix, CompressedProductMatchesTheDenseProduct) {
    std::mt19937 random(11);
    const uint32_t rows = 7, columns = 5;
    Sparse s;
    std::vector<double> dense(rows * columns, 0.0);
    for (int k = 0; k < 20; ++k) {
        uint32_t r = random() % rows, c = random() % columns;
        double v = static_cast<double>(random() % 9) - 4.0;
        AddElement(s.map, r, c, v);
        dense[r * columns + c] += v;
    }
    Compress(s.map, s.a, rows, columns);
    Compress(s.map, s.a, rows, columns);
    EXPECT_EQ(s.a.nonZeroCount, s.map.count);
    for (uint32_t c = 0; c < columns; ++c)
        for (uint32_t k = s.a.columnStarts[c] + 1; k < s.a.columnStarts[c + 1]; ++k)
            EXPECT_LT(s.a.rowIndices[k - 1], s.a.rowIndices[k]);
    double x[columns] = {1, -2, 3, 0.5, 4}, y[rows];
    Multiply(y, s.a, x);
    for (uint32_t r = 0; r < rows; ++r) {
        double expected = 0;
        for (uint32_t c = 0; c < columns; ++c) expected += dense[r * columns + c] * x[c];
        EXPECT_EQ(y[r], expected) << r;
    }
}

TEST(SparseMatrix, VectorHelpers) {
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, c[3];
    EXPECT_EQ(Dot(a, b, 3), 32.0);
    Axpy(2.0, a, b, 3);
    EXPECT_EQ(b[2], 12.0);
    Scale(b, -1.0, 3);
    EXPECT_EQ(b[0], -6.0);
    Copy(a, c, 3);
    EXPECT_EQ(c[1], 2.0);
}

void Diagonal(Sparse& s, const std::vector<double>& d) {
    for (uint32_t i = 0; i < d.size(); ++i) SetElement(s.map, i, i, d[i]);
    Compress(s.map, s.a, static_cast<uint32_t>(d.size()), static_cast<uint32_t>(d.size()));
}

TEST(SolveConjugateGradient, IndefiniteDiagonalConvergesExactlyInTwoIterations) {
    Sparse s;
    Diagonal(s, {1, -1, 1, 1});
    const double b[4] = {1, -1, 1, 1};
    double x[4] = {0, 0, 0, 0};
    EXPECT_EQ(SolveConjugateGradient(4, s.a, b, x, 1e-6, 4), 2u);
    for (double v : x) EXPECT_EQ(v, 1.0);
}

TEST(SolveConjugateGradient, StopsAtOnceWithoutWork) {
    Sparse s;
    Diagonal(s, {2, 3});
    double b[2] = {1, 1}, x[2] = {0.25, 0.5};
    EXPECT_EQ(SolveConjugateGradient(2, s.a, b, x, 1e-6, 0), 0u);  // no iterations allowed
    EXPECT_EQ(x[0], 0.25);
    EXPECT_EQ(x[1], 0.5);
    double zero[2] = {0, 0}, origin[2] = {0, 0};
    EXPECT_EQ(SolveConjugateGradient(2, s.a, zero, origin, 1e-6, 10), 0u);  // residual already zero
    EXPECT_EQ(origin[0], 0.0);
}

// diag(1, −1) with b = (1, 1): the first search direction has p·q = 0. The
// solver stops there instead of carrying a division by zero into x.
TEST(SolveConjugateGradient, BreakdownEndsTheLoopWithXUntouched) {
    Sparse s;
    Diagonal(s, {1, -1});
    double b[2] = {1, 1}, x[2] = {0, 0};
    EXPECT_EQ(SolveConjugateGradient(2, s.a, b, x, 1e-6, 10), 0u);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);
}

TEST(SolveConjugateGradient, SolvesAPositiveDefiniteSystem) {
    // The 1D Laplacian tridiag(−1, 2, −1) of size 12; x = (1, 2, ..., 12).
    const uint32_t n = 12;
    Sparse s;
    for (uint32_t i = 0; i < n; ++i) {
        AddElement(s.map, i, i, 2.0);
        if (i > 0) AddElement(s.map, i, i - 1, -1.0);
        if (i + 1 < n) AddElement(s.map, i, i + 1, -1.0);
    }
    Compress(s.map, s.a, n, n);
    std::vector<double> truth(n), b(n), x(n, 0.0);
    for (uint32_t i = 0; i < n; ++i) truth[i] = i + 1.0;
    Multiply(b.data(), s.a, truth.data());
    uint32_t iterations = SolveConjugateGradient(n, s.a, b.data(), x.data(), 1e-12, 100);
    EXPECT_LE(iterations, n + 2);  // exact arithmetic needs at most n
    for (uint32_t i = 0; i < n; ++i) EXPECT_NEAR(x[i], truth[i], 1e-8);
}

TEST(SparseMatrix, SelfCheckPasses) { EXPECT_EQ(Brevane_TestSparseMatrix(), 1); }

// An entry outside the given size would be written past the compressed
// arrays; debug and sanitizer builds stop at the precondition instead.
TEST(CompressDeathTest, IndexOutsideTheSizeIsAsserted) {
    if (!BREVANE_ASSERTIONS_ON) GTEST_SKIP() << "assertions are compiled out of this build";
    Sparse column, row;
    SetElement(column.map, 0, 4, 1.0);
    SetElement(row.map, 4, 0, 1.0);
    EXPECT_DEATH(Compress(column.map, column.a, 4, 4), "assertion failed: .*columnCount");
    EXPECT_DEATH(Compress(row.map, row.a, 4, 4), "assertion failed: .*rowCount");
}

}  // namespace

/*
 * Collects coefficients in a sorted map, packs them into column arrays and solves linear systems
 * on the packed form. SetElement and AddElement fill the map; Compress copies it, so later edits
 * show only after another Compress. SolveConjugateGradient reads the matrix through Multiply alone
 * and leans on the vector helpers, which check no lengths.
 */
#include "foundation/sparse_matrix.h"

#include "foundation/assertions.h"
#include "foundation/scope_allocator.h"
#include "foundation/sorting.h"

bool SetElement(SparseMatrix& matrix, uint32_t row, uint32_t column, double value) {
    return Set(matrix, PairKey{column, row}, value) != 0;
}

// Contributions to one place accumulate: adding 2 and then 3 leaves 5, where SetElement would
// leave 3.
bool AddElement(SparseMatrix& matrix, uint32_t row, uint32_t column, double value) {
    PairKey key{column, row};
    uint32_t position = 0;
    double* existing = Find(matrix, key, &position);
    if (existing) {
        *existing += value;
        return true;
    }
    return SetAt(matrix, position, key, value) != 0;
}

// The three counts keep their old values, so Compress resets them itself when an allocation fails.
void FreeCompressedColumns(CompressedColumns& a) {
    FreeBlock(a.columnStarts);
    FreeBlock(a.rowIndices);
    FreeBlock(a.values);
    a.columnStarts = nullptr;
    a.rowIndices = nullptr;
    a.values = nullptr;
}

bool Compress(const SparseMatrix& matrix, CompressedColumns& out, uint32_t rowCount, uint32_t columnCount) {
    FreeCompressedColumns(out);
    ScopeAllocator scope;
    double* values = ScopeArray<double>(scope, matrix.count);
    uint32_t* rowIndices = ScopeArray<uint32_t>(scope, matrix.count);
    // One entry more than the columns gives the last column an end; widening before the addition
    // keeps the largest columnCount from wrapping to 0.
    uint32_t* columnStarts = ScopeArray<uint32_t>(scope, static_cast<size_t>(columnCount) + 1);
    uint32_t* counter = ScopeZeroedArray<uint32_t>(scope, columnCount);
    if (!values || !rowIndices || !columnStarts || !counter) {
        out.rowCount = out.columnCount = out.nonZeroCount = 0;
        return false;
    }
    KeepBlock(scope, values);
    KeepBlock(scope, rowIndices);
    KeepBlock(scope, columnStarts);
    out.values = values;
    out.rowIndices = rowIndices;
    out.columnStarts = columnStarts;
    out.rowCount = rowCount;
    out.columnCount = columnCount;
    out.nonZeroCount = matrix.count;

    for (uint32_t k = 0; k < matrix.count; ++k) {
        BREVANE_ASSERT(matrix.storage[k].key.first < columnCount && matrix.storage[k].key.second < rowCount);
        counter[matrix.storage[k].key.first] += 1;
    }
    out.columnStarts[0] = 0;
    // Running sum: counts 2, 0, 1 give starts 0, 2, 2, 3, an empty column having equal start and
    // end.
    for (uint32_t c = 0; c < columnCount; ++c) out.columnStarts[c + 1] = out.columnStarts[c] + counter[c];

    // From here counter holds the rows already placed in each column, so it must restart at zero.
    for (uint32_t c = 0; c < columnCount; ++c) counter[c] = 0;
    for (uint32_t k = 0; k < matrix.count; ++k) {
        uint32_t c = matrix.storage[k].key.first;
        out.rowIndices[out.columnStarts[c] + counter[c]] = matrix.storage[k].key.second;
        counter[c] += 1;
    }

    // The map is already in (column, row) order, so these sorts change
    // nothing; they keep the rows ascending whatever filled the slices.
    for (uint32_t c = 0; c < columnCount; ++c)
        SortAscending(out.rowIndices + out.columnStarts[c], out.rowIndices + out.columnStarts[c + 1]);

    // Values are looked up only now because the sort moves row indices alone. Each key came from
    // the map, so LowerBound lands exactly on its entry.
    for (uint32_t c = 0; c < columnCount; ++c) {
        for (uint32_t k = out.columnStarts[c]; k < out.columnStarts[c + 1]; ++k) {
            uint32_t p = LowerBound(matrix, PairKey{c, out.rowIndices[k]});
            out.values[k] = matrix.storage[p].value;
        }
    }
    return true;
}

// y must not overlap x, since it is cleared before x is read.
void Multiply(double* y, const CompressedColumns& a, const double* x) {
    for (uint32_t r = 0; r < a.rowCount; ++r) y[r] = 0.0;
    for (uint32_t c = 0; c < a.columnCount; ++c)
        for (uint32_t k = a.columnStarts[c]; k < a.columnStarts[c + 1]; ++k)
            y[a.rowIndices[k]] += a.values[k] * x[c];
}

double Dot(const double* a, const double* b, uint32_t n) {
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void Axpy(double alpha, const double* x, double* y, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) y[i] = x[i] * alpha + y[i];
}

void Scale(double* v, double alpha, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) v[i] = alpha * v[i];
}

void Copy(const double* source, double* destination, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) destination[i] = source[i];
}

// Convergence relies on a symmetric positive definite matrix, and n must equal both its
// dimensions.
uint32_t SolveConjugateGradient(uint32_t n, const CompressedColumns& a, const double* b, double* x,
                                double tolerance, uint32_t maxIterations) {
    ScopeAllocator scope;
    double* r = ScopeArray<double>(scope, n);
    double* z = ScopeArray<double>(scope, n);
    double* p = ScopeArray<double>(scope, n);
    double* q = ScopeArray<double>(scope, n);
    if (!r || !z || !p || !q) return kSolveFailed;

    // Comparing squares avoids a root: tolerance 0.001 with b·b = 4 gives a limit of 0.000004.
    double limit = Dot(b, b, n) * (tolerance * tolerance);
    Multiply(r, a, x);
    Axpy(-1.0, b, r, n);
    Scale(r, -1.0, n);  // r = b − A·x
    // z is the residual preconditioned by the identity: always a copy of r.
    Copy(r, z, n);
    Copy(z, p, n);

    uint32_t i = 0;
    while (Dot(r, r, n) > limit && i < maxIterations) {
        double rho = Dot(r, z, n);
        Multiply(q, a, p);
        double pq = Dot(p, q, n);
        // Breakdown: the next step would divide by zero, and x is already the
        // best this iteration can give.
        if (pq == 0.0 || rho == 0.0) break;
        // For the 1 × 1 system 4x = 8 from x = 0, rho = 64 and pq = 256, so alpha = 0.25, x
        // becomes 2 and the residual 0.
        double alpha = rho / pq;
        for (uint32_t k = 0; k < n; ++k) x[k] = p[k] * alpha + x[k];
        for (uint32_t k = 0; k < n; ++k) q[k] = r[k] - alpha * q[k];  // the new residual
        Copy(q, r, n);
        Copy(r, z, n);
        // Needs the new residual over the old rho.
        double beta = Dot(r, z, n) / rho;
        for (uint32_t k = 0; k < n; ++k) p[k] = z[k] + beta * p[k];
        i = i + 1;
    }

    // A result of maxIterations does not tell whether the limit was met.
    return i;
}

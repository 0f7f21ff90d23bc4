#include "foundation/sparse_matrix.h"

#include <cstdlib>

#include "foundation/assertions.h"
#include "foundation/sorting.h"

void SetElement(SparseMatrix& matrix, uint32_t row, uint32_t column, double value) {
    Set(matrix, PairKey{column, row}, value);
}

void AddElement(SparseMatrix& matrix, uint32_t row, uint32_t column, double value) {
    PairKey key{column, row};
    uint32_t position = 0;
    double* existing = Find(matrix, key, &position);
    if (existing) {
        *existing += value;
        return;
    }
    SetAt(matrix, position, key, value);
}

void FreeCompressedColumns(CompressedColumns& a) {
    std::free(a.columnStarts);
    std::free(a.rowIndices);
    std::free(a.values);
    a.columnStarts = nullptr;
    a.rowIndices = nullptr;
    a.values = nullptr;
}

void Compress(const SparseMatrix& matrix, CompressedColumns& out, uint32_t rowCount, uint32_t columnCount) {
    FreeCompressedColumns(out);
    out.rowCount = rowCount;
    out.columnCount = columnCount;
    out.nonZeroCount = matrix.count;
    out.values = static_cast<double*>(std::malloc(sizeof(double) * out.nonZeroCount));
    out.rowIndices = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * out.nonZeroCount));
    out.columnStarts = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (static_cast<size_t>(columnCount) + 1)));
    uint32_t* counter = static_cast<uint32_t*>(std::calloc(columnCount > 0 ? columnCount : 1, sizeof(uint32_t)));

    for (uint32_t k = 0; k < matrix.count; ++k) {
        BREVANE_ASSERT(matrix.storage[k].key.first < columnCount && matrix.storage[k].key.second < rowCount);
        counter[matrix.storage[k].key.first] += 1;
    }
    out.columnStarts[0] = 0;
    for (uint32_t c = 0; c < columnCount; ++c) out.columnStarts[c + 1] = out.columnStarts[c] + counter[c];

    for (uint32_t c = 0; c < columnCount; ++c) counter[c] = 0;
    for (uint32_t k = 0; k < matrix.count; ++k) {
        uint32_t c = matrix.storage[k].key.first;
        out.rowIndices[out.columnStarts[c] + counter[c]] = matrix.storage[k].key.second;
        counter[c] += 1;
    }
    std::free(counter);

    // The map is already in (column, row) order, so these sorts change
    // nothing; they keep the rows ascending whatever filled the slices.
    for (uint32_t c = 0; c < columnCount; ++c)
        SortAscending(out.rowIndices + out.columnStarts[c], out.rowIndices + out.columnStarts[c + 1]);

    for (uint32_t c = 0; c < columnCount; ++c) {
        for (uint32_t k = out.columnStarts[c]; k < out.columnStarts[c + 1]; ++k) {
            uint32_t p = LowerBound(matrix, PairKey{c, out.rowIndices[k]});
            out.values[k] = matrix.storage[p].value;
        }
    }
}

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

uint32_t SolveConjugateGradient(uint32_t n, const CompressedColumns& a, const double* b, double* x,
                                double tolerance, uint32_t maxIterations) {
    size_t bytes = sizeof(double) * (n > 0 ? n : 1);
    double* r = static_cast<double*>(std::malloc(bytes));
    double* z = static_cast<double*>(std::malloc(bytes));
    double* p = static_cast<double*>(std::malloc(bytes));
    double* q = static_cast<double*>(std::malloc(bytes));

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
        double alpha = rho / pq;
        for (uint32_t k = 0; k < n; ++k) x[k] = p[k] * alpha + x[k];
        for (uint32_t k = 0; k < n; ++k) q[k] = r[k] - alpha * q[k];  // the new residual
        Copy(q, r, n);
        Copy(r, z, n);
        double beta = Dot(r, z, n) / rho;
        for (uint32_t k = 0; k < n; ++k) p[k] = z[k] + beta * p[k];
        i = i + 1;
    }

    std::free(r);
    std::free(z);
    std::free(p);
    std::free(q);
    return i;
}

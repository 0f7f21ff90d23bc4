#include "foundation/sparse_matrix.h"
#include "selfcheck/self_checks.h"

namespace {

// The map diag(1, d, 1, 1), then AddElement(1, 1, add) when add is not 0.
bool FillDiagonal(SparseMatrix& m, double d, double add) {
    return InitSortedTable(m, 16) && SetElement(m, 0, 0, 1.0) && SetElement(m, 1, 1, d) &&
           AddElement(m, 2, 2, 1.0) && SetElement(m, 3, 3, 1.0) && (add == 0.0 || AddElement(m, 1, 1, add));
}

}  // namespace

bool TestSparseMatrix() {
    SparseMatrix m;
    CompressedColumns a = {};
    // −1 + 2: the identity.
    bool ok = FillDiagonal(m, -1.0, 2.0) && Compress(m, a, 4, 4) && a.nonZeroCount == 4;
    for (uint32_t k = 0; k < a.nonZeroCount && ok; ++k) ok = a.values[k] == 1.0;
    FreeCompressedColumns(a);
    FreeSortedTable(m);
    if (!ok) return false;

    // diag(1, −1, 1, 1) is not positive definite, yet the iteration reaches
    // (1, 1, 1, 1) exactly in two steps.
    const double b[4] = {1.0, -1.0, 1.0, 1.0};
    double x[4] = {0.0, 0.0, 0.0, 0.0};
    ok = FillDiagonal(m, -1.0, 0.0) && Compress(m, a, 4, 4) &&
         SolveConjugateGradient(4, a, b, x, 1e-6, 4) != kSolveFailed;
    for (int k = 0; k < 4 && ok; ++k) {
        double d = x[k] - 1.0;
        ok = (d < 0 ? -d : d) < 1e-6;
    }
    FreeCompressedColumns(a);
    FreeSortedTable(m);
    return ok;
}

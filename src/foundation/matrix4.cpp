#include "foundation/matrix4.h"

// Determinant of the 3x3 matrix with rows (a b c), (d e f), (g h i), expanded
// directly into its six signed products, summed left to right in the order
// a·e·i − a·f·h − b·d·i + b·f·g + c·d·h − c·e·g, each product taken left to
// right. The order is fixed so that every platform rounds the same way.
static inline double Det3(double a, double b, double c, double d, double e, double f, double g,
                          double h, double i) {
    return a * e * i - a * f * h - b * d * i + b * f * g + c * d * h - c * e * g;
}

// The minor of m without row `row` and column `column`: the remaining rows
// and columns keep their ascending order.
static double Minor(const Matrix4& m, int row, int column) {
    double r[9];
    int k = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == row) continue;
        for (int j = 0; j < 4; ++j) {
            if (j == column) continue;
            r[k++] = m(i, j);
        }
    }
    return Det3(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
}

const Matrix4& Matrix4Invert(const Matrix4& m, Matrix4& out) {
    // out(i, j) is the cofactor of element (j, i). All sixteen are computed
    // first so that out may be the same matrix as m.
    double adjugate[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double minor = Minor(m, j, i);
            adjugate[4 * i + j] = ((i + j) % 2 == 0) ? minor : -minor;
        }
    }
    for (int k = 0; k < 16; ++k) out.v[k] = adjugate[k];
    return m;
}

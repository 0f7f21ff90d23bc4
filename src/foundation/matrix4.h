// Matrix4: 16 doubles in row-major order, element (r, c) at index 4r + c.
// Matrix4Invert yields the adjugate (the inverse times the determinant); the
// collapse cost is defined on that undivided result.
#pragma once

struct Matrix4 {
    double v[16];

    double& operator()(int row, int column) { return v[4 * row + column]; }
    double operator()(int row, int column) const { return v[4 * row + column]; }
};

// Fills out with the adjugate of m and returns m. out may be m itself: all
// sixteen cofactors are computed before any is stored. Nothing is divided by
// or compared with the determinant, so a singular m just yields its adjugate.
const Matrix4& Matrix4Invert(const Matrix4& m, Matrix4& out);

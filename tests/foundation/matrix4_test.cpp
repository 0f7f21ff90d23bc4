/*
 * Checks that Matrix4Invert writes the adjugate, which is the inverse multiplied by the
 * determinant, without dividing by it. The helpers build simple matrices, products and
 * determinants independently, so expected values do not come from the routine being tested. Cases
 * run from diagonal matrices with known answers through random and singular ones to the case where
 * input and output are the same object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "brevane.h"
#include "foundation/matrix4.h"

namespace {

Matrix4 Diagonal(double d) {
    Matrix4 m = {};
    for (int k = 0; k < 4; ++k) m(k, k) = d;
    return m;
}

Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 p = {};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) p(r, c) += a(r, k) * b(k, c);
    return p;
}

// Laplace expansion along the first row, independent of the code under test.
double Determinant(const Matrix4& m) {
    double det = 0;
    for (int c = 0; c < 4; ++c) {
        double minor[3][3];
        // Row 0 and column c are left out, and j advances only for columns that are kept. With c =
        // 1, columns 0, 2 and 3 land in 0, 1 and 2.
        for (int r = 1; r < 4; ++r)
            for (int k = 0, j = 0; k < 4; ++k)
                if (k != c) minor[r - 1][j++] = m(r, k);
        double d3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                    minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                    minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        det += (c % 2 == 0 ? 1 : -1) * m(0, c) * d3;
    }
    return det;
}

TEST(Matrix4Invert, DiagonalGivesTheUndividedAdjugate) {
    Matrix4 out;
    Matrix4Invert(Diagonal(1.0), out);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(out.v[k], k % 5 == 0 ? 1.0 : 0.0);
    // The determinant is 2^4 = 16 and the true inverse has 0.5 on its diagonal, so the adjugate
    // holds 16 * 0.5 = 8 there.
    Matrix4Invert(Diagonal(2.0), out);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(out.v[k], k % 5 == 0 ? 8.0 : 0.0) << k;  // not 0.5
}

TEST(Matrix4Invert, ProductWithTheMatrixIsTheDeterminantTimesIdentity) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    for (int trial = 0; trial < 50; ++trial) {
        Matrix4 m;
        for (double& x : m.v) x = value(random);
        Matrix4 out;
        Matrix4Invert(m, out);
        double det = Determinant(m);
        // An adjugate gives determinant times identity from either side, and this holds without a
        // division, so a random matrix with a tiny determinant needs no special case.
        Matrix4 left = Product(m, out), right = Product(out, m);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                double expected = r == c ? det : 0.0;
                EXPECT_NEAR(left(r, c), expected, 1e-12);
                EXPECT_NEAR(right(r, c), expected, 1e-12);
            }
    }
}

TEST(Matrix4Invert, NonSymmetricMatrixIsTransposedCorrectly) {
    // An upper triangular matrix with unit diagonal has determinant 1, so its
    // adjugate is its inverse, which is upper triangular too.
    Matrix4 m = Diagonal(1.0);
    m(0, 1) = 2.0;
    m(1, 3) = 3.0;
    Matrix4 out;
    Matrix4Invert(m, out);
    EXPECT_EQ(out(0, 1), -2.0);
    EXPECT_EQ(out(1, 0), 0.0);
    EXPECT_EQ(out(1, 3), -3.0);
    // With 2 at (0, 1) and 3 at (1, 3), the path from row 0 through 1 to column 3 contributes 2 *
    // 3 = 6. The single steps only change sign, giving -2 and -3.
    EXPECT_EQ(out(0, 3), 6.0);
    EXPECT_EQ(out(3, 0), 0.0);
}

TEST(Matrix4Invert, TwoEqualRowsGiveRankAtMostOne) {
    // The first two groups of four values are equal, so the determinant is 0 and no inverse
    // exists, yet the adjugate is still defined.
    Matrix4 m = {{1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 5, 2, 3, 0, 1, 1}};
    Matrix4 out;
    Matrix4Invert(m, out);
    bool nonZero = false;
    for (double x : out.v) nonZero = nonZero || x != 0.0;
    EXPECT_TRUE(nonZero);  // rank 3, so the adjugate does not vanish
    // Every 2x2 minor of a rank-1 matrix is zero.
    for (int r0 = 0; r0 < 4; ++r0)
        for (int r1 = r0 + 1; r1 < 4; ++r1)
            for (int c0 = 0; c0 < 4; ++c0)
                for (int c1 = c0 + 1; c1 < 4; ++c1)
                    EXPECT_NEAR(out(r0, c0) * out(r1, c1) - out(r0, c1) * out(r1, c0), 0.0, 1e-9);
}

TEST(Matrix4Invert, InPlaceMatchesSeparateStorageBitForBit) {
    Matrix4 m = {{0.3, -1.7, 2.2, 0.9, 1.1, 0.4, -0.6, 2.5, -2.0, 0.8, 1.3, -0.2, 0.7, 1.9, -1.4, 0.6}};
    Matrix4 separate;
    const Matrix4& returned = Matrix4Invert(m, separate);
    // The returned reference is the input argument, not the output, so a caller who chains on the
    // result gets the matrix that was passed first.
    EXPECT_EQ(&returned, &m);
    Matrix4 inPlace = m;
    // Source and destination are one object here, so an entry must not be overwritten while a
    // later result still depends on its old value.
    Matrix4Invert(inPlace, inPlace);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(inPlace.v[k], separate.v[k]) << k;
}

TEST(Matrix4Invert, SelfCheckPasses) { EXPECT_EQ(Brevane_TestMatrix4Invert(), 1); }

}  // namespace

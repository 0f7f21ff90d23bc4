// The library's own double-precision elementary functions: fixed polynomials
// after a range reduction, so that every platform computes the same bits.
#pragma once

#include <cmath>

// Square root of x when x > 0; 0 for zero, negative and NaN arguments.
inline double SafeSqrt(double x) { return x > 0.0 ? std::sqrt(x) : 0.0; }

double SinKernel(double x);   // valid on [0, pi/4]
double CosKernel(double x);   // valid on [0, pi/4]
double AsinKernel(double x);  // valid on [0, 0.5]
// Sin, Cos and Log serve only the self-checks Brevane_TestTrigonometry and
// Brevane_TestLog; the cleanup's degenerate-triangle test uses Acos (and Asin).
double Sin(double x);
double Cos(double x);
double Log(double x);   // arguments below 1e-10 are taken as 1e-10
double Asin(double x);  // arguments are clamped to [-1, 1]
double Acos(double x);  // arguments are clamped to [-1, 1]

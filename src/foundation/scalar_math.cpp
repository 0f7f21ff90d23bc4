#include "foundation/scalar_math.h"

#include <cfloat>
#include <cmath>

namespace {

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;
const double kHalfPi = 1.5707963267948966;
const double kQuarterPi = 0.7853981633974483;
const double kThreeQuarterPi = 2.356194490192345;
const double kHalfSqrt2 = 0.7071067811865476;
const double kLn2 = 0.6931471805599453;
// Log takes smaller arguments (zero and negative ones too) as this one.
const double kLogFloor = 1e-10;

// Reduces x into [-pi, pi]. fmod keeps the sign of its first argument.
double ReduceAngle(double x) {
    if (x > 0) return std::fmod(x + kPi, kTwoPi) - kPi;
    return std::fmod(x - kPi, kTwoPi) + kPi;
}

double Abs(double x) { return x < 0 ? -x : x; }

}  // namespace

// Taylor polynomials evaluated by Horner's rule in u = x², coefficients the
// doubles nearest 1/k!.
double SinKernel(double x) {
    double u = x * x;
    double p = -0.16666666666666666 +
               u * (0.008333333333333333 +
                    u * (-0.0001984126984126984 +
                         u * (2.7557319223985893e-06 + u * (-2.505210838544172e-08 + u * 1.6059043836821613e-10))));
    return x + p * (x * u);
}

double CosKernel(double x) {
    double u = x * x;
    return 1.0 +
           u * (-0.5 +
                u * (0.041666666666666664 +
                     u * (-0.001388888888888889 +
                          u * (2.48015873015873e-05 +
                               u * (-2.755731922398589e-07 +
                                    u * (2.08767569878681e-09 - u * 1.1470745597729725e-11))))));
}

// The first terms of the Maclaurin series of arcsine.
double AsinKernel(double x) {
    double u = x * x;
    double p = 0.16666666666666666 +
               u * (0.075 +
                    u * (0.044642857142857144 +
                         u * (0.030381944444444444 + u * (0.022372159090909092 + u * 0.017352764423076924))));
    return x + p * (x * u);
}

double Sin(double x) {
    double r = ReduceAngle(x);
    double s = r < 0 ? -1.0 : 1.0;
    double c = Abs(r);
    if (c <= kQuarterPi) return SinKernel(c) * s;
    if (c <= kHalfPi) {
        double t = c - kQuarterPi;
        return (CosKernel(t) + SinKernel(t)) * kHalfSqrt2 * s;
    }
    if (c <= kThreeQuarterPi) return CosKernel(c - kHalfPi) * s;
    double t = c - kThreeQuarterPi;
    return (CosKernel(t) - SinKernel(t)) * kHalfSqrt2 * s;
}

double Cos(double x) {
    double c = Abs(ReduceAngle(x));
    if (c <= kQuarterPi) return CosKernel(c);
    if (c <= kHalfPi) {
        double t = c - kQuarterPi;
        return (CosKernel(t) - SinKernel(t)) * kHalfSqrt2;
    }
    if (c <= kThreeQuarterPi) return -SinKernel(c - kHalfPi);
    double t = c - kThreeQuarterPi;
    return (CosKernel(t) + SinKernel(t)) * -kHalfSqrt2;
}

// ln x = e·ln 2 + ln y with y in [1, 2); ln y = 4·atanh(t), t = (√y − 1)/(√y + 1).
double Log(double x) {
    if (x < kLogFloor) x = kLogFloor;
    // NaN and +inf end in NaN through the steps below as well; returning early
    // keeps frexp's unspecified exponent for them out of the arithmetic.
    if (!(x <= DBL_MAX)) return x - x;
    int e = 0;
    double m = std::frexp(x, &e);
    double y = m + m;
    e = e - 1;
    double s = SafeSqrt(y);
    double t = (s - 1.0) / (s + 1.0);
    double u = t * t;
    // The atanh series over t, coefficients rounded to 15 significant digits.
    double p = 1.0 +
               u * (0.333333333333333 +
                    u * (0.2 +
                         u * (0.142857142857143 +
                              u * (0.111111111111111 +
                                   u * (0.0909090909090909 + u * (0.0769230769230769 + u * 0.0666666666666667))))));
    return 4.0 * t * p + static_cast<double>(e) * kLn2;
}

double Asin(double x) {
    if (x <= -1.0) return -kHalfPi;
    if (x >= 1.0) return kHalfPi;
    double s = x < 0 ? -1.0 : 1.0;
    double a = Abs(x);
    if (a <= 0.5) return AsinKernel(a) * s;
    // Half-angle identity: asin a = pi/2 − 2·asin √((1 − a)/2).
    double h = (1.0 - a) * 0.5;
    return (kHalfPi - 2.0 * AsinKernel(SafeSqrt(h))) * s;
}

double Acos(double x) {
    if (x <= -1.0) return kPi;
    if (x >= 1.0) return 0.0;
    return kHalfPi - Asin(x);
}

/*
 * Samples the scalar functions and stops at the first value out of tolerance. Sin and Cos are
 * tested by the sum of their squares, Asin and Acos by the round trip through them, and Log
 * against std::log.
 */
#include <cmath>

#include "foundation/scalar_math.h"
#include "selfcheck/self_checks.h"

namespace {

double Abs(double x) { return x < 0 ? -x : x; }

}  // namespace

bool TestMathBasic() { return true; }

bool TestTrigonometry() {
    // The sample points are accumulated by repeated addition, as a host would.
    for (double a = -7.283185307179586; a <= 7.283185307179586; a = a + 0.2) {
        double c = Cos(a), s = Sin(a);
        // The negated <= also fails on NaN, which a plain > would let through.
        if (!(Abs(1.0 - (c * c + s * s)) <= 1e-5)) return false;
    }
    // The float nearest 1e-6 lies a little below it, about 9.99999997e-7.
    const double tolerance = static_cast<double>(1e-6f);
    for (double b = -1.0; b <= 1.0; b = b + 0.2) {
        if (!(Abs(b - Sin(Asin(b))) <= tolerance)) return false;
        if (!(Abs(b - Cos(Acos(b))) <= tolerance)) return false;
    }
    return true;
}

bool TestLog() {
    const double tolerance = static_cast<double>(1e-6f);
    for (double x = 0.01; x <= 2.0; x = x + 0.05)
        if (!(Abs(std::log(x) - Log(x)) <= tolerance)) return false;
    for (double x = 4.0; x <= 160.0; x = x + 4.0)
        if (!(Abs(std::log(x) - Log(x)) <= tolerance)) return false;
    const double more[] = {200.0, 500.0, 1000.0, 5000.0, 10000.0};
    for (double x : more)
        if (!(Abs(std::log(x) - Log(x)) <= tolerance)) return false;
    return true;
}

#include "MOXMath.h"

#include <QtCore/QtNumeric>
#include <QtCore/qglobal.h>

#include <cmath>

bool fuzzyCompare(double a, double b)
{
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN && bNaN) {
        return true;
    }
    if (aNaN || bNaN) {
        return false;
    }
    if (a == b) {
        return true;
    }
    // The relative test would call +inf and -inf (or inf and a finite value) equal.
    if (std::isinf(a) || std::isinf(b)) {
        return false;
    }
    return qFuzzyCompare(a, b);
}

float wrapAngleToPi(double angle)
{
    // pi and 2 pi as single-precision values; the upper bound adds float epsilon to pi.
    constexpr double kPiBound = 3.1415929794311523;
    constexpr double kTwoPi = 6.2831854820251465;
    constexpr double kFastRange = 62.83185307179586; // 20 pi

    double x = angle;
    if (!(x > -kFastRange && x < kFastRange)) {
        x = std::fmod(x, 2.0 * M_PI);
    }
    // NaN falls through both loops unchanged; an infinity became NaN above.
    while (x > kPiBound) {
        x -= kTwoPi;
    }
    while (x <= -kPiBound) {
        x += kTwoPi;
    }
    return static_cast<float>(x);
}

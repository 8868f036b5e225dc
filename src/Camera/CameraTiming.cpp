/*
 * Keeps one process-wide scale for protocol waits; a scale that is zero, negative or not finite
 * falls back to 1.
 */
#include "CameraTiming.h"

#include <algorithm>
#include <cmath>

namespace {
double g_scale = 1.0;
}

namespace CameraTiming {

void setScale(double scale)
{
    g_scale = (std::isfinite(scale) && (scale > 0.0)) ? scale : 1.0;
}

double scale()
{
    return g_scale;
}

int ms(int milliseconds)
{
    if (milliseconds <= 0) {
        return milliseconds;
    }
    return std::max(1, static_cast<int>(std::lround(milliseconds * g_scale)));
}

} // namespace CameraTiming

#pragma once

// Small numeric helpers shared across the system.

// Equality of doubles that treats two missing values (NaN) as equal; otherwise exact equality
// or Qt's relative comparison (|a - b| * 1e12 <= min(|a|, |b|)), so no non-zero value equals 0.
bool fuzzyCompare(double a, double b);

// Normalises an angle in radians to (-pi, pi] in single precision.
float wrapAngleToPi(double angle);

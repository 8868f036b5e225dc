#pragma once

#include <QtCore/QString>

// Numbers as text for files and for the operator: the shortest digits that read back to the same
// value, always in plain decimal notation ("100", "0.000025"), never in exponent form ("1e+02").
// Formatted in the C locale whatever the process locale is, so a file reads on every machine.
namespace MOXNumberText {

/// The shortest text of a 32-bit float that reads back to the same float.
QString shortest(float value);
/// The shortest text of a double that reads back to the same double.
QString shortest(double value);
/// A number as the operator reads it: `general` (any text of a number) in plain notation, unless
/// that takes more than `maxLength` characters (the far ends of a float's or a double's range),
/// where the general form stays.
QString readable(const QString &general, int maxLength = 24);
/// `value` with at most `digits` significant digits (QLocale::FloatingPointShortest: the shortest
/// that reads back) in plain notation, as `readable` keeps it: for messages and texts the
/// operator reads ("1234570", "0.0000001", "-5200").
QString significant(double value, int digits);
/// A number written in the general or exponent form ("1e+01", "-2.5E-5") in plain notation
/// ("10", "-0.000025"), digit for digit; any other text is returned as it is.
QString plainNotation(const QString &text);

} // namespace MOXNumberText

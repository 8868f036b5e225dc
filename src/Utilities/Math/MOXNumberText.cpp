/*
 * Formats numbers in general form first and then rewrites that text without an exponent. The
 * rewriting moves the decimal point among the characters and never converts the digits to a
 * number, so it adds no rounding of its own.
 */
#include "MOXNumberText.h"

#include <QtCore/QLocale>

#include <algorithm>

QString MOXNumberText::plainNotation(const QString &text)
{
    const qsizetype exponentAt = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    // Text without an exponent, "inf" and "nan" included, goes back untouched.
    if (exponentAt <= 0) {
        return text;
    }
    bool ok = false;
    const int exponent = text.mid(exponentAt + 1).toInt(&ok);
    QString mantissa = text.left(exponentAt);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative || mantissa.startsWith(QLatin1Char('+'))) {
        mantissa.remove(0, 1);
    }
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    QString digits = point < 0 ? mantissa : mantissa.left(point) + mantissa.mid(point + 1);
    // Only digits, and an exponent a number could have.
    if (!ok || digits.isEmpty() || exponent < -400 || exponent > 400
        || std::any_of(digits.cbegin(), digits.cend(), [](QChar c) { return !c.isDigit() || c.unicode() > '9'; })) {
        return text;
    }
    // Where the point falls, counted in digits from the left. For "2.5E-5" it is 1 - 5 = -4, which
    // gives "0." plus four zeros plus "25".
    qsizetype beforePoint = (point < 0 ? mantissa.size() : point) + exponent;
    // Each dropped zero moves the point too: "0.5e1" goes from 2 to 1 and gives "5".
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) {
        digits.remove(0, 1);
        --beforePoint;
    }
    // Drops zeros behind the point only: "1.50e1" becomes "15", but "100e0" keeps both zeros.
    while (digits.size() > qMax<qsizetype>(beforePoint, 1) && digits.endsWith(QLatin1Char('0'))) {
        digits.chop(1);
    }
    QString plain;
    if (digits == QLatin1String("0")) {
        plain = QStringLiteral("0");
    } else if (beforePoint <= 0) {
        plain = QStringLiteral("0.") + QString(-beforePoint, QLatin1Char('0')) + digits;
    } else if (beforePoint >= digits.size()) {
        plain = digits + QString(beforePoint - digits.size(), QLatin1Char('0'));
    } else {
        plain = digits.left(beforePoint) + QLatin1Char('.') + digits.mid(beforePoint);
    }
    return negative && plain != QLatin1String("0") ? QLatin1Char('-') + plain : plain;
}

QString MOXNumberText::shortest(float value)
{
    // The "%.*g" forms with 1 to 9 significant digits, the first that reads back to the same
    // float (QString's conversions use the C locale).
    QString text;
    for (int precision = 1; precision <= 9; precision++) {
        text = QString::number(static_cast<double>(value), 'g', precision);
        bool ok = false;
        // NaN equals nothing, so it runs through all nine rounds and keeps the last text.
        if (text.toFloat(&ok) == value && ok) {
            break;
        }
    }
    return plainNotation(text);
}

QString MOXNumberText::shortest(double value)
{
    return plainNotation(QString::number(value, 'g', QLocale::FloatingPointShortest));
}

QString MOXNumberText::readable(const QString &general, int maxLength)
{
    const QString plain = plainNotation(general);
    return plain.size() <= maxLength ? plain : general;
}

QString MOXNumberText::significant(double value, int digits)
{
    return readable(QString::number(value, 'g', digits));
}

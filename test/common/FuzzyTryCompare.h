#pragma once

// Waiting for a floating-point value. QTRY_COMPARE waits for the value to equal the expected one
// exactly and lets QCOMPARE judge only afterwards, fuzzily: a value that lands a rounding error
// away passes, but only after the whole time-out and the macro's debug wait (three times the
// time-out in all). MOX_TRY_COMPARE_FUZZY waits for a value QCOMPARE accepts, then compares it.

#include <QtCore/QtNumeric>
#include <QtTest/QTest>

#include <cmath>

namespace MoxTest {

/// QCOMPARE's verdict on two doubles: fuzzy, an expected value of zero wants one fuzzily null.
inline bool fuzzyEqual(double actual, double expected)
{
    if (std::isnan(expected)) {
        return std::isnan(actual);
    }
    if (std::isinf(expected)) {
        return std::isinf(actual) && ((actual < 0) == (expected < 0));
    }
    return qFuzzyIsNull(expected) ? qFuzzyIsNull(actual) : qFuzzyCompare(actual, expected);
}

} // namespace MoxTest

#define MOX_TRY_COMPARE_FUZZY_WITH_TIMEOUT(actual, expected, timeout)                                                    \
    do {                                                                                                                 \
        (void) QTest::qWaitFor([&]() { return MoxTest::fuzzyEqual(double(actual), double(expected)); }, (timeout));      \
        QCOMPARE(actual, expected);                                                                                      \
    } while (false)

#define MOX_TRY_COMPARE_FUZZY(actual, expected) MOX_TRY_COMPARE_FUZZY_WITH_TIMEOUT(actual, expected, 5000)

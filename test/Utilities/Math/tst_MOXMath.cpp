/*
 * Checks floating-point comparison, angle wrapping, a 16-bit CRC and number-to-text conversion
 * against fixed tables. QtTest pairs a slot with the slot of the same name ending in _data: the
 * latter fills the rows, and the former runs once per row, fetching its columns by name and type.
 * The rows carry the expected results, so a new case usually means one new row. The test object
 * has no fields, so nothing carries over between rows.
 */
#include "MOXCrc16.h"
#include "MOXMath.h"
#include "MOXNumberText.h"

#include <QtTest/QTest>

#include <cmath>

class TestMOXMath : public QObject
{
    Q_OBJECT

private slots:
    void fuzzyCompareCases_data();
    void fuzzyCompareCases();
    void wrapAngle_data();
    void wrapAngle();
    void crc16Ccitt_data();
    void crc16Ccitt();
    void plainNotation_data();
    void plainNotation();
    void significant_data();
    void significant();
};

void TestMOXMath::fuzzyCompareCases_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    // The == operator says NaN differs from itself; here two NaNs must count as equal, while NaN
    // against a number must not.
    QTest::newRow("NaN NaN") << qQNaN() << qQNaN() << true;
    QTest::newRow("NaN 0") << qQNaN() << 0.0 << false;
    QTest::newRow("0 NaN") << 0.0 << qQNaN() << false;
    // Near 1.0 the tolerance must lie between these two rows: a difference of 1e-13 is accepted,
    // 1e-9 is not.
    QTest::newRow("close") << 1.0 << 1.0 + 1e-13 << true;
    QTest::newRow("not close") << 1.0 << 1.0 + 1e-9 << false;
    // There is no absolute slack around zero: even 1e-300 differs from 0.0. An added "or closer
    // than epsilon" test would break this row.
    QTest::newRow("zero and tiny") << 0.0 << 1e-300 << false;
    QTest::newRow("zeros") << 0.0 << -0.0 << true;
    // Infinity minus infinity is NaN, so a test on the difference alone would fail here; equal
    // infinities need their own path.
    QTest::newRow("infinities") << qInf() << qInf() << true;
    QTest::newRow("opposite infinities") << qInf() << -qInf() << false;
}

void TestMOXMath::fuzzyCompareCases()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, equal);
    QCOMPARE(fuzzyCompare(a, b), equal);
}

void TestMOXMath::wrapAngle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("expected");
    // One full turn is taken off: 3.5 - 6.2831853 = -2.7831853.
    QTest::newRow("3.5") << 3.5 << -2.7831853;
    QTest::newRow("-pi stays") << -M_PI << -3.1415927;
    QTest::newRow("pi stays") << M_PI << 3.1415927;
    // Three turns come off, 7 pi - 6 pi = pi, and the result must land on the positive end of the
    // range, not on -pi.
    QTest::newRow("7 pi") << 7 * M_PI << 3.1415927;
    // Sixteen turns are 100.5309649, so 100 wraps to -0.5309649; the next row is its mirror image.
    QTest::newRow("100") << 100.0 << -0.5309649;
    QTest::newRow("-100") << -100.0 << 0.5309649;
    QTest::newRow("zero") << 0.0 << 0.0;
}

void TestMOXMath::wrapAngle()
{
    QFETCH(double, angle);
    QFETCH(double, expected);
    const float wrapped = wrapAngleToPi(angle);
    QVERIFY2(std::fabs(wrapped - expected) < 1e-5, qPrintable(QString::number(wrapped, 'g', 9)));
    // The float nearest to pi is about 3.1415927, slightly above the double M_PI, so a bound of
    // M_PI would reject a correct result. The limits used here sit just outside that float on both
    // sides.
    QVERIFY(wrapped > -3.1415930f && wrapped <= 3.1415930f);
}

// The check values of the CRC catalogue ("123456789") for both initial values in use, and a run
// continued across a split, which must equal the CRC of the whole.
void TestMOXMath::crc16Ccitt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("expected");
    QTest::newRow("XMODEM check") << QByteArray("123456789") << 0 << 0x31C3;
    QTest::newRow("CCITT-FALSE check") << QByteArray("123456789") << 0xFFFF << 0x29B1;
    QTest::newRow("empty keeps the initial value") << QByteArray() << 0xFFFF << 0xFFFF;
    // The explicit length of 4 is needed because the data holds a zero byte, at which a length
    // taken from the C string would stop. Bytes from 0x80 up also expose sign extension where char
    // is signed.
    QTest::newRow("high bytes") << QByteArray("\xFF\x80\x00\x7F", 4) << 0 << 0xFF81;
}

void TestMOXMath::crc16Ccitt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, initial);
    QFETCH(int, expected);
    QCOMPARE(int(MOXCrc16::ccitt(bytes, uint16_t(initial))), expected);
    // Both ends are included, so nine bytes give ten splits, among them an empty head and an empty
    // tail. Empty input still runs the loop once.
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        const QByteArrayView view(bytes);
        // The CRC of the head becomes the initial value for the tail. This works only while
        // ccitt() applies no final step to its result.
        const uint16_t head = MOXCrc16::ccitt(view.first(split), uint16_t(initial));
        QCOMPARE(int(MOXCrc16::ccitt(view.sliced(split), head)), expected);
    }
}

// Exponent forms turned into their digits exactly; anything that is not a number in that form
// stays as it is.
void TestMOXMath::plainNotation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::newRow("ten") << QStringLiteral("1e+01") << QStringLiteral("10");
    QTest::newRow("five thousand") << QStringLiteral("5e+03") << QStringLiteral("5000");
    QTest::newRow("digits moved") << QStringLiteral("1.25e+02") << QStringLiteral("125");
    QTest::newRow("point stays inside") << QStringLiteral("1.25e1") << QStringLiteral("12.5");
    // A capital E is accepted, and moving the point five places left fills in zeros: 2.5 becomes
    // 0.000025.
    QTest::newRow("small negative") << QStringLiteral("-2.5E-5") << QStringLiteral("-0.000025");
    QTest::newRow("trailing zeros dropped") << QStringLiteral("1.500e1") << QStringLiteral("15");
    QTest::newRow("plus sign") << QStringLiteral("+3e2") << QStringLiteral("300");
    // A zero loses both its sign and its exponent.
    QTest::newRow("zero") << QStringLiteral("-0e5") << QStringLiteral("0");
    QTest::newRow("already plain") << QStringLiteral("12.5") << QStringLiteral("12.5");
    QTest::newRow("not a number") << QStringLiteral("abc") << QStringLiteral("abc");
    QTest::newRow("no exponent digits") << QStringLiteral("1e") << QStringLiteral("1e");
    QTest::newRow("two points") << QStringLiteral("1.2.3e4") << QStringLiteral("1.2.3e4");
    QTest::newRow("infinity") << QStringLiteral("inf") << QStringLiteral("inf");
}

void TestMOXMath::plainNotation()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(MOXNumberText::plainNotation(text), plain);
}

// Numbers for messages: the significant digits asked for, never in exponent form, except at the
// far ends of a double's range where the digits would not fit a line.
void TestMOXMath::significant_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    // Stored as int to match the "digits" column, since QFETCH needs the exact column type. This
    // value asks for the fewest digits that still read back as the same double.
    const int shortest = QLocale::FloatingPointShortest;
    QTest::newRow("tiny, six") << 1e-7 << 6 << QStringLiteral("0.0000001");
    QTest::newRow("tiny, shortest") << 1.25e-7 << shortest << QStringLiteral("0.000000125");
    QTest::newRow("ten million, six") << 1e7 << 6 << QStringLiteral("10000000");
    // Six digits of 1234567 are 1.23457e6; written out, the rounded last place is filled with a
    // zero.
    QTest::newRow("rounded to six") << 1234567.0 << 6 << QStringLiteral("1234570");
    QTest::newRow("five thousand two hundred") << 5200.0 << 6 << QStringLiteral("5200");
    QTest::newRow("a tenth, shortest") << 0.1 << shortest << QStringLiteral("0.1");
    QTest::newRow("a tenth, ten") << 0.1 << 10 << QStringLiteral("0.1");
    QTest::newRow("negative tiny") << -2.5e-5 << 6 << QStringLiteral("-0.000025");
    QTest::newRow("negative large") << -5.2e9 << 10 << QStringLiteral("-5200000000");
    QTest::newRow("zero") << 0.0 << 6 << QStringLiteral("0");
    QTest::newRow("far end stays short") << 1e300 << 6 << QStringLiteral("1e+300");
    QTest::newRow("not a number") << std::nan("") << 6 << QStringLiteral("nan");
}

void TestMOXMath::significant()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, text);
    QCOMPARE(MOXNumberText::significant(value, digits), text);
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMOXMath)
#include "tst_MOXMath.moc"

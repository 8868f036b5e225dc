#include "MOXCrc16.h"
#include "MOXMath.h"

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
};

void TestMOXMath::fuzzyCompareCases_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("NaN NaN") << qQNaN() << qQNaN() << true;
    QTest::newRow("NaN 0") << qQNaN() << 0.0 << false;
    QTest::newRow("0 NaN") << 0.0 << qQNaN() << false;
    QTest::newRow("close") << 1.0 << 1.0 + 1e-13 << true;
    QTest::newRow("not close") << 1.0 << 1.0 + 1e-9 << false;
    QTest::newRow("zero and tiny") << 0.0 << 1e-300 << false;
    QTest::newRow("zeros") << 0.0 << -0.0 << true;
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
    QTest::newRow("3.5") << 3.5 << -2.7831853;
    QTest::newRow("-pi stays") << -M_PI << -3.1415927;
    QTest::newRow("pi stays") << M_PI << 3.1415927;
    QTest::newRow("7 pi") << 7 * M_PI << 3.1415927;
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
    QTest::newRow("high bytes") << QByteArray("\xFF\x80\x00\x7F", 4) << 0 << 0xFF81;
}

void TestMOXMath::crc16Ccitt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, initial);
    QFETCH(int, expected);
    QCOMPARE(int(MOXCrc16::ccitt(bytes, uint16_t(initial))), expected);
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        const QByteArrayView view(bytes);
        const uint16_t head = MOXCrc16::ccitt(view.first(split), uint16_t(initial));
        QCOMPARE(int(MOXCrc16::ccitt(view.sliced(split), head)), expected);
    }
}

QTEST_GUILESS_MAIN(TestMOXMath)
#include "tst_MOXMath.moc"

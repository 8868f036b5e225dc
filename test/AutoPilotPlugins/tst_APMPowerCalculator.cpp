// The battery-sensor calculators of the ArduPilot power page: the new scale from a measurement,
// and every input that must leave the parameter alone (no number, zero, no vehicle reading, a
// result that is not positive).

#include "APMPowerComponent.h"

#include <QtTest/QtTest>

#include <cmath>

class tst_APMPowerCalculator : public QObject
{
    Q_OBJECT

private slots:
    void calculations_data();
    void calculations();
};

void tst_APMPowerCalculator::calculations_data()
{
    QTest::addColumn<bool>("voltage"); ///< else amps per volt
    QTest::addColumn<QString>("measured");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("reported");
    QTest::addColumn<double>("expected"); ///< NaN: nothing is written

    const double none = std::nan("");
    QTest::newRow("voltage") << true << "12.6" << 10.1 << 12.0 << 10.605;
    QTest::newRow("voltage with blanks") << true << " 12.6 " << 10.1 << 12.0 << 10.605;
    QTest::newRow("voltage not a number") << true << "abc" << 10.1 << 12.0 << none;
    QTest::newRow("voltage zero") << true << "0" << 10.1 << 12.0 << none;
    QTest::newRow("no vehicle voltage") << true << "12.6" << 10.1 << 0.0 << none;
    QTest::newRow("voltage multiplier zero") << true << "12.6" << 0.0 << 12.0 << none;
    QTest::newRow("current") << false << "10" << 17.0 << 8.5 << 20.0;
    QTest::newRow("current negative result") << false << "10" << 17.0 << -8.5 << none;
    QTest::newRow("current negative measurement") << false << "-10" << 17.0 << 8.5 << none;
    QTest::newRow("current empty") << false << "" << 17.0 << 8.5 << none;
    QTest::newRow("current infinite") << false << "inf" << 17.0 << 8.5 << none;
}

void tst_APMPowerCalculator::calculations()
{
    QFETCH(bool, voltage);
    QFETCH(QString, measured);
    QFETCH(double, scale);
    QFETCH(double, reported);
    QFETCH(double, expected);

    const double result = voltage ? APMPowerCalculator::voltageMultiplier(measured, scale, reported)
                                  : APMPowerCalculator::ampsPerVolt(measured, scale, reported);
    if (std::isnan(expected)) {
        QVERIFY2(std::isnan(result), qPrintable(QString::number(result)));
    } else {
        QVERIFY(qFuzzyCompare(result, expected));
    }
}

QTEST_APPLESS_MAIN(tst_APMPowerCalculator)
#include "tst_APMPowerCalculator.moc"

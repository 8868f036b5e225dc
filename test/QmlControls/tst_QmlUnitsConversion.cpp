/*
 * Writes unit preferences through the Facts of the shared settings manager and checks that
 * QmlUnitsConversion converts, formats and notifies to match. The preferences are global, so each
 * test first sets the option it needs and then reads the result, either from an object or through
 * static functions. The manager is set up once for the whole run, and init() puts the preferences
 * back to known options before every data row. Many cases name settings, functions and properties
 * as strings and reach them through the meta-object, as QML does.
 */
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>

#include "Fact.h"
#include "QmlUnitsConversion.h"
#include "SettingsTestHelpers.h"
#include "UnitsSettings.h"

// The QML face of the unit preferences: conversions both ways, the unit texts, the formatted
// distance texts and the change notification.
class QmlUnitsConversionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void conversions_data();
    void conversions();
    void distanceTexts_data();
    void distanceTexts();
    void changeNotification_data();
    void changeNotification();
    void angles();
    void reachableFromQmlByName();

private:
    static Fact *unitsSetting(const QString &name);
};

// Qt Test runs this once, ahead of the first init(). That order matters because init() already
// writes preferences and needs a working settings manager.
void QmlUnitsConversionTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_QmlUnitsConversion"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
}

// Runs before every data row, so an option set by one row cannot leak into the next. The
// notification rows depend on these values: speed starts at 1, for example, so writing 1 again is
// no change.
void QmlUnitsConversionTest::init()
{
    for (const char *name : {"horizontalDistanceUnits", "verticalDistanceUnits", "areaUnits", "speedUnits"}) {
        unitsSetting(QString::fromLatin1(name))->setRawValue(1u);
    }
    unitsSetting(QStringLiteral("weightUnits"))->setRawValue(0u);
    unitsSetting(QStringLiteral("temperatureUnits"))->setRawValue(0u);
}

void QmlUnitsConversionTest::cleanupTestCase()
{
    SettingsTestHelpers::destroyManager();
}

// The name must be that of a property on the units settings. An unknown name gives an invalid
// variant and so a null Fact, which the callers dereference at once.
Fact *QmlUnitsConversionTest::unitsSetting(const QString &name)
{
    return SettingsManager::instance()->unitsSettings()->property(name.toLatin1().constData()).value<Fact *>();
}

void QmlUnitsConversionTest::conversions_data()
{
    // Function and property names are held as text, so one test body serves every quantity.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<uint>("option");
    QTest::addColumn<QString>("toUnits");
    QTest::addColumn<QString>("fromUnits");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("converted");
    QTest::addColumn<QString>("unitsProperty");
    QTest::addColumn<QString>("unitText");

    // A foot is 0.3048 m, so 10 m is 10 / 0.3048 = 32.8084 ft.
    QTest::newRow("horizontal feet") << "horizontalDistanceUnits" << 0u << "metersToAppSettingsHorizontalDistanceUnits"
                                     << "appSettingsHorizontalDistanceUnitsToMeters" << 10.0 << 32.808398950131235
                                     << "appSettingsHorizontalDistanceUnitsString" << "ft";
    QTest::newRow("horizontal metres") << "horizontalDistanceUnits" << 1u << "metersToAppSettingsHorizontalDistanceUnits"
                                       << "appSettingsHorizontalDistanceUnitsToMeters" << 10.0 << 10.0
                                       << "appSettingsHorizontalDistanceUnitsString" << "m";
    QTest::newRow("vertical feet") << "verticalDistanceUnits" << 0u << "metersToAppSettingsVerticalDistanceUnits"
                                   << "appSettingsVerticalDistanceUnitsToMeters" << 100.0 << 328.08398950131235
                                   << "appSettingsVerticalDistanceUnitsString" << "ft";
    // A hectare is 10000 square metres, so 25000 becomes 2.5.
    QTest::newRow("area hectares") << "areaUnits" << 3u << "squareMetersToAppSettingsAreaUnits"
                                   << "appSettingsAreaUnitsToSquareMeters" << 25000.0 << 2.5 << "appSettingsAreaUnitsString" << "ha";
    QTest::newRow("area square km") << "areaUnits" << 2u << "squareMetersToAppSettingsAreaUnits"
                                    << "appSettingsAreaUnitsToSquareMeters" << 3000000.0 << 3.0 << "appSettingsAreaUnitsString" << "km^2";
    // One metre per second is 3.6 km/h, so 10 becomes 36.
    QTest::newRow("speed km/h") << "speedUnits" << 3u << "metersSecondToAppSettingsSpeedUnits"
                                << "appSettingsSpeedUnitsToMetersSecond" << 10.0 << 36.0 << "appSettingsSpeedUnitsString" << "km/h";
    // A knot is 1852 m per hour, so 1 m/s is 3600 / 1852 = 1.94384 knots.
    QTest::newRow("speed knots") << "speedUnits" << 4u << "metersSecondToAppSettingsSpeedUnits"
                                 << "appSettingsSpeedUnitsToMetersSecond" << 1.0 << 1.9438444924406046 << "appSettingsSpeedUnitsString" << "kn";
    QTest::newRow("weight kilograms") << "weightUnits" << 1u << "gramsToAppSettingsWeightUnits" << "appSettingsWeightUnitsToGrams"
                                      << 1500.0 << 1.5 << "appSettingsWeightUnitsString" << "kg";
    // Grams are the base unit, so the value must pass through unchanged in both directions.
    QTest::newRow("weight grams") << "weightUnits" << 0u << "gramsToAppSettingsWeightUnits" << "appSettingsWeightUnitsToGrams"
                                  << 1500.0 << 1500.0 << "appSettingsWeightUnitsString" << "g";
}

void QmlUnitsConversionTest::conversions()
{
    QFETCH(QString, setting);
    QFETCH(uint, option);
    QFETCH(QString, toUnits);
    QFETCH(QString, fromUnits);
    QFETCH(double, base);
    QFETCH(double, converted);
    QFETCH(QString, unitsProperty);
    QFETCH(QString, unitText);

    Fact *const fact = unitsSetting(setting);
    fact->setRawValue(option);
    QmlUnitsConversion conversion;

    // Through the meta-object, as QML calls them.
    QVariant result;
    // The return value and the argument are passed as QVariant to match the invokable's signature.
    // With a wrong name or type invokeMethod() returns false and the row fails here.
    QVERIFY(QMetaObject::invokeMethod(&conversion, toUnits.toLatin1().constData(), Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, base)));
    // The tolerance is relative for values above 1 and an absolute 1e-9 below that. For 32.8 it
    // allows about 3.3e-8.
    QVERIFY2(std::fabs(result.toDouble() - converted) < 1e-9 * std::max(1.0, converted), qPrintable(result.toString()));
    QVariant back;
    // The unrounded result is fed back in, so the two directions are checked as inverses of each
    // other.
    QVERIFY(QMetaObject::invokeMethod(&conversion, fromUnits.toLatin1().constData(), Q_RETURN_ARG(QVariant, back), Q_ARG(QVariant, result)));
    QVERIFY2(std::fabs(back.toDouble() - base) < 1e-9 * std::max(1.0, base), qPrintable(back.toString()));

    QCOMPARE(conversion.property(unitsProperty.toLatin1().constData()).toString(), unitText);
}

void QmlUnitsConversionTest::distanceTexts_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<uint>("option");
    QTest::addColumn<double>("meters");
    // A negative value is a marker for the test body to leave the argument out. It is never passed
    // on as a number of decimals.
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("number");

    // With the argument left out, one decimal is used: 32.808 becomes 32.8.
    QTest::newRow("horizontal feet, default decimals") << "horizontalDistanceUnits" << 0u << 10.0 << -1 << "32.8";
    QTest::newRow("horizontal feet, no decimals") << "horizontalDistanceUnits" << 0u << 10.0 << 0 << "33";
    QTest::newRow("horizontal metres, three decimals") << "horizontalDistanceUnits" << 1u << 1.23456 << 3 << "1.235";
    QTest::newRow("vertical feet") << "verticalDistanceUnits" << 0u << 100.0 << 2 << "328.08";
    // 5.25 is exact in binary, so this is a true tie. It must round away from zero to -5.3, where
    // rounding half to even would give -5.2.
    QTest::newRow("vertical metres, negative") << "verticalDistanceUnits" << 1u << -5.25 << -1 << "-5.3";
}

void QmlUnitsConversionTest::distanceTexts()
{
    QFETCH(QString, setting);
    QFETCH(uint, option);
    QFETCH(double, meters);
    QFETCH(int, decimals);
    QFETCH(QString, number);

    unitsSetting(setting)->setRawValue(option);
    // The start of the setting name decides which family of static functions is called, so new
    // rows must keep that naming.
    const bool horizontal = setting.startsWith(QLatin1String("horizontal"));
    const QString unitText = horizontal ? QmlUnitsConversion::appSettingsHorizontalDistanceUnitsString()
                                        : QmlUnitsConversion::appSettingsVerticalDistanceUnitsString();
    QString text;
    if (horizontal) {
        text = (decimals < 0) ? QmlUnitsConversion::metersToAppSettingsHorizontalDistanceUnitsString(meters)
                              : QmlUnitsConversion::metersToAppSettingsHorizontalDistanceUnitsString(meters, decimals);
    } else {
        text = (decimals < 0) ? QmlUnitsConversion::metersToAppSettingsVerticalDistanceUnitsString(meters)
                              : QmlUnitsConversion::metersToAppSettingsVerticalDistanceUnitsString(meters, decimals);
    }
    QCOMPARE(text, number + QLatin1Char(' ') + unitText);
    // The text check above takes its unit from the class itself, so the unit is also compared with
    // a literal. This works for options 0 and 1, the only ones used in the rows.
    QCOMPARE(unitText, (option == 0u) ? QStringLiteral("ft") : QStringLiteral("m"));
}

void QmlUnitsConversionTest::changeNotification_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<uint>("option");
    QTest::addColumn<int>("expectedSignals");

    // Every row that expects a signal picks an option different from the one set by init(),
    // because writing the current value changes nothing.
    QTest::newRow("horizontal") << "horizontalDistanceUnits" << 0u << 1;
    QTest::newRow("vertical") << "verticalDistanceUnits" << 0u << 1;
    QTest::newRow("area") << "areaUnits" << 4u << 1;
    QTest::newRow("weight") << "weightUnits" << 3u << 1;
    QTest::newRow("speed") << "speedUnits" << 2u << 1;
    // This value really changes, from 0 to 1, so the expected zero shows that temperature does not
    // trigger unitsChanged.
    QTest::newRow("temperature is not watched") << "temperatureUnits" << 1u << 0;
    QTest::newRow("same speed again") << "speedUnits" << 1u << 0;
}

void QmlUnitsConversionTest::changeNotification()
{
    QFETCH(QString, setting);
    QFETCH(uint, option);
    QFETCH(int, expectedSignals);

    QmlUnitsConversion conversion;
    // The object and the spy are created after init() has written its values and before the option
    // is set, so only this one write is counted.
    QSignalSpy spy(&conversion, &QmlUnitsConversion::unitsChanged);
    unitsSetting(setting)->setRawValue(option);
    QCOMPARE(spy.count(), expectedSignals);
}

void QmlUnitsConversionTest::angles()
{
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in the last digits
    // does not matter. Against 0.0 that tolerance shrinks to nothing, and the last check needs an
    // exact zero.
    QCOMPARE(QmlUnitsConversion::degreesToRadians(180.0), M_PI);
    QCOMPARE(QmlUnitsConversion::radiansToDegrees(M_PI), 180.0);
    QCOMPARE(QmlUnitsConversion::degreesToRadians(-90.0), -M_PI / 2.0);
    QCOMPARE(QmlUnitsConversion::radiansToDegrees(0.0), 0.0);
}

void QmlUnitsConversionTest::reachableFromQmlByName()
{
    // Every name QML binds to is part of the meta-object.
    const QMetaObject *const meta = &QmlUnitsConversion::staticMetaObject;
    for (const char *name : {"appSettingsHorizontalDistanceUnitsString", "appSettingsVerticalDistanceUnitsString",
                             "appSettingsAreaUnitsString", "appSettingsWeightUnitsString", "appSettingsSpeedUnitsString"}) {
        const int index = meta->indexOfProperty(name);
        QVERIFY2(index >= 0, name);
        // A QML binding is evaluated again only when the property's notify signal fires. Without
        // unitsChanged here, displayed units would stay as they were after a preference change.
        QCOMPARE(meta->property(index).notifySignal().name(), QByteArray("unitsChanged"));
    }
    // indexOfMethod() needs normalized signatures, with exact parameter types and no spaces. The
    // list covers a distance text function without the decimals argument and one with it.
    for (const char *signature : {"metersToAppSettingsHorizontalDistanceUnitsString(QVariant)",
                                  "metersToAppSettingsVerticalDistanceUnitsString(QVariant,int)", "degreesToRadians(double)",
                                  "radiansToDegrees(double)"}) {
        QVERIFY2(meta->indexOfMethod(signature) >= 0, signature);
    }
}

// Supplies a main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(QmlUnitsConversionTest)
#include "tst_QmlUnitsConversion.moc"

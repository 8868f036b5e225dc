/*
 * Sets unit preferences, then reads the units, values and decimals that Fact and FactMetaData
 * derive from them. The settings manager is created once for the run and shared by all tests, so
 * init() puts the preferences back to fixed options before each test function and each data row. A
 * test then changes only the preference it is about. One group goes through Fact objects whose
 * metadata has raw units, the other calls the static conversion functions directly; both depend on
 * the same settings.
 */
#include <QtTest/QtTest>

#include <cmath>

#include "Fact.h"
#include "SettingsTestHelpers.h"
#include "UnitConversionTables.h"
#include "UnitsSettings.h"

// The translator choice for raw units, through the built-in table and the unit preferences of the
// "Units" settings group.
class UnitTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tablesHaveTheirRows();
    void preferenceRows_data();
    void preferenceRows();
    void builtInRowsIgnorePreferences();
    void onlyFloatingTypesFollowPreferences();
    void staticConversions_data();
    void staticConversions();
    void unitStringsFallBack();

private:
    static Fact *unitsSetting(const QString &name);
};

// Runs once, before the first init(), which already needs the settings manager to reach the unit
// preferences.
void UnitTranslationTest::initTestCase()
{
    SettingsTestHelpers::setUpApplication(QStringLiteral("tst_UnitTranslation"));
    SettingsTestHelpers::createCorePlugin();
    SettingsTestHelpers::resetStore();
    SettingsTestHelpers::freshManager();
}

// Option numbers belong to their setting: 1 is metres for distances, but kilograms for weight.
// Temperature is set apart because its option for Celsius is 0.
void UnitTranslationTest::init()
{
    // Metric everywhere before each case.
    for (const char *name : { "horizontalDistanceUnits", "verticalDistanceUnits", "areaUnits", "speedUnits", "weightUnits" }) {
        unitsSetting(QString::fromLatin1(name))->setRawValue(1u);
    }
    unitsSetting(QStringLiteral("temperatureUnits"))->setRawValue(0u);
}

void UnitTranslationTest::cleanupTestCase()
{
    SettingsTestHelpers::destroyManager();
}

// Finds the setting through the Qt property of the same name. An unknown name would give a null
// pointer, and callers use the result directly, so the names in the data tables must match the
// properties exactly.
Fact *UnitTranslationTest::unitsSetting(const QString &name)
{
    return SettingsManager::instance()->unitsSettings()->property(name.toLatin1().constData()).value<Fact *>();
}

// The 27 preference translations correspond to the 27 rows of preferenceRows_data(), so a new
// translation needs a new row there and a new count here.
void UnitTranslationTest::tablesHaveTheirRows()
{
    QCOMPARE(UnitConversionTables::builtInUnitTranslations.size(), size_t(6));
    QCOMPARE(UnitConversionTables::unitPreferenceTranslations.size(), size_t(27));
    QVERIFY(UnitConversionTables::findBuiltIn(u"NORM"));
    // Plain metres depend on a preference and therefore must not be found among the built-in rows.
    QVERIFY(!UnitConversionTables::findBuiltIn(u"m"));
}

// Each row gives raw units, the preference and its option, and what a raw value of 10 must then
// look like. The expected decimals fit 3 - ceil(log10(x)), where x is the cooked form of raw 1: 1
// m^2 is 0.0001 ha, which gives 3 + 4 = 7, and 1 C is 33.8 F, which gives 3 - 2 = 1.
void UnitTranslationTest::preferenceRows_data()
{
    QTest::addColumn<QString>("rawUnits");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<uint>("option");
    QTest::addColumn<QString>("cookedUnits");
    QTest::addColumn<double>("cookedOfTen");
    QTest::addColumn<int>("decimalPlaces");

    QTest::newRow("m metric") << "m" << "horizontalDistanceUnits" << 1u << "m" << 10.0 << 3;
    // The metric option keeps the spelling of the raw units, so "meter" is not shortened to "m".
    QTest::newRow("meter metric") << "meter" << "horizontalDistanceUnits" << 1u << "meter" << 10.0 << 3;
    QTest::newRow("meters metric") << "meters" << "horizontalDistanceUnits" << 1u << "meters" << 10.0 << 3;
    // The prefix "vertical" only selects the vertical distance preference and is not shown to the
    // user.
    QTest::newRow("vertical m metric") << "vertical m" << "verticalDistanceUnits" << 1u << "m" << 10.0 << 3;
    QTest::newRow("cm/px metric") << "cm/px" << "horizontalDistanceUnits" << 1u << "cm/px" << 10.0 << 3;
    QTest::newRow("m/s metric") << "m/s" << "speedUnits" << 1u << "m/s" << 10.0 << 3;
    QTest::newRow("C celsius") << "C" << "temperatureUnits" << 0u << "C" << 10.0 << 3;
    QTest::newRow("m^2 metric") << "m^2" << "areaUnits" << 1u << "m^2" << 10.0 << 3;
    QTest::newRow("m feet") << "m" << "horizontalDistanceUnits" << 0u << "ft" << 32.808398950131235 << 2;
    QTest::newRow("meter feet") << "meter" << "horizontalDistanceUnits" << 0u << "ft" << 32.808398950131235 << 2;
    QTest::newRow("meters feet") << "meters" << "horizontalDistanceUnits" << 0u << "ft" << 32.808398950131235 << 2;
    QTest::newRow("vertical m feet") << "vertical m" << "verticalDistanceUnits" << 0u << "ft" << 32.808398950131235 << 2;
    QTest::newRow("cm/px inches") << "cm/px" << "horizontalDistanceUnits" << 0u << "in/px" << 3.937007874015748 << 3;
    QTest::newRow("m^2 km^2") << "m^2" << "areaUnits" << 2u << "km^2" << 0.00001 << 9;
    QTest::newRow("m^2 ha") << "m^2" << "areaUnits" << 3u << "ha" << 0.001 << 7;
    QTest::newRow("m^2 ft^2") << "m^2" << "areaUnits" << 0u << "ft^2" << 10.0 / 0.09290304 << 1;
    QTest::newRow("m^2 ac") << "m^2" << "areaUnits" << 4u << "ac" << 10.0 / 4046.8564224 << 6;
    QTest::newRow("m^2 mi^2") << "m^2" << "areaUnits" << 5u << "mi^2" << 10.0 / 2589988.110336 << 9;
    QTest::newRow("m/s ft/s") << "m/s" << "speedUnits" << 0u << "ft/s" << 32.808398950131235 << 2;
    QTest::newRow("m/s mph") << "m/s" << "speedUnits" << 2u << "mph" << 22.369362920544024 << 2;
    QTest::newRow("m/s km/h") << "m/s" << "speedUnits" << 3u << "km/h" << 36.0 << 2;
    // The upper-case spelling shows that raw units are matched without regard to case.
    QTest::newRow("m/s knots") << "M/S" << "speedUnits" << 4u << "kn" << 19.438444924406046 << 2;
    // An offset as well as a factor: 10 * 1.8 + 32 = 50.
    QTest::newRow("C fahrenheit") << "C" << "temperatureUnits" << 1u << "F" << 50.0 << 1;
    // The weight options count from grams at 0, unlike the distance options, where 0 is feet.
    QTest::newRow("g grams") << "g" << "weightUnits" << 0u << "g" << 10.0 << 3;
    QTest::newRow("g kilograms") << "g" << "weightUnits" << 1u << "kg" << 0.01 << 6;
    QTest::newRow("g ounces") << "g" << "weightUnits" << 2u << "oz" << 0.3527399072294044 << 4;
    QTest::newRow("g pounds") << "g" << "weightUnits" << 3u << "lbs" << 0.022046244201837776 << 5;
}

// The preference is set before the fact gets its units, so the translator is chosen with the
// option of the row already in place.
void UnitTranslationTest::preferenceRows()
{
    QFETCH(QString, rawUnits);
    QFETCH(QString, setting);
    QFETCH(uint, option);
    QFETCH(QString, cookedUnits);
    QFETCH(double, cookedOfTen);
    QFETCH(int, decimalPlaces);

    unitsSetting(setting)->setRawValue(option);
    Fact fact(0, QStringLiteral("value"), FactMetaData::valueTypeDouble);
    fact.metaData()->setRawUnits(rawUnits);
    fact.setRawValue(10.0);
    QCOMPARE(fact.cookedUnits(), cookedUnits);
    // The tolerance is relative above 1 and absolute below: about 3.3e-8 for 32.8 ft, but 1e-9 for
    // the 0.00001 km^2 row, which is still far finer than the expected value.
    QVERIFY2(std::abs(fact.cookedValue().toDouble() - cookedOfTen) <= 1e-9 * std::max(1.0, cookedOfTen), qPrintable(fact.cookedValue().toString()));
    QCOMPARE(fact.decimalPlaces(), decimalPlaces);
    // Also true for the metric rows that change nothing; the fact must notice a later switch of
    // the preference.
    QVERIFY(fact.metaData()->followsUnitsPreference());

    // Entering the cooked value gives the raw value back (the area rows included).
    fact.setCookedValue(fact.cookedValue());
    QVERIFY2(std::abs(fact.rawValue().toDouble() - 10.0) < 1e-9, qPrintable(fact.rawValue().toString()));
}

// The preference is Fahrenheit throughout, so a fact that still shows Celsius did not follow it.
void UnitTranslationTest::builtInRowsIgnorePreferences()
{
    unitsSetting(QStringLiteral("temperatureUnits"))->setRawValue(1u);
    Fact degreeC(0, QStringLiteral("t"), FactMetaData::valueTypeDouble);
    // "°C" and "C" are different raw units: this one stays as it is, while the last fact in this
    // test is converted.
    degreeC.metaData()->setRawUnits(QStringLiteral("°C"));
    QCOMPARE(degreeC.cookedUnits(), QStringLiteral("°C"));

    Fact centiCelsius(0, QStringLiteral("t2"), FactMetaData::valueTypeInt32);
    centiCelsius.metaData()->setRawUnits(QStringLiteral("centi-celsius"));
    // The raw value is an integer in hundredths, and the cooked value keeps the fraction: 2150 /
    // 100 = 21.5.
    centiCelsius.setRawValue(2150);
    QCOMPARE(centiCelsius.cookedUnits(), QStringLiteral("C"));
    QCOMPARE(centiCelsius.cookedValue().toDouble(), 21.5);

    // The counterpart that does follow the preference: 20 * 1.8 + 32 = 68.
    Fact celsius(0, QStringLiteral("t3"), FactMetaData::valueTypeDouble);
    celsius.metaData()->setRawUnits(QStringLiteral("C"));
    celsius.setRawValue(20.0);
    QCOMPARE(celsius.cookedUnits(), QStringLiteral("F"));
    QCOMPARE(celsius.cookedValue().toDouble(), 68.0);
}

// The preference is feet, yet an integer fact and a fact with an enum list both keep metres. A
// float fact without a list is converted.
void UnitTranslationTest::onlyFloatingTypesFollowPreferences()
{
    unitsSetting(QStringLiteral("horizontalDistanceUnits"))->setRawValue(0u);
    Fact integer(0, QStringLiteral("i"), FactMetaData::valueTypeUint32);
    integer.metaData()->setRawUnits(QStringLiteral("m"));
    QCOMPARE(integer.cookedUnits(), QStringLiteral("m"));
    QVERIFY(!integer.metaData()->followsUnitsPreference());

    Fact withEnum(0, QStringLiteral("e"), FactMetaData::valueTypeDouble);
    // The enum list is in place before the units are set.
    withEnum.metaData()->setEnumInfo({ QStringLiteral("one") }, { 1.0 });
    withEnum.metaData()->setRawUnits(QStringLiteral("m"));
    QCOMPARE(withEnum.cookedUnits(), QStringLiteral("m"));
    QVERIFY(!withEnum.metaData()->followsUnitsPreference());

    // Switching a preference re-chooses every subscribed translator.
    Fact distance(0, QStringLiteral("d"), FactMetaData::valueTypeFloat);
    distance.metaData()->setRawUnits(QStringLiteral("meters"));
    QCOMPARE(distance.cookedUnits(), QStringLiteral("ft"));
    // Only the setting changes here, and the fact itself is not touched; its units must still go
    // back to the raw spelling "meters".
    unitsSetting(QStringLiteral("horizontalDistanceUnits"))->setRawValue(1u);
    QCOMPARE(distance.cookedUnits(), QStringLiteral("meters"));
}

// Each row names a preference, its option, a conversion function, and an input with its result.
// The function is given as text and resolved in staticConversions().
void UnitTranslationTest::staticConversions_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<uint>("option");
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("input");
    QTest::addColumn<double>("output");

    QTest::newRow("grams to kg") << "weightUnits" << 1u << "gramsToAppSettingsWeightUnits" << 1500.0 << 1.5;
    QTest::newRow("kg to grams") << "weightUnits" << 1u << "appSettingsWeightUnitsToGrams" << 1.5 << 1500.0;
    // Option 9 does not exist for weights, so the grams come back unconverted.
    QTest::newRow("weight out of range") << "weightUnits" << 9u << "gramsToAppSettingsWeightUnits" << 1500.0 << 1500.0;
    // A hectare is 10000 square metres: 25000 / 10000 = 2.5.
    QTest::newRow("area to hectares") << "areaUnits" << 3u << "squareMetersToAppSettingsAreaUnits" << 25000.0 << 2.5;
    QTest::newRow("hectares to area") << "areaUnits" << 3u << "appSettingsAreaUnitsToSquareMeters" << 2.5 << 25000.0;
    QTest::newRow("vertical to feet") << "verticalDistanceUnits" << 0u << "metersToAppSettingsVerticalDistanceUnits" << 0.3048 << 1.0;
    QTest::newRow("feet to vertical") << "verticalDistanceUnits" << 0u << "appSettingsVerticalDistanceUnitsToMeters" << 1.0 << 0.3048;
    QTest::newRow("horizontal metric") << "horizontalDistanceUnits" << 1u << "metersToAppSettingsHorizontalDistanceUnits" << 7.0 << 7.0;
    QTest::newRow("horizontal feet back") << "horizontalDistanceUnits" << 0u << "appSettingsHorizontalDistanceUnitsToMeters" << 10.0 << 3.048;
    // One knot is 1852 metres per hour, written as a fraction to avoid a rounded input.
    QTest::newRow("speed knots") << "speedUnits" << 4u << "metersSecondToAppSettingsSpeedUnits" << 1852.0 / 3600.0 << 1.0;
    QTest::newRow("knots to speed") << "speedUnits" << 4u << "appSettingsSpeedUnitsToMetersSecond" << 1.0 << 0.5144444444444445;
}

void UnitTranslationTest::staticConversions()
{
    QFETCH(QString, setting);
    QFETCH(uint, option);
    QFETCH(QString, function);
    QFETCH(double, input);
    QFETCH(double, output);

    // The conversion functions take only the value and read the target unit from this setting, so
    // it has to be set before the call.
    unitsSetting(setting)->setRawValue(option);
    using Conversion = QVariant (*)(const QVariant &);
    // Maps the names in the data table to functions, in five pairs of opposite directions.
    const QMap<QString, Conversion> conversions = {
        { QStringLiteral("gramsToAppSettingsWeightUnits"), FactMetaData::gramsToAppSettingsWeightUnits },
        { QStringLiteral("appSettingsWeightUnitsToGrams"), FactMetaData::appSettingsWeightUnitsToGrams },
        { QStringLiteral("squareMetersToAppSettingsAreaUnits"), FactMetaData::squareMetersToAppSettingsAreaUnits },
        { QStringLiteral("appSettingsAreaUnitsToSquareMeters"), FactMetaData::appSettingsAreaUnitsToSquareMeters },
        { QStringLiteral("metersToAppSettingsVerticalDistanceUnits"), FactMetaData::metersToAppSettingsVerticalDistanceUnits },
        { QStringLiteral("appSettingsVerticalDistanceUnitsToMeters"), FactMetaData::appSettingsVerticalDistanceUnitsToMeters },
        { QStringLiteral("metersToAppSettingsHorizontalDistanceUnits"), FactMetaData::metersToAppSettingsHorizontalDistanceUnits },
        { QStringLiteral("appSettingsHorizontalDistanceUnitsToMeters"), FactMetaData::appSettingsHorizontalDistanceUnitsToMeters },
        { QStringLiteral("metersSecondToAppSettingsSpeedUnits"), FactMetaData::metersSecondToAppSettingsSpeedUnits },
        { QStringLiteral("appSettingsSpeedUnitsToMetersSecond"), FactMetaData::appSettingsSpeedUnitsToMetersSecond },
    };
    // For a name that is not in the map, value() would return a null function pointer and the next
    // line would call it.
    QVERIFY(conversions.contains(function));
    QVERIFY(std::abs(conversions.value(function)(QVariant(input)).toDouble() - output) < 1e-9);
}

void UnitTranslationTest::unitStringsFallBack()
{
    unitsSetting(QStringLiteral("weightUnits"))->setRawValue(1u);
    QCOMPARE(FactMetaData::appSettingsWeightUnitsString(), QStringLiteral("kg"));
    unitsSetting(QStringLiteral("weightUnits"))->setRawValue(9u);
    // For the unknown option 9 the unit text falls back to grams, which matches the conversion
    // that leaves grams unchanged.
    QCOMPARE(FactMetaData::appSettingsWeightUnitsString(), QStringLiteral("g"));
    unitsSetting(QStringLiteral("verticalDistanceUnits"))->setRawValue(0u);
    QCOMPARE(FactMetaData::appSettingsVerticalDistanceUnitsString(), QStringLiteral("ft"));
    unitsSetting(QStringLiteral("areaUnits"))->setRawValue(5u);
    QCOMPARE(FactMetaData::appSettingsAreaUnitsString(), QStringLiteral("mi^2"));
    // Speed and horizontal distance were not changed in this test, so they show the options set by
    // init().
    QCOMPARE(FactMetaData::appSettingsSpeedUnitsString(), QStringLiteral("m/s"));
    QCOMPARE(FactMetaData::appSettingsHorizontalDistanceUnitsString(), QStringLiteral("m"));
}

// Creates the application object before the test object, so it already exists when initTestCase()
// runs.
QTEST_MAIN(UnitTranslationTest)
#include "tst_UnitTranslation.moc"

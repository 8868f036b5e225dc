/*
 * Builds the display-unit facts in code, one for each kind of quantity, when they are first asked
 * for. Each accessor passes its name, texts and three default indices to _createUnitsFact(), which
 * numbers the choices, picks a default from the system locale and returns a fact that the accessor
 * keeps for later calls. The order of the strings must match the enumerations in the header,
 * because position is the only link between them.
 */
#include "UnitsSettings.h"

#include <QtCore/QLocale>

UnitsSettings::UnitsSettings(QObject *parent)
    : SettingsGroup(QStringLiteral("Units"), QStringLiteral("Units"), parent)
{
}

// The metadata and the fact are both parented to this group, so they live as long as it does. The
// name is decoded as Latin-1 and should stay plain ASCII.
SettingsFact *UnitsSettings::_createUnitsFact(const char *name, const QString &label, const QString &shortDescription,
                                              const QStringList &enumStrings, LocaleDefaults defaults)
{
    QVariantList enumValues;
    // The raw value of a choice is its index, held as an unsigned integer to fit the Uint32
    // metadata: { Feet, Meters } gives Feet 0 and Meters 1.
    for (qsizetype i = 0; i < enumStrings.count(); i++) {
        enumValues << QVariant(static_cast<uint>(i));
    }

    auto *metaData = new FactMetaData(FactMetaData::valueTypeUint32, QString::fromLatin1(name), this);
    metaData->setLabel(label);
    metaData->setShortDescription(shortDescription);
    metaData->setEnumInfo(enumStrings, enumValues);

    // Starts from the metric default, so the metric case has nothing to change. With { 1, 0, 0 }
    // for distances, a metric locale gets index 1, Meters, and both imperial ones get index 0,
    // Feet.
    uint defaultValue = defaults.metric;
    switch (QLocale::system().measurementSystem()) {
    case QLocale::ImperialUSSystem:
        defaultValue = defaults.us;
        break;
    case QLocale::ImperialUKSystem:
        defaultValue = defaults.uk;
        break;
    case QLocale::MetricSystem:
        break;
    }
    metaData->setRawDefaultValue(QVariant(defaultValue));

    return new SettingsFact(_settingsGroup, metaData, this);
}

SettingsFact *UnitsSettings::horizontalDistanceUnits()
{
    // The texts are translated while the fact is being built. Later calls return the same fact, so
    // they do not translate again after a language change.
    if (!_horizontalDistanceUnitsFact) {
        _horizontalDistanceUnitsFact = _createUnitsFact("horizontalDistanceUnits", tr("Horizontal Distance"),
                                                        tr("Display unit for horizontal distances and ranges."),
                                                        { tr("Feet"), tr("Meters") }, { 1, 0, 0 });
    }
    return _horizontalDistanceUnitsFact;
}

SettingsFact *UnitsSettings::verticalDistanceUnits()
{
    if (!_verticalDistanceUnitsFact) {
        _verticalDistanceUnitsFact = _createUnitsFact("verticalDistanceUnits", tr("Vertical Distance"),
                                                      tr("Display unit for altitudes and vertical heights."),
                                                      { tr("Feet"), tr("Meters") }, { 1, 0, 0 });
    }
    return _verticalDistanceUnitsFact;
}

SettingsFact *UnitsSettings::areaUnits()
{
    if (!_areaUnitsFact) {
        // Index 1 is SquareMeters for metric locales and index 5 is SquareMiles for both imperial
        // ones.
        _areaUnitsFact = _createUnitsFact("areaUnits", tr("Area"), tr("Display unit for area measurements."),
                                          { tr("SquareFeet"), tr("SquareMeters"), tr("SquareKilometers"), tr("Hectares"), tr("Acres"), tr("SquareMiles") },
                                          { 1, 5, 5 });
    }
    return _areaUnitsFact;
}

SettingsFact *UnitsSettings::speedUnits()
{
    if (!_speedUnitsFact) {
        // Metric locales start with Meters/second (1), the imperial ones with Miles/hour (2).
        _speedUnitsFact = _createUnitsFact("speedUnits", tr("Speed"), tr("Display unit for speed and velocity values."),
                                           { tr("Feet/second"), tr("Meters/second"), tr("Miles/hour"), tr("Kilometers/hour"), tr("Knots") },
                                           { 1, 2, 2 });
    }
    return _speedUnitsFact;
}

SettingsFact *UnitsSettings::temperatureUnits()
{
    if (!_temperatureUnitsFact) {
        _temperatureUnitsFact = _createUnitsFact("temperatureUnits", tr("Temperature"), tr("Display unit for temperature readings."),
                                                 { tr("Celsius"), tr("Fahrenheit") }, { 0, 1, 1 });
    }
    return _temperatureUnitsFact;
}

SettingsFact *UnitsSettings::weightUnits()
{
    if (!_weightUnitsFact) {
        // The one setting where the two imperial systems differ: the United States starts with
        // Ounces (2), while the United Kingdom shares Grams (0) with metric locales.
        _weightUnitsFact = _createUnitsFact("weightUnits", tr("Weight"), tr("Weight"),
                                            { tr("Grams"), tr("Kilograms"), tr("Ounces"), tr("Pounds") }, { 0, 2, 0 });
    }
    return _weightUnitsFact;
}

SettingsFact *UnitsSettings::coordinateFormat()
{
    if (!_coordinateFormatFact) {
        // The locale has no influence here; Decimal Degrees (0) is the default everywhere.
        _coordinateFormatFact = _createUnitsFact("coordinateFormat", tr("Coordinates"), tr("Default format for entering and displaying coordinates."),
                                                 { tr("Decimal Degrees"), tr("Degrees Minutes Seconds"), tr("UTM"), tr("MGRS") }, { 0, 0, 0 });
    }
    return _coordinateFormatFact;
}

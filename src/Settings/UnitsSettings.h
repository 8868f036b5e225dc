/*
 * Declares the settings group for display units, with enumerations that name the raw values and
 * accessors that create each fact on demand. QML reads the facts as constant properties, which
 * holds because an accessor returns the same pointer after its first call. The enumerators and the
 * string lists in the source file describe the same choices twice and have to be changed together.
 */
#pragma once

#include <QtQml/qqmlregistration.h>

#include "SettingsGroup.h"

// The display-unit preferences. Unlike the other groups, its metadata is built in code: each
// accessor creates the enumeration and a default chosen from the measurement system of the system
// locale on its first call.
class UnitsSettings : public SettingsGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *horizontalDistanceUnits READ horizontalDistanceUnits CONSTANT)
    Q_PROPERTY(Fact *verticalDistanceUnits READ verticalDistanceUnits CONSTANT)
    Q_PROPERTY(Fact *areaUnits READ areaUnits CONSTANT)
    Q_PROPERTY(Fact *speedUnits READ speedUnits CONSTANT)
    Q_PROPERTY(Fact *temperatureUnits READ temperatureUnits CONSTANT)
    Q_PROPERTY(Fact *weightUnits READ weightUnits CONSTANT)
    Q_PROPERTY(Fact *coordinateFormat READ coordinateFormat CONSTANT)

public:
    // In this and the following enumerations the number is the index of the matching text passed
    // to _createUnitsFact(). Inserting or reordering entries changes what an already saved number
    // means; appending at the end, in both places, does not.
    enum HorizontalDistanceUnits {
        HorizontalDistanceUnitsFeet = 0,
        HorizontalDistanceUnitsMeters,
    };
    Q_ENUM(HorizontalDistanceUnits)

    enum VerticalDistanceUnits {
        VerticalDistanceUnitsFeet = 0,
        VerticalDistanceUnitsMeters,
    };
    Q_ENUM(VerticalDistanceUnits)

    enum AreaUnits {
        // The area defaults refer to these values by number: 1 is square meters and 5 is square
        // miles.
        AreaUnitsSquareFeet = 0,
        AreaUnitsSquareMeters,
        AreaUnitsSquareKilometers,
        AreaUnitsHectares,
        AreaUnitsAcres,
        AreaUnitsSquareMiles,
    };
    Q_ENUM(AreaUnits)

    enum SpeedUnits {
        SpeedUnitsFeetPerSecond = 0,
        SpeedUnitsMetersPerSecond,
        SpeedUnitsMilesPerHour,
        SpeedUnitsKilometersPerHour,
        SpeedUnitsKnots,
    };
    Q_ENUM(SpeedUnits)

    enum TemperatureUnits {
        TemperatureUnitsCelsius = 0,
        TemperatureUnitsFarenheit,
    };
    Q_ENUM(TemperatureUnits)

    enum WeightUnits {
        WeightUnitsGrams = 0,
        WeightUnitsKg,
        WeightUnitsOz,
        WeightUnitsLbs,
    };
    Q_ENUM(WeightUnits)

    enum CoordinateFormat {
        CoordinateFormatDecimal = 0,
        CoordinateFormatDMS,
        CoordinateFormatUTM,
        CoordinateFormatMGRS,
    };
    Q_ENUM(CoordinateFormat)

    explicit UnitsSettings(QObject *parent = nullptr);

    // These are not const because the first call creates the fact and fills the matching member
    // below.
    SettingsFact *horizontalDistanceUnits();
    SettingsFact *verticalDistanceUnits();
    SettingsFact *areaUnits();
    SettingsFact *speedUnits();
    SettingsFact *temperatureUnits();
    SettingsFact *weightUnits();
    SettingsFact *coordinateFormat();

private:
    // Defaults per measurement system: metric, imperial (United States), imperial (United Kingdom).
    struct LocaleDefaults
    {
        // Callers fill these by position, as in { 0, 2, 0 }, so reordering the members would
        // silently swap the defaults between locales.
        uint metric;
        uint us;
        uint uk;
    };
    SettingsFact *_createUnitsFact(const char *name, const QString &label, const QString &shortDescription,
                                   const QStringList &enumStrings, LocaleDefaults defaults);

    // Null until the matching accessor is first called. The group is the parent of each fact and
    // deletes it, so these pointers must not be deleted by hand.
    SettingsFact *_horizontalDistanceUnitsFact = nullptr;
    SettingsFact *_verticalDistanceUnitsFact = nullptr;
    SettingsFact *_areaUnitsFact = nullptr;
    SettingsFact *_speedUnitsFact = nullptr;
    SettingsFact *_temperatureUnitsFact = nullptr;
    SettingsFact *_weightUnitsFact = nullptr;
    SettingsFact *_coordinateFormatFact = nullptr;
};

#include "UnitConversionTables.h"

#include <cmath>
#include <limits>

namespace UnitConversionTables {

namespace {

qint32 roundHalfAwayFromZeroToInt32(double value)
{
    const double rounded = (value >= 0.0) ? std::trunc(value + 0.5) : std::trunc(value - 0.5);
    if (std::isnan(rounded)) {
        return 0;
    }
    if (rounded >= static_cast<double>(std::numeric_limits<qint32>::max())) {
        return std::numeric_limits<qint32>::max();
    }
    if (rounded <= static_cast<double>(std::numeric_limits<qint32>::min())) {
        return std::numeric_limits<qint32>::min();
    }
    return static_cast<qint32>(rounded);
}

QVariant hundredthsToWhole(const QVariant &v) { return QVariant(v.toDouble() / 100.0); }
QVariant wholeToHundredthsInt(const QVariant &v) { return QVariant(roundHalfAwayFromZeroToInt32(v.toDouble() * 100.0)); }
QVariant radiansToDegrees(const QVariant &v) { return QVariant(v.toDouble() * 57.29577951308232); }
QVariant degreesToRadians(const QVariant &v) { return QVariant(v.toDouble() * 0.017453292519943295); }
QVariant negate(const QVariant &v) { return QVariant(v.toDouble() * -1.0); }
QVariant normToPercent(const QVariant &v) { return QVariant(v.toDouble() * 100.0); }
QVariant percentToNorm(const QVariant &v) { return QVariant(v.toDouble() / 100.0); }

QVariant metersToFeet(const QVariant &v) { return QVariant(v.toDouble() / 0.3048); }
QVariant feetToMeters(const QVariant &v) { return QVariant(v.toDouble() * 0.3048); }
QVariant centimetersToInches(const QVariant &v) { return QVariant(v.toDouble() / 2.54); }
QVariant inchesToCentimeters(const QVariant &v) { return QVariant(v.toDouble() * 2.54); }
QVariant squareMetersToSquareKilometers(const QVariant &v) { return QVariant(v.toDouble() * 0.000001); }
QVariant squareKilometersToSquareMeters(const QVariant &v) { return QVariant(v.toDouble() * 1000000.0); }
QVariant squareMetersToHectares(const QVariant &v) { return QVariant(v.toDouble() * 0.0001); }
QVariant hectaresToSquareMeters(const QVariant &v) { return QVariant(v.toDouble() * 10000.0); }
// International foot, acre and mile: both directions use the one exact factor, so a value
// converted there and back is the value entered.
constexpr double squareMetersPerSquareFoot = 0.09290304;
constexpr double squareMetersPerAcre = 4046.8564224;
constexpr double squareMetersPerSquareMile = 2589988.110336;
QVariant squareMetersToSquareFeet(const QVariant &v) { return QVariant(v.toDouble() / squareMetersPerSquareFoot); }
QVariant squareFeetToSquareMeters(const QVariant &v) { return QVariant(v.toDouble() * squareMetersPerSquareFoot); }
QVariant squareMetersToAcres(const QVariant &v) { return QVariant(v.toDouble() / squareMetersPerAcre); }
QVariant acresToSquareMeters(const QVariant &v) { return QVariant(v.toDouble() * squareMetersPerAcre); }
QVariant squareMetersToSquareMiles(const QVariant &v) { return QVariant(v.toDouble() / squareMetersPerSquareMile); }
QVariant squareMilesToSquareMeters(const QVariant &v) { return QVariant(v.toDouble() * squareMetersPerSquareMile); }
QVariant metersPerSecondToMilesPerHour(const QVariant &v) { return QVariant(v.toDouble() / 1609.344 * 3600.0); }
QVariant milesPerHourToMetersPerSecond(const QVariant &v) { return QVariant(v.toDouble() * 1609.344 / 3600.0); }
QVariant metersPerSecondToKilometersPerHour(const QVariant &v) { return QVariant(v.toDouble() / 1000.0 * 3600.0); }
QVariant kilometersPerHourToMetersPerSecond(const QVariant &v) { return QVariant(v.toDouble() * 1000.0 / 3600.0); }
QVariant metersPerSecondToKnots(const QVariant &v) { return QVariant(v.toDouble() * 3600.0 / 1852.0); }
QVariant knotsToMetersPerSecond(const QVariant &v) { return QVariant(v.toDouble() * 0.5144444444444445); }
QVariant celsiusToFahrenheit(const QVariant &v) { return QVariant(v.toDouble() * 1.8 + 32.0); }
QVariant fahrenheitToCelsius(const QVariant &v) { return QVariant((v.toDouble() - 32.0) * 0.5555555555555556); }
QVariant gramsToKilograms(const QVariant &v) { return QVariant(v.toDouble() / 1000.0); }
QVariant kilogramsToGrams(const QVariant &v) { return QVariant(v.toDouble() * 1000.0); }
QVariant gramsToOunces(const QVariant &v) { return QVariant(v.toDouble() / 28.3495); }
QVariant ouncesToGrams(const QVariant &v) { return QVariant(v.toDouble() * 28.3495); }
QVariant gramsToPounds(const QVariant &v) { return QVariant(v.toDouble() / 453.592); }
QVariant poundsToGrams(const QVariant &v) { return QVariant(v.toDouble() * 453.592); }

} // namespace

QVariant identity(const QVariant &value)
{
    return value;
}

const std::array<BuiltInUnitTranslation, 6> builtInUnitTranslations = {{
    { u"centi-degrees",  u"deg", hundredthsToWhole, wholeToHundredthsInt },
    { u"radians",        u"deg", radiansToDegrees,  degreesToRadians },
    { u"rad",            u"deg", radiansToDegrees,  degreesToRadians },
    { u"gimbal-degrees", u"deg", negate,            negate },
    { u"norm",           u"%",   normToPercent,     percentToNorm },
    { u"centi-celsius",  u"C",   hundredthsToWhole, wholeToHundredthsInt },
}};

const std::array<UnitPreferenceTranslation, 27> unitPreferenceTranslations = {{
    { u"m",          u"m",      HorizontalDistance, 1, identity, identity },
    { u"meter",      u"meter",  HorizontalDistance, 1, identity, identity },
    { u"meters",     u"meters", HorizontalDistance, 1, identity, identity },
    { u"vertical m", u"m",      VerticalDistance,   1, identity, identity },
    { u"cm/px",      u"cm/px",  HorizontalDistance, 1, identity, identity },
    { u"m/s",        u"m/s",    Speed,              1, identity, identity },
    { u"C",          u"C",      Temperature,        0, identity, identity },
    { u"m^2",        u"m^2",    Area,               1, identity, identity },
    { u"m",          u"ft",     HorizontalDistance, 0, metersToFeet, feetToMeters },
    { u"meter",      u"ft",     HorizontalDistance, 0, metersToFeet, feetToMeters },
    { u"meters",     u"ft",     HorizontalDistance, 0, metersToFeet, feetToMeters },
    { u"vertical m", u"ft",     VerticalDistance,   0, metersToFeet, feetToMeters },
    { u"cm/px",      u"in/px",  HorizontalDistance, 0, centimetersToInches, inchesToCentimeters },
    { u"m^2",        u"km^2",   Area,               2, squareMetersToSquareKilometers, squareKilometersToSquareMeters },
    { u"m^2",        u"ha",     Area,               3, squareMetersToHectares, hectaresToSquareMeters },
    { u"m^2",        u"ft^2",   Area,               0, squareMetersToSquareFeet, squareFeetToSquareMeters },
    { u"m^2",        u"ac",     Area,               4, squareMetersToAcres, acresToSquareMeters },
    { u"m^2",        u"mi^2",   Area,               5, squareMetersToSquareMiles, squareMilesToSquareMeters },
    { u"m/s",        u"ft/s",   Speed,              0, metersToFeet, feetToMeters },
    { u"m/s",        u"mph",    Speed,              2, metersPerSecondToMilesPerHour, milesPerHourToMetersPerSecond },
    { u"m/s",        u"km/h",   Speed,              3, metersPerSecondToKilometersPerHour, kilometersPerHourToMetersPerSecond },
    { u"m/s",        u"kn",     Speed,              4, metersPerSecondToKnots, knotsToMetersPerSecond },
    { u"C",          u"F",      Temperature,        1, celsiusToFahrenheit, fahrenheitToCelsius },
    { u"g",          u"g",      Weight,             0, identity, identity },
    { u"g",          u"kg",     Weight,             1, gramsToKilograms, kilogramsToGrams },
    { u"g",          u"oz",     Weight,             2, gramsToOunces, ouncesToGrams },
    { u"g",          u"lbs",    Weight,             3, gramsToPounds, poundsToGrams },
}};

const BuiltInUnitTranslation *findBuiltIn(QStringView rawUnits)
{
    for (const BuiltInUnitTranslation &row : builtInUnitTranslations) {
        if (rawUnits.compare(row.rawUnits, Qt::CaseInsensitive) == 0) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace UnitConversionTables

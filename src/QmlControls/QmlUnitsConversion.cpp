/*
 * Each conversion hands its value to the FactMetaData function of the same name, so no factor and
 * no unit state is kept here. The object itself matters only for its signal: the constructor
 * subscribes to the five unit settings and turns a change of any of them into unitsChanged(), upon
 * which QML reads the unit texts again. The two text builders join a converted number with the
 * unit name of the same kind of distance.
 */
#include "QmlUnitsConversion.h"

#include "Fact.h"
#include "FactMetaData.h"
#include "SettingsManager.h"
#include "UnitsSettings.h"

MOX_LOGGING_CATEGORY(QmlUnitsConversionLog, "QMLControls.QmlUnitsConversion")

QmlUnitsConversion::QmlUnitsConversion(QObject *parent)
    : QObject(parent)
{
    SettingsManager *const settingsManager = SettingsManager::instance();
    UnitsSettings *const units = settingsManager ? settingsManager->unitsSettings() : nullptr;
    // Without the settings the static conversions can still be called, but this object will not
    // emit unitsChanged(): the subscription is tried only once, here.
    if (!units) {
        qCWarning(QmlUnitsConversionLog) << "Units settings are not available: unit changes are not announced";
        return;
    }
    // The temperature setting is not watched: nothing here converts temperatures.
    const QList<Fact *> watched{units->horizontalDistanceUnits(), units->verticalDistanceUnits(), units->areaUnits(),
                                units->weightUnits(), units->speedUnits()};
    for (Fact *const fact : watched) {
        // A missing fact is skipped so that the remaining ones are still watched. Each handler has
        // this object as its context, so Qt drops the connection when the object is destroyed.
        if (!fact) {
            continue;
        }
        (void)connect(fact, &Fact::rawValueChanged, this, [this, fact]() {
            qCDebug(QmlUnitsConversionLog) << "units setting changed:" << fact->name();
            emit unitsChanged();
        });
    }
}

QmlUnitsConversion::~QmlUnitsConversion() = default;

QVariant QmlUnitsConversion::metersToAppSettingsHorizontalDistanceUnits(const QVariant &meters)
{
    return FactMetaData::metersToAppSettingsHorizontalDistanceUnits(meters);
}

QVariant QmlUnitsConversion::appSettingsHorizontalDistanceUnitsToMeters(const QVariant &distance)
{
    return FactMetaData::appSettingsHorizontalDistanceUnitsToMeters(distance);
}

QString QmlUnitsConversion::metersToAppSettingsHorizontalDistanceUnitsString(const QVariant &meters, int decimalPlaces)
{
    // The 'f' format of QString::number ignores the locale: a dot as decimal separator and no
    // digit grouping. With feet chosen, 100 m and one decimal give "328.1", a space and the unit
    // text. A converted value that is not numeric reads as 0.
    return QStringLiteral("%1 %2").arg(QString::number(metersToAppSettingsHorizontalDistanceUnits(meters).toDouble(), 'f', decimalPlaces),
                                       appSettingsHorizontalDistanceUnitsString());
}

QVariant QmlUnitsConversion::metersToAppSettingsVerticalDistanceUnits(const QVariant &meters)
{
    return FactMetaData::metersToAppSettingsVerticalDistanceUnits(meters);
}

QVariant QmlUnitsConversion::appSettingsVerticalDistanceUnitsToMeters(const QVariant &distance)
{
    return FactMetaData::appSettingsVerticalDistanceUnitsToMeters(distance);
}

QString QmlUnitsConversion::metersToAppSettingsVerticalDistanceUnitsString(const QVariant &meters, int decimalPlaces)
{
    // Number and unit text must both come from the vertical setting, which can differ from the
    // horizontal one.
    return QStringLiteral("%1 %2").arg(QString::number(metersToAppSettingsVerticalDistanceUnits(meters).toDouble(), 'f', decimalPlaces),
                                       appSettingsVerticalDistanceUnitsString());
}

// The argument is a weight in grams, although the parameter is called meters.
QVariant QmlUnitsConversion::gramsToAppSettingsWeightUnits(const QVariant &meters)
{
    return FactMetaData::gramsToAppSettingsWeightUnits(meters);
}

// The argument is a weight in the user's unit, not a distance.
QVariant QmlUnitsConversion::appSettingsWeightUnitsToGrams(const QVariant &distance)
{
    return FactMetaData::appSettingsWeightUnitsToGrams(distance);
}

// The argument is an area in square meters.
QVariant QmlUnitsConversion::squareMetersToAppSettingsAreaUnits(const QVariant &meters)
{
    return FactMetaData::squareMetersToAppSettingsAreaUnits(meters);
}

QVariant QmlUnitsConversion::appSettingsAreaUnitsToSquareMeters(const QVariant &area)
{
    return FactMetaData::appSettingsAreaUnitsToSquareMeters(area);
}

QVariant QmlUnitsConversion::metersSecondToAppSettingsSpeedUnits(const QVariant &metersSecond)
{
    return FactMetaData::metersSecondToAppSettingsSpeedUnits(metersSecond);
}

QVariant QmlUnitsConversion::appSettingsSpeedUnitsToMetersSecond(const QVariant &speed)
{
    return FactMetaData::appSettingsSpeedUnitsToMetersSecond(speed);
}

QString QmlUnitsConversion::appSettingsHorizontalDistanceUnitsString()
{
    return FactMetaData::appSettingsHorizontalDistanceUnitsString();
}

QString QmlUnitsConversion::appSettingsVerticalDistanceUnitsString()
{
    return FactMetaData::appSettingsVerticalDistanceUnitsString();
}

QString QmlUnitsConversion::appSettingsAreaUnitsString()
{
    return FactMetaData::appSettingsAreaUnitsString();
}

QString QmlUnitsConversion::appSettingsWeightUnitsString()
{
    return FactMetaData::appSettingsWeightUnitsString();
}

QString QmlUnitsConversion::appSettingsSpeedUnitsString()
{
    return FactMetaData::appSettingsSpeedUnitsString();
}

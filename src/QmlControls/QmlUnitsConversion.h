/*
 * Declares a QML-facing set of static conversions plus one signal. The conversions and unit texts
 * can be called from C++ without an instance, while QML goes through an object it is given,
 * because the type cannot be created there. The unit texts are properties tied to unitsChanged();
 * the conversions are plain calls that follow the settings without announcing anything themselves.
 */
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(QmlUnitsConversionLog)

/// The unit conversions of the fact system for QML: distances, areas, weights and speeds in the
/// units the user chose in the Units settings. The QML global object holds one
/// (Aerivon.unitsConversion). unitsChanged() tells bindings to re-evaluate when one of the five
/// unit settings changes.
class QmlUnitsConversion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString appSettingsHorizontalDistanceUnitsString READ appSettingsHorizontalDistanceUnitsString NOTIFY unitsChanged)
    Q_PROPERTY(QString appSettingsVerticalDistanceUnitsString READ appSettingsVerticalDistanceUnitsString NOTIFY unitsChanged)
    Q_PROPERTY(QString appSettingsAreaUnitsString READ appSettingsAreaUnitsString NOTIFY unitsChanged)
    Q_PROPERTY(QString appSettingsWeightUnitsString READ appSettingsWeightUnitsString NOTIFY unitsChanged)
    Q_PROPERTY(QString appSettingsSpeedUnitsString READ appSettingsSpeedUnitsString NOTIFY unitsChanged)

public:
    explicit QmlUnitsConversion(QObject *parent = nullptr);
    ~QmlUnitsConversion() override;

    // A QML binding that only calls a conversion does not re-run on unitsChanged(), since a method
    // call registers no dependency. It must also read one of the unit text properties, or handle
    // the signal.
    Q_INVOKABLE static QVariant metersToAppSettingsHorizontalDistanceUnits(const QVariant &meters);
    Q_INVOKABLE static QVariant appSettingsHorizontalDistanceUnitsToMeters(const QVariant &distance);
    /// "%1 %2": the converted value with `decimalPlaces` decimals and the unit text.
    Q_INVOKABLE static QString metersToAppSettingsHorizontalDistanceUnitsString(const QVariant &meters, int decimalPlaces = 1);
    Q_INVOKABLE static QVariant metersToAppSettingsVerticalDistanceUnits(const QVariant &meters);
    Q_INVOKABLE static QVariant appSettingsVerticalDistanceUnitsToMeters(const QVariant &distance);
    Q_INVOKABLE static QString metersToAppSettingsVerticalDistanceUnitsString(const QVariant &meters, int decimalPlaces = 1);
    Q_INVOKABLE static QVariant gramsToAppSettingsWeightUnits(const QVariant &meters);
    Q_INVOKABLE static QVariant appSettingsWeightUnitsToGrams(const QVariant &distance);
    Q_INVOKABLE static QVariant squareMetersToAppSettingsAreaUnits(const QVariant &meters);
    Q_INVOKABLE static QVariant appSettingsAreaUnitsToSquareMeters(const QVariant &area);
    Q_INVOKABLE static QVariant metersSecondToAppSettingsSpeedUnits(const QVariant &metersSecond);
    Q_INVOKABLE static QVariant appSettingsSpeedUnitsToMetersSecond(const QVariant &speed);
    // The factor is pi / 180, independent of the unit settings: 180 gives about 3.14159.
    Q_INVOKABLE static double degreesToRadians(double degrees) { return degrees * 0.017453292519943295; }
    // The factor is 180 / pi, the inverse of degreesToRadians(): 1 gives about 57.3.
    Q_INVOKABLE static double radiansToDegrees(double radians) { return radians * 57.29577951308232; }

    // These getters are not invokable: QML reads them as properties, without parentheses.
    static QString appSettingsHorizontalDistanceUnitsString();
    static QString appSettingsVerticalDistanceUnitsString();
    static QString appSettingsAreaUnitsString();
    static QString appSettingsWeightUnitsString();
    static QString appSettingsSpeedUnitsString();

signals:
    // Carries no hint of which setting changed, so bindings on all five unit texts are evaluated
    // again each time.
    void unitsChanged();
};

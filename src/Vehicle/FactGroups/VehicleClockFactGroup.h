#pragma once

// Wall clock for instrument panels: local time, UTC time and local date, refreshed every second.

#include "FactGroup.h"
#include "MAVLinkLib.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

class Vehicle;

/// The clock's three texts for one second, made once and shared by every vehicle's clock (a
/// hundred vehicles would otherwise format the same texts a hundred times each second).
class VehicleClockTexts
{
public:
    QString localTime;
    QString utcTime;
    QString localDate;

    /// The texts of the second `now` falls in, dated in `locale`'s short format: made when the
    /// second or the locale differs from the last call's, the same strings otherwise.
    static const VehicleClockTexts &forSecond(const QDateTime &now, const QLocale &locale);

private:
    qint64 _second = -1;
    QLocale _locale;
};

class VehicleClockFactGroup : public FactGroup
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(Fact *currentTime READ currentTime CONSTANT)
    Q_PROPERTY(Fact *currentUTCTime READ currentUTCTime CONSTANT)
    Q_PROPERTY(Fact *currentDate READ currentDate CONSTANT)

public:
    explicit VehicleClockFactGroup(QObject *parent = nullptr);
    bool handlesMessage(uint32_t messageId) const override;

    Fact *currentTime() { return &_currentTimeFact; }
    Fact *currentUTCTime() { return &_currentUTCTimeFact; }
    Fact *currentDate() { return &_currentDateFact; }

protected:
    void _updateAllValues() override;

private:
    Fact _currentTimeFact;
    Fact _currentUTCTimeFact;
    Fact _currentDateFact;
};

#include "VehicleClockFactGroup.h"

#include "MOXApplication.h"
#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <cmath>
#include <limits>

VehicleClockFactGroup::VehicleClockFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/ClockFact.json"), parent)
    , _currentTimeFact(0, QStringLiteral("currentTime"), FactMetaData::valueTypeString)
    , _currentUTCTimeFact(0, QStringLiteral("currentUTCTime"), FactMetaData::valueTypeString)
    , _currentDateFact(0, QStringLiteral("currentDate"), FactMetaData::valueTypeString)
{
    _addFact(&_currentTimeFact, QStringLiteral("currentTime"));
    _addFact(&_currentUTCTimeFact, QStringLiteral("currentUTCTime"));
    _addFact(&_currentDateFact, QStringLiteral("currentDate"));

    _currentTimeFact.setRawValue(QTime().toString());
    _currentUTCTimeFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _currentDateFact.setRawValue(std::numeric_limits<double>::quiet_NaN());

    // The clock's tick sets its facts: it runs for as long as the group lives.
    _keepUpdateTimerRunning = true;
    _scheduleUpdates();
}

void VehicleClockFactGroup::_updateAllValues()
{
    _currentTimeFact.setRawValue(QTime::currentTime().toString());
    _currentUTCTimeFact.setRawValue(QDateTime::currentDateTimeUtc().time().toString());
    QLocale locale;
    if (MOXApplication *app = moxApp()) {
        locale = app->getCurrentLanguage();
    }
    _currentDateFact.setRawValue(QDate::currentDate().toString(locale.dateFormat(QLocale::ShortFormat)));
    _setTelemetryAvailable(true);

    FactGroup::_updateAllValues();
}

bool VehicleClockFactGroup::handlesMessage(uint32_t messageId) const
{
    // Filled by its vehicle or by timers, not from messages.
    Q_UNUSED(messageId);
    return false;
}

/*
 * Keeps three text facts in step with the system clock. The constructor starts the periodic
 * update, and each _updateAllValues asks VehicleClockTexts for the current second's texts and
 * copies them into the facts. The texts are cached per thread, so several clocks ticking within
 * one second format them once.
 */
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

    // A default QTime is invalid and formats as an empty string, so no time shows before the first
    // update.
    _currentTimeFact.setRawValue(QTime().toString());
    _currentUTCTimeFact.setRawValue(std::numeric_limits<double>::quiet_NaN());
    _currentDateFact.setRawValue(std::numeric_limits<double>::quiet_NaN());

    // The clock's tick sets its facts: it runs for as long as the group lives.
    _keepUpdateTimerRunning = true;
    _scheduleUpdates();
}

// The result refers to the thread's single cache: a later call on the same thread may change the
// strings behind it, so copy what must last.
const VehicleClockTexts &VehicleClockTexts::forSecond(const QDateTime &now, const QLocale &locale)
{
    // The clocks tick on the GUI thread; each thread keeps its own texts all the same.
    thread_local VehicleClockTexts texts;
    const qint64 second = now.toSecsSinceEpoch();
    // Calls at 12:00:05.1 and 12:00:05.9 share one result; 12:00:06.0 formats anew. The initial
    // second of -1 makes the first call at any present-day time format.
    if ((second != texts._second) || (locale != texts._locale)) {
        const QDateTime local = now.toLocalTime();
        texts.localTime = local.time().toString();
        texts.utcTime = now.toUTC().time().toString();
        texts.localDate = local.date().toString(locale.dateFormat(QLocale::ShortFormat));
        texts._second = second;
        texts._locale = locale;
    }
    return texts;
}

void VehicleClockFactGroup::_updateAllValues()
{
    // The default locale stands in when there is no application object.
    QLocale locale;
    if (MOXApplication *app = moxApp()) {
        locale = app->getCurrentLanguage();
    }
    const VehicleClockTexts &texts = VehicleClockTexts::forSecond(QDateTime::currentDateTimeUtc(), locale);
    _currentTimeFact.setRawValue(texts.localTime);
    _currentUTCTimeFact.setRawValue(texts.utcTime);
    _currentDateFact.setRawValue(texts.localDate);
    _setTelemetryAvailable(true);

    // Runs last, so the base class finds this tick's texts already in the facts.
    FactGroup::_updateAllValues();
}

bool VehicleClockFactGroup::handlesMessage(uint32_t messageId) const
{
    // Filled by its vehicle or by timers, not from messages.
    Q_UNUSED(messageId);
    return false;
}

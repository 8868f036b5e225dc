/*
 * Appends rows of fact values to a CSV file, driven by a timer. The constructor ties the timer to
 * the save setting when the settings exist; otherwise the timer runs and each tick looks for them.
 * The first tick that is allowed to log calls _initialize, which opens the file and fixes the
 * column list, and later ticks write their values in that same order.
 */
#include "VehicleCsvLogger.h"

#include "AppSettings.h"
#include "Fact.h"
#include "MavlinkSettings.h"
#include "SettingsManager.h"
#include "Vehicle.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QTextStream>

VehicleCsvLogger::VehicleCsvLogger(Vehicle *vehicle, const QString &directory)
    : QObject(vehicle)
    , _vehicle(vehicle)
    , _directory(directory)
{
    _timer.setInterval(intervalMs);
    (void) connect(&_timer, &QTimer::timeout, this, &VehicleCsvLogger::writeRow);
    SettingsManager *const settingsManager = SettingsManager::instance();
    if (settingsManager && settingsManager->initialized()) {
        _saveCsv = settingsManager->mavlinkSettings()->saveCsvTelemetry();
        (void) connect(_saveCsv, &Fact::rawValueChanged, this, &VehicleCsvLogger::_updateTimer);
    }
    _updateTimer();
}

void VehicleCsvLogger::_updateTimer()
{
    // Without the settings (not made yet) the tick runs and checks them itself.
    const bool needed = !_saveCsv || _saveCsv->rawValue().toBool() || _file.isOpen();
    if (needed && !_timer.isActive()) {
        _timer.start();
    } else if (!needed) {
        _timer.stop();
    }
}

void VehicleCsvLogger::writeRow()
{
    SettingsManager *settingsManager = SettingsManager::instance();
    if (!settingsManager || !settingsManager->initialized()) {
        return;
    }
    MavlinkSettings *mavlinkSettings = settingsManager->mavlinkSettings();
    // Arming and the settings decide only whether the file gets opened. Once it is open, rows
    // continue after disarming.
    if (!_file.isOpen() && !_openFailed
        && (_vehicle->armed() || mavlinkSettings->telemetrySaveNotArmed()->rawValue().toBool())) {
        if (mavlinkSettings->saveCsvTelemetry()->rawValue().toBool()) {
            _initialize();
        }
    }
    if (!_file.isOpen()) {
        return;
    }

    QStringList values;
    values.reserve(_columnFacts.size() + 1);
    values.append(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    for (Fact *fact : std::as_const(_columnFacts)) {
        // A missing fact leaves an empty cell, so the values after it stay under their own
        // headings.
        values.append(fact ? fact->cookedValueString() : QString());
    }
    QTextStream stream(&_file);
    stream << values.join(QLatin1Char(',')) << '\n';
    stream.flush();
}

void VehicleCsvLogger::_initialize()
{
    const QString directory = _directory.isEmpty() ? AppSettings::savePathSubdirectory(QStringLiteral("Telemetry")) : _directory;
    const QString name = QStringLiteral("%1 vehicle%2.csv")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")))
                             .arg(_vehicle->id());
    // An empty folder resolves the name against the current directory.
    _file.setFileName(directory.isEmpty() ? name : QDir(directory).filePath(name));
    if (!_file.open(QIODevice::Append)) {
        qCWarning(VehicleLog) << "unable to open file for csv logging, Stopping csv logging!";
        // Stays set, so the following ticks do not retry and repeat the warning every second.
        _openFailed = true;
        return;
    }

    // Names and facts are appended in pairs, so the same index in both lists means the same
    // column.
    _columnNames.clear();
    _columnFacts.clear();
    for (const QString &factName : _vehicle->factNames()) {
        _columnNames.append(factName);
        _columnFacts.append(_vehicle->getFact(factName));
    }
    const QMap<QString, FactGroup *> &groups = _vehicle->factGroupMap();
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        for (const QString &factName : it.value()->factNames()) {
            // The group key goes in front because two groups may use the same fact name: "roll" in
            // a group "setpoint" becomes "setpoint.roll".
            _columnNames.append(QStringLiteral("%1.%2").arg(it.key(), factName));
            _columnFacts.append(it.value()->getFact(factName));
        }
    }
    qCDebug(VehicleLog) << "Facts logged to csv:" << _columnNames;
    QTextStream stream(&_file);
    stream << QStringLiteral("Timestamp,") << _columnNames.join(QLatin1Char(',')) << '\n';
    stream.flush();
}

/*
 * Turns the check results held by an EventHandler into the problem list, counts, arming masks and
 * GPS colour that QML reads. An accepted update rebuilds the problem objects from scratch, so
 * acknowledgements live outside them, in a set of check keys carried from one update to the next.
 * Acknowledging adds the keys of the warnings now shown to that set, and the next update marks the
 * new objects from it. The counts are worked out from the list on each read, and updated() tells
 * QML to read them again.
 */
#include "HealthAndArmingCheckReport.h"
#include "EventHandler.h"
#include "QmlObjectListModel.h"

MOX_LOGGING_CATEGORY(HealthAndArmingCheckReportLog, "MAVLink.LibEvents.HealthAndArmingCheckReport")

HealthAndArmingCheckProblem::HealthAndArmingCheckProblem(const QString &message, const QString &description, const QString &severity,
                                                         QObject *parent)
    : QObject(parent)
    , _message(message)
    , _description(description)
    , _severity(severity)
{
}

void HealthAndArmingCheckProblem::setExpanded(bool expanded)
{
    _expanded = expanded;
    emit expandedChanged();
}

// Signals on a real change only, so marking the whole list again causes no extra notifications.
void HealthAndArmingCheckProblem::setAcknowledged(bool acknowledged)
{
    if (acknowledged != _acknowledged) {
        _acknowledged = acknowledged;
        emit acknowledgedChanged();
    }
}

HealthAndArmingCheckReport::HealthAndArmingCheckReport(QObject *parent)
    : QObject(parent)
    , _problems(new QmlObjectListModel(this))
{
}

HealthAndArmingCheckReport::~HealthAndArmingCheckReport() = default;

// Walks the list on each call, so an acknowledgement lowers the result without a stored counter to
// keep in step. The cast is used unchecked because update() appends nothing but
// HealthAndArmingCheckProblem objects.
int HealthAndArmingCheckReport::errorCount() const
{
    int count = 0;
    for (int i = 0; i < _problems->count(); ++i) {
        const auto *problem = qobject_cast<HealthAndArmingCheckProblem *>(_problems->get(i));
        if (problem->severity() == QLatin1String("error") && !problem->acknowledged()) {
            ++count;
        }
    }
    return count;
}

int HealthAndArmingCheckReport::warningCount() const
{
    int count = 0;
    for (int i = 0; i < _problems->count(); ++i) {
        const auto *problem = qobject_cast<HealthAndArmingCheckProblem *>(_problems->get(i));
        if (problem->severity() == QLatin1String("warning") && !problem->acknowledged()) {
            ++count;
        }
    }
    return count;
}

void HealthAndArmingCheckReport::update(uint8_t componentId, const EventHandler &handler, int modeGroup)
{
    if (componentId != 1) {
        return;
    }
    bool modeFilter = true;
    // The masks below have one bit per group, 0 to 63. A group outside that range is folded to -1
    // and switches the mode filter off, so the checks of every mode are listed.
    if (modeGroup < 0 || modeGroup > 63) {
        // Logs on the first update or when the previous group was valid, so a vehicle that stays
        // without a group does not repeat the warning with each report.
        if (!(_supported && _currentModeGroup == -1)) {
            qCWarning(HealthAndArmingCheckReportLog) << "Flight mode group not set";
        }
        modeGroup = -1;
        modeFilter = false;
    }
    // Must follow the test above, which reads the old value to recognise the first update.
    _supported = true;

    struct Record
    {
        quint64 key;
        QString message;
        QString description;
        QString severity;
        bool appliesToCurrentMode;
    };
    QList<Record> records;
    const events::HealthAndArmingChecks::Results &results = handler.healthAndArmingCheckResults();
    for (const events::HealthAndArmingChecks::Check &check : results.checks) {
        Record record;
        // Type in the upper half, component index in the lower: type 2 with index 5 gives
        // 0x200000005. Checks that share both are acknowledged together.
        record.key = (quint64(check.type) << 32) | check.healthComponentIndex;
        record.message = check.message;
        record.description = QString(check.description).replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        // A level above 4 gets an empty severity: the check is listed, but enters neither count
        // and is not acknowledged with the warnings.
        record.severity = check.externalLogLevel <= 3 ? QStringLiteral("error")
                          : check.externalLogLevel == 4 ? QStringLiteral("warning")
                                                        : QString();
        // Group 3 tests bit 0x8. The bound of 32 comes first because a 32-bit value must not be
        // shifted by 32 or more; for groups 32 to 63 no check applies.
        record.appliesToCurrentMode = !modeFilter || (modeGroup < 32 && (check.affectedModeGroups & (uint32_t(1) << modeGroup)));
        records.append(record);
    }

    QSet<quint64> warningKeys;
    for (const Record &record : std::as_const(records)) {
        if (record.severity == QLatin1String("warning")) {
            warningKeys.insert(record.key);
        }
    }
    // Forgets warnings that are no longer reported, so one that returns later must be acknowledged
    // again. The keys come from the unfiltered records, so a mode change alone loses no
    // acknowledgement.
    _acknowledgedWarnings.intersect(warningKeys);

    _problems->clearAndDeleteContents();
    _shownWarnings.clear();
    for (const Record &record : std::as_const(records)) {
        if (!record.appliesToCurrentMode) {
            continue;
        }
        // A new object starts collapsed; acknowledgement is the one operator state carried over.
        auto *problem = new HealthAndArmingCheckProblem(record.message, record.description, record.severity, this);
        if (record.severity == QLatin1String("warning")) {
            _shownWarnings.insert(record.key);
            if (_acknowledgedWarnings.contains(record.key)) {
                problem->setAcknowledged(true);
            }
        }
        _problems->append(problem);
    }

    _currentModeGroup = modeGroup;
    _canArmModeGroups = 0;
    _canRunModeGroups = 0;
    for (auto it = results.modeGroups.cbegin(); it != results.modeGroups.cend(); ++it) {
        // Shifting by a negative count or by 64 and more is undefined, so such keys are skipped.
        // Key 5 sets bit 0x20.
        if (it.key() < 0 || it.key() > 63) {
            continue;
        }
        if (it.value().canArm) {
            _canArmModeGroups |= quint64(1) << it.key();
        }
        if (it.value().canRun) {
            _canRunModeGroups |= quint64(1) << it.key();
        }
    }
    qCDebug(HealthAndArmingCheckReportLog) << "currentModeGroup:" << _currentModeGroup << "canArm:" << Qt::hex << _canArmModeGroups
                                           << "canRun:" << _canRunModeGroups << Qt::dec << "checks:" << results.checks.size()
                                           << "currentModeProblems:" << _problems->count();

    const auto gps = results.healthComponents.constFind(QStringLiteral("gps"));
    // Without a gps entry the last colour stays, and it is empty until the first one arrives.
    // Errors take precedence over warnings.
    if (gps != results.healthComponents.cend()) {
        if (gps->healthError || gps->armingError) {
            _gpsState = QStringLiteral("red");
        } else if (gps->healthWarning || gps->armingWarning) {
            _gpsState = QStringLiteral("yellow");
        } else {
            _gpsState = QStringLiteral("green");
        }
    }
    emit updated();
}

void HealthAndArmingCheckReport::acknowledgeAllWarnings()
{
    if (_shownWarnings.isEmpty()) {
        return;
    }
    // Keeps the keys for the next update; the loop below marks the objects already on show.
    _acknowledgedWarnings.unite(_shownWarnings);
    for (int i = 0; i < _problems->count(); ++i) {
        auto *problem = qobject_cast<HealthAndArmingCheckProblem *>(_problems->get(i));
        if (problem->severity() == QLatin1String("warning")) {
            problem->setAcknowledged(true);
        }
    }
    emit updated();
}

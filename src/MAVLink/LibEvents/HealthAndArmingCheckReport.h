#pragma once

// The QML model of the autopilot's health and arming checks that apply in the current flight
// mode: counts of unacknowledged errors and warnings, a GPS state colour and problem objects
// that the operator can expand and acknowledge. Acknowledgements are kept by check key, so an
// acknowledged warning stays acknowledged for as long as the vehicle keeps reporting it.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>

class EventHandler;
class QmlObjectListModel;

MOX_DECLARE_LOGGING_CATEGORY(HealthAndArmingCheckReportLog)

Q_MOC_INCLUDE("QmlObjectListModel.h")

class HealthAndArmingCheckProblem : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(QString severity READ severity CONSTANT)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(bool acknowledged READ acknowledged NOTIFY acknowledgedChanged)

public:
    HealthAndArmingCheckProblem(const QString &message, const QString &description, const QString &severity, QObject *parent = nullptr);

    QString message() const { return _message; }
    QString description() const { return _description; }
    QString severity() const { return _severity; }
    bool expanded() const { return _expanded; }
    /// Stores and signals every time, also when unchanged.
    void setExpanded(bool expanded);
    bool acknowledged() const { return _acknowledged; }
    void setAcknowledged(bool acknowledged);

signals:
    void expandedChanged();
    void acknowledgedChanged();

private:
    QString _message;
    QString _description;
    QString _severity;
    bool _expanded = false;
    bool _acknowledged = false;
};

class HealthAndArmingCheckReport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(bool supported READ supported NOTIFY updated)
    Q_PROPERTY(bool hasWarningsOrErrors READ hasWarningsOrErrors NOTIFY updated)
    Q_PROPERTY(int errorCount READ errorCount NOTIFY updated)
    Q_PROPERTY(int warningCount READ warningCount NOTIFY updated)
    Q_PROPERTY(QString gpsState READ gpsState NOTIFY updated)
    Q_PROPERTY(QmlObjectListModel *problemsForCurrentMode READ problemsForCurrentMode NOTIFY updated)

public:
    explicit HealthAndArmingCheckReport(QObject *parent = nullptr);
    ~HealthAndArmingCheckReport() override;

    bool supported() const { return _supported; }
    bool hasWarningsOrErrors() const { return errorCount() > 0 || warningCount() > 0; }
    int errorCount() const;
    int warningCount() const;
    QString gpsState() const { return _gpsState; }
    QmlObjectListModel *problemsForCurrentMode() const { return _problems; }
    int currentModeGroup() const { return _currentModeGroup; }
    quint64 canArmModeGroups() const { return _canArmModeGroups; }
    quint64 canRunModeGroups() const { return _canRunModeGroups; }

    /// A new report of a component; only the autopilot (component 1) is used.
    void update(uint8_t componentId, const EventHandler &handler, int modeGroup);
    Q_INVOKABLE void acknowledgeAllWarnings();

signals:
    void updated();

private:
    bool _supported = false;
    QString _gpsState;
    QmlObjectListModel *_problems = nullptr;
    int _currentModeGroup = -1;
    quint64 _canArmModeGroups = 0;
    quint64 _canRunModeGroups = 0;
    QSet<quint64> _acknowledgedWarnings;
    QSet<quint64> _shownWarnings;
};

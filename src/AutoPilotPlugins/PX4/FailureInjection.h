#pragma once

// The process-wide state of the failure injection page: the unit and failure-type catalogues, the
// activity log of the current vehicle, the units injected per vehicle, and the queue of
// MAV_CMD_INJECT_FAILURE commands. The queue lives here, not in the page, so resets still finish
// after the page closes or another vehicle becomes active; one command is in flight at a time.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class Vehicle;

class FailureInjection : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList units READ units CONSTANT)
    Q_PROPERTY(QVariantList types READ types CONSTANT)
    Q_PROPERTY(QVariantList activity READ activity NOTIFY activityChanged)
    Q_PROPERTY(int queuedCount READ queuedCount NOTIFY queuedCountChanged)
    Q_MOC_INCLUDE("Vehicle.h")

public:
    static constexpr int injectFailureCommand = 420; // MAV_CMD_INJECT_FAILURE
    static constexpr int unitGps = 4;
    static constexpr int typeOk = 0;
    static constexpr int typeOff = 1;

    explicit FailureInjection(QObject *parent = nullptr);

    static FailureInjection *instance();
    static FailureInjection *create(QQmlEngine *, QJSEngine *);

    QVariantList units() const { return _units; }
    QVariantList types() const { return _types; }
    QVariantList activity() const { return _activity; }
    int queuedCount() const { return int(_queue.count()); }

    Q_INVOKABLE void logRow(const QString &unitName, const QString &typeName, const QString &instanceLabel, const QString &time);
    Q_INVOKABLE void logInjection(const QString &unitName, const QString &typeName, int unitEnum, const QString &instanceLabel, const QString &time);
    Q_INVOKABLE void resolveResult(int ackResult, int failureCode = 0);
    Q_INVOKABLE QVariantList injectedUnits() const;
    Q_INVOKABLE void markUnitReset(int unitEnum);
    Q_INVOKABLE void resolvePendingInterrupted();
    Q_INVOKABLE void notifyActiveVehicle(uint vehicleId);
    Q_INVOKABLE QVariantList detailParams(int unitEnum, int typeEnum) const;

    /// Queues an injection of a failure into the vehicle (param3/param4 select the instances).
    Q_INVOKABLE void inject(Vehicle *vehicle, int unit, int type, double param3, double param4, const QString &instanceLabel);
    /// Queues a FAILURE_TYPE_OK for every unit injected into the vehicle (also those still queued).
    Q_INVOKABLE void resetAll(Vehicle *vehicle);

    QString unitName(int unit) const;
    QString typeName(int type) const;
    /// The row text of an acknowledgement.
    static QString resultText(int ackResult, int failureCode);

signals:
    void activityChanged();
    void queuedCountChanged();

private:
    struct Item {
        QPointer<Vehicle> vehicle;
        uint vehicleId = 0;
        int unit = 0;
        int type = 0;
        double param3 = 0;
        double param4 = 0;
        QString instanceLabel;
        bool tracked = false; ///< an injection (resets are untracked)
        quint64 rowId = 0;
    };

    void _enqueue(const Item &item);
    void _sendHead();
    void _headFinished(int ackResult, int failureCode);
    void _commandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode);
    quint64 _insertRow(const QString &unitName, const QString &typeName, const QString &instanceLabel, const QString &time);
    bool _resolveRow(quint64 rowId, const QString &result);
    static bool _injectionEnabled(Vehicle *vehicle);
    static int _failureComponent(Vehicle *vehicle);

    QVariantList _units;
    QVariantList _types;
    QVariantList _activity;
    QHash<uint, QList<int>> _injectedUnits; ///< per vehicle id, in the order first injected
    uint _vehicleId = 0;
    quint64 _nextRowId = 1;
    QList<Item> _queue;
    bool _inFlight = false;
    QMetaObject::Connection _resultConnection;
    QMetaObject::Connection _destroyedConnection;
};

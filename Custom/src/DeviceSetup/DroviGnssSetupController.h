#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "Vehicle.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviGnssSetupControllerLog)

class Fact;

/// Where the GNSS antennas sit on the active aircraft: the installation offsets of receivers 1
/// and 2 and, where the autopilot has them, the dual-antenna baseline mode and custom baseline of
/// each receiver. Everything lives in autopilot parameters of the vehicle's default component,
/// found under either naming scheme; a value is written as soon as the operator finishes editing
/// it, through the parameter manager's acknowledged write.
///
/// Each rebuild of the lists bumps `generation`; an edit made in an entry of an older list is
/// refused. Editability (parameters loaded, disarmed, link up, no write in flight) is checked
/// again at the moment of each write. Follows the active vehicle; GUI thread only.
class DroviGnssSetupController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Vehicle *vehicle READ vehicle NOTIFY vehicleChanged)
    Q_PROPERTY(QVariantList sensors READ sensors NOTIFY sensorsChanged)
    Q_PROPERTY(QVariantList baselines READ baselines NOTIFY sensorsChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(bool pendingWrites READ pendingWrites NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    explicit DroviGnssSetupController(QObject *parent = nullptr);

    Vehicle *vehicle() const { return _vehicle.data(); }
    QVariantList sensors() const { return _sensors; }
    QVariantList baselines() const { return _baselines; }
    bool ready() const;
    bool editable() const;
    bool pendingWrites() const;
    QString message() const { return _message; }
    QString status() const;
    quint64 generation() const { return _generation; }

    /// Rebuilds the lists at once and forgets which missing baseline offsets were requested.
    Q_INVOKABLE void refresh();
    /// Writes one installation or baseline offset; `value` is the text the operator typed (in
    /// the parameter's units), `generation` the entry's. False with `message` set on refusal.
    Q_INVOKABLE bool setOffset(const QString &name, const QString &value, quint64 generation);
    /// Writes the baseline mode (0 or 1) of receiver `sensor`; `generation` is the entry's.
    Q_INVOKABLE bool setBaselineMode(int sensor, int mode, quint64 generation);

signals:
    void vehicleChanged();
    void sensorsChanged();
    void changed();

private:
    void _setVehicle(Vehicle *vehicle);
    void _rebuild();
    QVariantList _axisEntries(const QList<QStringList> &candidatesPerAxis, int baselineInstance);
    void _factAdded(int componentId, Fact *fact);
    void _baselineModeChanged();
    void _requestMissingBaselineOffsets(int instance);
    bool _writeFact(Fact *fact, const QString &text, quint64 generation);
    void _setMessage(const QString &text);
    bool _modeIsCustom(int instance) const;

    QPointer<Vehicle> _vehicle;
    QList<QMetaObject::Connection> _vehicleConnections;
    QList<QMetaObject::Connection> _factConnections;
    QHash<QString, QPointer<Fact>> _offsetFacts;
    QHash<int, QPointer<Fact>> _modeFacts;
    QHash<QString, int> _baselineSensorByName;
    QSet<QString> _requestedNames;
    QVariantList _sensors;
    QVariantList _baselines;
    QTimer _rebuildTimer;
    quint64 _generation = 0;
    QString _message;
};

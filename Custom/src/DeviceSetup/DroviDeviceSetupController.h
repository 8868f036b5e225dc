#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"
#include "Vehicle.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviDeviceSetupControllerLog)

class Fact;

/// The flight controller's side of a DroneCAN device in three parameters: the protocol of a CAN
/// protocol driver, the driver of a physical CAN port, and the battery monitor or GNSS receiver
/// type. The operator previews the preset (current value and target per parameter), then applies
/// it one parameter at a time: the current value is read from the vehicle again, the target is
/// written, the vehicle's echo awaited, and the value read back in a separate request before the
/// next parameter. A change of vehicle, arming, lost link, parameter-list change or foreign value
/// change stops the run with a text saying what happened; every row keeps its own result.
/// Follows the active vehicle; GUI thread only.
class DroviDeviceSetupController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Vehicle *vehicle READ vehicle NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(quint64 generation READ generation NOTIFY changed)
    Q_PROPERTY(int planAircraft READ planAircraft NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    /// Limit of each read, write and read-back step.
    static constexpr int defaultStepTimeoutMs = 30000;

    explicit DroviDeviceSetupController(QObject *parent = nullptr);
    /// `stepTimeoutMs` replaces the step limit (tests).
    DroviDeviceSetupController(int stepTimeoutMs, QObject *parent);

    enum class Phase { Idle = 0, ReadingCurrent = 1, AwaitingWriteAck = 2, ReadingBack = 3 };

    Vehicle *vehicle() const { return _vehicle.data(); }
    bool available() const;
    bool canApply() const;
    bool busy() const { return _busy; }
    quint64 generation() const { return _generation; }
    int planAircraft() const { return _planAircraft; }
    QVariantList rows() const;
    QString message() const { return _message; }

    Q_INVOKABLE void clearPreview();
    /// Profile 0 (battery monitor) or 1 (GNSS receiver), CAN port 1–3, protocol driver 1–3,
    /// instance 1–2. True when every row passed its checks.
    Q_INVOKABLE bool preview(int profile, int port, int driver, int instance);
    /// Applies the preview made at `generation` (the property read when the operator pressed).
    Q_INVOKABLE bool apply(quint64 generation);
    Q_INVOKABLE void stop();

signals:
    void changed();

private:
    struct PresetRow {
        QString name;
        QPointer<Fact> fact;
        QVariant before;
        QVariant observed;
        int target = 0;
        QString status;
        bool verified = false;
        bool writeSent = false;
    };

    void _setVehicle(Vehicle *vehicle);
    void _vehicleStateChanged();
    bool _planStillValid() const;
    bool _writesInFlight() const;
    void _addRow(const QStringList &candidates, int target);
    bool _checkRow(const PresetRow &row, QString &error) const;
    /// The row may still be written and no other write is pending; otherwise the run ends with the reason.
    bool _rowReadyOrFinish(const PresetRow &row);
    void _scheduleStep();
    void _startCurrentRow();
    void _requestCurrentValue();
    void _onVehicleUpdated(const QVariant &value);
    void _stepTimeout();
    void _finish(const QString &text);

    QPointer<Vehicle> _vehicle;
    QPointer<Vehicle> _planVehicle;
    QList<QMetaObject::Connection> _vehicleConnections;
    QList<QMetaObject::Connection> _previewConnections;
    QMetaObject::Connection _rowConnection;
    QList<PresetRow> _rows;
    QTimer _stepTimer;
    quint64 _generation = 0;
    int _planAircraft = 0;
    int _currentRow = 0;
    Phase _phase = Phase::Idle;
    bool _busy = false;
    bool _previewReady = false;
    QString _message;
};

#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MOXLoggingCategory.h"

MOX_DECLARE_LOGGING_CATEGORY(DroviSitlControllerLog)

class LinkManager;
class MultiVehicleManager;
struct DroviSitlStartRequest;

/// The launcher of simulated aircraft on this computer: checks a start request, remembers its
/// parameters and keeps the session state (idle, preparing, ... stopping, failed) that the
/// simulation page shows. At most one simulation runs in the process.
///
/// Running simulators needs the simulator components, which this build does not ship: after its
/// checks a start is refused with a message saying so (componentsUnavailableMessage). The
/// component check and the aircraft plug in through prepareComponents / beginComponentCheck.
/// GUI thread only.
class DroviSitlController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the core plugin simulation controller")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString output READ output NOTIFY changed)
    Q_PROPERTY(QString sessionFolder READ sessionFolder NOTIFY changed)
    Q_PROPERTY(int vehicleId READ vehicleId NOTIFY changed)
    Q_PROPERTY(int maximumAircraft READ maximumAircraft CONSTANT)
    Q_PROPERTY(QVariantList aircraft READ aircraft NOTIFY aircraftChanged)
    Q_PROPERTY(QVariantMap lastStart READ lastStart NOTIFY changed)

public:
    explicit DroviSitlController(QObject *parent = nullptr);
    ~DroviSitlController() override;

    bool active() const { return _active; }
    bool canStart() const;
    QString state() const { return _state; }
    QString message() const { return _message; }
    double progress() const { return 0.0; }
    QString output() const { return {}; }
    QString sessionFolder() const { return {}; }
    int vehicleId() const { return 0; }
    int maximumAircraft() const;
    QVariantList aircraft() const { return {}; }
    QVariantMap lastStart() const;

    Q_INVOKABLE bool startFleet(int model, double latitude, double longitude, double altitude, double heading, int count, double spacing);
    Q_INVOKABLE bool start(int model, double latitude, double longitude, double altitude, double heading);
    Q_INVOKABLE void stop() { _stop(false); }

    static QString componentsUnavailableMessage();

signals:
    void changed();
    void aircraftChanged();

protected:
    /// Reads the component list of the model and prepares the component cache; false with the
    /// operator's message when a simulation cannot start. This build has no components.
    virtual bool prepareComponents(int model, QString *errorMessage);
    /// Checks or downloads the components and starts the aircraft. Called once per accepted start.
    virtual void beginComponentCheck() {}
    quint64 generation() const { return _generation; }

private:
    bool _refuse(const QString &message);
    void _setStatus(const QString &state, const QString &message);
    void _stop(bool failed);
    void _finishStop();

    QPointer<MultiVehicleManager> _vehicleManager;
    QPointer<LinkManager> _linkManager;
    bool _active = false;
    bool _failed = false;
    quint64 _generation = 0;
    int _model = 0;
    QString _state = QStringLiteral("idle");
    QString _message;
};

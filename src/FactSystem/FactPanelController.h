#pragma once

// What a setup page or indicator written in QML uses to reach the parameters of a vehicle: the
// active vehicle (or the offline-editing vehicle when none is connected) is taken once at
// construction (and reads null once that vehicle is gone), and the page asks for its parameter
// facts by component id and name. Missing
// parameters are reported to the user; the page can wait for parameters that appear later, and
// can keep the vehicle-reboot message quiet while it is open.

#include "MOXLoggingCategory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class Fact;
class ParameterManager;
class Vehicle;

MOX_DECLARE_LOGGING_CATEGORY(FactPanelControllerLog)

class FactPanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("Fact.h")
    Q_MOC_INCLUDE("Vehicle.h")
    Q_PROPERTY(Vehicle *vehicle READ vehicle CONSTANT)
    Q_PROPERTY(bool suppressRebootMessage READ suppressRebootMessage WRITE setSuppressRebootMessage NOTIFY suppressRebootMessageChanged)

public:
    static constexpr int missingParametersIntervalMs = 500;

    explicit FactPanelController(QObject *parent = nullptr);
    ~FactPanelController() override;

    /// The fact, or null (reported unless reportMissing is false) when the vehicle lacks it.
    /// Component -1 is the vehicle's default component.
    Q_INVOKABLE Fact *getParameterFact(int componentId, const QString &name, bool reportMissing = true) const;
    Q_INVOKABLE bool parameterExists(int componentId, const QString &name) const;
    /// Asks the vehicle for the names again and emits missingParametersAvailable once all are
    /// there.
    Q_INVOKABLE void getMissingParameters(const QStringList &rgNames);

    Vehicle *vehicle() const;
    QStringList missingParameters() const { return _missingParameters; }

    bool suppressRebootMessage() const { return !_rebootSuppressedParameterManager.isNull(); }
    void setSuppressRebootMessage(bool suppress);

signals:
    void missingParametersAvailable();
    void suppressRebootMessageChanged();

protected:
    void _reportMissingParameter(int componentId, const QString &name) const;

    QPointer<Vehicle> _vehicle;

private slots:
    void _checkForMissingParameters();

private:
    ParameterManager *_parameterManager() const;

    QStringList _missingParameters;
    QTimer _missingParametersTimer;
    QPointer<ParameterManager> _rebootSuppressedParameterManager;
    QMetaObject::Connection _suppressedManagerDestroyed;
};

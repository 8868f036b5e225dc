#pragma once

// The controller of the PX4 airframe page: the catalogue's frame types with their airframes, the
// vehicle's current airframe, and the change of airframe. A change writes SYS_AUTOSTART and
// SYS_AUTOCONFIG (reset to the airframe's defaults), waits for the vehicle to confirm both,
// then asks it to reboot and closes the links once it accepted. Each wait has a time-out that
// tells the user and restores the cursor; nothing spins the event loop.

#include "FactPanelController.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class Airframe : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(int autostartId READ autostartId CONSTANT)

public:
    Airframe(const QString &name, int autostartId, QObject *parent)
        : QObject(parent), _name(name), _autostartId(autostartId)
    {
    }
    QString text() const { return _name; }
    int autostartId() const { return _autostartId; }

private:
    const QString _name;
    const int _autostartId;
};

class AirframeType : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString imageResource READ imageResource CONSTANT)
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(QVariantList airframes READ airframes CONSTANT)

public:
    AirframeType(const QString &name, const QString &imageResource, const QString &category, QObject *parent)
        : QObject(parent), _name(name), _imageResource(imageResource), _category(category)
    {
    }
    QString name() const { return _name; }
    QString imageResource() const { return _imageResource; }
    QString category() const { return _category; }
    QVariantList airframes() const { return _airframes; }
    void add(Airframe *airframe) { _airframes.append(QVariant::fromValue(airframe)); }

private:
    const QString _name;
    const QString _imageResource;
    const QString _category;
    QVariantList _airframes;
};

class AirframeComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showCustomConfigPanel READ showCustomConfigPanel WRITE setShowCustomConfigPanel NOTIFY showCustomConfigPanelChanged)
    Q_PROPERTY(QVariantList airframeTypes READ airframeTypes CONSTANT)
    Q_PROPERTY(QString currentAirframeType READ currentAirframeType CONSTANT)
    Q_PROPERTY(QString currentVehicleName READ currentVehicleName CONSTANT)
    Q_PROPERTY(int currentAutostartId READ currentAutostartId CONSTANT)
    Q_PROPERTY(int autostartId READ autostartId WRITE setAutostartId NOTIFY autostartIdChanged)
    Q_PROPERTY(bool changing READ changing NOTIFY changingChanged)
    Q_PROPERTY(bool canChangeAirframe READ canChangeAirframe CONSTANT)

public:
    enum class Stage { Idle, WaitingForWrites, WaitingToReboot, WaitingForReboot };
    Q_ENUM(Stage)

    static constexpr int rebootDelayMs = 800;

    explicit AirframeComponentController(QObject *parent = nullptr);
    ~AirframeComponentController() override;

    /// Applies autostartId: writes the airframe, reboots the vehicle and closes the links.
    Q_INVOKABLE void changeAutostart();

    bool showCustomConfigPanel() const { return _showCustomConfigPanel; }
    void setShowCustomConfigPanel(bool show);
    QVariantList airframeTypes() const { return _airframeTypes; }
    QString currentAirframeType() const { return _currentAirframeType; }
    QString currentVehicleName() const { return _currentVehicleName; }
    int currentAutostartId() const { return _currentAutostartId; }
    int autostartId() const { return _autostartId; }
    void setAutostartId(int autostartId);
    bool changing() const { return _stage != Stage::Idle; }
    /// Whether both airframe parameters exist, so a choice can be applied (the catalogue shows with
    /// SYS_AUTOSTART alone).
    bool canChangeAirframe() const { return _canChangeAirframe; }
    Stage stage() const { return _stage; }

    /// How long the vehicle has to confirm both writes, and to answer the reboot request.
    void setTimeouts(int writeTimeoutMs, int rebootTimeoutMs);

signals:
    void showCustomConfigPanelChanged(bool show);
    void autostartIdChanged(int newAutostartId);
    void changingChanged();
    /// The change ended: links closed after an accepted reboot (or no answer), or refused/failed
    /// with the reason shown to the user.
    void changeFinished(bool rebooted);

private slots:
    void _waitParamWriteSignal(const QVariant &value);
    void _rebootAfterStackUnwind();
    void _commandResult(uint vehicleId, int targetComponent, int command, int ackResult, int failureCode);
    void _timedOut();

private:
    void _setStage(Stage stage);
    void _finish(bool closeLinks, const QString &message);

    QVariantList _airframeTypes;
    QString _currentAirframeType;
    QString _currentVehicleName;
    int _currentAutostartId = 0;
    int _autostartId = 0;
    bool _showCustomConfigPanel = false;
    bool _canChangeAirframe = false;

    Stage _stage = Stage::Idle;
    int _confirmations = 0;
    bool _cursorOverridden = false;
    bool _writeSignalsConnected = false;
    QPointer<Vehicle> _changingVehicle;
    QTimer _rebootDelay;
    QTimer _timeout;
    int _writeTimeoutMs = 15000;
    int _rebootTimeoutMs = 20000;
};

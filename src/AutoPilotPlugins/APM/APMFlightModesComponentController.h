/*
 * Exposes the flight mode logic to QML as properties and two invokable setters. Constant
 * properties are settled in the constructor, while the others announce changes through their
 * signals. Private slots tie channel input and mode changes to that state.
 */
#pragma once

// The ArduPilot flight-mode page's controller: which of the six mode-switch slots the
// transmitter selects now, which auxiliary switches are on, and the copter simple and
// super-simple modes per slot (the "SIMPLE" and "SUPER_SIMPLE" bitmasks).

#include "FactPanelController.h"

#include <QtCore/QVariantList>

class Fact;

MOX_DECLARE_LOGGING_CATEGORY(APMFlightModesComponentControllerLog)

class APMFlightModesComponentController : public FactPanelController
{
    Q_OBJECT
    Q_PROPERTY(QString modeParamPrefix MEMBER _modeParamPrefix CONSTANT)
    Q_PROPERTY(QString modeChannelParam MEMBER _modeChannelParam CONSTANT)
    Q_PROPERTY(int activeFlightMode READ activeFlightMode NOTIFY activeFlightModeChanged)
    Q_PROPERTY(int channelCount MEMBER _channelCount CONSTANT)
    Q_PROPERTY(QVariantList channelOptionEnabled READ channelOptionEnabled NOTIFY channelOptionEnabledChanged)
    Q_PROPERTY(bool simpleModesSupported MEMBER _simpleModesSupported CONSTANT)
    Q_PROPERTY(QStringList simpleModeNames MEMBER _simpleModeNames CONSTANT)
    Q_PROPERTY(int simpleMode READ simpleMode WRITE setSimpleMode NOTIFY simpleModeChanged)
    Q_PROPERTY(QVariantList simpleModeEnabled READ simpleModeEnabled WRITE setSimpleModeEnabled NOTIFY simpleModeEnabledChanged)
    Q_PROPERTY(QVariantList superSimpleModeEnabled READ superSimpleModeEnabled WRITE setSuperSimpleModeEnabled NOTIFY superSimpleModeEnabledChanged)

public:
    // The values double as indexes into the simple mode names, so the order must match the list
    // built in the constructor.
    enum SimpleModeValues {
        SimpleModeStandard = 0,
        SimpleModeSimple,
        SimpleModeSuperSimple,
        SimpleModeCustom,
    };
    Q_ENUM(SimpleModeValues)

    static constexpr int slotCount = 6;
    static constexpr int optionChannelCount = 11;

    explicit APMFlightModesComponentController(QObject *parent = nullptr);

    int activeFlightMode() const { return _activeFlightMode; }
    QVariantList channelOptionEnabled() const { return _channelOptionEnabled; }
    int simpleMode() const { return _simpleMode; }
    // Sets the mode for all slots together, and through its signal both masks; the two-argument
    // overload below changes one slot's bit.
    void setSimpleMode(int mode);
    QVariantList simpleModeEnabled() const { return _simpleModeEnabled; }
    void setSimpleModeEnabled(const QVariantList &enabled);
    QVariantList superSimpleModeEnabled() const { return _superSimpleModeEnabled; }
    void setSuperSimpleModeEnabled(const QVariantList &enabled);

    // The index counts from 0, so slot 1 is index 0, unlike slotForPwm(), which counts from 1.
    Q_INVOKABLE void setSimpleMode(int fltModeIndex, bool enabled);
    Q_INVOKABLE void setSuperSimpleMode(int fltModeIndex, bool enabled);

    /// The mode-switch slot (1-6) of a PWM value; 0 for -1 (no signal).
    static int slotForPwm(int pwm);

    static void registerQmlType();

signals:
    void activeFlightModeChanged(int activeFlightMode);
    void channelOptionEnabledChanged();
    void simpleModeChanged(int simpleMode);
    void simpleModeEnabledChanged();
    void superSimpleModeEnabledChanged();

private slots:
    void channelValuesChanged(const QList<int> &pwmValues);
    void _updateSimpleParamsFromSimpleMode();
    // Expects both per-slot lists to hold six entries already.
    void _setupSimpleModeEnabled();

private:
    static void _setMaskBit(Fact *fact, int index, bool enabled);

    // Exposed as constant, so QML bindings would not notice a change after construction.
    QString _modeParamPrefix;
    QString _modeChannelParam;
    // 0 means that no slot is active; otherwise 1 to 6.
    int _activeFlightMode = 0;
    int _channelCount = 18;
    // Empty until the constructor has found all six slot parameters, then eleven entries, the
    // first for channel 6.
    QVariantList _channelOptionEnabled;
    bool _simpleModesSupported = false;
    QStringList _simpleModeNames;
    int _simpleMode = SimpleModeStandard;
    // Entry 0 stands for slot 1, as bit 0 does in the mask.
    QVariantList _simpleModeEnabled;
    QVariantList _superSimpleModeEnabled;
    // Null when the vehicle lacks the parameter, so code that can run without simple-mode support
    // must test it.
    Fact *_simpleModeFact = nullptr;
    Fact *_superSimpleModeFact = nullptr;
};

#pragma once

// The controller of the PX4 flight modes page: the live raw RC channels while monitoring is on
// (cleared after two seconds without RC data), the names of the external modes the vehicle
// reports, and the mode choices of the slot and boot-mode parameters.

#include "FactPanelController.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class Vehicle;

class PX4FlightModesController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool monitorRc READ monitorRc WRITE setMonitorRc NOTIFY monitorRcChanged)
    Q_PROPERTY(QVariantList rcChannelValues READ rcChannelValues NOTIFY rcChannelValuesChanged)
    Q_PROPERTY(QStringList externalModeNames READ externalModeNames NOTIFY externalModeNamesChanged)

public:
    static constexpr int rcStaleMs = 2000;
    static constexpr int modeSlotCount = 6;

    explicit PX4FlightModesController(QObject *parent = nullptr);

    bool monitorRc() const { return _monitorRc; }
    void setMonitorRc(bool monitor);
    QVariantList rcChannelValues() const { return _rcChannelValues; }
    QStringList externalModeNames() const { return _externalModeNames; }

    Q_INVOKABLE QString selectionMethod(int modeChannel, int buttonMask) const;
    Q_INVOKABLE QVariantList buttonChannels(int buttonMask) const;
    Q_INVOKABLE QVariantList ignoredButtonChannels(int buttonMask) const;
    Q_INVOKABLE QVariantList modeChoices(const QString &paramName, const QStringList &enumStrings, const QVariantList &enumValues,
                                         const QStringList &externalNames, const QVariant &currentValue) const;
    Q_INVOKABLE QString modeName(const QString &paramName, const QStringList &enumStrings, const QVariantList &enumValues,
                                 const QStringList &externalNames, const QVariant &value) const;

    /// The channels (1 to 18) of the set bits of a mode-button mask, lowest first.
    static QList<int> maskChannels(int buttonMask);
    /// Mode choices as (label, value) maps; an external mode the vehicle does not report is offered
    /// only while selected, marked as not running.
    static QVariantList choicesFor(const QString &paramName, const QStringList &enumStrings, const QVariantList &enumValues,
                                   const QStringList &externalNames, const QVariant &currentValue);
    /// The external mode names of the vehicle's reported modes; empty when it reported none.
    static QStringList vehicleExternalModeNames(const Vehicle *vehicle);

signals:
    void monitorRcChanged();
    void rcChannelValuesChanged();
    void externalModeNamesChanged();

private slots:
    void _rcChannelsChanged(const QList<int> &pwmValues);
    void _clearRcChannelValues();
    void _updateExternalModeNames();

private:
    bool _monitorRc = false;
    QVariantList _rcChannelValues;
    QStringList _externalModeNames;
    QTimer _staleTimer;
};

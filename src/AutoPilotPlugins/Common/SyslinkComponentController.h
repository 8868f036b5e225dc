/*
 * Exposes the radio settings to a QML page as properties with change signals, and holds the
 * parameters behind them as guarded pointers.
 */
#pragma once

// The Syslink radio of a Crazyflie: channel, 40-bit address (SLNK_RADIO_ADDR1 the upper 32 bits,
// SLNK_RADIO_ADDR2 the lower 32) as hexadecimal text, and data rate.

#include "FactPanelController.h"

#include <QtCore/QPointer>

class Fact;

class SyslinkComponentController : public FactPanelController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int radioChannel READ radioChannel WRITE setRadioChannel NOTIFY radioChannelChanged)
    Q_PROPERTY(QString radioAddress READ radioAddress WRITE setRadioAddress NOTIFY radioAddressChanged)
    Q_PROPERTY(int radioRate READ radioRate WRITE setRadioRate NOTIFY radioRateChanged)
    Q_PROPERTY(QStringList radioRates READ radioRates CONSTANT)

public:
    explicit SyslinkComponentController(QObject *parent = nullptr);

    int radioChannel() const;
    void setRadioChannel(int channel);
    QString radioAddress() const;
    void setRadioAddress(const QString &address);
    int radioRate() const;
    void setRadioRate(int rate);
    // Declared CONSTANT, so QML reads the list without watching for changes; its content must stay
    // the same for the life of the object.
    QStringList radioRates() const;

    Q_INVOKABLE void resetDefaults();

signals:
    void radioChannelChanged();
    void radioAddressChanged();
    void radioRateChanged();

private:
    Fact *_lookUp(const char *name);

    QPointer<Fact> _channel;
    // A 40-bit address does not fit one 32-bit parameter: the text 123456789A splits into 0x12
    // here and 0x3456789A in _address2.
    QPointer<Fact> _address1;
    QPointer<Fact> _address2;
    QPointer<Fact> _rate;
};

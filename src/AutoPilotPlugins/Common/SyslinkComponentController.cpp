/*
 * Presents four radio parameters as three properties: channel, address and rate. The Facts are
 * looked up once in the constructor and their change signals forwarded, so setters only write to a
 * Fact and getters read it afresh. Any of them may be null, and each method checks before use.
 */
#include "SyslinkComponentController.h"

#include "Fact.h"
#include "FactMetaData.h"

SyslinkComponentController::SyslinkComponentController(QObject *parent)
    : FactPanelController(parent)
{
    _channel = _lookUp("SLNK_RADIO_CHAN");
    _address1 = _lookUp("SLNK_RADIO_ADDR1");
    _address2 = _lookUp("SLNK_RADIO_ADDR2");
    _rate = _lookUp("SLNK_RADIO_RATE");
    if (_channel) {
        (void) connect(_channel, &Fact::rawValueChanged, this, &SyslinkComponentController::radioChannelChanged);
    }
    // Both halves feed one signal, since the page shows them as a single address.
    for (Fact *address : {_address1.data(), _address2.data()}) {
        if (address) {
            (void) connect(address, &Fact::rawValueChanged, this, &SyslinkComponentController::radioAddressChanged);
        }
    }
    if (_rate) {
        (void) connect(_rate, &Fact::rawValueChanged, this, &SyslinkComponentController::radioRateChanged);
    }
}

Fact *SyslinkComponentController::_lookUp(const char *name)
{
    // A missing parameter is reported once, here, and its Fact stays null.
    return getParameterFact(-1, QLatin1String(name));
}

int SyslinkComponentController::radioChannel() const
{
    return _channel ? static_cast<int>(_channel->rawValue().toUInt()) : 0;
}

void SyslinkComponentController::setRadioChannel(int channel)
{
    if (_channel) {
        _channel->setRawValue(channel);
    }
}

QString SyslinkComponentController::radioAddress() const
{
    if (!_address1 || !_address2) {
        return QString();
    }
    // The cast to 32 bits drops the sign extension of a negative value, which would otherwise fill
    // the upper half with ones. With 231 and -404232217 the halves are 0xe7 and 0xe7e7e7e7, and
    // the text is "e7e7e7e7e7".
    const quint64 upper = static_cast<quint32>(_address1->rawValue().toLongLong());
    const quint64 lower = static_cast<quint32>(_address2->rawValue().toLongLong());
    return QString::number((upper << 32) | lower, 16);
}

void SyslinkComponentController::setRadioAddress(const QString &address)
{
    if (!_address1 || !_address2) {
        return;
    }
    bool ok = false;
    quint64 value = address.trimmed().toULongLong(&ok, 16);
    // Text that is not hexadecimal or exceeds 64 bits is stored as address 0.
    if (!ok) {
        value = 0;
    }
    _address1->setRawValue(static_cast<quint32>(value >> 32));
    _address2->setRawValue(static_cast<quint32>(value & 0xFFFFFFFFu));
}

int SyslinkComponentController::radioRate() const
{
    return _rate ? _rate->rawValue().toInt() : 0;
}

void SyslinkComponentController::setRadioRate(int rate)
{
    // As unsigned, -1 becomes a huge number, so one comparison limits the rate to 0 to 2, the
    // indexes of radioRates(). An unchanged rate is not written again.
    const auto unsignedRate = static_cast<unsigned>(rate);
    if (_rate && unsignedRate <= 2 && rate != radioRate()) {
        _rate->setRawValue(rate);
    }
}

QStringList SyslinkComponentController::radioRates() const
{
    return {QStringLiteral("750Kb/s"), QStringLiteral("1Mb/s"), QStringLiteral("2Mb/s")};
}

void SyslinkComponentController::resetDefaults()
{
    for (Fact *fact : {_channel.data(), _address1.data(), _address2.data(), _rate.data()}) {
        // A Fact without metadata has no default to return to and keeps its value.
        if (fact && fact->metaData()) {
            fact->setRawValue(fact->metaData()->rawDefaultValue());
        }
    }
}

/*
 * Turns each RADIO_STATUS message into seven link facts. handlesMessage names the one message id
 * of interest, and handleMessage decodes it, picks a signal strength conversion by the sender's
 * ids, and marks the telemetry available once the facts are written.
 */
#include "RadioStatusFactGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

RadioStatusFactGroup::RadioStatusFactGroup(QObject *parent)
    : FactGroup(1000, QStringLiteral(":/json/Vehicle/RadioStatusFact.json"), parent)
    , _lrssiFact(0, QStringLiteral("lrssi"), FactMetaData::valueTypeInt16)
    , _rrssiFact(0, QStringLiteral("rrssi"), FactMetaData::valueTypeInt16)
    , _rxErrorsFact(0, QStringLiteral("rxErrors"), FactMetaData::valueTypeUint32)
    , _fixedFact(0, QStringLiteral("fixed"), FactMetaData::valueTypeUint32)
    , _txBufferFact(0, QStringLiteral("txBuffer"), FactMetaData::valueTypeUint32)
    , _lNoiseFact(0, QStringLiteral("lNoise"), FactMetaData::valueTypeInt16)
    , _rNoiseFact(0, QStringLiteral("rNoise"), FactMetaData::valueTypeInt16)
{
    _addFact(&_lrssiFact, QStringLiteral("lrssi"));
    _addFact(&_rrssiFact, QStringLiteral("rrssi"));
    _addFact(&_rxErrorsFact, QStringLiteral("rxErrors"));
    _addFact(&_fixedFact, QStringLiteral("fixed"));
    _addFact(&_txBufferFact, QStringLiteral("txBuffer"));
    _addFact(&_lNoiseFact, QStringLiteral("lNoise"));
    _addFact(&_rNoiseFact, QStringLiteral("rNoise"));
}

// Worked values: 100 gives 52.6 - 127 = -74.4, so -74; 0 gives -127, raised to -120; 255 gives
// 7.2, lowered to 0.
int RadioStatusFactGroup::sikRssiToDbm(uint8_t value)
{
    const double dbm = std::round((value / 1.9) - 127.0);
    return static_cast<int>(std::clamp(dbm, -120.0, 0.0));
}

bool RadioStatusFactGroup::handlesMessage(uint32_t messageId) const
{
    switch (messageId) {
    case MAVLINK_MSG_ID_RADIO_STATUS:
        return true;
    default:
        return false;
    }
}

void RadioStatusFactGroup::handleMessage(Vehicle *vehicle, const mavlink_message_t &message)
{
    Q_UNUSED(vehicle);
    // The decoder does not check the id, so another message's payload would be read as radio
    // status.
    if (message.msgid != MAVLINK_MSG_ID_RADIO_STATUS) {
        return;
    }
    mavlink_radio_status_t status;
    mavlink_msg_radio_status_decode(&message, &status);

    constexpr uint8_t sikSystemId = 51;
    constexpr uint8_t sikComponentId = 68;
    // Both ids must match; a sender that shares just one of them takes the other branch.
    if ((message.sysid == sikSystemId) && (message.compid == sikComponentId)) {
        _lrssiFact.setRawValue(sikRssiToDbm(status.rssi));
        _rrssiFact.setRawValue(sikRssiToDbm(status.remrssi));
    } else {
        // The field is unsigned but carries a signed dBm value in its bits: 200 becomes -56.
        // Without the cast the fact would show 200.
        _lrssiFact.setRawValue(static_cast<int8_t>(status.rssi));
        _rrssiFact.setRawValue(static_cast<int8_t>(status.remrssi));
    }
    _rxErrorsFact.setRawValue(status.rxerrors);
    _fixedFact.setRawValue(status.fixed);
    _txBufferFact.setRawValue(status.txbuf);
    _lNoiseFact.setRawValue(static_cast<int8_t>(status.noise));
    _rNoiseFact.setRawValue(static_cast<int8_t>(status.remnoise));
    _setTelemetryAvailable(true);
}

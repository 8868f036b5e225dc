/*
 * Splits the fixed header off a packet and judges the packet by the state of the connection.
 * frame() is stateless; once it reports a complete packet, accept() takes the header byte and the
 * payload. A CONNACK with code 0 must come first, and a SUBACK or PUBLISH passes only after
 * noteSubscribe() has been given a non-zero id. reset() returns to the start for a new connection.
 */
#include "DroviMqttPacketReader.h"

#include "DroviMqttText.h"

#include <QtCore/QStringDecoder>

DroviMqttPacketReader::Frame DroviMqttPacketReader::frame(const QByteArray &buffer)
{
    Frame result;
    if (buffer.size() < 2) {
        return result;
    }
    quint32 length = 0;
    for (int index = 0; index < 4; ++index) {
        const qsizetype position = 1 + index;
        if (position >= buffer.size()) {
            return result;
        }
        const quint8 digit = quint8(buffer.at(position));
        // Each byte carries seven bits, lowest group first: 0xC1 0x02 gives 65 + (2 << 7) = 321.
        length |= quint32(digit & 0x7F) << (7 * index);
        if (length > maximumRemainingLength || ((index == 3) && (digit & 0x80))) {
            result.framing = Framing::Oversized;
            return result;
        }
        if ((digit & 0x80) == 0) {
            result.headerSize = position + 1;
            result.remainingLength = length;
            // Header size and length are set even while payload bytes are missing, so an
            // Incomplete frame can already tell how many are needed.
            if (buffer.size() - result.headerSize >= qsizetype(length)) {
                result.framing = Framing::Complete;
            }
            return result;
        }
    }
    return result;
}

void DroviMqttPacketReader::reset()
{
    *this = DroviMqttPacketReader();
}

bool DroviMqttPacketReader::accept(quint8 header, const QByteArray &payload)
{
    if (!_connectionAccepted) {
        return _acceptConnack(header, payload);
    }
    // The whole byte is compared, flags included: 0x30 and 0x31 are QoS 0 PUBLISH without and with
    // retain, while 0x32, QoS 1, is refused.
    switch (header) {
    case 0x90:
        return _acceptSuback(payload);
    case 0xD0:
        return payload.isEmpty();
    case 0x30:
    case 0x31:
        return _acceptPublish(payload);
    default:
        return false;
    }
}

bool DroviMqttPacketReader::_acceptConnack(quint8 header, const QByteArray &payload)
{
    // After a refusal (a CONNACK with a non-zero code) nothing more is accepted.
    if (_connackSeen || (header != 0x20) || (payload.size() != 2) || (payload.at(0) != 0) || (quint8(payload.at(1)) > 5)) {
        return false;
    }
    _connackSeen = true;
    // Codes 1 to 5 are well-formed refusals: the packet is accepted, but connectionAccepted()
    // stays false.
    _connectionAccepted = (payload.at(1) == 0);
    return true;
}

bool DroviMqttPacketReader::_acceptSuback(const QByteArray &payload)
{
    if (_subackSeen || _subscriptionConfirmed || (payload.size() != 3) || (_pendingSubscribeId == 0)) {
        return false;
    }
    const quint16 id = quint16((quint8(payload.at(0)) << 8) | quint8(payload.at(1)));
    const quint8 granted = quint8(payload.at(2));
    if ((id != _pendingSubscribeId) || ((granted != 0x00) && (granted != 0x80))) {
        return false;
    }
    _subackSeen = true;
    // 0x80 means the broker refused the subscription. The packet still counts as accepted, so the
    // caller must ask subscriptionConfirmed().
    _subscriptionConfirmed = (granted == 0x00);
    return true;
}

bool DroviMqttPacketReader::_acceptPublish(const QByteArray &payload) const
{
    // A sent SUBSCRIBE is enough here, because MQTT lets a broker deliver messages before its
    // SUBACK.
    if ((_pendingSubscribeId == 0) || (payload.size() < 2)) {
        return false;
    }
    const qsizetype topicLength = (quint8(payload.at(0)) << 8) | quint8(payload.at(1));
    if ((topicLength == 0) || (topicLength > payload.size() - 2)) {
        return false;
    }
    // QoS 0 carries no packet id, so the message starts right after the topic.
    if (payload.size() - 2 - topicLength > maximumMessageSize) {
        return false;
    }
    // Stateless makes a character cut off at the end of the topic an error; otherwise it would be
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString topic = decoder(QByteArrayView(payload.constData() + 2, topicLength));
    if (decoder.hasError()) {
        return false;
    }
    return isValidMqttString(topic, false) && !topic.contains(QLatin1Char('#')) && !topic.contains(QLatin1Char('+'));
}

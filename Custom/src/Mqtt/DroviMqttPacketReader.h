#pragma once

#include <QtCore/QByteArray>

/// Frames the bytes an MQTT broker sends and decides which packets a subscribe-only QoS 0
/// connection may accept. No I/O: the transport feeds it and acts on its answers.
class DroviMqttPacketReader
{
public:
    /// The largest remaining length this connection ever needs: a QoS 0 PUBLISH with a
    /// 65535-byte topic, its 2 length bytes and a 65536-byte message.
    static constexpr quint32 maximumRemainingLength = 131073;
    /// One maximal packet with its header byte and four length bytes.
    static constexpr qsizetype maximumPacketSize = 131078;
    static constexpr qsizetype maximumMessageSize = 65536;

    enum class Framing { Incomplete, Complete, Oversized };
    struct Frame
    {
        Framing framing = Framing::Incomplete;
        qsizetype headerSize = 0;    ///< header byte plus length bytes
        quint32 remainingLength = 0; ///< bytes after the length bytes
    };

    /// Reads the fixed header at the start of buffer. Oversized as soon as the length bytes show
    /// more than maximumRemainingLength or a fourth length byte still continues.
    static Frame frame(const QByteArray &buffer);

    /// A new connection attempt: nothing accepted or subscribed yet.
    void reset();
    /// The client sent a SUBSCRIBE with this packet id.
    void noteSubscribe(quint16 packetId) { _pendingSubscribeId = packetId; }
    /// Applies the acceptance rules to one incoming packet and updates the connection state.
    bool accept(quint8 header, const QByteArray &payload);

    bool connectionAccepted() const { return _connectionAccepted; }
    bool subscriptionConfirmed() const { return _subscriptionConfirmed; }
    quint16 pendingSubscribeId() const { return _pendingSubscribeId; }

private:
    bool _acceptConnack(quint8 header, const QByteArray &payload);
    bool _acceptSuback(const QByteArray &payload);
    bool _acceptPublish(const QByteArray &payload) const;

    bool _connectionAccepted = false;
    bool _connackSeen = false;
    bool _subscriptionConfirmed = false;
    bool _subackSeen = false;
    quint16 _pendingSubscribeId = 0;
};

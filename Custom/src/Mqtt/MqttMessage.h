/*
 * Carries one message as a plain value: the fields are set at construction and have getters but no
 * setters, and the metatype declaration lets the whole travel in a QVariant.
 */
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QMetaType>
#include <QtCore/QString>

namespace QMQTT {

/// An application message as published or received (QoS 0 only on this client).
class Message
{
public:
    Message() = default;
    // The arguments are stored as given, with no range check on qos.
    Message(quint16 id, const QString &topic, const QByteArray &payload, quint8 qos = 0, bool retain = false, bool dup = false)
        : _id(id)
        , _topic(topic)
        , _payload(payload)
        , _qos(qos)
        , _retain(retain)
        , _dup(dup)
    {
    }

    quint16 id() const { return _id; }
    const QString &topic() const { return _topic; }
    const QByteArray &payload() const { return _payload; }
    quint8 qos() const { return _qos; }
    bool retain() const { return _retain; }
    bool dup() const { return _dup; }

private:
    quint16 _id = 0;
    QString _topic;
    QByteArray _payload;
    quint8 _qos = 0;
    bool _retain = false;
    bool _dup = false;
};

} // namespace QMQTT

// Stands outside the namespace because the macro specialises a Qt template, and after the class
// because it needs the complete type.
Q_DECLARE_METATYPE(QMQTT::Message)

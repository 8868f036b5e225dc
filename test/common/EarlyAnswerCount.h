#pragma once

// Counts the station's frames of some messages sent on a link, and how many of them left before
// the vehicle's frame they follow went through the message path: the vehicle's count of received
// messages has not moved since the link last handed bytes on. A transfer whose next step is sent
// as the answer is read off the link shows most of its steps so.

#include "LinkInterface.h"
#include "MAVLinkLib.h"
#include "Vehicle.h"

#include <QtCore/QObject>
#include <QtCore/QSet>

class EarlyAnswerCount : public QObject
{
public:
    EarlyAnswerCount(LinkInterface *link, Vehicle *vehicle, const QSet<uint32_t> &msgids)
        : _msgids(msgids)
    {
        (void) connect(link, &LinkInterface::bytesReceived, this, [this, vehicle](LinkInterface *, const QByteArray &) {
            _settledCount = vehicle->messagesReceived();
        });
        (void) connect(link, &LinkInterface::bytesSent, this, [this, vehicle](LinkInterface *, const QByteArray &bytes) {
            for (const char byte : bytes) {
                mavlink_message_t message;
                if ((mavlink_frame_char_buffer(&_buffer, &_status, uint8_t(byte), &message, &_status) == MAVLINK_FRAMING_OK)
                    && _msgids.contains(message.msgid)) {
                    ++sent;
                    answeredFirst += (vehicle->messagesReceived() == _settledCount) ? 1 : 0;
                }
            }
        });
    }
    /// Most left first (the link's worker may read the first few answers, and a stall of the
    /// thread hands a few more back to it).
    bool mostAnsweredFirst() const { return answeredFirst * 2 > sent; }
    QString text() const { return QStringLiteral("%1 of %2 sent first").arg(answeredFirst).arg(sent); }

    int sent = 0;
    int answeredFirst = 0;

private:
    QSet<uint32_t> _msgids;
    mavlink_status_t _status{};
    mavlink_message_t _buffer{};
    uint _settledCount = 0;
};

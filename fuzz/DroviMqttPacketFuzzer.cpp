// libFuzzer target for the MQTT packet reader: the input is the byte stream a broker sends. The
// first byte picks which SUBSCRIBE id the client has sent (0: none yet), the rest is framed and
// judged packet by packet, as the transport does. Framing must never claim more than the bounds,
// and accepted PUBLISH packets must carry a topic that the text rule accepts.

#include "Mqtt/DroviMqttPacketReader.h"
#include "Mqtt/DroviMqttText.h"

#include <QtCore/QByteArray>

#include <cstdint>
#include <cstdlib>

namespace DroviMqttPacketFuzzer {

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace DroviMqttPacketFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using DroviMqttPacketFuzzer::check;
    if (size == 0) {
        return 0;
    }
    DroviMqttPacketReader reader;
    reader.noteSubscribe(quint16(data[0]));
    QByteArray buffer(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    while (!buffer.isEmpty()) {
        const DroviMqttPacketReader::Frame frame = DroviMqttPacketReader::frame(buffer);
        if (frame.framing != DroviMqttPacketReader::Framing::Complete) {
            check(frame.framing == DroviMqttPacketReader::Framing::Oversized || buffer.size() < DroviMqttPacketReader::maximumPacketSize);
            break;
        }
        check(frame.remainingLength <= DroviMqttPacketReader::maximumRemainingLength);
        check(frame.headerSize >= 2 && frame.headerSize <= 5);
        const quint8 header = quint8(buffer.at(0));
        const QByteArray payload = buffer.mid(frame.headerSize, frame.remainingLength);
        buffer.remove(0, frame.headerSize + qsizetype(frame.remainingLength));
        const bool wasAccepted = reader.connectionAccepted();
        if (!reader.accept(header, payload)) {
            break;
        }
        if (wasAccepted && (header & 0xF0) == 0x30) {
            const qsizetype topicLength = (quint8(payload.at(0)) << 8) | quint8(payload.at(1));
            check(payload.size() - 2 - topicLength <= DroviMqttPacketReader::maximumMessageSize);
            check(isValidMqttString(QString::fromUtf8(payload.constData() + 2, topicLength), false));
        }
    }
    return 0;
}

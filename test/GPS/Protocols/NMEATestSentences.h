#pragma once

// NMEA sentences for decoder tests: a body gets its checksum and line ending, and is kept alive
// while the parsed views into it are used.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <memory>

#include "NMEAUtils.h"
#include <vector>
#include "RTCMFrameDecoder.h"

namespace NMEATest {

inline QByteArray sentence(const QByteArray &body)
{
    return NMEAUtils::finalizeSentence(std::string_view(body.constData(), size_t(body.size())));
}

/// Parses bodies into sentences whose views stay valid as long as the store lives.
class SentenceStore
{
public:
    NMEAUtils::NMEASentence operator()(const QByteArray &body)
    {
        _kept.push_back(std::make_unique<QByteArray>(sentence(body)));
        const QByteArray &text = *_kept.back();
        const std::optional<NMEAUtils::NMEASentence> parsed = NMEAUtils::parseSentence(std::string_view(text.constData(), size_t(text.size())));
        Q_ASSERT(parsed);
        return *parsed;
    }

private:
    std::vector<std::unique_ptr<QByteArray>> _kept;
};

/// A well-formed RTCM 3 frame of the message number with a short payload.
inline QByteArray rtcmFrame(quint16 message, int payloadSize = 6)
{
    QByteArray payload(qMax(payloadSize, 2), '\0');
    payload[0] = char(message >> 4);
    payload[1] = char((message & 0x0F) << 4);
    QByteArray frame;
    frame.append(char(0xD3));
    frame.append(char((payload.size() >> 8) & 0x03));
    frame.append(char(payload.size() & 0xFF));
    frame += payload;
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char(crc >> 16));
    frame.append(char(crc >> 8));
    frame.append(char(crc));
    return frame;
}

} // namespace NMEATest

// libFuzzer target for the image transmission protocol a vehicle speaks: the input is a sequence
// of DATA_TRANSMISSION_HANDSHAKE and ENCAPSULATED_DATA payloads (shortened at any length, with any
// field values, in any order) handed to the image manager as the vehicle's intake does; every
// completed image is decoded (PGM, JPEG, BMP, PNG headers or raw grey) and the flow image counter
// only ever counts completed images.

#include "ImageProtocolManager.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ImageProtocolFuzzer {

QCoreApplication *application()
{
    static int argc = 1;
    static char name[] = "ImageProtocolFuzzer";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return app;
}

} // namespace ImageProtocolFuzzer

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void) ImageProtocolFuzzer::application();
    ImageProtocolManager manager;
    uint32_t images = 0;
    QObject::connect(&manager, &ImageProtocolManager::imageReady, [&images](const QImage &) { ++images; });

    // Each record: one byte kind (even: handshake, odd: data), one byte length, then the payload.
    size_t pos = 0;
    int records = 0;
    while ((pos + 2 <= size) && (records++ < 400)) {
        const bool handshake = (data[pos] & 1) == 0;
        const size_t maxLength = handshake ? MAVLINK_MSG_ID_DATA_TRANSMISSION_HANDSHAKE_LEN : MAVLINK_MSG_ID_ENCAPSULATED_DATA_LEN;
        const size_t length = std::min<size_t>({size_t(data[pos + 1]), maxLength, size - pos - 2});
        pos += 2;
        mavlink_message_t message{};
        message.msgid = handshake ? MAVLINK_MSG_ID_DATA_TRANSMISSION_HANDSHAKE : MAVLINK_MSG_ID_ENCAPSULATED_DATA;
        message.len = static_cast<uint8_t>(length);
        std::memcpy(_MAV_PAYLOAD_NON_CONST(&message), data + pos, length);
        pos += length;
        manager.mavlinkMessageReceived(message);
        if (manager.flowImageIndex() != images) {
            std::abort();
        }
    }
    return 0;
}

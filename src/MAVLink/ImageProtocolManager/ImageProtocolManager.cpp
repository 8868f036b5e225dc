/*
 * Rebuilds one image at a time from MAVLink messages. A handshake fixes the size, payload and
 * packet count and allocates the buffer; each data packet is then copied to the place its sequence
 * number gives and lowers the outstanding count, and at zero the buffer is decoded and emitted.
 * _imageHandshake.packets doubles as the state: zero means that no transfer is running, so data is
 * refused until a handshake is accepted.
 */
#include "ImageProtocolManager.h"

#include <algorithm>
#include <cstring>

MOX_LOGGING_CATEGORY(ImageProtocolManagerLog, "MAVLink.ImageProtocolManager")

ImageProtocolManager::ImageProtocolManager(QObject *parent)
    : QObject(parent)
{
}

ImageProtocolManager::~ImageProtocolManager() = default;

void ImageProtocolManager::mavlinkMessageReceived(const mavlink_message_t &message)
{
    switch (message.msgid) {
    case MAVLINK_MSG_ID_DATA_TRANSMISSION_HANDSHAKE:
        _handleHandshake(message);
        break;
    case MAVLINK_MSG_ID_ENCAPSULATED_DATA:
        _handleData(message);
        break;
    default:
        break;
    }
}

void ImageProtocolManager::_handleHandshake(const mavlink_message_t &message)
{
    if (_imageHandshake.packets != 0) {
        qCWarning(ImageProtocolManagerLog) << "DATA_TRANSMISSION_HANDSHAKE: Previous image transmission incomplete.";
    }
    _imageBytes.clear();
    _imageHandshake = {};
    mavlink_msg_data_transmission_handshake_decode(&message, &_imageHandshake);
    qCDebug(ImageProtocolManagerLog) << QStringLiteral("DATA_TRANSMISSION_HANDSHAKE: type(%1) width(%2) height (%3)")
                                            .arg(_imageHandshake.type)
                                            .arg(_imageHandshake.width)
                                            .arg(_imageHandshake.height);

    const mavlink_data_transmission_handshake_t &handshake = _imageHandshake;
    if (handshake.size == 0 || handshake.payload == 0 || handshake.packets == 0) {
        qCWarning(ImageProtocolManagerLog) << "DATA_TRANSMISSION_HANDSHAKE: Invalid field(s) - size:" << handshake.size
                                           << "payload:" << handshake.payload << "packets:" << handshake.packets;
    } else if (handshake.size > maxImageBytes) {
        qCWarning(ImageProtocolManagerLog) << "DATA_TRANSMISSION_HANDSHAKE: Image size exceeds limit. size:" << handshake.size;
    } else if (handshake.payload > maxPayloadBytes) {
        qCWarning(ImageProtocolManagerLog) << "DATA_TRANSMISSION_HANDSHAKE: payload exceeds ENCAPSULATED_DATA data field size. payload:"
                                           << handshake.payload;
    } else {
        // Allocated at full size up front, so that packets can be written at their offsets in any
        // order.
        _imageBytes = QByteArray(static_cast<qsizetype>(handshake.size), '\0');
        return;
    }
    // Rejected handshakes end up here: clearing the fields puts packets back to 0, so _handleData
    // drops the data packets that follow.
    _imageHandshake = {};
}

void ImageProtocolManager::_handleData(const mavlink_message_t &message)
{
    if (_imageHandshake.packets == 0) {
        qCWarning(ImageProtocolManagerLog) << "ENCAPSULATED_DATA: received with no prior DATA_TRANSMISSION_HANDSHAKE.";
        return;
    }
    mavlink_encapsulated_data_t data{};
    mavlink_msg_encapsulated_data_decode(&message, &data);
    // Byte position of the chunk. With the payload capped at 253 the largest product is 65535 *
    // 253 = 16580355, so 32 bits cannot overflow.
    const uint32_t offset = uint32_t(data.seqnr) * uint32_t(_imageHandshake.payload);
    if (offset >= _imageHandshake.size) {
        qCWarning(ImageProtocolManagerLog) << "ENCAPSULATED_DATA: seqnr is past end of image size. seqnr:" << data.seqnr
                                           << "_imageHandshake.size:" << _imageHandshake.size;
        return;
    }
    // The last chunk may be shorter than the payload: for size 600 and payload 253, seqnr 2 starts
    // at 506 and copies 94 bytes. This keeps the write inside _imageBytes.
    const uint32_t count = std::min<uint32_t>(_imageHandshake.payload, _imageHandshake.size - offset);
    std::memcpy(_imageBytes.data() + offset, data.data, count);
    if (--_imageHandshake.packets == 0) {
        // The count has to be 0 by now, because _getImage refuses an unfinished image. A directly
        // connected imageReady slot still reads the old flowImageIndex, and it gets a null image
        // when decoding failed.
        emit imageReady(_getImage());
        ++_flowImageIndex;
        emit flowImageIndexChanged(_flowImageIndex);
    }
}

QImage ImageProtocolManager::_getImage() const
{
    QImage image;
    if (_imageBytes.isEmpty()) {
        qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "Called when no image available";
        return image;
    }
    if (_imageHandshake.packets != 0) {
        qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "Called when image is imcomplete. _imageHandshake.packets:"
                                           << _imageHandshake.packets;
        return image;
    }
    const uint8_t type = _imageHandshake.type;
    if (type > MAVLINK_DATA_STREAM_IMG_PNG) {
        qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "Unsupported image type:" << type;
        return image;
    }
    if (type == MAVLINK_DATA_STREAM_IMG_RAW8U || type == MAVLINK_DATA_STREAM_IMG_RAW32U) {
        // Raw data has no header of its own, so a binary PGM header is put in front to tell the
        // decoder the width, the height and a maximum value of 255.
        const QByteArray header = QStringLiteral("P5\n%1 %2\n255\n").arg(_imageHandshake.width).arg(_imageHandshake.height).toLatin1();
        if (!image.loadFromData(header + _imageBytes, "PGM")) {
            qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "IMG_RAW8U QImage::loadFromData failed";
            return QImage();
        }
        return image;
    }
    // Without a format argument Qt recognises the format from the data itself, so the announced
    // type plays no part here.
    if (!image.loadFromData(_imageBytes)) {
        qCWarning(ImageProtocolManagerLog) << Q_FUNC_INFO << "Known header QImage::loadFromData failed";
        return QImage();
    }
    return image;
}

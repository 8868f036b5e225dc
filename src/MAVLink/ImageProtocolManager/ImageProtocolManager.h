#pragma once

// Receives still images sent with the MAVLink image transmission protocol (a
// DATA_TRANSMISSION_HANDSHAKE announcing an image, then ENCAPSULATED_DATA packets carrying its
// bytes) and hands each completed image out; the station shows them as the vehicle's
// optical-flow images. It only listens: nothing is sent or requested, nothing times out.
// Use from a vehicle: feed every message to mavlinkMessageReceived and store imageReady's
// image in the image provider under the vehicle's id and flowImageIndex.

#include "MAVLinkLib.h"
#include "MOXLoggingCategory.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtGui/QImage>

MOX_DECLARE_LOGGING_CATEGORY(ImageProtocolManagerLog)

class ImageProtocolManager : public QObject
{
    Q_OBJECT

public:
    explicit ImageProtocolManager(QObject *parent = nullptr);
    ~ImageProtocolManager() override;

    uint32_t flowImageIndex() const { return _flowImageIndex; }

    static constexpr uint32_t maxImageBytes = 1048576;
    static constexpr uint8_t maxPayloadBytes = 253;

public slots:
    void mavlinkMessageReceived(const mavlink_message_t &message);

signals:
    void imageReady(const QImage &image);
    void flowImageIndexChanged(uint32_t index);

private:
    void _handleHandshake(const mavlink_message_t &message);
    void _handleData(const mavlink_message_t &message);
    QImage _getImage() const;

    mavlink_data_transmission_handshake_t _imageHandshake{};
    QByteArray _imageBytes;
    uint32_t _flowImageIndex = 0;
};

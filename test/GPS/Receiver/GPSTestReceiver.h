#pragma once

// A plain NMEA-like receiver family for driver and worker tests, and a socat pseudo-terminal pair
// on whose far end the test plays that receiver.

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "PtyPair.h"

#include "GPSFamilyProtocol.h"
#include "GPSReceiverTypes.h"
#include "GPSStreamDemux.h"
#include "RTCMFrameDecoder.h"

/// Decodes "$GPGGA" into positions, "$GPGSV" into satellites in view (its fourth field) and
/// passes RTCM 3 frames on. Configuration only records that it ran.
class TestNmeaProtocol : public GPSFamilyProtocol
{
public:
    bool configure(GPSCommandChannel &, GPSConfig, quint32 &) override { return true; }

    quint32 decodeFrame(const GPSFrame &frame, GPSEventSink &sink) override
    {
        if (frame.kind == GPSFrameKind::RTCM3) {
            sink.addEvent(GPSRtcmFrameEvent{frame.bytes.toByteArray()});
            return GPSEventBatch::OtherDataDecoded;
        }
        const QByteArrayView line = frame.bytes;
        if (line.startsWith("$GPGGA")) {
            GPSPositionEvent position;
            position.timeUs = sink.now();
            position.fixQuality = 1;
            position.latitude = 47.5;
            position.longitude = 8.25;
            sink.addEvent(position);
            return GPSEventBatch::PositionDecoded;
        }
        if (line.startsWith("$GPGSV")) {
            const QList<QByteArray> fields = line.toByteArray().split(',');
            GPSSatelliteEvent satellites;
            satellites.replaceAll = true;
            satellites.count = 1;
            satellites.items[0].groupId = 1;
            satellites.items[0].seenTimeUs = sink.now();
            satellites.items[0].inView = (fields.size() > 3) ? fields[3].toInt() : 0;
            sink.addEvent(satellites);
            return GPSEventBatch::SatellitesDecoded;
        }
        return 0;
    }

    void onInput(GPSEventSink &, QByteArrayView) override {}
    QString receiverIdentity() const override { return QStringLiteral("  Test NMEA receiver 1.0\n"); }
};

namespace GPSTestReceiver {

/// A passive family decoded by TestNmeaProtocol.
inline const GPSReceiverFamily &nmeaFamily()
{
    static const GPSReceiverFamily family = [] {
        GPSReceiverFamily f;
        f.type = GPSType::passive;
        f.createProtocol = [] { return std::unique_ptr<GPSFamilyProtocol>(new TestNmeaProtocol); };
        return f;
    }();
    return family;
}

inline QByteArray gga() { return "$GPGGA,120000.00,4730.0000,N,00815.0000,E,1,08,0.9,400.0,M,47.0,M,,*4F\r\n"; }
inline QByteArray gsv(int inView) { return QByteArray("$GPGSV,1,1,") + QByteArray::number(inView) + ",01,40,083,46*75\r\n"; }

/// An RTCM 3 frame of message 1005 with a zero body and a correct CRC-24Q.
inline QByteArray rtcm1005()
{
    QByteArray frame;
    frame.append(char(0xD3));
    frame.append(char(0x00));
    frame.append(char(19));
    QByteArray body(19, '\0');
    body[0] = char(1005 >> 4);
    body[1] = char((1005 & 0x0F) << 4);
    frame.append(body);
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char((crc >> 16) & 0xFF));
    frame.append(char((crc >> 8) & 0xFF));
    frame.append(char(crc & 0xFF));
    return frame;
}

/// The scripted u-blox receiver (a Python process playing the receiver end of a pty pair).
inline QString ubloxPeerScript()
{
    const QString root = qEnvironmentVariable("MOX_TEST_SOURCE_DIR");
    if (!root.isEmpty()) {
        return root + QStringLiteral("/test/GPS/Receiver/ublox_peer.py");
    }
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("ublox_peer.py"));
}

/// The shared socat pair with the receiver end held open: the station opens `station`, the test
/// writes the receiver's bytes into `receiver`.
class ReceiverPty
{
public:
    bool start()
    {
        if (!_pair.open()) {
            return false;
        }
        station = _pair.firstLink();
        receiver = _pair.secondLink();
        _fd = ::open(QFile::encodeName(receiver).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return _fd >= 0;
    }

    /// Writes as the receiver; false when the pty did not take every byte.
    bool send(const QByteArray &bytes) { return (_fd >= 0) && (::write(_fd, bytes.constData(), size_t(bytes.size())) == bytes.size()); }

    ~ReceiverPty()
    {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }

    QString station;
    QString receiver;

private:
    ::PtyPair _pair;
    int _fd = -1;
};

} // namespace GPSTestReceiver

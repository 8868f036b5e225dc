/*
 * Checks how RTCMMAVLink cuts RTCM frames into GPS_RTCM_DATA packets and hands them to outputs,
 * from pure functions up to real UDP links. Synthetic frames from rtcmFrame go through packetize
 * or send; the results are compared as packet shapes, as bytes caught by lambda outputs, as one
 * raw datagram, and as what scripted vehicles reassemble. The tests that use links keep them, and
 * any scripted vehicles, in members that cleanup releases after each test, so a check that returns
 * early leaves nothing behind for the next one.
 */
#include "RTCMFrameDecoder.h"
#include "RTCMMavlink.h"
#include "ScriptedVehicleRtcm.h"
#include "TestLogCapture.h"
#include "../../Vehicle/VehicleTestSupport.h"

#include <QtNetwork/QNetworkDatagram>
#include <QtNetwork/QUdpSocket>
#include <QtTest/QTest>

namespace {

// One expected packet of a cut frame, free of the absolute sequence number so that the same row
// serves every start value.
struct PacketShape
{
    // Bit 0 marks a fragment and bits 1-2 hold its index, so fragments 0 to 3 read 1, 3, 5 and 7;
    // an unfragmented packet reads 0.
    int flagsLow3 = 0;   // fragment bits
    // Steps past the sequence number the frame started with, modulo 32.
    int sequenceOffset = 0;
    int length = 0;
    bool operator==(const PacketShape &) const = default;
};

// Builds a frame of exactly frameLength bytes, header and CRC included. The length must be 8 to
// 1029: the message number needs two payload bytes, and the header's length field has 10 bits, so
// at most 1023 payload bytes.
QByteArray rtcmFrame(int frameLength, int messageNumber = 1077)
{
    // Three header bytes and three CRC bytes surround the payload: a 100 byte frame carries 94.
    const int payloadLength = frameLength - 6;
    QByteArray frame;
    frame.append(char(0xD3));
    frame.append(char((payloadLength >> 8) & 3));
    frame.append(char(payloadLength & 0xFF));
    for (int i = 0; i < payloadLength; ++i) {
        frame.append(char((i * 37 + frameLength) & 0x7F)); // never a preamble
    }
    // The 12-bit message number fills byte 3 and the top half of byte 4: 1077 is 0x435, giving
    // 0x43 and 0x5 in the high nibble. This must precede the CRC, which covers these bytes.
    frame[3] = char(messageNumber >> 4);
    frame[4] = char(((messageNumber & 0xF) << 4) | (frame[4] & 0xF));
    const quint32 crc = rtcmCrc24q(frame);
    frame.append(char(crc >> 16));
    frame.append(char(crc >> 8));
    frame.append(char(crc));
    return frame;
}

// Runs the bytes through a fresh decoder and keeps the valid frames, so a damaged frame shows up
// as a missing entry when compared with the sent list.
QList<QByteArray> decodeFrames(const QByteArray &bytes)
{
    QList<QByteArray> frames;
    RTCMFrameDecoder decoder;
    decoder.parse(bytes, 0, [&frames](const RTCMDecodedFrame &frame) {
        if (frame.valid) {
            frames.append(frame.data);
        }
        return true;
    });
    return frames;
}

} // namespace

// Has to stand at global scope, outside the unnamed namespace, because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(PacketShape)

class RTCMMavlinkTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void packetShapes_data();
    void packetShapes();
    void sequenceIdWrapsAfter32Frames();
    void outputsGetWholeFramesLinkByLink();
    void oversizedPacketIsRefused();
    void aFramesMessagesLeaveInOneDatagram();
    void vehiclesReassembleExactlyTheSentFrames();

private:
    std::vector<std::unique_ptr<ScriptedVehicle>> _scripted;
    QList<SharedLinkConfigurationPtr> _links;
};

void RTCMMavlinkTest::initTestCase()
{
    VehicleTestSupport::initApplication("tst_RTCMMavlink");
}

void RTCMMavlinkTest::cleanup()
{
    // The scripted vehicles go first, then this test's hold on the link configurations, and only
    // then is the station reset.
    _scripted.clear();
    _links.clear();
    QVERIFY(VehicleTestSupport::resetStation());
}

void RTCMMavlinkTest::packetShapes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<PacketShape>>("shapes");
    QTest::addColumn<int>("sequenceAdvance");

    QTest::newRow("1") << 1 << QList<PacketShape>{{0, 0, 1}} << 1;
    QTest::newRow("180") << 180 << QList<PacketShape>{{0, 0, 180}} << 1;
    QTest::newRow("181") << 181 << QList<PacketShape>{{1, 0, 180}, {3, 0, 1}} << 1;
    // A frame of fewer than four fragments ends with one shorter than 180 bytes; 360 fills two
    // exactly, so an empty third marks the end. At 720 the fourth index is the last possible one
    // and no marker follows.
    QTest::newRow("360") << 360 << QList<PacketShape>{{1, 0, 180}, {3, 0, 180}, {5, 0, 0}} << 1;
    QTest::newRow("540") << 540 << QList<PacketShape>{{1, 0, 180}, {3, 0, 180}, {5, 0, 180}, {7, 0, 0}} << 1;
    QTest::newRow("541") << 541 << QList<PacketShape>{{1, 0, 180}, {3, 0, 180}, {5, 0, 180}, {7, 0, 1}} << 1;
    QTest::newRow("720") << 720 << QList<PacketShape>{{1, 0, 180}, {3, 0, 180}, {5, 0, 180}, {7, 0, 180}} << 1;
    // Four fragments hold at most 720 bytes. One byte more and the frame goes out as unfragmented
    // packets, each with its own sequence number, hence an advance of 5 instead of 1.
    QTest::newRow("721") << 721 << QList<PacketShape>{{0, 0, 180}, {0, 1, 180}, {0, 2, 180}, {0, 3, 180}, {0, 4, 1}} << 5;
    QTest::newRow("900") << 900 << QList<PacketShape>{{0, 0, 180}, {0, 1, 180}, {0, 2, 180}, {0, 3, 180}, {0, 4, 180}} << 5;
}

void RTCMMavlinkTest::packetShapes()
{
    QFETCH(int, size);
    QFETCH(QList<PacketShape>, shapes);
    QFETCH(int, sequenceAdvance);

    // 30 and 255 make the five-bit sequence wrap inside a 721 byte frame; 255 also overflows the
    // eight-bit counter.
    for (const quint8 start : {quint8(0), quint8(30), quint8(255)}) {
        // rtcmFrame needs at least 8 bytes, so the 1 byte case is cut from a longer frame;
        // packetize looks at size, not at validity.
        const QByteArray frame = rtcmFrame(qMax(size, 8)).left(size);
        quint8 sequence = start;
        const QList<GPSRTCMPacket> packets = RTCMMAVLink::packetize(frame, sequence);
        QList<PacketShape> got;
        QByteArray joined;
        for (const GPSRTCMPacket &packet : packets) {
            // Adding 32 keeps the difference from going negative. Start 255 gives 31 in five bits;
            // the fifth packet carries 3, and (3 - 31 + 32) % 32 = 4.
            const int sequenceOffset = ((packet.flags >> 3) - (start & 31) + 32) % 32;
            got.append({packet.flags & 7, sequenceOffset, int(packet.data.size())});
            joined += packet.data;
        }
        QCOMPARE(got, shapes);
        QCOMPARE(joined, frame);
        // packetize advances the caller's counter in place: 255 plus 5 ends at 4.
        QCOMPARE(sequence, quint8(start + sequenceAdvance));
    }
}

void RTCMMavlinkTest::sequenceIdWrapsAfter32Frames()
{
    RTCMMAVLink router;
    QList<quint8> flags;
    router.setOutputsProvider([&flags]() {
        return QList<RTCMMAVLink::Output>{[&flags](std::span<const GPSRTCMPacket> packets) {
            for (const GPSRTCMPacket &packet : packets) {
                flags.append(packet.flags);
            }
            return qsizetype(packets.size());
        }};
    });
    for (int i = 0; i < 33; ++i) {
        QCOMPARE(router.send(rtcmFrame(100)), quint64(100));
    }
    QCOMPARE(flags.size(), 33);
    QCOMPARE(flags[1], quint8(1 << 3));
    QCOMPARE(flags[31], quint8(31 << 3));
    // Five bits hold 0 to 31, so the 33rd frame carries sequence 0 again.
    QCOMPARE(flags[32], flags[0]);
    QCOMPARE(router.bytesSubmitted(), quint64(3300));
}

void RTCMMavlinkTest::outputsGetWholeFramesLinkByLink()
{
    RTCMMAVLink router;
    QStringList log;
    int firstTaken = 0;
    router.setOutputsProvider([&log, &firstTaken]() {
        return QList<RTCMMAVLink::Output>{
            [&log, &firstTaken](std::span<const GPSRTCMPacket> packets) {
                // An output returns how many packets it took from the front, and the router counts
                // the bytes of just those.
                qsizetype taken = 0;
                for (const GPSRTCMPacket &packet : packets) {
                    log.append(QStringLiteral("A%1").arg(packet.flags & 7));
                    // Despite its name this counts packets offered to A, the refused one included.
                    if (++firstTaken == 2) {
                        break; // cannot write the second packet it is offered
                    }
                    ++taken;
                }
                return taken;
            },
            [&log](std::span<const GPSRTCMPacket> packets) {
                for (const GPSRTCMPacket &packet : packets) {
                    log.append(QStringLiteral("B%1").arg(packet.flags & 7));
                }
                return qsizetype(packets.size());
            },
        };
    });
    // A takes fragment 0, refuses fragment 1 and gets nothing more of this frame; B gets all.
    QCOMPARE(router.send(rtcmFrame(500)), quint64(180 + 500));
    // 500 bytes make fragments of 180, 180 and 140. A is credited with the first alone, B with all
    // three, hence 180 + 500.
    QCOMPARE(log, (QStringList{"A1", "A3", "B1", "B3", "B5"}));
    QCOMPARE(router.send(QByteArray()), quint64(0));

    // Without outputs the frame is cut and the counter advances all the same.
    RTCMMAVLink silent;
    silent.setOutputsProvider(nullptr);
    QCOMPARE(silent.send(rtcmFrame(900)), quint64(0));
    QCOMPARE(silent.sequence(), quint8(5));
    QCOMPARE(silent.bytesSubmitted(), quint64(0));
}

void RTCMMavlinkTest::oversizedPacketIsRefused()
{
    TestLogCapture capture;
    const RTCMMAVLink::Output output = RTCMMAVLink::makeOutput(nullptr);
    const GPSRTCMPacket oversized{0, QByteArray(181, 'x')};
    // The size is reported even with no link behind the output.
    QCOMPARE(output(std::span<const GPSRTCMPacket>(&oversized, 1)), qsizetype(0));
    QCOMPARE(capture.count(QStringLiteral("RTCM packet exceeds MAVLink payload limit"), QtWarningMsg), 1);
    const GPSRTCMPacket small{0, QByteArray(10, 'x')};
    QCOMPARE(output(std::span<const GPSRTCMPacket>(&small, 1)), qsizetype(0)); // no link
}

// A UDP link writes the messages of one frame as one datagram (a vehicle parses every frame of a
// datagram), not one datagram for each fragment.
void RTCMMavlinkTest::aFramesMessagesLeaveInOneDatagram()
{
    QUdpSocket vehicle;
    QVERIFY(vehicle.bind(QHostAddress::LocalHost, 0));
    auto *udp = new UDPConfiguration(QStringLiteral("RTCM one datagram"));
    udp->setLocalPort(VehicleTestSupport::freeUdpPort());
    udp->addHost(QStringLiteral("127.0.0.1"), vehicle.localPort());
    SharedLinkConfigurationPtr config = LinkManager::instance()->addConfiguration(udp);
    QVERIFY(LinkManager::instance()->createConnectedLink(config));
    QTRY_VERIFY_WITH_TIMEOUT(config->link() && config->link()->isConnected(), 10000);
    _links.append(config);
    const RTCMMAVLink::Output output = RTCMMAVLink::makeOutput(LinkManager::instance()->sharedLinkInterfacePointerForLink(config->link()));
    quint8 sequence = 9;
    // 634 bytes are three full fragments and one of 94.
    const QByteArray frame = rtcmFrame(634);
    const QList<GPSRTCMPacket> packets = RTCMMAVLink::packetize(frame, sequence);
    QCOMPARE(packets.size(), 4);
    QCOMPARE(output(std::span<const GPSRTCMPacket>(packets.constData(), size_t(packets.size()))), qsizetype(4));
    QTRY_VERIFY_WITH_TIMEOUT(vehicle.hasPendingDatagrams(), 10000);
    const QByteArray datagram = vehicle.receiveDatagram().data();
    // Nothing may be left after the first datagram; a second one would mean the messages were
    // split up.
    QVERIFY(!vehicle.hasPendingDatagrams());
    mavlink_status_t status{};
    mavlink_message_t parsing{};
    mavlink_message_t message;
    QByteArray joined;
    QList<quint8> flags;
    for (const char c : datagram) {
        // The parser keeps its progress in parsing and status between bytes, so both live outside
        // the loop; message is filled once a whole message has passed its checksum.
        if (mavlink_frame_char_buffer(&parsing, &status, quint8(c), &message, nullptr) == MAVLINK_FRAMING_OK) {
            QCOMPARE(message.msgid, quint32(MAVLINK_MSG_ID_GPS_RTCM_DATA));
            mavlink_gps_rtcm_data_t data;
            mavlink_msg_gps_rtcm_data_decode(&message, &data);
            flags.append(data.flags);
            // The payload array has a fixed size, so len decides how many bytes belong to the
            // fragment.
            joined.append(reinterpret_cast<const char *>(data.data), data.len);
        }
    }
    QCOMPARE(flags, (QList<quint8>{quint8((9 << 3) | 1), quint8((9 << 3) | 3), quint8((9 << 3) | 5), quint8((9 << 3) | 7)}));
    QCOMPARE(joined, frame);
}

// Vehicles 1 and 2 share one link, vehicle 3 has its own: every vehicle reassembles exactly the
// sent frames, once each (the shared link carries one copy of each message).
void RTCMMavlinkTest::vehiclesReassembleExactlyTheSentFrames()
{
    _links.append(VehicleTestSupport::connectUdp(QStringLiteral("RTCM link A")));
    _links.append(VehicleTestSupport::connectUdp(QStringLiteral("RTCM link B")));
    QVERIFY(_links[0] && _links[1]);
    QList<ScriptedVehicleRtcm *> receivers;
    for (const uint32_t systemId : {1u, 2u, 3u}) {
        ScriptedVehicle::Options options;
        options.systemId = systemId;
        options.heartbeatIntervalMs = 500;
        auto scripted = std::make_unique<ScriptedVehicle>(options);
        receivers.append(ScriptedVehicleRtcm::install(*scripted));
        const SharedLinkConfigurationPtr &link = (systemId == 3) ? _links[1] : _links[0];
        QVERIFY(scripted->startUdp(static_cast<UDPConfiguration *>(link.get())->localPort()));
        scripted->sendHeartbeat();
        // Each vehicle must be known to the station before frames are sent, as the router below
        // uses its default outputs.
        QVERIFY(QTest::qWaitFor([systemId]() { return MultiVehicleManager::instance()->getVehicleById(systemId) != nullptr; }, 10000));
        _scripted.push_back(std::move(scripted));
    }

    RTCMMAVLink router;
    QList<QByteArray> sent;
    QByteArray sentBytes;
    quint64 submitted = 0;
    // The sizes cover single packets, fragments with and without an empty end, and unfragmented
    // splits up to the longest frame. They total 4664 bytes, so two links make 9328.
    for (const int size : {8, 180, 181, 360, 540, 720, 721, 900, 1029, 25}) {
        sent.append(rtcmFrame(size, 1000 + size % 200));
        sentBytes += sent.last();
        submitted += router.send(sent.last());
    }
    QCOMPARE(submitted, quint64(sentBytes.size()) * 2); // two links
    QCOMPARE(router.bytesSubmitted(), submitted);

    for (ScriptedVehicleRtcm *receiver : receivers) {
        // Waits on the size first, since datagrams arrive while the event loop runs; the contents
        // are compared once all bytes are in.
        QTRY_COMPARE_WITH_TIMEOUT(receiver->injectedBytes().size(), sentBytes.size(), 10000);
        QCOMPARE(receiver->injectedBytes(), sentBytes);
        QCOMPARE(decodeFrames(receiver->injectedBytes()), sent);
        QCOMPARE(receiver->droppedFragments(), 0);
    }
    // The two vehicles on link A share its datagrams: each got every block exactly once.
    QCOMPARE(receivers[0]->injected(), receivers[2]->injected());
}

QTEST_GUILESS_MAIN(RTCMMavlinkTest)
#include "tst_RTCMMavlink.moc"

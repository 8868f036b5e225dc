// The per-vehicle protocol helpers: chunked status texts and the message list, the stream-rate
// sequence (which never stalls on a lost acknowledgement), image transmission and the
// SYS_STATUS sensor list.

#include "ImageProtocolManager.h"
#include "MAVLinkLib.h"
#include "MAVLinkStreamConfig.h"
#include "StatusTextHandler.h"
#include "SysStatusSensorInfo.h"
#include "TestLogCapture.h"

#include <QtCore/QBuffer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cstring>

// Hands packed MAVLink messages or direct calls to the protocol helpers and checks the signals
// they emit and the state they end in. No link is involved: messages are packed in memory and
// passed straight to the helper. Each slot creates its own helper, so slots do not depend on one
// another, but within a slot the steps build on each other and the spy counts are cumulative. Most
// checks follow the call directly; where a time-out has to fire, a QTRY macro runs the event loop
// until the state is reached.
class tst_VehicleProtocolHelpers : public QObject
{
    Q_OBJECT

private slots:
    void chunkedTexts_data();
    void chunkedTexts();
    void chunkTimeoutAndIdChange();
    void formattingAndCounters();
    void streamRateSequence();
    void streamRateNeverStalls();
    void imageHandshakeLimits_data();
    void imageHandshakeLimits();
    void imageAssembly();
    void sensorList();

private:
    // Packs one STATUSTEXT from system 1. Text beyond 50 bytes is cut and shorter text is
    // zero-filled. An id of 0 marks a text that stands alone, while other ids tie chunks together
    // by number.
    static mavlink_message_t _statusText(uint8_t compId, uint8_t severity, const QByteArray &text, uint16_t id, uint8_t chunk)
    {
        // The text field is a fixed 50 bytes and packing copies all of them, so the buffer must
        // have that size even for a short text. A full one carries no terminating zero.
        char buffer[50] = {};
        std::memcpy(buffer, text.constData(), std::min<qsizetype>(text.size(), 50));
        mavlink_message_t message;
        mavlink_msg_statustext_pack_chan(1, compId, 0, &message, severity, buffer, id, chunk);
        return message;
    }
};

void tst_VehicleProtocolHelpers::chunkedTexts_data()
{
    QTest::addColumn<QList<QByteArray>>("texts");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QList<int>>("chunks");
    QTest::addColumn<QStringList>("expected");

    // Exactly fills the field, so the reader has to stop at 50 bytes without finding a zero. In
    // the chunked rows a full chunk leaves the text open and the shorter one ends it.
    const QByteArray full(50, 'a');
    QTest::newRow("single message, zero-free 50 bytes") << QList<QByteArray>{full} << QList<int>{0} << QList<int>{0}
                                                        << QStringList{QString(full)};
    QTest::newRow("two chunks joined") << QList<QByteArray>{full, QByteArray("bbbbbbbbbb")} << QList<int>{7, 7} << QList<int>{0, 1}
                                       << QStringList{QString(full) + QStringLiteral("bbbbbbbbbb")};
    // Chunk 1 is missing between 0 and 2, and the gap appears as " ... " between the two parts.
    QTest::newRow("gap shown") << QList<QByteArray>{full, QByteArray("end")} << QList<int>{7, 7} << QList<int>{0, 2}
                               << QStringList{QString(full) + QStringLiteral(" ... end")};
}

void tst_VehicleProtocolHelpers::chunkedTexts()
{
    QFETCH(QList<QByteArray>, texts);
    QFETCH(QList<int>, ids);
    QFETCH(QList<int>, chunks);
    QFETCH(QStringList, expected);
    StatusTextHandler handler;
    QSignalSpy received(&handler, &StatusTextHandler::textMessageReceived);
    for (int i = 0; i < texts.size(); ++i) {
        handler.mavlinkMessageReceived(_statusText(1, 6, texts[i], uint16_t(ids[i]), uint8_t(chunks[i])));
    }
    // No event loop runs before this check, so the last message itself has to complete the text,
    // not the chunk time-out. A failure returns here, which also protects the indexing below.
    QCOMPARE(received.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The signal's argument 2 is the text; argument 1 is the severity.
        QCOMPARE(received[i][2].toString(), expected[i]);
    }
}

void tst_VehicleProtocolHelpers::chunkTimeoutAndIdChange()
{
    StatusTextHandler handler;
    QSignalSpy received(&handler, &StatusTextHandler::textMessageReceived);
    const QByteArray full(50, 'x');
    handler.mavlinkMessageReceived(_statusText(1, 4, full, 7, 0));
    // All 50 bytes are used, so more chunks may follow and the text is held back.
    QCOMPARE(received.count(), 0);
    // Another text id of the same component: the first text ends in " ... ".
    handler.mavlinkMessageReceived(_statusText(1, 4, full, 8, 0));
    // Only the first text is out; the one with id 8 is now the pending one.
    QCOMPARE(received.count(), 1);
    QCOMPARE(received[0][2].toString(), QString(full) + QStringLiteral(" ... "));
    QCOMPARE(received[0][1].toInt(), 4);
    // No more chunks: after the chunk time-out the second one ends the same way.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 5000);
    QCOMPARE(received[1][2].toString(), QString(full) + QStringLiteral(" ... "));
}

void tst_VehicleProtocolHelpers::formattingAndCounters()
{
    StatusTextHandler handler;
    QSignalSpy errors(&handler, &StatusTextHandler::newErrorMessage);
    QSignalSpy formatted(&handler, &StatusTextHandler::formattedMessagesChanged);
    QSignalSpy hasUnread(&handler, &StatusTextHandler::hasUnreadMessagesChanged);

    // These calls bypass the chunk handling and expect text that is already HTML-escaped.
    handler.handleHTMLEscapedTextMessage(MAV_COMP_ID_AUTOPILOT1, MAV_SEVERITY_CRITICAL, QStringLiteral("Battery low\nland"), QString());
    handler.handleHTMLEscapedTextMessage(MAV_COMP_ID_AUTOPILOT1, MAV_SEVERITY_NOTICE, QStringLiteral("Mode changed"), QStringLiteral("details"));
    handler.handleHTMLEscapedTextMessage(MAV_COMP_ID_AUTOPILOT1, MAV_SEVERITY_INFO, QStringLiteral("Hello"), QString());
    QCOMPARE(handler.unreadMessageCount(), 3);
    QCOMPARE(handler.unreadCriticalMessageCount(), 1);
    // The notice is what counts as a warning here; the info message adds only to the total of 3.
    QCOMPARE(handler.unreadWarningMessageCount(), 1);
    QCOMPARE(errors.count(), 1);
    // The error signal carries the original line break, whereas the formatted list turns it into
    // <br/>.
    QCOMPARE(errors[0][0].toString(), QStringLiteral("Battery low\nland"));
    // Three messages but one signal: it reports the change from nothing unread to something
    // unread, not each arrival.
    QCOMPARE(hasUnread.count(), 1);

    QString lines = handler.formattedMessages();
    QVERIFY(lines.indexOf(QStringLiteral("Hello")) < lines.indexOf(QStringLiteral("Battery low")));  // newest first
    // The style marker is expected literally in the result. The bold tag marks an unread line and
    // has to be gone once the messages are marked read.
    QVERIFY(lines.contains(QStringLiteral("<font style=\"<#E>\"><b>[")));
    QVERIFY(lines.contains(QStringLiteral("Battery low<br/>land")));
    QVERIFY(lines.contains(QStringLiteral("Mode changed<br/><small><small>details</small></small>")));
    // With a single component so far, its number is left out.
    QVERIFY(!lines.contains(QStringLiteral("COMP:")));

    // A second component: later lines name their component, earlier ones stay.
    handler.handleHTMLEscapedTextMessage(static_cast<MAV_COMPONENT>(100), MAV_SEVERITY_INFO, QStringLiteral("Camera ready"), QString());
    lines = handler.formattedMessages();
    QVERIFY(lines.contains(QStringLiteral(" COMP:100] Info: Camera ready")));
    // One match proves that the lines added before the second component appeared were not
    // rewritten.
    QCOMPARE(lines.count(QStringLiteral("COMP:")), 1);

    handler.markMessagesRead();
    QCOMPARE(handler.unreadMessageCount(), 0);
    QCOMPARE(handler.unreadCriticalMessageCount(), 0);
    QVERIFY(!handler.formattedMessages().contains(QStringLiteral("<b>")));
    // The four additions raised no formattedMessagesChanged; marking as read did, because it
    // alters existing lines. The repeated call finds nothing unread and stays silent.
    QCOMPARE(formatted.count(), 1);
    handler.markMessagesRead();
    QCOMPARE(formatted.count(), 1);

    handler.clearMessages();
    QCOMPARE(handler.messageCount(), 0);
    QCOMPARE(formatted.count(), 2);
    handler.clearMessages();
    // Clearing an empty list must not signal again.
    QCOMPARE(formatted.count(), 2);
}

void tst_VehicleProtocolHelpers::streamRateSequence()
{
    QList<QPair<int, int>> sent;
    // The sender is replaced by a lambda that records each (id, interval) pair. It holds a
    // reference, so the list is declared first and outlives the config.
    MAVLinkStreamConfig config([&sent](int id, int interval) { sent.append({id, interval}); });
    config.requestRates({{31, 10000}, {83, 10000}});
    // Only one command is outstanding at a time, and the list is worked from its end: 83 goes
    // first, and 31 waits for the acknowledgement.
    QCOMPARE(sent, (QList<QPair<int, int>>{{83, 10000}}));
    config.onSetMessageIntervalAck();
    QCOMPARE(sent.last(), (QPair<int, int>{31, 10000}));
    config.onSetMessageIntervalAck();
    QCOMPARE(config.state(), MAVLinkStreamConfig::Idle);
    // Ids are remembered in the order they were sent, for requestDefaults to undo.
    QCOMPARE(config.changedIds(), (QList<int>{83, 31}));

    sent.clear();
    config.requestDefaults();
    config.onSetMessageIntervalAck();
    config.onSetMessageIntervalAck();
    // Interval 0 asks for the default rate. The remembered ids are also taken from the end, so 31
    // comes before 83.
    QCOMPARE(sent, (QList<QPair<int, int>>{{31, 0}, {83, 0}}));
    QCOMPARE(config.state(), MAVLinkStreamConfig::Idle);

    // A new mode while configuring: the rest is dropped, changes restored, then the new rates.
    sent.clear();
    config.requestRates({{31, 10000}, {83, 10000}});
    // Sends nothing at once, since the command for 83 is still unacknowledged.
    config.requestRates({{32, 10000}, {85, 10000}});
    config.onSetMessageIntervalAck();  // ack of (83, 10000)
    config.onSetMessageIntervalAck();  // ack of (83, 0)
    config.onSetMessageIntervalAck();  // ack of (85, 10000)
    config.onSetMessageIntervalAck();  // ack of (32, 10000)
    // 31 is missing because it was never sent, so there is nothing to restore for it. The new list
    // again runs from its end, 85 before 32.
    QCOMPARE(sent, (QList<QPair<int, int>>{{83, 10000}, {83, 0}, {85, 10000}, {32, 10000}}));
    QCOMPARE(config.state(), MAVLinkStreamConfig::Idle);
}

void tst_VehicleProtocolHelpers::streamRateNeverStalls()
{
    QList<QPair<int, int>> sent;
    MAVLinkStreamConfig config([&sent](int id, int interval) { sent.append({id, interval}); });
    // A short time-out keeps the test quick; it has to be set before the first request.
    config.setAckTimeoutMs(50);
    config.requestRates({{31, 10000}, {83, 10000}});
    // No acknowledgement ever comes: the sequence still finishes.
    QTRY_COMPARE_WITH_TIMEOUT(config.state(), MAVLinkStreamConfig::Idle, 5000);
    // One send per rate: a missing acknowledgement moves the sequence on and does not repeat the
    // command.
    QCOMPARE(sent.size(), 2);
    config.requestDefaults();
    QTRY_COMPARE_WITH_TIMEOUT(config.state(), MAVLinkStreamConfig::Idle, 5000);
    // Two more sends show that ids count as changed once sent, even if never acknowledged;
    // otherwise nothing would be restored.
    QCOMPARE(sent.size(), 4);
}

void tst_VehicleProtocolHelpers::imageHandshakeLimits_data()
{
    QTest::addColumn<uint>("size");
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("packets");
    QTest::addColumn<QString>("warning");
    // The limit is 1024 x 1024 bytes. At 253 bytes a packet that needs 4145 packets, as 4144 hold
    // only 1048432 bytes.
    QTest::newRow("largest image") << 1048576u << 253 << 4145 << QString();
    // 4145 packets could carry 1048685 bytes, so the extra byte breaks the size limit and nothing
    // else.
    QTest::newRow("too large") << 1048577u << 253 << 4145 << "Image size exceeds limit";
    // 254 is one more than a data packet can hold; four such packets would otherwise cover the
    // 1000 bytes.
    QTest::newRow("payload too large") << 1000u << 254 << 4 << "payload exceeds";
    QTest::newRow("no packets") << 1000u << 100 << 0 << "Invalid field(s)";
}

void tst_VehicleProtocolHelpers::imageHandshakeLimits()
{
    QFETCH(uint, size);
    QFETCH(int, payload);
    QFETCH(int, packets);
    QFETCH(QString, warning);
    ImageProtocolManager manager;
    TestLogCapture capture;
    mavlink_message_t message;
    mavlink_msg_data_transmission_handshake_pack_chan(1, 1, 0, &message, MAVLINK_DATA_STREAM_IMG_RAW8U, size, 4, 2, uint16_t(packets),
                                                      uint8_t(payload), 0);
    manager.mavlinkMessageReceived(message);
    uint8_t data[253] = {};
    // This data packet shows whether the handshake was accepted: after a refused one the manager
    // has no transfer open and logs that the handshake is missing.
    mavlink_msg_encapsulated_data_pack_chan(1, 1, 0, &message, 0, data);
    manager.mavlinkMessageReceived(message);
    if (warning.isEmpty()) {
        // The absence of this name covers both the refusal of the handshake and the complaint
        // about the data packet.
        QVERIFY(!capture.contains(QStringLiteral("DATA_TRANSMISSION_HANDSHAKE")));
    } else {
        QVERIFY(capture.contains(warning));
        QVERIFY(capture.contains(QStringLiteral("received with no prior DATA_TRANSMISSION_HANDSHAKE")));
    }
}

void tst_VehicleProtocolHelpers::imageAssembly()
{
    ImageProtocolManager manager;
    QSignalSpy images(&manager, &ImageProtocolManager::imageReady);
    QSignalSpy index(&manager, &ImageProtocolManager::flowImageIndexChanged);
    mavlink_message_t message;
    // A raw 8-bit 4 x 2 image in two packets of 5 bytes (the second one short).
    mavlink_msg_data_transmission_handshake_pack_chan(1, 1, 0, &message, MAVLINK_DATA_STREAM_IMG_RAW8U, 8, 4, 2, 2, 5, 0);
    manager.mavlinkMessageReceived(message);
    uint8_t data[253] = {};
    for (int i = 0; i < 5; ++i) {
        // The first packet holds 10 to 50, so each pixel's value tells its position.
        data[i] = uint8_t(10 * (i + 1));
    }
    mavlink_msg_encapsulated_data_pack_chan(1, 1, 0, &message, 0, data);
    manager.mavlinkMessageReceived(message);
    // A packet past the end is refused and not counted.
    mavlink_msg_encapsulated_data_pack_chan(1, 1, 0, &message, 2, data);
    manager.mavlinkMessageReceived(message);
    // Packet 2 would start at byte 10 of an 8-byte image. Had it been counted as the second
    // packet, the image would have been emitted here with its end missing.
    QCOMPARE(images.count(), 0);
    for (int i = 0; i < 5; ++i) {
        // The second packet holds 60 to 100, but only 60, 70 and 80 belong to the image: 5 + 3 = 8
        // bytes. The rest must be dropped.
        data[i] = uint8_t(60 + 10 * i);
    }
    mavlink_msg_encapsulated_data_pack_chan(1, 1, 0, &message, 1, data);
    manager.mavlinkMessageReceived(message);
    QCOMPARE(images.count(), 1);
    const QImage image = images[0][0].value<QImage>();
    QCOMPARE(image.size(), QSize(4, 2));
    QCOMPARE(qGray(image.pixel(0, 0)), 10);
    // The last pixel is byte 7 (row 1 x width 4 + 3), the third value of the second packet.
    QCOMPARE(qGray(image.pixel(3, 1)), 80);
    QCOMPARE(index.last()[0].toUInt(), 1u);

    // A PNG sent in one packet decodes by its header.
    QImage source(3, 3, QImage::Format_RGB32);
    source.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    // The whole file has to fit one packet's 253 bytes; this also bounds the memcpy below.
    QVERIFY(png.size() <= 253);
    mavlink_msg_data_transmission_handshake_pack_chan(1, 1, 0, &message, MAVLINK_DATA_STREAM_IMG_PNG, uint32_t(png.size()), 3, 3, 1, 253, 0);
    manager.mavlinkMessageReceived(message);
    // Clears the raw pixel values left from the first image.
    std::memset(data, 0, sizeof(data));
    std::memcpy(data, png.constData(), png.size());
    mavlink_msg_encapsulated_data_pack_chan(1, 1, 0, &message, 0, data);
    manager.mavlinkMessageReceived(message);
    QCOMPARE(images.count(), 2);
    // PNG is lossless, so the colour can be compared exactly.
    QCOMPARE(images[1][0].value<QImage>().pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(manager.flowImageIndex(), 2u);
}

void tst_VehicleProtocolHelpers::sensorList()
{
    SysStatusSensorInfo info;
    QSignalSpy changed(&info, &SysStatusSensorInfo::sensorInfoChanged);
    QVERIFY(info.sensorNames().isEmpty());
    mavlink_sys_status_t status{};
    // Three bit masks describe each sensor. 0x1 is present and enabled but not healthy, giving
    // Error; 0x20 is in all three, giving Normal; 0x4 is healthy but not enabled, giving Disabled.
    status.onboard_control_sensors_present = 0x1 | 0x20 | 0x4;
    status.onboard_control_sensors_enabled = 0x1 | 0x20;
    status.onboard_control_sensors_health = 0x20 | 0x4;
    info.update(status);
    QCOMPARE(changed.count(), 1);
    // The order is not plain bit order: the disabled magnetometer (0x4) comes after the enabled
    // GPS (0x20). Names and states are parallel lists, matched by index.
    QCOMPARE(info.sensorNames(), (QStringList{QStringLiteral("Gyro"), QStringLiteral("GPS"), QStringLiteral("Magnetometer")}));
    QCOMPARE(info.sensorStatus(), (QStringList{QStringLiteral("Error"), QStringLiteral("Normal"), QStringLiteral("Disabled")}));
    info.update(status);
    // An identical status must not signal again.
    QCOMPARE(changed.count(), 1);

    // The top bit has no name in the table but is still listed with its state. The gyro and
    // magnetometer bits are gone, so their entries have to disappear.
    status.onboard_control_sensors_present = 0x20 | 0x80000000u;
    status.onboard_control_sensors_enabled = 0x20 | 0x80000000u;
    status.onboard_control_sensors_health = 0x80000000u;
    info.update(status);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(info.sensorNames(), (QStringList{QStringLiteral("GPS"), QStringLiteral("Unknown sensor")}));
    QCOMPARE(info.sensorStatus(), (QStringList{QStringLiteral("Error"), QStringLiteral("Normal")}));
}

// Builds main() around a QCoreApplication, which gives the time-out tests their event loop without
// needing a display.
QTEST_GUILESS_MAIN(tst_VehicleProtocolHelpers)
#include "tst_VehicleProtocolHelpers.moc"

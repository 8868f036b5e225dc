// Frame layer: parsing, finalising and serialising with the station's frame extensions,
// the generated message table and functions, and behaviour on bad input.

#include "MAVLinkTestSupport.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QtTest>

#include <cmath>

using namespace MAVLinkTestSupport;

// Packs messages on one channel, turns them into bytes with frameBytes, feeds these to a second
// channel through parse and compares what arrives. Frames for the error cases are altered or built
// by hand, with the checksum computed here where it has to match. Parser state and sequence
// numbers live per channel in the library and survive from test to test, so a channel is reset
// with freshChannel where a test depends on its starting state. ParseResult keeps accepted
// messages apart from rejected frames and their result codes.
class tst_MAVLinkFrame : public QObject
{
    Q_OBJECT

private slots:
    void generatedTable();
    void generatedTable_data();
    void tableLookups();
    void fieldAndEnumMetadata();
    void headerLengths_data();
    void headerLengths();
    void sysid1000Heartbeat();
    void commandLongTarget300();
    void plainFramesCarryNoExtension();
    void targetRules();
    void trailingZerosRestored();
    void receivedFrameReserialisesIdentically();
    void unknownIncompatFlagRefused();
    void unknownMessageIdIsBadCrc();
    void badCrcCountedAndResynchronised();
    void badFrameEndingInStartMarker();
    void mavlink1ParsingAndFinalising();
    void mavlink1RefusesWideIds_data();
    void mavlink1RefusesWideIds();
    void sequenceNumbersPerChannel();
    void invalidChannel();
    void encodeDecodeRoundTrip();
    void charFieldsCopiedSafely();
    void randomBytesNeverCrash();
    void truncatedAndOversizedFrames();
    void quaternionConversions();
};

void tst_MAVLinkFrame::generatedTable_data()
{
    QTest::addColumn<uint32_t>("msgid");
    QTest::addColumn<int>("crcExtra");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<int>("maxLength");
    // The flags tell an offset of 0 from a missing field: PARAM_REQUEST_LIST has flags 3 and its
    // target system in payload byte 0, while HEARTBEAT has flags 0 and its zero offsets mean
    // nothing.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("targetSystemOffset");
    QTest::addColumn<int>("targetComponentOffset");

    // Lengths and CRC_EXTRA values as the MAVLink definitions give them.
    QTest::newRow("HEARTBEAT") << 0u << 50 << 9 << 9 << 0 << 0 << 0;
    // The base fields take 31 bytes and the extensions another 12, which gives 43. Rows with equal
    // lengths have no extensions.
    QTest::newRow("SYS_STATUS (extensions)") << 1u << 124 << 31 << 43 << 0 << 0 << 0;
    // Offsets follow the wire order, which puts wider fields first: the two-byte parameter index
    // fills bytes 0 and 1, so the target system is at 2.
    QTest::newRow("PARAM_REQUEST_READ") << 20u << 214 << 20 << 20 << 3 << 2 << 3;
    QTest::newRow("PARAM_REQUEST_LIST") << 21u << 159 << 2 << 2 << 3 << 0 << 1;
    QTest::newRow("PARAM_SET") << 23u << 168 << 23 << 23 << 3 << 4 << 5;
    QTest::newRow("COMMAND_INT") << 75u << 158 << 35 << 35 << 3 << 30 << 31;
    QTest::newRow("COMMAND_LONG") << 76u << 152 << 33 << 33 << 3 << 30 << 31;
    QTest::newRow("RADIO_STATUS") << 109u << 185 << 9 << 9 << 0 << 0 << 0;
    QTest::newRow("FILE_TRANSFER_PROTOCOL") << 110u << 84 << 254 << 254 << 3 << 1 << 2;
    QTest::newRow("ADSB_VEHICLE") << 246u << 184 << 38 << 38 << 0 << 0 << 0;
    QTest::newRow("SETUP_SIGNING") << 256u << 71 << 42 << 42 << 3 << 8 << 9;
    QTest::newRow("OPEN_DRONE_ID_BASIC_ID") << 12900u << 114 << 44 << 44 << 3 << 0 << 1;
    QTest::newRow("OPEN_DRONE_ID_SELF_ID") << 12903u << 249 << 46 << 46 << 3 << 0 << 1;
    QTest::newRow("OPEN_DRONE_ID_SYSTEM") << 12904u << 77 << 54 << 54 << 3 << 28 << 29;
    QTest::newRow("OPEN_DRONE_ID_OPERATOR_ID") << 12905u << 49 << 43 << 43 << 3 << 0 << 1;
}

void tst_MAVLinkFrame::generatedTable()
{
    QFETCH(uint32_t, msgid);
    const mavlink_msg_entry_t *entry = mavlink_get_msg_entry(msgid);
    QVERIFY(entry);
    QCOMPARE(entry->msgid, msgid);
    // QTEST compares with the named column of the current data row, so these columns need no
    // QFETCH of their own.
    QTEST(int(entry->crc_extra), "crcExtra");
    QTEST(int(entry->min_msg_len), "minLength");
    QTEST(int(entry->max_msg_len), "maxLength");
    QTEST(int(entry->flags), "flags");
    QTEST(int(entry->target_system_ofs), "targetSystemOffset");
    QTEST(int(entry->target_component_ofs), "targetComponentOffset");
}

void tst_MAVLinkFrame::tableLookups()
{
    size_t count = 0;
    const mavlink_msg_entry_t *entries = mavlink_msg_entry_table(&count);
    QCOMPARE(count, size_t(MAVLINK_MESSAGE_COUNT));
    QVERIFY(count > 380);
    for (size_t i = 1; i < count; ++i) {
        // The strict comparison rules out duplicate ids as well as a wrong order; bisection
        // depends on both.
        QVERIFY2(entries[i - 1].msgid < entries[i].msgid, "message table not sorted by id");
    }
    // Every entry is found by bisection; ids between them are not.
    for (size_t i = 0; i < count; ++i) {
        QCOMPARE(mavlink_get_msg_entry(entries[i].msgid), &entries[i]);
        // The first condition keeps the look at the next entry inside the table. The second skips
        // neighbouring ids, where the id plus one is itself an entry.
        if (i + 1 < count && entries[i].msgid + 1 < entries[i + 1].msgid) {
            QVERIFY(!mavlink_get_msg_entry(entries[i].msgid + 1));
        }
    }
    // The largest id that fits the three id bytes of a frame, beyond the last entry of the table.
    QVERIFY(!mavlink_get_msg_entry(0xFFFFFF));
    QCOMPARE(MAVLINK_MSG_ID_COMMAND_LONG_CRC, 152);
    QCOMPARE(MAVLINK_MSG_ID_76_LEN, 33);
}

void tst_MAVLinkFrame::fieldAndEnumMetadata()
{
    const mavlink_message_info_t *attitude = mavlink_get_message_info_by_name("ATTITUDE");
    QVERIFY(attitude);
    QCOMPARE(attitude->msgid, uint32_t(MAVLINK_MSG_ID_ATTITUDE));
    QCOMPARE(mavlink_get_message_info_by_id(MAVLINK_MSG_ID_ATTITUDE), attitude);
    // One 32-bit time and six floats, 28 bytes in all, which is the full payload length the
    // ATTITUDE frames below rely on.
    QCOMPARE(attitude->num_fields, 7u);
    const mavlink_field_info_t *roll = mavlink_get_field_info(attitude, "roll");
    QVERIFY(roll);
    QCOMPARE(roll->type, MAVLINK_TYPE_FLOAT);
    QCOMPARE(QByteArray(roll->units), QByteArray("rad"));
    // Roll follows the four-byte time_boot_ms.
    QCOMPARE(roll->wire_offset, 4u);

    const mavlink_message_info_t *heartbeatInfo = mavlink_get_message_info_by_id(0);
    const mavlink_field_info_t *type = mavlink_get_field_info(heartbeatInfo, "type");
    QCOMPARE(QByteArray(type->enum_name), QByteArray("MAV_TYPE"));
    QVERIFY(mavlink_get_field_info(heartbeatInfo, "mavlink_version")->flags & MAVLINK_FIELD_FLAG_VERSION);

    // Extensions come last and are marked; arrays carry their length.
    const mavlink_message_info_t *sysStatus = mavlink_get_message_info_by_name("SYS_STATUS");
    // Because extensions come last, looking at the final field is enough.
    QVERIFY(sysStatus->fields[sysStatus->num_fields - 1].flags & MAVLINK_FIELD_FLAG_EXTENSION);
    const mavlink_field_info_t *paramId = mavlink_get_field_info(mavlink_get_message_info_by_name("PARAM_VALUE"), "param_id");
    QCOMPARE(paramId->type, MAVLINK_TYPE_CHAR);
    QCOMPARE(paramId->array_length, 16u);
    QVERIFY(!mavlink_get_message_info_by_name("NO_SUCH_MESSAGE"));
    QVERIFY(!mavlink_get_message_info_by_id(0xFFFFFF));

    QCOMPARE(QByteArray(mavlink_enum_value_name("MAV_TYPE", MAV_TYPE_QUADROTOR)), QByteArray("MAV_TYPE_QUADROTOR"));
    QCOMPARE(QByteArray(mavlink_enum_value_name("MAV_CMD", 16)), QByteArray("MAV_CMD_NAV_WAYPOINT"));
    QCOMPARE(int(MAV_CMD_NAV_WAYPOINT), 16);
    // Starts at a value the lookup must not return, so a lookup that succeeds without writing its
    // result is noticed.
    int64_t value = -1;
    QVERIFY(mavlink_enum_value_from_name("MAV_RESULT", "MAV_RESULT_IN_PROGRESS", &value));
    QCOMPARE(value, int64_t(5));
    QVERIFY(!mavlink_enum_value_name("MAV_TYPE", 9999));
    QVERIFY(!mavlink_get_enum_info("NO_SUCH_ENUM"));
    QVERIFY(mavlink_get_enum_info("MAV_MODE_FLAG")->bitmask);
    // Entries added to an enumeration by another dialect file are merged into it.
    QVERIFY(mavlink_enum_value_name("MAV_CMD", MAV_CMD_DO_SET_MODE));
    // A null result pointer is accepted when only the existence of the name matters.
    QVERIFY(mavlink_enum_value_from_name("MAV_CMD", "MAV_CMD_DO_GRIPPER", nullptr));
}

void tst_MAVLinkFrame::headerLengths_data()
{
    QTest::addColumn<uint32_t>("sysid");
    QTest::addColumn<uint32_t>("target");
    QTest::addColumn<int>("headerLength");
    QTest::addColumn<int>("flags");

    // A wide system id takes four bytes in place of one, which adds 3 to the 10-byte header; a
    // wide target adds a field of four bytes. Both together give 10 + 3 + 4 = 17.
    QTest::newRow("plain") << 1u << 1u << 10 << 0;
    QTest::newRow("sysid 255 still plain") << 255u << 255u << 10 << 0;
    // 256 is the first id that no longer fits one byte, so this row and the one before it enclose
    // the switch to the extended form.
    QTest::newRow("sysid 256") << 256u << 1u << 13 << MAVLINK_IFLAG_SYSID32;
    QTest::newRow("target 256") << 1u << 256u << 14 << MAVLINK_IFLAG_TARGET32;
    QTest::newRow("both wide") << 70000u << 0xFFFFFFFFu << 17 << (MAVLINK_IFLAG_SYSID32 | MAVLINK_IFLAG_TARGET32);
}

void tst_MAVLinkFrame::headerLengths()
{
    QFETCH(uint32_t, sysid);
    QFETCH(uint32_t, target);
    QFETCH(int, headerLength);
    QFETCH(int, flags);

    // Sender and receiver are separate channels, so nothing the packing leaves in one can help the
    // parsing in the other.
    freshChannel(10);
    freshChannel(11);
    mavlink_message_t message;
    const uint16_t length = mavlink_msg_command_long_pack_chan(sysid, 190, 10, &message, target, 1, 400, 0, 1, 0, 0, 0, 0, 0, 0);
    QCOMPARE(int(message.incompat_flags), flags);
    uint8_t header[MAVLINK_MAX_HEADER_LEN];
    QCOMPARE(int(MAVLinkFrameHeaderPack(header, &message)), headerLength);
    // The payload length is read from the message because trailing zeros are cut. Here the
    // confirmation in byte 32 is 0, so 32 of 33 bytes are sent and the plain frame has 10 + 32 + 2
    // = 44 bytes.
    QCOMPARE(int(length), headerLength + message.len + 2);
    const QByteArray bytes = frameBytes(message);
    QCOMPARE(bytes.size(), int(length));
    QCOMPARE(mavlink_msg_get_send_buffer_length(&message), length);

    const ParseResult parsed = parse(11, bytes);
    QCOMPARE(parsed.messages.size(), 1);
    const mavlink_message_t &received = parsed.messages.first();
    QCOMPARE(received.sysid, sysid);
    QCOMPARE(mavlink_msg_target_system(&received), target);
    // The payload field is one byte wide and saturates: a target of 256 or more reads as 255 here.
    // The full id comes only from mavlink_msg_target_system.
    QCOMPARE(int(mavlink_msg_command_long_get_target_system(&received)), int(qMin<uint32_t>(target, 255)));
    QCOMPARE(received.checksum, message.checksum);
    // Serialising the received message must give the same bytes, extended header fields included.
    QCOMPARE(frameBytes(received), bytes);
}

void tst_MAVLinkFrame::sysid1000Heartbeat()
{
    freshChannel(12);
    freshChannel(13);
    const mavlink_message_t message = heartbeat(12, 1000);
    const QByteArray bytes = frameBytes(message);
    // Byte 2 of a MAVLink 2 frame holds the incompatibility flags, which tell the parser how long
    // the header is.
    QCOMPARE(uint8_t(bytes[2]), uint8_t(MAVLINK_IFLAG_SYSID32));
    // 1000 is 0x3E8, sent low byte first in the four bytes that replace the single system id byte.
    QCOMPARE(bytes.mid(5, 4), QByteArray::fromHex("e8030000"));
    // Header with wide system id, the nine HEARTBEAT bytes and the checksum. Nothing is trimmed,
    // as the last payload byte is not zero.
    QCOMPARE(bytes.size(), 13 + 9 + 2);
    const ParseResult parsed = parse(13, bytes);
    QCOMPARE(parsed.messages.size(), 1);
    QCOMPARE(parsed.messages.first().sysid, 1000u);
    QCOMPARE(int(mavlink_msg_heartbeat_get_type(&parsed.messages.first())), 2);
}

void tst_MAVLinkFrame::commandLongTarget300()
{
    freshChannel(12);
    freshChannel(13);
    mavlink_message_t message;
    mavlink_msg_command_long_pack_chan(255, 190, 12, &message, 300, 1, MAV_CMD_COMPONENT_ARM_DISARM, 0, 1, 0, 0, 0, 0, 0, 0);
    // Byte 30 is where COMMAND_LONG keeps its target system. 300 does not fit there, so 255 stands
    // in and the real id travels in the header.
    QCOMPARE(uint8_t(_MAV_PAYLOAD(&message)[30]), uint8_t(255));
    const QByteArray bytes = frameBytes(message);
    QCOMPARE(uint8_t(bytes[2]), uint8_t(MAVLINK_IFLAG_TARGET32));
    // The system id is narrow here, so the target field starts right behind the ten plain header
    // bytes. 300 is 0x12C, low byte first.
    QCOMPARE(bytes.mid(10, 4), QByteArray::fromHex("2c010000"));

    const ParseResult parsed = parse(13, bytes);
    QCOMPARE(parsed.messages.size(), 1);
    const mavlink_message_t &received = parsed.messages.first();
    QCOMPARE(received.ext_target_system, 300u);
    QCOMPARE(mavlink_msg_target_system(&received), 300u);
    mavlink_command_long_t decoded;
    mavlink_msg_command_long_decode(&received, &decoded);
    // Decoding copies the payload field as it is. Code that works on the decoded struct sees 255,
    // not 300, and has to ask the message for the real target.
    QCOMPARE(int(decoded.target_system), 255);
    QCOMPARE(int(decoded.command), int(MAV_CMD_COMPONENT_ARM_DISARM));
    QCOMPARE(decoded.param1, 1.0f);
}

void tst_MAVLinkFrame::plainFramesCarryNoExtension()
{
    // Below 256 nothing of the extensions shows: flags 0 and the published 10-byte header.
    freshChannel(12);
    mavlink_message_t message;
    mavlink_msg_command_long_pack_chan(255, 190, 12, &message, 1, 1, 400, 0, 1, 0, 0, 0, 0, 0, 0);
    const QByteArray bytes = frameBytes(message);
    QCOMPARE(uint8_t(bytes[0]), uint8_t(0xFD));
    QCOMPARE(uint8_t(bytes[2]), uint8_t(0));
    QCOMPARE(uint8_t(bytes[3]), uint8_t(0));
    QCOMPARE(uint8_t(bytes[5]), uint8_t(255));
    QCOMPARE(uint8_t(bytes[6]), uint8_t(190));
    // Message id 76 is 0x4C, in three bytes with the lowest first.
    QCOMPARE(bytes.mid(7, 3), QByteArray::fromHex("4c0000"));
    QCOMPARE(message.ext_target_system, 0u);
}

void tst_MAVLinkFrame::targetRules()
{
    freshChannel(12);
    mavlink_message_t message;
    mavlink_msg_param_request_list_pack_chan(255, 190, 12, &message, 7, 42);
    QCOMPARE(mavlink_msg_target_system(&message), 7u);
    QCOMPARE(int(mavlink_msg_target_component(&message)), 42);
    QVERIFY(!mavlink_msg_is_addressed_to(&message, 255));         // component 42 is not ours
    // Only the component changes against the message before, from 42 to 190, and that alone turns
    // the answer. The plain target system 7 does not keep the message from system 255.
    mavlink_msg_param_request_list_pack_chan(255, 190, 12, &message, 7, 190);
    QVERIFY(mavlink_msg_is_addressed_to(&message, 255));

    // Extended target: addressed to us only when it names our id.
    mavlink_msg_param_request_list_pack_chan(1, 1, 12, &message, 1000, 0);
    QVERIFY(!mavlink_msg_is_addressed_to(&message, 255));
    QVERIFY(mavlink_msg_is_addressed_to(&message, 1000));

    // Messages without target fields, and target offsets beyond a short payload, read as 0.
    const mavlink_message_t hb = heartbeat(12, 1);
    QCOMPARE(mavlink_msg_target_system(&hb), 0u);
    QCOMPARE(int(mavlink_msg_target_component(&hb)), 0);
    mavlink_msg_command_long_pack_chan(1, 1, 12, &message, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    QCOMPARE(int(message.len), 1);  // all zero: trimmed to one byte
    // The target offsets 30 and 31 lie beyond the single byte left, so the accessor has to give 0
    // there.
    QCOMPARE(mavlink_msg_target_system(&message), 0u);
}

void tst_MAVLinkFrame::trailingZerosRestored()
{
    freshChannel(14);
    freshChannel(15);
    // First a frame that leaves non-zero bytes in the receive buffer...
    mavlink_message_t full;
    // The last field, yawspeed, is 6 and not zero, so nothing is trimmed and all 28 payload bytes
    // of the buffer get written.
    mavlink_msg_attitude_pack_chan(1, 1, 14, &full, 0xFFFFFFFF, 1, 2, 3, 4, 5, 6);
    QCOMPARE(int(full.len), 28);
    // ...then one whose trailing fields are zero and are not sent.
    mavlink_message_t shortMessage;
    // The time fills bytes 0 to 3 and roll bytes 4 to 7. The 20 zero bytes behind them are cut,
    // which leaves a length of 8.
    mavlink_msg_attitude_pack_chan(1, 1, 14, &shortMessage, 5, 0.5f, 0, 0, 0, 0, 0);
    QCOMPARE(int(shortMessage.len), 8);
    // Both frames must go through the same channel without a reset between them, or the second
    // would not meet the bytes the first one left.
    const ParseResult parsed = parse(15, frameBytes(full) + frameBytes(shortMessage));
    QCOMPARE(parsed.messages.size(), 2);
    const mavlink_message_t &received = parsed.messages.at(1);
    QCOMPARE(int(received.len), 8);
    // Had the parser not cleared the rest of the payload, bytes 8 to 27 would still hold pitch,
    // yaw and the rates of the first frame.
    for (int i = 8; i < 28; ++i) {
        QCOMPARE(int(_MAV_PAYLOAD(&received)[i]), 0);
    }
    QCOMPARE(mavlink_msg_attitude_get_yawspeed(&received), 0.0f);
    QCOMPARE(mavlink_msg_attitude_get_roll(&received), 0.5f);
    mavlink_attitude_t attitude;
    mavlink_msg_attitude_decode(&received, &attitude);
    QCOMPARE(attitude.time_boot_ms, 5u);
    QCOMPARE(attitude.pitch, 0.0f);
}

void tst_MAVLinkFrame::receivedFrameReserialisesIdentically()
{
    // A peer that does not trim its payload: the frame must go out again as it came, or its
    // checksum would no longer match (forwarding, telemetry log).
    freshChannel(15);
    QByteArray frame = QByteArray::fromHex("fd1c000007" "0101" "1e0000");  // ATTITUDE, len 28, seq 7
    QByteArray payload(28, '\0');
    // With only the first byte set, a trimming sender would announce length 1. This frame keeps
    // 28, and the length and the zeros must both survive.
    payload[0] = 9;
    frame += payload;
    uint16_t crc = X25_INIT_CRC;
    // The checksum leaves out the start marker and covers everything behind it. The CRC_EXTRA byte
    // of the message is added last and is not sent itself. The result goes out low byte first.
    crc_accumulate_buffer(&crc, frame.constData() + 1, uint16_t(frame.size() - 1));
    crc_accumulate(MAVLINK_MSG_ID_ATTITUDE_CRC, &crc);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));

    const ParseResult parsed = parse(15, frame);
    QCOMPARE(parsed.messages.size(), 1);
    QCOMPARE(int(parsed.messages.first().len), 28);
    QCOMPARE(frameBytes(parsed.messages.first()), frame);
}

void tst_MAVLinkFrame::unknownIncompatFlagRefused()
{
    freshChannel(12);
    freshChannel(16);
    const QByteArray good = frameBytes(heartbeat(12, 1));
    QByteArray bad = good;
    // Sets a flag bit the parser does not know. It cannot tell how such a frame is laid out, so it
    // must give up at this byte.
    bad[2] = char(0x08);
    // The refused frame's remaining bytes hold no start marker; the next frame parses.
    QVERIFY(!bad.mid(3).contains(char(0xFD)));
    const ParseResult parsed = parse(16, bad + good);
    QCOMPARE(parsed.messages.size(), 1);
    // The frame was dropped in its header, before there was a message to check, so it does not
    // appear among the rejected ones either.
    QVERIFY(parsed.rejected.isEmpty());
    QCOMPARE(parsed.messages.first().sysid, 1u);

    // The refusal is counted as a parse error of that byte.
    freshChannel(16);
    mavlink_status_t outStatus;
    mavlink_message_t out;
    mavlink_parse_char(16, 0xFD, &out, &outStatus);
    // The marker and a length of 9 bring the parser to the flags byte, and the next call then
    // hands it the unknown flag 0x80.
    mavlink_parse_char(16, 9, &out, &outStatus);
    QCOMPARE(int(mavlink_parse_char(16, 0x80, &out, &outStatus)), int(MAVLINK_FRAMING_INCOMPLETE));
    QCOMPARE(int(outStatus.packet_rx_drop_count), 1);
    QCOMPARE(int(outStatus.parse_state), int(MAVLINK_PARSE_STATE_IDLE));
}

void tst_MAVLinkFrame::unknownMessageIdIsBadCrc()
{
    freshChannel(17);
    // Message id 0xABCDEF is not in the table; its checksum is computed with CRC_EXTRA 0.
    QByteArray frame = QByteArray::fromHex("fd0100000001" "01" "efcdab" "05");
    uint16_t crc = X25_INIT_CRC;
    crc_accumulate_buffer(&crc, frame.constData() + 1, uint16_t(frame.size() - 1));
    // The checksum is consistent in itself, so the refusal below can only come from the id missing
    // in the table.
    crc_accumulate(0, &crc);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    const ParseResult parsed = parse(17, frame);
    QVERIFY(parsed.messages.isEmpty());
    QCOMPARE(parsed.rejectedResults, QList<uint8_t>{MAVLINK_FRAMING_BAD_CRC});
    // A rejected frame still carries its id, so a caller can report which message it did not know.
    QCOMPARE(parsed.rejected.first().msgid, 0xABCDEFu);

    // The plain entry point reports no message at all.
    freshChannel(17);
    // Summing the results of all bytes proves that each call returned 0, the one that completes
    // the frame included.
    int results = 0;
    for (const char c : frame) {
        mavlink_message_t out;
        results += mavlink_parse_char(17, uint8_t(c), &out, nullptr);
    }
    QCOMPARE(results, 0);
}

void tst_MAVLinkFrame::badCrcCountedAndResynchronised()
{
    freshChannel(12);
    freshChannel(18);
    QByteArray bad = frameBytes(heartbeat(12, 1));
    // The payload starts at byte 10, so this flips one bit in its third byte. The length byte is
    // untouched, so the parser still finds the end of the frame.
    bad[12] = char(bad[12] ^ 0x01);
    const QByteArray good = frameBytes(heartbeat(12, 2));

    const mavlink_status_t *status = mavlink_get_channel_status(18);
    int errors = 0;
    QList<uint32_t> received;
    for (const char c : QByteArray(bad + good)) {
        mavlink_message_t out;
        const uint8_t result = mavlink_parse_char(18, uint8_t(c), &out, nullptr);
        // parse_error is renewed with each byte, so it has to be collected after every call. Read
        // once at the end it would no longer show the error.
        errors += status->parse_error;
        if (result == MAVLINK_FRAMING_OK) {
            received.append(out.sysid);
        }
    }
    QCOMPARE(errors, 1);
    QCOMPARE(received, QList<uint32_t>{2});
    QCOMPARE(int(status->packet_rx_success_count), 1);
    // Byte 4 of a frame is its sequence number; the channel keeps that of the last good frame.
    QCOMPARE(int(status->current_rx_seq), int(uint8_t(good[4])));

    // The rejected frame keeps the checksum it was received with.
    freshChannel(18);
    const ParseResult parsed = parse(18, bad);
    QCOMPARE(parsed.rejected.size(), 1);
    // Puts the last two bytes together again, low byte first, as they stood in the frame.
    QCOMPARE(parsed.rejected.first().checksum, uint16_t(uint8_t(bad[bad.size() - 2]) | (uint8_t(bad[bad.size() - 1]) << 8)));
}

void tst_MAVLinkFrame::badFrameEndingInStartMarker()
{
    // When the byte that ends a bad frame is 0xFD, it starts the next frame: a truncated frame
    // followed directly by a good one loses only the truncated one.
    freshChannel(12);
    freshChannel(19);
    const QByteArray good = frameBytes(heartbeat(12, 3));
    QByteArray bad = frameBytes(heartbeat(12, 4));
    // The length stays right and only the last checksum byte is replaced, so the parser reads a
    // complete frame before it finds the error.
    bad.chop(1);
    bad.append(char(0xFD));
    if (uint8_t(frameBytes(heartbeat(12, 4)).back()) == 0xFD) {
        QSKIP("checksum happens to end in 0xFD");
    }
    // The good frame is passed without its own marker. It can only be found if the 0xFD that
    // closed the bad frame is used a second time.
    const ParseResult parsed = parse(19, bad + good.mid(1));
    QCOMPARE(parsed.rejected.size(), 1);
    QCOMPARE(parsed.messages.size(), 1);
    QCOMPARE(parsed.messages.first().sysid, 3u);
}

void tst_MAVLinkFrame::mavlink1ParsingAndFinalising()
{
    mavlink_status_t *sender = freshChannel(20);
    freshChannel(21);
    // The flag belongs to the sending channel and decides the format of whatever is packed on it.
    // The receiver needs no setting and recognises the format from the start marker.
    sender->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    mavlink_message_t message;
    // SYS_STATUS has extensions: MAVLink 1 carries only the base fields.
    const uint16_t length = mavlink_msg_sys_status_pack_chan(1, 1, 20, &message, 1, 2, 3, 500, 12000, -1, 90, 0, 0, 0, 0, 0, 0, 7, 8, 9);
    QCOMPARE(int(message.magic), MAVLINK_STX_MAVLINK1);
    QCOMPARE(int(message.len), MAVLINK_MSG_ID_SYS_STATUS_MIN_LEN);
    // A MAVLink 1 header has 6 bytes, so the frame is 6 + 31 + 2 = 39 bytes long.
    QCOMPARE(int(length), 6 + MAVLINK_MSG_ID_SYS_STATUS_MIN_LEN + 2);
    const QByteArray bytes = frameBytes(message);
    QCOMPARE(bytes.size(), int(length));

    const ParseResult parsed = parse(21, bytes + frameBytes(heartbeat(20, 9)));
    QCOMPARE(parsed.messages.size(), 2);
    const mavlink_message_t &received = parsed.messages.first();
    QCOMPARE(int(received.magic), MAVLINK_STX_MAVLINK1);
    QCOMPARE(mavlink_msg_sys_status_get_load(&received), uint16_t(500));
    QCOMPARE(mavlink_msg_sys_status_get_onboard_control_sensors_present_extended(&received), 0u);
    QVERIFY(mavlink_get_channel_status(21)->flags & MAVLINK_STATUS_FLAG_IN_MAVLINK1);
    QCOMPARE(frameBytes(received), bytes);
    // A MAVLink 2 frame after MAVLink 1 frames parses as MAVLink 2.
    const ParseResult v2 = parse(21, frameBytes(heartbeat(12, 5)));
    QCOMPARE(v2.messages.size(), 1);
    QCOMPARE(int(v2.messages.first().magic), MAVLINK_STX);
}

void tst_MAVLinkFrame::mavlink1RefusesWideIds_data()
{
    QTest::addColumn<uint32_t>("sysid");
    QTest::addColumn<uint32_t>("target");
    QTest::addColumn<bool>("sendable");
    QTest::newRow("plain") << 255u << 255u << true;
    QTest::newRow("sysid 256") << 256u << 1u << false;
    QTest::newRow("target 300") << 1u << 300u << false;
}

void tst_MAVLinkFrame::mavlink1RefusesWideIds()
{
    QFETCH(uint32_t, sysid);
    QFETCH(uint32_t, target);
    QFETCH(bool, sendable);
    mavlink_status_t *status = freshChannel(22);
    status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    mavlink_message_t message;
    const uint16_t length = mavlink_msg_command_long_pack_chan(sysid, 190, 22, &message, target, 1, 400, 0, 1, 0, 0, 0, 0, 0, 0);
    // A length of 0 is how packing reports that the message cannot be sent; callers have to test
    // for it.
    QCOMPARE(length != 0, sendable);
    QCOMPARE(int(status->parse_error), sendable ? 0 : 1);
    // A refused message uses up no sequence number. Otherwise the receiver would see a gap and
    // count a loss that never happened.
    QCOMPARE(int(status->current_tx_seq), sendable ? 1 : 0);

    // A message with an id above 255 cannot be framed as MAVLink 1 either.
    mavlink_msg_setup_signing_pack_chan(1, 190, 22, &message, 1, 1, nullptr, 0);
    // SETUP_SIGNING has id 256, one more than the single id byte of MAVLink 1 can hold. The marker
    // is set by hand so that the refusal is asked of the serialising step itself, whatever the
    // packing returned.
    message.magic = MAVLINK_STX_MAVLINK1;
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    QCOMPARE(int(mavlink_msg_to_send_buffer(buffer, &message)), 0);
}

void tst_MAVLinkFrame::sequenceNumbersPerChannel()
{
    freshChannel(23);
    freshChannel(24);
    mavlink_message_t a = heartbeat(23, 1);
    mavlink_message_t b = heartbeat(23, 1);
    mavlink_message_t c = heartbeat(24, 1);
    QCOMPARE(int(a.seq), 0);
    QCOMPARE(int(b.seq), 1);
    QCOMPARE(int(c.seq), 0);
    // The counter is one byte wide: after 255 it goes on with 0.
    mavlink_get_channel_status(23)->current_tx_seq = 255;
    a = heartbeat(23, 1);
    b = heartbeat(23, 1);
    QCOMPARE(int(a.seq), 255);
    QCOMPARE(int(b.seq), 0);
}

void tst_MAVLinkFrame::invalidChannel()
{
    // The expected warning has to be announced before the call that prints it. The test also fails
    // if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid Channel Number: 64"));
    QVERIFY(!mavlink_get_channel_status(64));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid Channel Number: 255"));
    mavlink_message_t message;
    // 255 is what LinkManager returns when no channel is left. Packing on it must give length 0
    // and not touch the state of another channel.
    QCOMPARE(int(mavlink_msg_heartbeat_pack_chan(1, 1, 255, &message, 1, 1, 1, 1, 1)), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid Channel Number: 200"));
    QCOMPARE(int(mavlink_parse_char(200, 0xFD, &message, nullptr)), 0);
}

void tst_MAVLinkFrame::encodeDecodeRoundTrip()
{
    freshChannel(25);
    freshChannel(26);
    // The braces set the fields not named below to zero, so the comparison of whole structs has
    // defined values on both sides.
    mavlink_gps_raw_int_t gps{};
    gps.time_usec = 123456789012345ULL;
    gps.lat = 473977420;
    gps.lon = 85455940;
    gps.alt = 488000;
    gps.fix_type = GPS_FIX_TYPE_RTK_FIXED;
    gps.satellites_visible = 17;
    // Being an extension, the yaw gets through only in a MAVLink 2 frame, which is what the fresh
    // channel sends.
    gps.yaw = 35999;  // extension
    mavlink_message_t message;
    mavlink_msg_gps_raw_int_encode_chan(1, 1, 25, &message, &gps);
    const ParseResult parsed = parse(26, frameBytes(message));
    QCOMPARE(parsed.messages.size(), 1);
    mavlink_gps_raw_int_t decoded;
    mavlink_msg_gps_raw_int_decode(&parsed.messages.first(), &decoded);
    QCOMPARE(std::memcmp(&decoded, &gps, sizeof(gps)), 0);
    QCOMPARE(mavlink_msg_gps_raw_int_get_yaw(&parsed.messages.first()), uint16_t(35999));

    // Arrays: getters copy the whole array and report its length.
    const float q[4] = {0.5f, 0.5f, -0.5f, 0.25f};
    mavlink_msg_attitude_target_pack_chan(1, 1, 25, &message, 10, 7, q, 0, 0, 0, 0.5f);
    float back[4] = {};
    // Getters read straight from the packed message, so no trip through the parser is needed here.
    QCOMPARE(int(mavlink_msg_attitude_target_get_q(&message, back)), 4);
    QCOMPARE(std::memcmp(q, back, sizeof(q)), 0);
}

void tst_MAVLinkFrame::charFieldsCopiedSafely()
{
    // A short text is zero-padded, a 16-character name fills the field without terminator.
    freshChannel(25);
    mavlink_message_t message;
    mavlink_msg_param_set_pack_chan(255, 190, 25, &message, 1, 1, "RTL_ALT", 15.0f, MAV_PARAM_TYPE_REAL32);
    // One byte more than the field holds. A 16-character name arrives without terminator, and the
    // zero in the last byte ends the string.
    char id[17] = {};
    mavlink_msg_param_set_get_param_id(&message, id);
    QCOMPARE(QByteArray(id), QByteArray("RTL_ALT"));
    // 19 characters are given and the first 16, A to P, are kept.
    mavlink_msg_param_set_pack_chan(255, 190, 25, &message, 1, 1, "ABCDEFGHIJKLMNOPQRS", 15.0f, MAV_PARAM_TYPE_REAL32);
    std::memset(id, 0, sizeof(id));
    mavlink_msg_param_set_get_param_id(&message, id);
    QCOMPARE(QByteArray(id), QByteArray("ABCDEFGHIJKLMNOP"));
}

void tst_MAVLinkFrame::randomBytesNeverCrash()
{
    // Random bytes (start markers included) followed by a gap of zeros: whatever bogus frame
    // the noise started is over by then, and every frame after it parses.
    QRandomGenerator random(20240613);
    freshChannel(12);
    QByteArray good;
    for (uint32_t i = 1; i <= 20; ++i) {
        good += frameBytes(heartbeat(12, i));
    }
    for (int round = 0; round < 200; ++round) {
        freshChannel(27);
        QByteArray noise(int(random.bounded(1, 2000)), '\0');
        for (char &c : noise) {
            const quint32 r = random.generate();
            // Three bits above the low byte decide: when all are zero, one time in eight, the byte
            // becomes a start marker. Evenly spread bytes would open far fewer frames.
            c = (r & 0x700) == 0 ? char(0xFD) : char(r & 0xFF);
        }
        // The longest frame has 17 header, 255 payload, 2 checksum and 13 signature bytes, 287 in
        // all. With 300 zeros, even a frame started by the last noise byte ends before the good
        // ones begin.
        const ParseResult parsed = parse(27, noise + QByteArray(300, '\0') + good);
        // At least 20, not exactly, because noise could by chance form a valid frame of its own.
        QVERIFY(parsed.messages.size() >= 20);
        QCOMPARE(parsed.messages.last().sysid, 20u);
        const mavlink_status_t *status = mavlink_get_channel_status(27);
        QVERIFY(status->parse_state <= MAVLINK_PARSE_STATE_TARGET_B3);
    }
}

void tst_MAVLinkFrame::truncatedAndOversizedFrames()
{
    freshChannel(12);
    const QByteArray good = frameBytes(heartbeat(12, 7));
    // A frame announcing 255 payload bytes for a 9-byte message, a frame cut short, and a
    // length byte pointing past the data: all end as errors or are still waiting.
    QByteArray oversized = QByteArray::fromHex("fdff000000010100 0000");
    // The announced payload and two checksum bytes, so the frame is complete and ends by its
    // checksum, not by lack of data.
    oversized += QByteArray(255 + 2, '\x11');
    // Seven bytes reach up to the component id. The parser then takes the zeros that follow as
    // message id, payload and checksum.
    const QByteArray cut = good.left(7);
    // The last two prefixes stop after the length byte and after a MAVLink 1 start marker, so the
    // zeros have to supply the rest of these frames as well.
    for (const QByteArray &prefix : {oversized, cut, QByteArray::fromHex("fd20"), QByteArray::fromHex("fe")}) {
        freshChannel(28);
        const ParseResult parsed = parse(28, prefix + QByteArray(300, '\0') + good);
        QCOMPARE(parsed.messages.size(), 1);
        QCOMPARE(parsed.messages.first().sysid, 7u);
    }
    // An unknown message of full length with a matching-looking checksum is still refused.
    freshChannel(28);
    QByteArray unknown = QByteArray::fromHex("fdff0000000101efbeaa");
    unknown += QByteArray(255, '\x22');
    uint16_t crc = X25_INIT_CRC;
    // No extra byte is added here, unlike in unknownMessageIdIsBadCrc, where a 0 was. Neither form
    // may let an unknown id through.
    crc_accumulate_buffer(&crc, unknown.constData() + 1, uint16_t(unknown.size() - 1));
    unknown.append(char(crc & 0xFF));
    unknown.append(char(crc >> 8));
    const ParseResult parsed = parse(28, unknown + good);
    QCOMPARE(parsed.rejectedResults, QList<uint8_t>{MAVLINK_FRAMING_BAD_CRC});
    QCOMPARE(parsed.messages.size(), 1);
}

void tst_MAVLinkFrame::quaternionConversions()
{
    struct Case { float roll, pitch, yaw; };
    // Pitch stays within a quarter turn and roll and yaw within a half turn either way. Outside
    // these ranges the way back gives other angles for the same rotation, and the comparison would
    // fail.
    const Case cases[] = {{0, 0, 0}, {0.3f, -0.2f, 1.5f}, {-1.0f, 0.7f, -2.9f}, {0.1f, 1.2f, 3.0f}};
    for (const Case &c : cases) {
        float q[4];
        mavlink_euler_to_quaternion(c.roll, c.pitch, c.yaw, q);
        float roll, pitch, yaw;
        mavlink_quaternion_to_euler(q, &roll, &pitch, &yaw);
        QVERIFY(std::fabs(roll - c.roll) < 1e-5f);
        QVERIFY(std::fabs(pitch - c.pitch) < 1e-5f);
        QVERIFY(std::fabs(yaw - c.yaw) < 1e-5f);
        float dcm[3][3];
        float q2[4];
        mavlink_quaternion_to_dcm(q, dcm);
        mavlink_dcm_to_quaternion(dcm, q2);
        for (int i = 0; i < 4; ++i) {
            // A quaternion and its negative mean the same rotation, but this compares component by
            // component. A new case whose matrix gives back the opposite sign would fail although
            // the rotation is right.
            QVERIFY(std::fabs(q[i] - q2[i]) < 1e-5f);
        }
    }
    // Pitch straight up: roll is 0 and the yaw carries the rotation about the vertical.
    float q[4];
    mavlink_euler_to_quaternion(0.0f, float(M_PI_2), 0.8f, q);
    float roll, pitch, yaw;
    mavlink_quaternion_to_euler(q, &roll, &pitch, &yaw);
    QCOMPARE(roll, 0.0f);
    // The tolerance is wider than above because the arcsine is very steep near 1: a rounding error
    // of 6e-8 in the sine already moves the angle by about 3.5e-4.
    QVERIFY(std::fabs(pitch - float(M_PI_2)) < 1e-3f);
    QVERIFY(std::fabs(yaw - 0.8f) < 1e-3f);
    QVERIFY(!std::isnan(pitch));
}

QTEST_GUILESS_MAIN(tst_MAVLinkFrame)
#include "tst_MAVLinkFrame.moc"

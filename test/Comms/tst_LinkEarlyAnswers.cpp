/*
 * Feeds hand-built datagrams to `LinkEarlyAnswers::offer` and checks two results: how many frames
 * the rule took, and whether that was all the datagram held. The data function builds each
 * datagram from the packing helpers, which share one MAVLink channel's status, and the test
 * function then offers it to a fresh object, with or without a rule.
 */
#include "LinkEarlyAnswers.h"

#include <QtTest/QTest>

// A link reads its socket again before the message path runs only while every frame read so far
// was a transfer answer a rule took in full: the verdict per datagram must be false whenever
// anything in it still waits for the message path.
class tst_LinkEarlyAnswers : public QObject
{
    Q_OBJECT

private slots:
    void everyFrameTaken_data();
    void everyFrameTaken();
};

namespace {

constexpr uint8_t channel = MAVLINK_COMM_NUM_BUFFERS - 1;

QByteArray packed(const mavlink_message_t &message)
{
    uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
    const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

QByteArray paramValue(int index, bool mavlink1 = false)
{
    // The output version is a flag in the channel's shared status, so it is set for each packing
    // and cleared again afterwards; otherwise a later `heartbeat()`, which never touches it, would
    // go out as MAVLink 1.
    mavlink_status_t *status = mavlink_get_channel_status(channel);
    if (mavlink1) {
        status->flags |= MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    } else {
        status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    }
    // Sized to the whole field, because packing copies the full width and not just up to the
    // terminator.
    const char id[MAVLINK_MSG_PARAM_VALUE_FIELD_PARAM_ID_LEN] = "P";
    mavlink_message_t message;
    mavlink_msg_param_value_pack_chan(1, 1, channel, &message, id, 1.0f, MAV_PARAM_TYPE_REAL32, 100, uint16_t(index));
    status->flags &= ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1;
    return packed(message);
}

QByteArray heartbeat()
{
    mavlink_message_t message;
    mavlink_msg_heartbeat_pack_chan(1, 1, channel, &message, MAV_TYPE_QUADROTOR, MAV_AUTOPILOT_ARDUPILOTMEGA, 0, 0, MAV_STATE_ACTIVE);
    return packed(message);
}

} // namespace

void tst_LinkEarlyAnswers::everyFrameTaken_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("withRule");
    QTest::addColumn<int>("answered");
    QTest::addColumn<bool>("taken");

    // The rule takes the answers of even indices.
    QTest::newRow("one answer taken") << paramValue(2) << true << 1 << true;
    QTest::newRow("two answers taken") << (paramValue(2) + paramValue(4)) << true << 2 << true;
    // Index 3 is odd, so the rule declines it: one answer counted, but a frame is left over.
    QTest::newRow("an answer declined") << (paramValue(2) + paramValue(3)) << true << 1 << false;
    QTest::newRow("an answer beside telemetry") << (heartbeat() + paramValue(2)) << true << 1 << false;
    QTest::newRow("telemetry only") << heartbeat() << true << 0 << false;
    // Twelve bytes hold the ten-byte MAVLink 2 header and only the start of the payload.
    QTest::newRow("a frame cut short after it") << (paramValue(2) + paramValue(4).left(12)) << true << 1 << false;
    QByteArray corrupt = paramValue(6);
    // XOR with a nonzero value is sure to change the byte, here the last of the checksum.
    corrupt[corrupt.size() - 1] = char(corrupt.at(corrupt.size() - 1) ^ 0x5A);
    QTest::newRow("a frame with a bad checksum after it") << (paramValue(2) + corrupt) << true << 1 << false;
    // The index is even, yet nothing is taken: the MAVLink 1 framing alone decides this row.
    QTest::newRow("a MAVLink 1 answer") << paramValue(2, true) << true << 0 << false;
    QTest::newRow("no rule") << paramValue(2) << false << 0 << false;
}

void tst_LinkEarlyAnswers::everyFrameTaken()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, withRule);
    QFETCH(int, answered);
    QFETCH(bool, taken);

    LinkEarlyAnswers answers;
    const int owner = 0;
    if (withRule) {
        answers.set(&owner, [](const mavlink_message_t &message) {
            return (message.msgid == MAVLINK_MSG_ID_PARAM_VALUE) && ((mavlink_msg_param_value_get_param_index(&message) % 2) == 0);
        });
    }
    // Starts as the opposite of the expected verdict, so an `offer` that never writes it fails the
    // row.
    bool everyFrameTaken = !taken;
    QCOMPARE(answers.offer(datagram.constData(), datagram.size(), &everyFrameTaken), answered);
    QCOMPARE(everyFrameTaken, taken);
}

QTEST_GUILESS_MAIN(tst_LinkEarlyAnswers)
#include "tst_LinkEarlyAnswers.moc"

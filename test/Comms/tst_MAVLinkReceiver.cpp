// The MAVLink receiver: loss statistics per channel and sender, the MAVLink 1 policy,
// heartbeat announcements and their addressing, the statistics cadence, forwarding, and a
// link removed while its bytes are being handled.

#include "CommsTestSupport.h"
#include "MAVLinkFrameKinds.h"
#include "MAVLinkLib.h"
#include "ScriptedVehicle.h"

using namespace CommsTestSupport;

namespace {

/// Frames packed on a channel of the test's own.
class FrameMaker
{
public:
    // The channel comes from the same pool the links draw from, so packing here never disturbs the
    // sequence counter or flags of a link under test. The version flag is cleared at once because
    // the status belongs to the channel, not to this object, and could still hold what an earlier
    // holder set.
    FrameMaker() { _channel = LinkManager::instance()->allocateMavlinkChannel(); setMavlink1(false); }
    // Returned to the pool so that later tests do not run out of channels.
    ~FrameMaker() { LinkManager::instance()->freeMavlinkChannel(_channel); }

    // The pack functions look at this flag in the channel's status, so a change applies to frames
    // packed afterwards; frames already turned into bytes keep their version.
    void setMavlink1(bool v1)
    {
        mavlink_status_t *status = mavlink_get_channel_status(_channel);
        status->flags = v1 ? (status->flags | MAVLINK_STATUS_FLAG_OUT_MAVLINK1) : (status->flags & ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1);
    }

    // Packing writes the channel's counter into the frame and then advances it, so setting the
    // counter first gives the frame exactly `seq`. A frame packed next without setting it, such as
    // a heartbeat, carries seq + 1.
    QByteArray attitude(uint32_t sysid, uint8_t compid, uint8_t seq)
    {
        mavlink_get_channel_status(_channel)->current_tx_seq = seq;
        mavlink_message_t message;
        mavlink_msg_attitude_pack_chan(sysid, compid, _channel, &message, 1, 0, 0, 0, 0, 0, 0);
        return bytes(message);
    }

    QByteArray rcChannels(uint32_t sysid, uint8_t compid)
    {
        mavlink_message_t message;
        mavlink_msg_rc_channels_pack_chan(sysid, compid, _channel, &message, 1, 8, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 255);
        return bytes(message);
    }

    // A target needs a second finalisation, since the plain pack function takes none. It rewrites
    // header and checksum around the same payload. With target 0 the heartbeat stays as first
    // packed, addressed to nobody in particular.
    QByteArray heartbeat(uint32_t sysid, uint8_t compid, uint32_t target = 0)
    {
        mavlink_message_t message;
        mavlink_msg_heartbeat_pack_chan(sysid, compid, _channel, &message, 2, 3, 0, 0, 4);
        if (target != 0) {
            mavlink_finalize_message_chan(&message, sysid, compid, _channel, 9, 9, 50, target);
        }
        return bytes(message);
    }

    // A frame the forwarding test expects to be held back: it carries a signing key, which must
    // not leave on the forwarding link.
    QByteArray setupSigning(uint32_t sysid, uint32_t target)
    {
        mavlink_message_t message;
        const uint8_t key[32] = {1, 2, 3};
        mavlink_msg_setup_signing_pack_chan(sysid, 1, _channel, &message, target, 1, key, 42);
        return bytes(message);
    }

    // Needs no channel, so it also turns messages read back from a socket into bytes again, with
    // the sequence numbers they arrived with.
    static QByteArray bytes(const mavlink_message_t &message)
    {
        uint8_t buffer[MAVLINK_MAX_PACKET_LEN];
        const uint16_t length = mavlink_msg_to_send_buffer(buffer, &message);
        return QByteArray(reinterpret_cast<const char *>(buffer), length);
    }

private:
    uint8_t _channel = 255;
};

} // namespace

// Each test hands bytes straight to receiveBytes() for a UDP link. The signals run their handlers
// inside that call, so counts and spies can be checked as soon as it returns, without waiting.
class tst_MAVLinkReceiver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initApplication("tst_MAVLinkReceiver");
        // QSignalSpy keeps signal arguments as QVariants, which requires the message type to be
        // registered.
        qRegisterMetaType<mavlink_message_t>();
    }
    // Runs before every test function and every data row. The tests compare absolute loss and
    // receive totals, so each of them needs a link whose channel counts from zero.
    void init()
    {
        _config = connectUdp(QStringLiteral("receiver"));
        QVERIFY(_config);
        _link = _config->link();
    }
    void cleanup()
    {
        // The raw pointer does not keep the link alive, so it is dropped before the configuration
        // and the link manager's state go.
        _link = nullptr;
        _config.reset();
        resetLinkManager();
    }

    void lossCounting_data();
    void lossCounting();
    void sendersTrackedSeparately();
    void componentsOfOneScriptedVehicleCountApart();
    void everySenderCountedApart();
    void mavlink1Policy();
    void addressedHeartbeatNotAnnounced();
    void statusEvery31stMessage();
    void forwardingRules();
    void removedLinkDropsRestOfBlock();
    void bytesArrivingDuringHandlingWaitTheirTurn();
    void supersededStateMarked_data();
    void supersededStateMarked();
    void signedBlockSupersedesNothing();

private:
    SharedLinkConfigurationPtr _config;
    // Not owned; valid only between init() and cleanup(), and in the removal test only until the
    // link is removed.
    LinkInterface *_link = nullptr;
};

void tst_MAVLinkReceiver::lossCounting_data()
{
    QTest::addColumn<QList<int>>("sequences");
    QTest::addColumn<int>("loss");
    // 6 and 7 are missing: 2 lost.
    QTest::newRow("5 then 8") << QList<int>{5, 8} << 2;
    // The number is one byte wide: 251 to 255 are five missing frames, 0 and 1 two more, 7 in all.
    QTest::newRow("wrap 250 then 2") << QList<int>{250, 2} << 7;
    // The second 8 must add nothing. Taken as a step forward it would be a gap of 255 frames.
    QTest::newRow("repeated frame") << QList<int>{5, 8, 8} << 2;
    QTest::newRow("in order") << QList<int>{1, 2, 3, 4} << 0;
}

void tst_MAVLinkReceiver::lossCounting()
{
    QFETCH(QList<int>, sequences);
    QFETCH(int, loss);
    FrameMaker maker;
    QByteArray block;
    for (const int seq : sequences) {
        block += maker.attitude(1, 1, static_cast<uint8_t>(seq));
    }
    QSignalSpy received(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    MAVLinkProtocol::instance()->receiveBytes(_link, block);
    // The repeated frame is still delivered and counted as received; only the loss ignores it.
    QCOMPARE(received.count(), sequences.count());
    QCOMPARE(MAVLinkProtocol::instance()->totalLoss(_link->mavlinkChannel()), uint64_t(loss));
    QCOMPARE(MAVLinkProtocol::instance()->totalReceived(_link->mavlinkChannel()), uint64_t(sequences.count()));
}

void tst_MAVLinkReceiver::sendersTrackedSeparately()
{
    FrameMaker maker;
    QByteArray block;
    // The three senders run through 0 to 9, 100 to 109 and 200 to 209. One shared counter would
    // see a jump at nearly every frame.
    for (int seq = 0; seq < 10; ++seq) {
        block += maker.attitude(1, 1, static_cast<uint8_t>(seq));
        block += maker.attitude(2, 1, static_cast<uint8_t>(100 + seq));
        block += maker.attitude(1, 2, static_cast<uint8_t>(200 + seq));
    }
    MAVLinkProtocol::instance()->receiveBytes(_link, block);
    QCOMPARE(MAVLinkProtocol::instance()->totalLoss(_link->mavlinkChannel()), uint64_t(0));

    // The same sender on another link is tracked on that link's channel.
    SharedLinkConfigurationPtr other = connectUdp(QStringLiteral("other"));
    QVERIFY(other);
    // System 1 component 1 ended at 9 on the first link. Were it tracked across links, 50 here
    // would count as 40 lost frames; as the first frame on this channel it counts as none.
    MAVLinkProtocol::instance()->receiveBytes(other->link(), maker.attitude(1, 1, 50));
    QCOMPARE(MAVLinkProtocol::instance()->totalLoss(other->link()->mavlinkChannel()), uint64_t(0));
}

void tst_MAVLinkReceiver::componentsOfOneScriptedVehicleCountApart()
{
    // The scripted vehicle packs its camera's and gimbal device's messages on its own channel;
    // each component still numbers its messages on its own, so none of them looks lost.
    QUdpSocket station;
    // Port 0 lets the system choose a free port, which is then read back for the vehicle.
    QVERIFY(station.bind(QHostAddress::LocalHost, 0));
    ScriptedVehicle::Options options;
    // The exact total of 60 checked below leaves no room for periodic heartbeats among the frames.
    options.heartbeatIntervalMs = 0;
    ScriptedVehicle vehicle(options);
    QVERIFY(vehicle.startUdp(station.localPort()));
    constexpr int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        vehicle.sendAttitude();
        for (const uint8_t component : {uint8_t(MAV_COMP_ID_CAMERA), uint8_t(MAV_COMP_ID_GIMBAL)}) {
            mavlink_message_t message;
            (void) mavlink_msg_attitude_pack_chan(1, component, vehicle.channel(), &message, uint32_t(i), 0, 0, 0, 0, 0, 0);
            // Packing took the next number of the vehicle's one channel counter. If the numbers
            // went out like that, each component would step by three per round and seem to lose
            // two frames every time.
            vehicle.sendMessage(message);
        }
    }
    QList<mavlink_message_t> frames;
    // A poll may find only some of the datagrams, so the frames are accumulated. The macro can
    // evaluate the condition again after it has held; appending only makes the list longer, so it
    // still holds.
    QTRY_VERIFY_WITH_TIMEOUT((frames += readFrames(station)).size() >= 3 * rounds, 10000);
    QByteArray block;
    for (const mavlink_message_t &frame : std::as_const(frames)) {
        block += FrameMaker::bytes(frame);
    }
    MAVLinkProtocol::instance()->receiveBytes(_link, block);
    QCOMPARE(MAVLinkProtocol::instance()->totalReceived(_link->mavlinkChannel()), uint64_t(3 * rounds));
    QCOMPARE(MAVLinkProtocol::instance()->totalLoss(_link->mavlinkChannel()), uint64_t(0));
    vehicle.stop();
}

void tst_MAVLinkReceiver::everySenderCountedApart()
{
    // Every system id and two components each, interleaved, each sender's numbers in order: no
    // loss; then one sender skips five and another (last heard long before) one.
    FrameMaker maker;
    QByteArray block;
    for (int round = 0; round < 3; ++round) {
        for (uint32_t sysid = 0; sysid < 256; ++sysid) {
            for (uint8_t compid : {uint8_t(1), uint8_t(200)}) {
                // The cast wraps the numbers for the highest ids: system 255 sends 255, 0, 1. That
                // must not look like a loss either.
                block += maker.attitude(sysid, compid, uint8_t(round + sysid));
            }
        }
    }
    // The last number of this sender was 2 + 7 = 9. Now comes 15, so 10 to 14 are missing: 5 lost.
    block += maker.attitude(7, 200, uint8_t(2 + 7 + 6));
    // The last number here was 2, and now comes 4: one lost. 512 frames of other senders lie
    // between the two, so its entry must not have been dropped or reused meanwhile.
    block += maker.attitude(0, 1, uint8_t(2 + 0 + 2));
    MAVLinkProtocol::instance()->receiveBytes(_link, block);
    QCOMPARE(MAVLinkProtocol::instance()->totalReceived(_link->mavlinkChannel()), uint64_t(3 * 256 * 2 + 2));
    QCOMPARE(MAVLinkProtocol::instance()->totalLoss(_link->mavlinkChannel()), uint64_t(5 + 1));
}

void tst_MAVLinkReceiver::mavlink1Policy()
{
    FrameMaker maker;
    maker.setMavlink1(true);
    QSignalSpy heartbeats(MAVLinkProtocol::instance(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    QSignalSpy received(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    QSignalSpy status(MAVLinkProtocol::instance(), &MAVLinkProtocol::mavlinkMessageStatus);
    MAVLinkProtocol::instance()->receiveBytes(_link, maker.heartbeat(1, 1) + maker.attitude(1, 1, 3) + maker.heartbeat(1, 1));

    QCOMPARE(heartbeats.count(), 2);
    QCOMPARE(heartbeats[0][2].toInt(), 1);   // component
    QCOMPARE(heartbeats[0][3].toInt(), 3);   // autopilot
    QCOMPARE(heartbeats[0][4].toInt(), 2);   // type
    QCOMPARE(received.count(), 2);           // the ATTITUDE was dropped
    // MAVLink 1 heartbeats are announced and delivered but left out of the received total.
    QCOMPARE(MAVLinkProtocol::instance()->totalReceived(_link->mavlinkChannel()), uint64_t(0));
    QCOMPARE(status.count(), 2);             // count stays 0, a multiple of 31
    QCOMPARE(status[0][2].toULongLong(), 0ull);
}

void tst_MAVLinkReceiver::addressedHeartbeatNotAnnounced()
{
    FrameMaker maker;
    QSignalSpy heartbeats(MAVLinkProtocol::instance(), &MAVLinkProtocol::vehicleHeartbeatInfo);
    QSignalSpy received(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived);
    MAVLinkProtocol::instance()->receiveBytes(_link, maker.heartbeat(1, 1, 1000));
    // The address stops only the announcement; the message itself is still delivered.
    QCOMPARE(received.count(), 1);
    QCOMPARE(heartbeats.count(), 0);

    // Addressed to the station itself: announced.
    mavlinkSettings()->gcsMavlinkSystemID()->setRawValue(1000);
    MAVLinkProtocol::instance()->receiveBytes(_link, maker.heartbeat(1, 1, 1000));
    // Set back before the comparison, because a failing QCOMPARE returns from the function and
    // would skip this line.
    mavlinkSettings()->gcsMavlinkSystemID()->setRawValue(255);
    // The spy has been listening since the first block, so a count of 1 means that only the second
    // heartbeat was announced.
    QCOMPARE(heartbeats.count(), 1);
}

void tst_MAVLinkReceiver::statusEvery31stMessage()
{
    FrameMaker maker;
    QByteArray block;
    for (int i = 0; i < 62; ++i) {
        block += maker.attitude(4, 1, static_cast<uint8_t>(i));
    }
    QSignalSpy status(MAVLinkProtocol::instance(), &MAVLinkProtocol::mavlinkMessageStatus);
    MAVLinkProtocol::instance()->receiveBytes(_link, block);
    // 62 is twice 31: one report at the 31st message and one at the 62nd, the last carrying the
    // full total.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status[1][0].toUInt(), 4u);
    QCOMPARE(status[1][2].toULongLong(), 62ull);
}

void tst_MAVLinkReceiver::forwardingRules()
{
    QUdpSocket sink;
    QVERIFY(sink.bind(QHostAddress::LocalHost, 0));
    mavlinkSettings()->forwardMavlink()->setRawValue(true);
    mavlinkSettings()->forwardMavlinkHostName()->setRawValue(QStringLiteral("127.0.0.1:%1").arg(sink.localPort()));
    // Run directly instead of waiting for the timer. The settings must be in place first, since
    // this pass creates the forwarding link from them.
    LinkManager::instance()->_autoConnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(LinkManager::instance()->_mavlinkForwardingLink() && LinkManager::instance()->_mavlinkForwardingLink()->isConnected(), 10000);

    FrameMaker maker;
    MAVLinkProtocol::instance()->receiveBytes(_link, maker.attitude(1, 1, 0) + maker.setupSigning(1, 1) + maker.heartbeat(1, 1));
    // What arrives on the forwarding link itself is not forwarded again.
    SharedLinkInterfacePtr forwarding = LinkManager::instance()->_mavlinkForwardingLink();
    MAVLinkProtocol::instance()->receiveBytes(forwarding.get(), maker.attitude(9, 1, 0));

    QList<uint32_t> ids;
    QList<uint32_t> senders;
    QTRY_VERIFY_WITH_TIMEOUT(sink.hasPendingDatagrams(), 5000);
    // The first datagram says nothing about the rest. The wait gives a frame that should have been
    // held back time to show up, so its absence below means something.
    QTest::qWait(200);
    for (const mavlink_message_t &message : readFrames(sink)) {
        ids << message.msgid;
        senders << message.sysid;
    }
    // ATTITUDE (30) and HEARTBEAT (0) arrive in the order received; SETUP_SIGNING, sent between
    // them, does not.
    QCOMPARE(ids, (QList<uint32_t>{30, 0}));
    QVERIFY(!senders.contains(9));
    mavlinkSettings()->forwardMavlink()->setRawValue(false);
}

void tst_MAVLinkReceiver::removedLinkDropsRestOfBlock()
{
    FrameMaker maker;
    QByteArray block;
    for (int i = 0; i < 5; ++i) {
        block += maker.attitude(1, 1, static_cast<uint8_t>(i));
    }
    int handled = 0;
    LinkInterface *link = _link;
    const QMetaObject::Connection connection = connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                                                       [&handled, link](LinkInterface *, const mavlink_message_t &) {
                                                           if (++handled == 2) {
                                                               // Emitted while receiveBytes() is still working
                                                               // through the block, so the link goes away in the
                                                               // middle of its own data. The three frames left must
                                                               // not be delivered.
                                                               emit link->disconnected();
                                                           }
                                                       });
    MAVLinkProtocol::instance()->receiveBytes(_link, block);
    // The handler refers to the local counter but is tied to the test object, which outlives this
    // function. Left connected, it would write to a dead variable on a later message.
    disconnect(connection);
    QCOMPARE(handled, 2);
    QVERIFY(!LinkManager::instance()->sharedLinkInterfacePointerForLink(link));
}

void tst_MAVLinkReceiver::bytesArrivingDuringHandlingWaitTheirTurn()
{
    // A handler that lets more bytes of the same link in (a nested event loop) must neither see
    // its message change under it nor have the new bytes overtake the rest of the block.
    FrameMaker maker;
    const QByteArray block = maker.attitude(1, 1, 10) + maker.attitude(1, 1, 11);
    const QByteArray later = maker.attitude(1, 1, 12) + maker.attitude(1, 1, 13).left(20);
    // Packed a second time with the same number, which gives the same bytes as before, so both
    // pieces belong to one frame.
    const QByteArray rest = maker.attitude(1, 1, 13).mid(20);
    QList<int> order;
    bool messageKept = true;
    // Declared after the variables the handler refers to, so it is destroyed before them and takes
    // the connection along, even when a check returns early.
    QObject listener;
    connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, &listener,
            [&, link = _link](LinkInterface *, const mavlink_message_t &message) {
                const uint8_t seq = message.seq;
                order.append(seq);
                if (seq == 10) {
                    // Called from inside the delivery of frame 10, while 11 is still unread.
                    // Parsing these bytes at once would put 12 before 11 and could overwrite the
                    // message this handler still holds by reference.
                    MAVLinkProtocol::instance()->receiveBytes(link, later);
                    messageKept = message.seq == seq;
                }
            });
    MAVLinkProtocol::instance()->receiveBytes(_link, block);
    MAVLinkProtocol::instance()->receiveBytes(_link, rest);
    QVERIFY(messageKept);
    QCOMPARE(order, (QList<int>{10, 11, 12, 13}));
    QCOMPARE(MAVLinkProtocol::instance()->totalLoss(_link->mavlinkChannel()), uint64_t(0));
}

void tst_MAVLinkReceiver::supersededStateMarked_data()
{
    // Each block as frames: 'A' attitude of system 1 component 1, 'B' of system 2, 'C' of
    // component 2, 'X' an attitude of system 1 whose checksum is broken, 'R' RC_CHANNELS, 'H' a
    // heartbeat. `superseded` is what each delivered message is told, in order.
    QTest::addColumn<QString>("frames");
    QTest::addColumn<QString>("superseded");
    // The first two are each replaced by a later one from the same sender; the last is the newest
    // state and stays unmarked.
    QTest::newRow("repeated attitude") << QStringLiteral("AAA") << QStringLiteral("110");
    // Only the first A has a successor from its own sender. B differs in system and C in
    // component, so neither replaces it nor is replaced.
    QTest::newRow("senders apart") << QStringLiteral("ABCA") << QStringLiteral("1000");
    QTest::newRow("between other kinds") << QStringLiteral("AHAHB") << QStringLiteral("10000");
    QTest::newRow("kinds read one by one") << QStringLiteral("RRHH") << QStringLiteral("0000");
    // The broken frame is not delivered, hence two digits. The second A stays unmarked because,
    // with X rejected, it is the newest state that arrives.
    QTest::newRow("a broken later one replaces nothing") << QStringLiteral("AAX") << QStringLiteral("10");
    QTest::newRow("a single one") << QStringLiteral("A") << QStringLiteral("0");
}

void tst_MAVLinkReceiver::supersededStateMarked()
{
    QFETCH(QString, frames);
    QFETCH(QString, superseded);
    FrameMaker maker;
    QByteArray block;
    uint8_t seq = 0;
    for (const QChar frame : frames) {
        switch (frame.toLatin1()) {
        case 'A': block += maker.attitude(1, 1, seq++); break;
        case 'B': block += maker.attitude(2, 1, seq++); break;
        case 'C': block += maker.attitude(1, 2, seq++); break;
        case 'R': block += maker.rcChannels(1, 1); break;
        case 'H': block += maker.heartbeat(1, 1); break;
        case 'X': {
            QByteArray broken = maker.attitude(1, 1, seq++);
            // An unsigned frame ends with its checksum, and XOR with a nonzero value always
            // changes the byte.
            broken[broken.size() - 1] = char(broken.at(broken.size() - 1) ^ 0x5A);
            block += broken;
            break;
        }
        default: QFAIL("unknown frame");
        }
    }
    // What each message handed out is told, for the blocks given in turn.
    const auto toldFor = [this](const QList<QByteArray> &blocks) {
        QString told;
        // The flag describes the message being delivered at that moment, so it is read inside the
        // handler; after the call it would be too late.
        const QMetaObject::Connection connection = connect(MAVLinkProtocol::instance(), &MAVLinkProtocol::messageReceived, this,
                                                           [&told]() { told += MAVLinkProtocol::deliveringSupersededState() ? u'1' : u'0'; });
        for (const QByteArray &part : blocks) {
            MAVLinkProtocol::instance()->receiveBytes(_link, part);
        }
        // The handler writes to a string local to this call, so it must be gone before the next
        // use connects another.
        disconnect(connection);
        return told;
    };
    QCOMPARE(toldFor({block}), superseded);
    QVERIFY(!MAVLinkProtocol::deliveringSupersededState());

    // A block that begins inside a frame (its start came with the block before) is read as it
    // comes: nothing in it is marked.
    const QByteArray first = maker.attitude(1, 1, seq++);
    const QByteArray rest = first.mid(7) + maker.attitude(1, 1, seq++) + maker.attitude(1, 1, seq++);
    // The first 7 bytes complete no message; the second block completes three attitudes of one
    // sender. Starting on a frame boundary they would read 110.
    QCOMPARE(toldFor({first.left(7), rest}), QStringLiteral("000"));
}

void tst_MAVLinkReceiver::signedBlockSupersedesNothing()
{
    // Signatures are checked by the link after this reading: a block with a signed frame could
    // have its later frames refused, so none of its frames is marked.
    FrameMaker maker;
    QByteArray signedFrame = maker.attitude(1, 1, 3);
    // Byte 2 of a MAVLink 2 header holds the incompatibility flags. The signed bit there announces
    // a signature block after the checksum, which the next line appends.
    signedFrame[2] = char(signedFrame.at(2) | MAVLINK_IFLAG_SIGNED);
    signedFrame += QByteArray(MAVLINK_SIGNATURE_BLOCK_LEN, '\0');
    const QByteArray plain = maker.attitude(1, 1, 1) + maker.attitude(1, 1, 2);
    std::vector<qsizetype> ends;
    MAVLinkFrameKinds::SupersedeScratch scratch;
    // The result vector and the scratch space are reused from call to call, so the empty results
    // below also show that nothing is left over from an earlier block. The caller gets a copy.
    const auto find = [&](const QByteArray &block) {
        MAVLinkFrameKinds::findSupersededFrames(reinterpret_cast<const uint8_t *>(block.constData()), block.size(), ends, scratch);
        return ends;
    };
    // The entries are byte offsets just past a superseded frame. Both frames have the same length,
    // so half the block is the end of the first.
    QCOMPARE(find(plain), std::vector<qsizetype>{qsizetype(plain.size() / 2)});
    // Checked with the signed frame last and first: its position must not matter, even for plain
    // frames already read before it.
    QVERIFY(find(plain + signedFrame).empty());
    QVERIFY(find(signedFrame + plain).empty());
    // Whatever follows bytes that are no frame start is not read.
    QCOMPARE(find(plain + QByteArray("\x01\x02\x03") + plain), std::vector<qsizetype>{qsizetype(plain.size() / 2)});
}

QTEST_GUILESS_MAIN(tst_MAVLinkReceiver)
#include "tst_MAVLinkReceiver.moc"

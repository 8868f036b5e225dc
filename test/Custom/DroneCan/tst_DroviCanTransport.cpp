/*
 * Checks the frame, transfer and tunnel layers by building frames with splitTransfer and feeding
 * them to a Node or through MAVLink messages, with expected identifiers, tail bytes and result
 * codes written out as literals. A RecordingListener stands at the receiving end: it decides which
 * transfers are accepted, supplies the signature their CRC is checked with, and keeps what was
 * completed. Timestamps are plain arguments, so timeouts are tested without waiting. Table-driven
 * tests take their rows from the matching _data slot, and each test that needs a node builds its
 * own, so no state passes between tests.
 */
#include <QtTest/QTest>

#include "DroviCanFrame.h"
#include "DroviCanNode.h"
#include "DroviCanTunnel.h"
#include "MAVLinkLib.h"

#include <functional>

using namespace DroviCan;

// Has to stand at global scope, outside the namespaces. It makes RxResult known to the meta-type
// system, which the QList<DroviCan::RxResult> column of faultyStreams_data builds on.
Q_DECLARE_METATYPE(DroviCan::RxResult)

namespace {

// A signature is never sent in a frame; it only seeds the CRC of multi-frame transfers. Sender and
// listener must therefore use the same one, or a correct payload ends in CrcError.
constexpr uint64_t kNodeStatusSignature = 0x0F0868D0C1A7C6F1ull;
constexpr uint64_t kGetSetSignature = 0xA7B622F939D1A4D5ull;

// The CRC written out bit by bit from its definition, so that the table-free path of the layer is
// checked against something that is not itself.
uint16_t referenceCrc(const QByteArray &bytes)
{
    // The starting value is part of the definition: starting from 0 would give a different CRC for
    // the same bytes.
    uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((uint8_t(c) >> bit) & 1) != 0;
            const bool top = (crc & 0x8000) != 0;
            crc = uint16_t(crc << 1);
            // The message bit is compared with the bit leaving the register, so no zero bits need
            // to be appended to the message. Example for the first bit of '1' (0x31): in is 0 and
            // top is 1, so 0xFFFF shifts to 0xFFFE and the XOR gives 0xEFDF.
            if (in != top) {
                crc ^= 0x1021;
            }
        }
    }
    return crc;
}

// The CRC takes the signature low byte first: 0xA7B622F939D1A4D5 becomes D5 A4 D1 39 F9 22 B6 A7.
QByteArray signatureBytes(uint64_t signature)
{
    QByteArray bytes;
    for (int i = 0; i < 8; ++i) {
        bytes.append(char((signature >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Payload whose neighbouring bytes differ. The step of 7 shares no factor with 256, so values
// repeat only after 256 bytes, and a lost or swapped frame shows up in a comparison. The seed
// keeps payloads of parallel transfers apart.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i) {
        bytes.append(char((i * 7 + seed) & 0xFF));
    }
    return bytes;
}

class RecordingListener : public TransferListener
{
public:
    // The returned signature is what the node checks the CRC with; nullopt makes handleFrame
    // answer NotAccepted. The choice depends on the transfer kind alone, so each broadcast gets
    // the NodeStatus signature whatever its data type.
    std::optional<uint64_t> acceptTransfer(const TransferHeader &header) override
    {
        if (refuse && refuse(header)) {
            return std::nullopt;
        }
        return header.kind == TransferKind::Broadcast ? kNodeStatusSignature : kGetSetSignature;
    }
    void transferReceived(const Transfer &transfer) override { received.append(transfer); }

    // Left empty, it refuses nothing; acceptTransfer tests it before the call because calling an
    // empty std::function throws.
    std::function<bool(const TransferHeader &)> refuse;
    QList<Transfer> received;
};

// The default destination 124 is the id the receiving tests give their node. With another
// destination the node answers Ignored before any payload is stored.
TransferHeader response(uint8_t source, uint8_t destination = 124, uint16_t type = 11)
{
    return {24, type, TransferKind::Response, source, destination};
}

// The default signature fits services, matching acceptTransfer. A multi-frame broadcast must be
// given kNodeStatusSignature, or its CRC will not match at the receiver.
QList<Frame> framesOf(const TransferHeader &header, uint8_t transferId, const QByteArray &payload, uint64_t signature = kGetSetSignature)
{
    return splitTransfer(header, transferId, signature, payload).value();
}

} // namespace

// The frame and transfer layer against the published DroneCAN v0 rules and vectors.
class DroviCanTransportTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots through the meta-object and runs them in declaration order. A slot
    // named with the suffix _data is not a test itself; it fills the table for the slot of the
    // same name without the suffix.
    void crcVectors();
    void identifiers_data();
    void identifiers();
    void tailBytes();
    void splitting_data();
    void splitting();
    void roundTrip_data();
    void roundTrip();
    void interleavedTransfers();
    void faultyStreams_data();
    void faultyStreams();
    void staleTransfersAreCleanedUp();
    void poolBoundsReassembly();
    void requestsAdvanceTheTransferId();
    void tunnelFilter_data();
    void tunnelFilter();
    void tunnelMessages();
};

void DroviCanTransportTest::crcVectors()
{
    // 0x29B1 is the well-known check value of this CRC for the text "123456789".
    QCOMPARE(crc16(QByteArrayView("123456789")), uint16_t(0x29B1));
    // The reference is pinned to the same value first, because the comparisons below and in
    // splitting() rely on it.
    QCOMPARE(referenceCrc("123456789"), uint16_t(0x29B1));
    const QByteArray payload = pattern(223);
    const uint64_t signatures[] = {kNodeStatusSignature, kGetSetSignature, 0xEE468A8121C46A9Eull, 0x569E05394A3017F0ull,
                                   0x3B131AC5EB69D2CDull};
    for (const uint64_t signature : signatures) {
        // transferCrc takes the signature as a number and the reference takes it as bytes, so
        // agreement also fixes the byte order in which the signature enters the CRC.
        QCOMPARE(transferCrc(signature, payload), referenceCrc(signatureBytes(signature) + payload));
    }
}

void DroviCanTransportTest::identifiers_data()
{
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");
    QTest::addColumn<uint>("identifier");

    // priority 28..24 | type 23..8 | 0 at bit 7 | source 6..0
    QTest::newRow("NodeStatus from 125") << 16 << 341 << int(TransferKind::Broadcast) << 125 << 0 << 0x1001557Du;
    // priority | type 23..16 | request bit 15 | destination 14..8 | 1 at bit 7 | source
    QTest::newRow("GetSet request 124 to 125") << 24 << 11 << int(TransferKind::Request) << 124 << 125 << 0x180BFDFCu;
    // In a response bit 15 is clear: destination 124 gives 0x7C, and source 125 with the service
    // bit 0x80 gives 0xFD.
    QTest::newRow("GetSet response 125 to 124") << 24 << 11 << int(TransferKind::Response) << 125 << 124 << 0x180B7CFDu;
    // The largest node id in a request: 0x80 | 127 is 0xFF for the destination byte, and 0x80 | 1
    // is 0x81 for the source byte.
    QTest::newRow("RestartNode request 1 to 127") << 0 << 5 << int(TransferKind::Request) << 1 << 127 << 0x0005FF81u;
    // Priority 31 sets all five priority bits, 0x1F, and must not spill into bit 29 and above,
    // where the frame flags live.
    QTest::newRow("GetNodeInfo response, top priority bits") << 31 << 1 << int(TransferKind::Response) << 127 << 1 << 0x1F0101FFu;
}

void DroviCanTransportTest::identifiers()
{
    QFETCH(int, priority);
    QFETCH(int, type);
    QFETCH(int, kind);
    QFETCH(int, source);
    QFETCH(int, destination);
    QFETCH(uint, identifier);

    const TransferHeader header{uint8_t(priority), uint16_t(type), TransferKind(kind), uint8_t(source), uint8_t(destination)};
    QCOMPARE(encodeIdentifier(header).value(), identifier);
    // Compares the whole header. For the broadcast row this means decoding has to yield
    // destination 0, since a broadcast identifier has no destination field.
    QCOMPARE(decodeIdentifier(identifier), header);
    // encodeIdentifier leaves the extended flag out, while frames carry it in their id, so
    // decoding must accept both forms.
    QCOMPARE(decodeIdentifier(identifier | kExtendedFrameFlag), header);
}

void DroviCanTransportTest::tailBytes()
{
    // Bit 7 marks the start, bit 6 the end, bit 5 is the toggle and bits 4..0 hold the transfer
    // id. The first row is 0x80 | 0x40 | 5 = 0xC5, the third 0x20 | 31 = 0x3F.
    const struct {
        TailByte tail;
        uint8_t byte;
    } rows[] = {
        {{true, true, false, 5}, 0xC5},   // single-frame transfer
        {{true, false, false, 0}, 0x80},  // first of several
        {{false, false, true, 31}, 0x3F}, // a middle frame
        {{false, true, false, 17}, 0x51}, // the last one after an odd count
    };
    for (const auto &row : rows) {
        QCOMPARE(row.tail.encode(), row.byte);
        const TailByte back = TailByte::decode(row.byte);
        // Encoding the decoded value again compares the three flags in one go.
        QCOMPARE(back.encode(), row.byte);
        QCOMPARE(back.transferId, row.tail.transferId);
    }
    // Services are never anonymous and node ids stop at 127.
    QVERIFY(!encodeIdentifier({24, 11, TransferKind::Request, 0, 125}));
    // 128 needs an eighth bit, which in the destination field would land on the request bit 15.
    QVERIFY(!encodeIdentifier({24, 11, TransferKind::Request, 124, 128}));
    // A service type has only the eight bits 23..16, unlike a broadcast type such as 341.
    QVERIFY(!encodeIdentifier({24, 256, TransferKind::Request, 124, 125}));
    // Priority is five bits wide, so 31 is the last valid value.
    QVERIFY(!encodeIdentifier({32, 11, TransferKind::Request, 124, 125}));
}

void DroviCanTransportTest::splitting_data()
{
    QTest::addColumn<int>("payloadSize");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("lastLength");

    // An empty payload still takes one frame, which holds nothing but the tail byte.
    QTest::newRow("empty") << 0 << 1 << 1;
    QTest::newRow("seven bytes fit one frame, no CRC") << 7 << 1 << 8;
    QTest::newRow("eight bytes: CRC + 8 = 10") << 8 << 2 << 4;
    QTest::newRow("twelve bytes fill two frames") << 12 << 2 << 8;
    // Each frame carries seven bytes plus the tail: 225 = 32 * 7 + 1, so frame 33 has one byte and
    // its tail.
    QTest::newRow("largest GetSet write: 223 + CRC = 225") << 223 << 33 << 2;
    // 376 + 2 = 378 = 54 * 7, so the last frame is exactly full.
    QTest::newRow("largest GetNodeInfo response") << 376 << 54 << 8;
}

void DroviCanTransportTest::splitting()
{
    QFETCH(int, payloadSize);
    QFETCH(int, frames);
    QFETCH(int, lastLength);

    const QByteArray payload = pattern(payloadSize);
    const QList<Frame> out = framesOf({24, 11, TransferKind::Request, 124, 125}, 9, payload);
    QCOMPARE(out.size(), frames);
    QCOMPARE(int(out.last().length), lastLength);

    QByteArray stream;
    for (int i = 0; i < out.size(); ++i) {
        const Frame &frame = out.at(i);
        QCOMPARE(frame.id, 0x180BFDFCu | kExtendedFrameFlag);
        // The tail is the last used byte, at length - 1, and not always data[7].
        const TailByte tail = TailByte::decode(frame.data[frame.length - 1]);
        QCOMPARE(tail.startOfTransfer, i == 0);
        QCOMPARE(tail.endOfTransfer, i == out.size() - 1);
        // The toggle starts at 0 and flips with each frame; the receiver uses it to spot repeated
        // and lost frames.
        QCOMPARE(tail.toggle, (i % 2) == 1);
        QCOMPARE(int(tail.transferId), 9);
        // Only the last frame may be short; the receiver rejects a short first frame of several as
        // Malformed.
        if (i < out.size() - 1) {
            QCOMPARE(int(frame.length), 8);
        }
        stream.append(frame.bytes().first(frame.length - 1).toByteArray());
    }
    // Above seven bytes the stream begins with the CRC, low byte first. It has to be removed
    // before the comparison with the payload; shorter transfers carry no CRC at all.
    if (payloadSize > 7) {
        const uint16_t crc = referenceCrc(signatureBytes(kGetSetSignature) + payload);
        QCOMPARE(uint8_t(stream.at(0)), uint8_t(crc & 0xFF));
        QCOMPARE(uint8_t(stream.at(1)), uint8_t(crc >> 8));
        stream.remove(0, 2);
    }
    QCOMPARE(stream, payload);
}

void DroviCanTransportTest::roundTrip_data()
{
    QTest::addColumn<int>("payloadSize");
    // The sizes sit around the frame limits: 7 is the last single frame and 8 the first with a
    // CRC. 13 + 2 = 15 bytes leaves one byte for a third frame, and 376 is the limit given to the
    // node.
    for (const int size : {0, 1, 7, 8, 13, 14, 223, 376}) {
        QTest::addRow("%d bytes", size) << size;
    }
}

void DroviCanTransportTest::roundTrip()
{
    QFETCH(int, payloadSize);

    RecordingListener listener;
    Node node(32768, 376);
    node.init(124, &listener);
    const QByteArray payload = pattern(payloadSize, 3);
    const QList<Frame> frames = framesOf(response(125), 30, payload);
    for (int i = 0; i < frames.size(); ++i) {
        // Only the last frame completes the transfer. With a single frame the first is also the
        // last, so Completed comes at once.
        QCOMPARE(node.handleFrame(frames.at(i), 1000 + i), i == frames.size() - 1 ? RxResult::Completed : RxResult::Buffered);
    }
    QCOMPARE(listener.received.size(), 1);
    QCOMPARE(listener.received.first().payload, payload);
    QCOMPARE(int(listener.received.first().transferId), 30);
    QCOMPARE(listener.received.first().header, response(125));
    // A transfer carries the time of its first frame, 1000, however many frames followed it.
    QCOMPARE(listener.received.first().timestampUs, uint64_t(1000));
    // Delivery must give the reassembly blocks back, or the pool would shrink with each transfer.
    QCOMPARE(node.usedBlocks(), 0);
}

void DroviCanTransportTest::interleavedTransfers()
{
    // Three transfers in flight at once, told apart by source and kind: a response from 125, one
    // from 126 and a NodeStatus broadcast from 125, their frames alternating on the bus.
    RecordingListener listener;
    Node node;
    node.init(124, &listener);
    const QByteArray a = pattern(40, 1), b = pattern(30, 2), status = pattern(7, 9);
    // Both responses use transfer id 1, so only the source node can keep them apart.
    const QList<Frame> fa = framesOf(response(125), 1, a);
    const QList<Frame> fb = framesOf(response(126), 1, b);
    const QList<Frame> fs = framesOf({16, 341, TransferKind::Broadcast, 125, 0}, 4, status, kNodeStatusSignature);
    // 40 + 2 bytes make six frames and 30 + 2 make five, so b ends in round 4 and a in round 5.
    // The status frame arrives in round 1, while both are still partial.
    for (int i = 0; i < qMax(fa.size(), fb.size()); ++i) {
        if (i < fa.size()) {
            node.handleFrame(fa.at(i), 10);
        }
        if (i == 1) {
            QCOMPARE(node.handleFrame(fs.first(), 10), RxResult::Completed);
        }
        if (i < fb.size()) {
            node.handleFrame(fb.at(i), 10);
        }
    }
    QCOMPARE(listener.received.size(), 3);
    QCOMPARE(listener.received.at(0).payload, status);
    QCOMPARE(listener.received.at(1).payload, b); // the shorter one ends first
    QCOMPARE(listener.received.at(1).header.sourceNodeId, uint8_t(126));
    QCOMPARE(listener.received.at(2).payload, a);
    QCOMPARE(node.pendingReassemblies(), 0);
}

void DroviCanTransportTest::faultyStreams_data()
{
    QTest::addColumn<QList<Frame>>("frames");
    QTest::addColumn<QList<DroviCan::RxResult>>("results");

    // 15 + 2 = 17 bytes, so the frame lengths are 8, 8 and 4. The rows below change one thing at a
    // time in these frames, which ties each result to that change.
    const QList<Frame> good = framesOf(response(125), 7, pattern(15)); // 15 + CRC: three frames
    using R = RxResult;

    QList<Frame> standard = {good.first()};
    standard[0].id = 0x123; // 11-bit frame, no extended flag
    QTest::newRow("11-bit identifier") << standard << QList<R>{R::Malformed};
    QList<Frame> remote = {good.first()};
    remote[0].id |= kRemoteRequestFlag;
    QTest::newRow("remote request") << remote << QList<R>{R::Malformed};
    QList<Frame> error = {good.first()};
    error[0].id |= kErrorFrameFlag;
    QTest::newRow("error frame") << error << QList<R>{R::Malformed};
    QList<Frame> empty = {good.first()};
    empty[0].length = 0;
    QTest::newRow("length 0") << empty << QList<R>{R::Malformed};
    QList<Frame> nine = {good.first()};
    nine[0].length = 9;
    QTest::newRow("length 9") << nine << QList<R>{R::Malformed};

    QTest::newRow("missed start") << good.mid(1) << QList<R>{R::MissedStart, R::MissedStart};
    // The second good[1] has toggle 1 where 0 is due. It is dropped without harming the stored
    // state, so good[2] still fits.
    QTest::newRow("repeated frame is dropped, transfer completes")
        << QList<Frame>{good[0], good[1], good[1], good[2]} << QList<R>{R::Buffered, R::Buffered, R::ToggleError, R::Completed};
    // good[2] has toggle 0 where 1 is due, which is how the gap is noticed before any CRC is
    // checked.
    QTest::newRow("lost middle frame") << QList<Frame>{good[0], good[2]} << QList<R>{R::Buffered, R::ToggleError};

    QList<Frame> badCrc = good;
    // The first two data bytes of a multi-frame transfer are the CRC, so this damages the checksum
    // and leaves the payload intact.
    badCrc[0].data[0] ^= 0x01;
    QTest::newRow("wrong CRC") << badCrc << QList<R>{R::Buffered, R::Buffered, R::CrcError};
    QList<Frame> badData = good;
    // Byte 3 of the second frame is stream byte 10, which is payload byte 8 after the two CRC
    // bytes.
    badData[1].data[3] ^= 0x80;
    QTest::newRow("corrupted payload") << badData << QList<R>{R::Buffered, R::Buffered, R::CrcError};

    QList<Frame> otherTid = good;
    // The toggle stays correct for a third frame and only the id moves from 7 to 8, so the
    // mismatch in id alone causes the result.
    otherTid[2].data[otherTid[2].length - 1] = TailByte{false, true, false, 8}.encode();
    QTest::newRow("transfer id changes mid-transfer") << otherTid << QList<R>{R::Buffered, R::Buffered, R::MissedStart};

    QList<Frame> shortFirst = good;
    shortFirst[0].length = 5;
    // With the length cut to 5 the tail has to move to data[4]; otherwise a payload byte would be
    // read as the tail.
    shortFirst[0].data[4] = TailByte{true, false, false, 7}.encode();
    QTest::newRow("short first frame of several") << QList<Frame>{shortFirst[0]} << QList<R>{R::Malformed};

    QTest::newRow("service to another node") << framesOf(response(125, 100), 7, pattern(3)) << QList<R>{R::Ignored};
    // Data type 99 is the one the listener in faultyStreams() refuses.
    QTest::newRow("refused data type") << framesOf(response(125, 124, 99), 7, pattern(3)) << QList<R>{R::NotAccepted};
    QList<Frame> toggledStart = framesOf(response(125), 7, pattern(3));
    // Three payload bytes put the tail at data[3], and 0x20 is its toggle bit. A first frame must
    // have toggle 0.
    toggledStart[0].data[3] |= 0x20;
    QTest::newRow("single frame with toggle set") << toggledStart << QList<R>{R::ToggleError};
    // 400 + 2 = 402 bytes make 58 frames. The first 54 bring 378 bytes, exactly the limit of 376
    // plus the CRC; frame 55 goes over it and ends the reassembly, so the last three find no
    // started transfer.
    QTest::newRow("transfer longer than allowed") << framesOf(response(125), 7, pattern(400))
                                                  << QList<R>(54, R::Buffered) + QList<R>{R::TooLong, R::MissedStart, R::MissedStart, R::MissedStart};

    // Restarting a transfer drops its unfinished predecessor: the new one still completes.
    QList<Frame> restarted = framesOf(response(125), 3, pattern(15, 5));
    // Transfer id 3 takes the place of the partial id 7 from the same source. The late good[2]
    // with id 7 therefore matches nothing.
    QTest::newRow("restart replaces partial transfer")
        << QList<Frame>{good[0], good[1], restarted[0], restarted[1], restarted[2], good[2]}
        << QList<R>{R::Buffered, R::Buffered, R::Buffered, R::Buffered, R::Completed, R::MissedStart};
}

void DroviCanTransportTest::faultyStreams()
{
    QFETCH(QList<Frame>, frames);
    QFETCH(QList<DroviCan::RxResult>, results);

    RecordingListener listener;
    listener.refuse = [](const TransferHeader &header) { return header.dataTypeId == 99; };
    Node node(32768, 376);
    node.init(124, &listener);
    QCOMPARE(frames.size(), results.size());
    int completed = 0;
    for (int i = 0; i < frames.size(); ++i) {
        QCOMPARE(node.handleFrame(frames.at(i), 100), results.at(i));
        completed += results.at(i) == RxResult::Completed ? 1 : 0;
    }
    QCOMPARE(listener.received.size(), completed);
    // The completing rows all use 15-byte payloads; a new row that completes with another size
    // would fail here.
    if (completed) {
        QCOMPARE(listener.received.last().payload.size(), 15);
    }
    // The node's own counters must agree with the returned results, including a count of zero for
    // results the row does not list.
    for (int r = 0; r <= int(RxResult::OutOfMemory); ++r) {
        QCOMPARE(node.count(RxResult(r)), int(results.count(RxResult(r))));
    }
}

void DroviCanTransportTest::staleTransfersAreCleanedUp()
{
    RecordingListener listener;
    Node node;
    node.init(124, &listener);
    const QList<Frame> frames = framesOf(response(125), 2, pattern(20));
    QCOMPARE(node.handleFrame(frames[0], 0), RxResult::Buffered);
    QCOMPARE(node.pendingReassemblies(), 1);
    // The limit is inclusive: a transfer exactly kTransferTimeoutUs old is kept, and one
    // microsecond more drops it and frees its blocks.
    node.cleanupStaleTransfers(Node::kTransferTimeoutUs);
    QCOMPARE(node.pendingReassemblies(), 1);
    node.cleanupStaleTransfers(Node::kTransferTimeoutUs + 1);
    QCOMPARE(node.pendingReassemblies(), 0);
    QCOMPARE(node.usedBlocks(), 0);

    // A transfer whose frames trickle in past the timeout is not finished even without a clean-up.
    QCOMPARE(node.handleFrame(frames[0], 10), RxResult::Buffered);
    // handleFrame checks the age itself, measured against the first frame at time 10, so
    // correctness does not depend on how often the clean-up is called.
    QCOMPARE(node.handleFrame(frames[1], 10 + Node::kTransferTimeoutUs + 1), RxResult::MissedStart);
    QVERIFY(listener.received.isEmpty());
}

void DroviCanTransportTest::poolBoundsReassembly()
{
    // A pool of 8 blocks holds four partial transfers of 6..32 bytes (two blocks each); a fifth
    // sender finds no room, and the room comes back once the partial ones go stale.
    RecordingListener listener;
    Node node(8 * Node::kBlockSize, 376);
    node.init(124, &listener);
    for (uint8_t source = 1; source <= 4; ++source) {
        QCOMPARE(node.handleFrame(framesOf(response(source), 0, pattern(20)).first(), 0), RxResult::Buffered);
    }
    // The pool is now completely used, which the next three calls depend on.
    QCOMPARE(node.usedBlocks(), 8);
    QCOMPARE(node.handleFrame(framesOf(response(5), 0, pattern(20)).first(), 0), RxResult::OutOfMemory);
    QCOMPARE(node.handleFrame(framesOf(response(6), 0, pattern(3)).first(), 0), RxResult::Completed); // single frames need no room

    // Transmission shares the pool.
    uint8_t transferId = 0;
    // A refused request must leave the transfer id alone, so that a retry uses the same number.
    QVERIFY(!node.submitRequest(125, kGetSetSignature, 11, transferId, 24, pattern(3)));
    QCOMPARE(transferId, uint8_t(0));
    node.cleanupStaleTransfers(Node::kTransferTimeoutUs + 1);
    QCOMPARE(node.usedBlocks(), 0);
    QVERIFY(node.submitRequest(125, kGetSetSignature, 11, transferId, 24, pattern(3)));
    // A single-frame request takes one block while it waits in the queue.
    QCOMPARE(node.usedBlocks(), 1);
    const QList<Frame> big = framesOf(response(7), 0, pattern(300));
    QCOMPARE(node.handleFrame(big.first(), 0), RxResult::Buffered);
    RxResult last = RxResult::Buffered;
    // 300 + 2 bytes would need 44 frames. The loop stops at the first result other than Buffered,
    // where the growing transfer asks for a block the pool no longer has.
    for (int i = 1; i < big.size() && last == RxResult::Buffered; ++i) {
        last = node.handleFrame(big.at(i), 0);
    }
    QCOMPARE(last, RxResult::OutOfMemory);
    // The failed reassembly gave back its blocks; the one left belongs to the queued request,
    // which must survive.
    QCOMPARE(node.usedBlocks(), 1);
}

void DroviCanTransportTest::requestsAdvanceTheTransferId()
{
    Node node;
    // Local id 0 means anonymous, and an anonymous node may not send service requests.
    node.init(0, nullptr);
    uint8_t transferId = 31;
    QVERIFY(!node.submitRequest(125, kGetSetSignature, 11, transferId, 24, {})); // anonymous
    node.setLocalNodeId(124);
    QVERIFY(node.submitRequest(125, kGetSetSignature, 11, transferId, 24, pattern(223)));
    // The id is five bits wide, so it wraps from 31 to 0. It advances once per request and not
    // once per frame.
    QCOMPARE(transferId, uint8_t(0));
    QCOMPARE(node.txQueueSize(), 33);
    // The first of several frames is full, so its tail is data[7]. It still shows 31, the id
    // before the advance and untouched by the refused anonymous request.
    QCOMPARE(TailByte::decode(node.peekTx()->data[7]).transferId, uint8_t(31));
    QVERIFY(!node.submitRequest(0, kGetSetSignature, 11, transferId, 24, {}));
    int popped = 0;
    // peekTx() leaves the frame in the queue and gives null once the queue is empty; popTx()
    // removes it.
    while (node.peekTx()) {
        node.popTx();
        ++popped;
    }
    QCOMPARE(popped, 33);
    QVERIFY(node.submitRequest(125, kGetSetSignature, 11, transferId, 24, {}));
    // An empty request is one frame with only a tail at data[0]. Its id 0 shows that the refused
    // request to node 0 used up no number.
    QCOMPARE(TailByte::decode(node.peekTx()->data[0]).transferId, uint8_t(0));
    QCOMPARE(transferId, uint8_t(1));
    // Dropping queued frames must return their blocks to the shared pool as well.
    node.clearTx();
    QCOMPARE(node.usedBlocks(), 0);
}

void DroviCanTransportTest::tunnelFilter_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("bus");
    QTest::addColumn<uint>("id");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");

    const uint extended = 0x1001557Du | kExtendedFrameFlag;
    QTest::newRow("port 1 is bus 0") << 1 << 0 << extended << 8 << true;
    QTest::newRow("port 1 ignores bus 1") << 1 << 1 << extended << 8 << false;
    // Ports count from 1 and the bus field from 0. This row also uses length 1, the shortest frame
    // taken, because the tail byte has to be there.
    QTest::newRow("port 3 is bus 2") << 3 << 2 << extended << 1 << true;
    QTest::newRow("11-bit identifier") << 1 << 0 << 0x123u << 8 << false;
    QTest::newRow("remote request") << 1 << 0 << (extended | kRemoteRequestFlag) << 8 << false;
    QTest::newRow("error frame") << 1 << 0 << (extended | kErrorFrameFlag) << 8 << false;
    QTest::newRow("length 0") << 1 << 0 << extended << 0 << false;
    QTest::newRow("length 9") << 1 << 0 << extended << 9 << false;
}

void DroviCanTransportTest::tunnelFilter()
{
    QFETCH(int, port);
    QFETCH(int, bus);
    QFETCH(uint, id);
    QFETCH(int, length);
    QFETCH(bool, taken);

    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 0xC0};
    mavlink_message_t message{};
    (void) mavlink_msg_can_frame_pack_chan(7, 1, 0, &message, 255, 0, uint8_t(bus), uint8_t(length), id, data);
    // The tunnel checks bus, flags and length but not the tail: the length 1 row passes although
    // its only byte, 1, has neither start nor end bit set.
    const std::optional<Frame> frame = DroviCanTunnel::receivedFrame(message, port);
    QCOMPARE(frame.has_value(), taken);
    if (frame) {
        // The id keeps its extended flag, which Node::handleFrame requires.
        QCOMPARE(frame->id, id);
        QCOMPARE(int(frame->length), length);
        QCOMPARE(frame->data[0], uint8_t(1));
    }
}

void DroviCanTransportTest::tunnelMessages()
{
    DroviCanTunnel::Addressing to;
    to.stationSystemId = 255;
    to.vehicleId = 300; // beyond 8 bits: capped in the payload, whole in the extended target
    to.vehicleComponentId = 1;

    const mavlink_message_t command = DroviCanTunnel::forwardingCommand(to, 2);
    QCOMPARE(command.msgid, uint32_t(MAVLINK_MSG_ID_COMMAND_LONG));
    mavlink_command_long_t decoded{};
    mavlink_msg_command_long_decode(&command, &decoded);
    QCOMPARE(decoded.command, uint16_t(32000));
    // The command carries the port number unchanged, whereas canFrame() below turns port 3 into
    // bus 2.
    QCOMPARE(decoded.param1, 2.0f);
    QCOMPARE(decoded.param2, 0.0f);
    QCOMPARE(decoded.target_component, uint8_t(1));
    QCOMPARE(mavlink_msg_target_system(&command), uint32_t(300));
    // The station sends as component 190, the same component an acknowledgement has to address
    // further down.
    QCOMPARE(command.compid, uint8_t(190));

    // Signature 0 has no effect here: "abc" fits one frame and so carries no CRC. Three bytes plus
    // the tail give the length 4 checked below.
    Frame frame = splitTransfer({24, 11, TransferKind::Request, 124, 125}, 3, 0, QByteArray("abc")).value().first();
    const mavlink_message_t canFrame = DroviCanTunnel::canFrame(to, 3, frame);
    mavlink_can_frame_t payload{};
    mavlink_msg_can_frame_decode(&canFrame, &payload);
    QCOMPARE(canFrame.msgid, uint32_t(386));
    QCOMPARE(payload.bus, uint8_t(2));
    QCOMPARE(payload.len, uint8_t(4));
    QCOMPARE(payload.id, 0x180BFDFCu | kExtendedFrameFlag);
    // A frame sent for port 3 and read back for port 3 must return unchanged, tail included.
    QCOMPARE(DroviCanTunnel::receivedFrame(canFrame, 3)->bytes().toByteArray(), frame.bytes().toByteArray());

    // Messages to another station or component are not the session's.
    mavlink_message_t ack{};
    (void) mavlink_msg_command_ack_pack_chan(7, 1, 0, &ack, 32000, 0, 0, 0, 200, 190);
    // The component matches but system 200 is not station 255.
    QVERIFY(!DroviCanTunnel::addressedToStation(ack, 255));
    (void) mavlink_msg_command_ack_pack_chan(7, 1, 0, &ack, 32000, 0, 0, 0, 255, 1);
    // The system matches, but component 1 is not the station's 190; both have to fit.
    QVERIFY(!DroviCanTunnel::addressedToStation(ack, 255));
    (void) mavlink_msg_command_ack_pack_chan(7, 1, 0, &ack, 32000, 0, 0, 0, 0, 0);
    // Target 0 is the MAVLink broadcast address for system and component, so this one counts as
    // addressed to the station.
    QVERIFY(DroviCanTunnel::addressedToStation(ack, 255));
}

// Runs without an application object. That is enough as long as no test here needs an event loop,
// timers or sockets.
QTEST_APPLESS_MAIN(DroviCanTransportTest)
#include "tst_DroviCanTransport.moc"

// The bulk parse entry against the per-byte one: the same random and hostile streams give the
// same frames, results, rejected copies and parser state, fed whole or split at any position;
// and the table-driven checksum against the byte step.

#include "MAVLinkSigning.h"
#include "MAVLinkTestSupport.h"
#include "SigningChannel.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QtTest>

using namespace MAVLinkTestSupport;

namespace MAVLinkBulkParseTest {

constexpr uint8_t makerChannel = 40;
constexpr uint8_t signingMakerChannel = 41;
constexpr uint8_t perByteChannel = 42;
constexpr uint8_t bulkChannel = 43;
const QByteArray key(32, '\x6b');

/// One frame as a parser hands it out.
struct Frame {
    qsizetype end = 0;      ///< index of the byte that ended it
    uint8_t framing = 0;
    mavlink_message_t message;
};

/// How the receiving channels check signatures.
enum class Signing { Off, AcceptUnsigned, RadioStatusOnly };

class Receiver
{
public:
    Receiver(uint8_t channel, Signing signing)
        : _channel(channel)
    {
        freshChannel(channel);
        if (signing != Signing::Off) {
            _signing.init(channel, key, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("test"), false);
            if (signing == Signing::AcceptUnsigned) {
                _signing.setAcceptUnsignedCallback([](const mavlink_status_t *, uint32_t) { return true; });
            }
        }
    }
    QList<Frame> perByte(const QByteArray &bytes)
    {
        QList<Frame> frames;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            Frame frame;
            std::memset(&frame.message, 0, sizeof(frame.message));
            frame.framing = mavlink_parse_char_framing(_channel, uint8_t(bytes[i]), &frame.message, nullptr);
            if (frame.framing != MAVLINK_FRAMING_INCOMPLETE) {
                frame.end = i;
                frames.append(frame);
            }
        }
        return frames;
    }

    /// The bytes fed to the callback entry in pieces that end at the given offsets.
    QList<Frame> bulk(const QByteArray &bytes, QList<qsizetype> cuts)
    {
        QList<Frame> frames;
        cuts.append(bytes.size());
        qsizetype start = 0;
        for (const qsizetype cut : std::as_const(cuts)) {
            mavlink_parse_buffer_chan(_channel, reinterpret_cast<const uint8_t *>(bytes.constData()) + start, size_t(cut - start),
                                      [&frames](uint8_t framing, const mavlink_message_t &message) {
                                          Frame frame;
                                          frame.framing = framing;
                                          frame.message = message;
                                          frames.append(frame);
                                          return true;
                                      });
            start = cut;
        }
        return frames;
    }

    /// The bytes fed to the step entry in pieces that end at the given offsets; each frame
    /// with the position of the byte that ended it.
    QList<Frame> bulkSteps(const QByteArray &bytes, QList<qsizetype> cuts)
    {
        QList<Frame> frames;
        cuts.append(bytes.size());
        qsizetype start = 0;
        mavlink_message_t *buffer = mavlink_get_channel_buffer(_channel);
        mavlink_status_t *status = mavlink_get_channel_status(_channel);
        for (const qsizetype cut : std::as_const(cuts)) {
            qsizetype position = start;
            while (position < cut) {
                Frame frame;
                std::memset(&frame.message, 0, sizeof(frame.message));
                const size_t taken = mavlink_frame_buffer_next(buffer, status, reinterpret_cast<const uint8_t *>(bytes.constData()) + position,
                                                               size_t(cut - position), &frame.framing, &frame.message);
                if (taken == 0) {
                    return {};  // no progress: a fault
                }
                position += qsizetype(taken);
                if (frame.framing == MAVLINK_FRAMING_INCOMPLETE) {
                    break;
                }
                if (frame.framing == MAVLINK_FRAMING_OK) {
                    frame.message = *buffer;
                }
                frame.end = position - 1;
                frames.append(frame);
            }
            start = cut;
        }
        return frames;
    }

    uint8_t channel() const { return _channel; }

private:
    uint8_t _channel;
    SigningChannel _signing;
};

/// A stream of every kind of frame the station meets: MAVLink 1 and 2, wide ids, extended
/// targets, signed frames, unknown ids, and noise between them.
QByteArray frameMix(QRandomGenerator &random, int frames)
{
    SigningChannel signing;
    freshChannel(makerChannel);
    freshChannel(signingMakerChannel);
    signing.init(signingMakerChannel, key, MAVLinkSigning::acceptUnsignedRadioStatus, 0, QStringLiteral("maker"), true);
    size_t count = 0;
    const mavlink_msg_entry_t *entries = mavlink_msg_entry_table(&count);
    QByteArray bytes;
    for (int i = 0; i < frames; ++i) {
        const mavlink_msg_entry_t &entry = entries[random.bounded(int(count))];
        mavlink_message_t message{};
        for (int b = 0; b < entry.max_msg_len; ++b) {
            reinterpret_cast<uint8_t *>(_MAV_PAYLOAD_NON_CONST(&message))[b] = (random.generate() & 1) ? uint8_t(random.generate()) : 0;
        }
        message.msgid = entry.msgid;
        const quint32 kind = random.bounded(10);
        const bool mavlink1 = kind == 0 && entry.msgid < 256;
        const bool sign = kind == 1 || kind == 2;
        const uint8_t chan = sign ? signingMakerChannel : makerChannel;
        mavlink_status_t *status = mavlink_get_channel_status(chan);
        status->flags = mavlink1 ? (status->flags | MAVLINK_STATUS_FLAG_OUT_MAVLINK1) : (status->flags & ~MAVLINK_STATUS_FLAG_OUT_MAVLINK1);
        const uint32_t sysid = kind == 3 ? 1000 + random.bounded(100000) : 1 + random.bounded(250);
        const uint32_t target = kind == 4 ? 300 + random.bounded(1000) : random.bounded(250);
        if (mavlink_finalize_message_chan(&message, mavlink1 ? sysid % 256 : sysid, uint8_t(random.bounded(256)), chan, entry.min_msg_len,
                                          entry.max_msg_len, entry.crc_extra, mavlink1 ? 0 : target)
            == 0) {
            continue;
        }
        bytes += frameBytes(message);
        if (kind == 5) {
            // A frame of an id the table does not know, with a checksum that would fit.
            QByteArray unknown = QByteArray::fromHex("fd05000000010137b0ff");
            unknown += QByteArray(5, '\x09');
            const uint16_t crc = crc_calculate(reinterpret_cast<const uint8_t *>(unknown.constData()) + 1, uint16_t(unknown.size() - 1));
            unknown.append(char(crc & 0xFF)).append(char(crc >> 8));
            bytes += unknown;
        } else if (kind == 6) {
            QByteArray noise(int(random.bounded(1, 40)), '\0');
            for (char &c : noise) {
                const quint32 r = random.generate();
                c = (r & 0x300) == 0 ? char(0xFD) : ((r & 0x300) == 0x100 ? char(0xFE) : char(r));
            }
            bytes += noise;
        }
    }
    signing.init(signingMakerChannel, QByteArrayView(), nullptr, 0, QString(), false);
    return bytes;
}

/// Damage: flipped bits, dropped and repeated runs, stray start markers, cut frames.
QByteArray damaged(QRandomGenerator &random, QByteArray bytes)
{
    const int edits = 1 + int(bytes.size() / 40);
    for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
        const qsizetype at = random.bounded(bytes.size());
        switch (random.bounded(5)) {
        case 0:
            bytes[at] = char(bytes[at] ^ (1 << random.bounded(8)));
            break;
        case 1:
            bytes.remove(at, random.bounded(1, 30));
            break;
        case 2:
            bytes.insert(at, bytes.mid(at, random.bounded(1, 30)));
            break;
        case 3:
            bytes.insert(at, char(random.bounded(2) ? 0xFD : 0xFE));
            break;
        default:
            bytes[at] = char(random.generate());
            break;
        }
    }
    return bytes;
}

/// The same frames with the same results; accepted and signature-rejected frames whole, and
/// for a bad checksum the parts the per-byte entry fills in (the length and received checksum).
bool sameFrames(const QList<Frame> &expected, const QList<Frame> &actual, bool positions, QString *why)
{
    if (expected.size() != actual.size()) {
        *why = QStringLiteral("%1 frames, expected %2").arg(actual.size()).arg(expected.size());
        return false;
    }
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Frame &a = expected[i];
        const Frame &b = actual[i];
        bool same = a.framing == b.framing && (!positions || a.end == b.end);
        if (same && a.framing == MAVLINK_FRAMING_BAD_CRC) {
            same = a.message.len == b.message.len && a.message.checksum == b.message.checksum;
        } else if (same) {
            same = std::memcmp(&a.message, &b.message, sizeof(mavlink_message_t)) == 0;
        }
        if (!same) {
            *why = QStringLiteral("frame %1: result %2 at %3, expected %4 at %5").arg(i).arg(b.framing).arg(b.end).arg(a.framing).arg(a.end);
            return false;
        }
    }
    return true;
}

bool sameParserState(uint8_t a, uint8_t b)
{
    const mavlink_status_t *x = mavlink_get_channel_status(a);
    const mavlink_status_t *y = mavlink_get_channel_status(b);
    return x->msg_received == y->msg_received && x->parse_error == y->parse_error && x->parse_state == y->parse_state
           && x->packet_idx == y->packet_idx && x->current_rx_seq == y->current_rx_seq
           && x->packet_rx_success_count == y->packet_rx_success_count && x->packet_rx_drop_count == y->packet_rx_drop_count
           && x->flags == y->flags && x->signature_wait == y->signature_wait
           && std::memcmp(mavlink_get_channel_buffer(a), mavlink_get_channel_buffer(b), sizeof(mavlink_message_t)) == 0;
}

} // namespace MAVLinkBulkParseTest

using namespace MAVLinkBulkParseTest;

class tst_MAVLinkBulkParse : public QObject
{
    Q_OBJECT

private slots:
    void checksumTableMatchesByteStep();
    void sameAsPerByte_data();
    void sameAsPerByte();
    void splitAtEveryPosition();
    void stopsWhenAsked();
};

void tst_MAVLinkBulkParse::checksumTableMatchesByteStep()
{
    QRandomGenerator random(7);
    for (int length = 0; length < 600; length += (length < 40 ? 1 : 37)) {
        QByteArray bytes(length, '\0');
        for (char &c : bytes) {
            c = char(random.generate());
        }
        for (const uint16_t start : {uint16_t(X25_INIT_CRC), uint16_t(0), uint16_t(random.generate())}) {
            uint16_t expected = start;
            for (const char c : std::as_const(bytes)) {
                crc_accumulate(uint8_t(c), &expected);
            }
            QCOMPARE(mavlink_crc_accumulate_block(start, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(length)), expected);
        }
    }
}

void tst_MAVLinkBulkParse::sameAsPerByte_data()
{
    QTest::addColumn<int>("signing");
    QTest::addColumn<bool>("damage");
    QTest::addColumn<bool>("noiseOnly");
    QTest::newRow("frames") << int(Signing::Off) << false << false;
    QTest::newRow("damaged frames") << int(Signing::Off) << true << false;
    QTest::newRow("signature checked, unsigned accepted") << int(Signing::AcceptUnsigned) << false << false;
    QTest::newRow("signature checked, damaged") << int(Signing::AcceptUnsigned) << true << false;
    QTest::newRow("only radio status unsigned") << int(Signing::RadioStatusOnly) << true << false;
    QTest::newRow("noise") << int(Signing::Off) << false << true;
}

void tst_MAVLinkBulkParse::sameAsPerByte()
{
    QFETCH(int, signing);
    QFETCH(bool, damage);
    QFETCH(bool, noiseOnly);
    QRandomGenerator random(quint32(100 + signing * 10 + int(damage) * 3 + int(noiseOnly)));
    qsizetype signedAcceptedTotal = 0;
    for (int round = 0; round < 40; ++round) {
        QByteArray bytes;
        if (noiseOnly) {
            bytes.resize(int(random.bounded(1, 3000)));
            for (char &c : bytes) {
                const quint32 r = random.generate();
                c = (r & 0x700) == 0 ? char(0xFD) : ((r & 0x700) == 0x100 ? char(0xFE) : char(r));
            }
        } else {
            bytes = frameMix(random, int(random.bounded(1, 60)));
            if (damage) {
                bytes = damaged(random, bytes);
            }
        }
        QList<qsizetype> cuts;
        qsizetype at = 0;
        while (round % 2 == 1 && (at += random.bounded(1, 200)) < bytes.size()) {
            cuts.append(at);
        }

        Receiver perByte(perByteChannel, Signing(signing));
        Receiver bulk(bulkChannel, Signing(signing));
        const QList<Frame> expected = perByte.perByte(bytes);
        const QList<Frame> actual = bulk.bulkSteps(bytes, cuts);
        QString why;
        QVERIFY2(sameFrames(expected, actual, true, &why), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
        QVERIFY2(sameParserState(perByteChannel, bulkChannel), qPrintable(QStringLiteral("round %1").arg(round)));
        if (!damage && !noiseOnly && Signing(signing) != Signing::RadioStatusOnly) {
            // Most frames of an undamaged mix are accepted, signed ones included (noise may
            // swallow the frame after it; the frames of an unknown id are always refused).
            const auto accepted = std::count_if(expected.cbegin(), expected.cend(), [](const Frame &frame) {
                return frame.framing == MAVLINK_FRAMING_OK;
            });
            const auto unknown = std::count_if(expected.cbegin(), expected.cend(), [](const Frame &frame) {
                return frame.framing == MAVLINK_FRAMING_BAD_CRC && frame.message.msgid == 0x00FFB037;
            });
            const auto signedAccepted = std::count_if(expected.cbegin(), expected.cend(), [](const Frame &frame) {
                return frame.framing == MAVLINK_FRAMING_OK && (frame.message.incompat_flags & MAVLINK_IFLAG_SIGNED);
            });
            QVERIFY(accepted * 2 >= expected.size() - unknown);
            signedAcceptedTotal += signedAccepted;
        }

        // The callback entry hands out the same frames.
        Receiver callback(bulkChannel, Signing(signing));
        QVERIFY2(sameFrames(expected, callback.bulk(bytes, cuts), false, &why), qPrintable(why));
    }
    // Signatures were checked and passed, not skipped.
    QVERIFY(damage || noiseOnly || Signing(signing) != Signing::AcceptUnsigned || signedAcceptedTotal > 10);
}

void tst_MAVLinkBulkParse::splitAtEveryPosition()
{
    // A signed frame, a MAVLink 1 frame, a frame with wide ids and a bad one, cut in two at
    // every position and in three around each header.
    QRandomGenerator random(99);
    QByteArray bytes;
    while (bytes.size() < 200) {
        bytes = frameMix(random, 6);
    }
    QByteArray bad = frameBytes(heartbeat(makerChannel, 9));
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x40);
    bytes += bad + frameBytes(heartbeat(makerChannel, 10));

    Receiver perByte(perByteChannel, Signing::AcceptUnsigned);
    const QList<Frame> expected = perByte.perByte(bytes);
    QVERIFY(expected.size() >= 7);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        Receiver bulk(bulkChannel, Signing::AcceptUnsigned);
        QString why;
        QList<qsizetype> cuts{cut};
        if (cut + 3 < bytes.size()) {
            cuts.append(cut + 3);
        }
        QVERIFY2(sameFrames(expected, bulk.bulkSteps(bytes, cuts), true, &why), qPrintable(QStringLiteral("cut %1: %2").arg(cut).arg(why)));
        Receiver again(perByteChannel, Signing::AcceptUnsigned);
        (void) again.perByte(bytes);
        QVERIFY2(sameParserState(perByteChannel, bulkChannel), qPrintable(QStringLiteral("cut %1").arg(cut)));
    }
}

void tst_MAVLinkBulkParse::stopsWhenAsked()
{
    freshChannel(makerChannel);
    const QByteArray first = frameBytes(heartbeat(makerChannel, 1));
    const QByteArray second = frameBytes(heartbeat(makerChannel, 2));
    const QByteArray bytes = first + second;
    freshChannel(bulkChannel);
    QList<uint32_t> senders;
    const size_t parsed = mavlink_parse_buffer_chan(bulkChannel, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                                    [&senders](uint8_t, const mavlink_message_t &message) {
                                                        senders.append(message.sysid);
                                                        return false;
                                                    });
    QCOMPARE(senders, QList<uint32_t>{1});
    QCOMPARE(parsed, size_t(first.size()));
    // An invalid channel parses nothing.
    QCOMPARE(mavlink_parse_buffer_chan(200, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                       [](uint8_t, const mavlink_message_t &) { return true; }),
             size_t(0));
}

QTEST_GUILESS_MAIN(tst_MAVLinkBulkParse)
#include "tst_MAVLinkBulkParse.moc"
